// Choosing and switching the language: the locale table, the default
// language from the environment, the stored language, and a switch to every
// language and back on the program's real windows, with no window left
// showing a text of another language.
#include <QAbstractButton>
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEventLoop>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <cstdio>
#include <cstring>

#include "app/eventloop/dialogs.h"
#include "app/localisation/interface_texts.h"
#include "app/localisation/languages.h"
#include "app/localisation/repository.h"
#include "app/main/main_window.h"
#include "app/parameters/parameters_window.h"
#include "app/program_main.h"
#include "tests/app/started_program.h"
#include "imaging/runtime.h"

using namespace quill;
using namespace quill::app;

namespace {

const char* const kDetectArgument = "--print-detected-language";

// The program as it starts, its first idle run, with a configuration
// folder of its own (or Home's, to see what a restart reads).
struct StartedLang : Started {
  explicit StartedLang(const QString& Home = {}) : Started({}, {}, Home) {
    RunMainLoopUntil([] { return Form1 && !Form1->Model.StartupPending; }, 3000);
    RunMainLoopFor(50);
  }
};

// Every text a user can read on the program's windows: captions, labels,
// buttons, menus and their entries, list rows, combo items, line edits,
// hints. Trimmed, since padding is layout, not wording.
QStringList ShownTexts() {
  QStringList texts;
  const auto add = [&texts](const QString& t) {
    if (!t.trimmed().isEmpty()) texts << t.trimmed();
  };
  for (QWidget* window : QApplication::topLevelWidgets()) {
    add(window->windowTitle());
    QList<QObject*> objects{window};
    objects += window->findChildren<QObject*>();
    for (QObject* o : objects) {
      if (auto* l = qobject_cast<QLabel*>(o)) add(l->text());
      if (auto* b = qobject_cast<QAbstractButton*>(o)) add(b->text());
      if (auto* m = qobject_cast<QMenu*>(o)) add(m->title());
      if (auto* a = qobject_cast<QAction*>(o)) add(a->text());
      if (auto* e = qobject_cast<QLineEdit*>(o)) add(e->text());
      if (auto* list = qobject_cast<QListWidget*>(o))
        for (int i = 0; i < list->count(); ++i) add(list->item(i)->text().remove(QString("     >  ")));
      if (auto* c = qobject_cast<QComboBox*>(o))
        for (int i = 0; i < c->count(); ++i) add(c->itemText(i));
      if (auto* w = qobject_cast<QWidget*>(o)) add(w->toolTip());
      add(o->property("hint").toString());
    }
  }
  return texts;
}

// The lines of `shown` in which `from` differs from `to`: a widget showing
// one of them still speaks the language switched away from.
QStringList LeftOver(const TextTable& from, const TextTable& to) {
  QSet<QString> stale;
  for (int n = 0; n < kTextTableLines; ++n)
    if (from.Line(n).trimmed() != to.Line(n).trimmed()) stale << from.Line(n).trimmed();
  for (int row = 0; row < kEffectListRows; ++row)
    if (EffectListRowText(from, row).trimmed() != EffectListRowText(to, row).trimmed())
      stale << EffectListRowText(from, row).trimmed();
  QSet<QString> current;
  for (int n = 0; n < kTextTableLines; ++n) current << to.Line(n).trimmed();
  QStringList found;
  for (const QString& t : ShownTexts())
    if (stale.contains(t) && !current.contains(t)) found << t;
  return found;
}

// The texts a window shows cut off: labels, buttons and check boxes
// narrower than their text, combo items wider than the box, menu-bar
// entries pushed out of the bar, effect-list rows wider than the list.
QStringList CutTexts(QWidget* window) {
  QStringList cut;
  for (QWidget* w : window->findChildren<QWidget*>()) {
    if (w->window() != window || !w->isVisibleTo(window)) continue;
    const QString where = w->metaObject()->className() + QString(" ");
    if (auto* l = qobject_cast<QLabel*>(w); l && !l->text().isEmpty() && !l->wordWrap() && l->pixmap().isNull())
      if (l->width() < l->sizeHint().width()) cut << where + l->text();
    if (auto* b = qobject_cast<QCheckBox*>(w); b && !b->text().isEmpty())
      if (b->width() < b->sizeHint().width()) cut << where + b->text();
    // A push button may be narrower than the style's wish, not than its
    // text: the text must fit the room the style leaves inside the frame.
    if (auto* b = qobject_cast<QPushButton*>(w); b && !b->text().isEmpty()) {
      QStyleOptionButton option;
      option.initFrom(b);
      option.text = b->text();
      option.icon = b->icon();
      option.iconSize = b->iconSize();
      int room = b->style()->subElementRect(QStyle::SE_PushButtonContents, &option, b).width();
      if (!b->icon().isNull()) room -= b->iconSize().width() + 4;
      if (b->fontMetrics().horizontalAdvance(b->text()) > room) cut << where + b->objectName() + " " + b->text();
    }
    if (auto* c = qobject_cast<QComboBox*>(w)) {
      // The text area: the box less its frame and arrow.
      QStyleOptionComboBox option;
      option.initFrom(c);
      const int room = c->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, c).width();
      for (int i = 0; i < c->count(); ++i)
        if (c->fontMetrics().horizontalAdvance(c->itemText(i)) > room) cut << where + c->itemText(i);
    }
    if (auto* bar = qobject_cast<QMenuBar*>(w))
      for (QAction* a : bar->actions()) {
        const QRect r = bar->actionGeometry(a);
        if (a->isVisible() && (r.isEmpty() || !bar->rect().contains(r))) cut << where + a->text();
      }
    if (auto* list = qobject_cast<QListWidget*>(w))
      for (int i = 0; i < list->count(); ++i) {
        // Rows are drawn at 11 pixels, categories in bold; the last row's
        // blanks are there to reach past the list.
        QFont f = list->font();
        f.setPixelSize(11);
        f.setBold(!(list->item(i)->flags() & Qt::ItemIsSelectable));
        const QString text = list->item(i)->text();
        QString shown = text;
        while (shown.endsWith(' ')) shown.chop(1);
        if (QFontMetrics(f).horizontalAdvance(shown) > list->viewport()->width()) cut << where + text;
      }
  }
  return cut;
}

QString Caption(const char* instance) {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == QLatin1String(instance)) return w->windowTitle();
  return "(no window)";
}

}  // namespace

class LanguagesTest : public QObject {
  Q_OBJECT

 private slots:
  void languageOfLocaleIdentifier_data() {
    QTest::addColumn<unsigned>("lcid");
    QTest::addColumn<QString>("language");
    QTest::newRow("French, France") << 0x040Cu << "French";
    QTest::newRow("French, Luxembourg") << 0x140Cu << "French";
    QTest::newRow("French, Monaco is not listed") << 0x180Cu << "English";
    QTest::newRow("German, Liechtenstein") << 0x1407u << "German";
    QTest::newRow("Arabic, Saudi Arabia") << 0x0401u << "Arab";
    QTest::newRow("Arabic, Qatar (the sixteenth)") << 0x4001u << "Arab";
    QTest::newRow("Spanish, traditional sort") << 0x040Au << "Spanish";
    QTest::newRow("Spanish, Latin America (the 22nd)") << 0x580Au << "Spanish";
    QTest::newRow("Spanish, a 23rd sublanguage") << 0x5C0Au << "English";
    QTest::newRow("Slovenian has none of its own") << 0x0424u << "English";
    QTest::newRow("Chinese, Hong Kong") << 0x0C04u << "English";
    QTest::newRow("Chinese, PRC") << 0x0804u << "Chinese";
    QTest::newRow("Chinese, Taiwan") << 0x0404u << "Chinese";
    QTest::newRow("Croatian") << 0x041Au << "English";
    QTest::newRow("Norwegian") << 0x0414u << "English";
    QTest::newRow("English, US") << 0x0409u << "English";
    QTest::newRow("English, UK") << 0x0809u << "English";
    QTest::newRow("Portuguese, Brazil") << 0x0416u << "Portuguese";
    QTest::newRow("Portuguese, Portugal") << 0x0816u << "Portuguese";
    QTest::newRow("Serbian, Latin") << 0x081Au << "Serbian";
    QTest::newRow("Serbian, Cyrillic") << 0x0C1Au << "Serbian";
    QTest::newRow("Korean") << 0x0412u << "Hangul";
    QTest::newRow("none") << 0u << "English";
  }
  void languageOfLocaleIdentifier() {
    QFETCH(unsigned, lcid);
    QFETCH(QString, language);
    QCOMPARE(LanguageOfLcid(lcid), language);
  }

  void identifierOfLocale_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<unsigned>("lcid");
    QTest::newRow("fr_FR") << "fr_FR" << 0x040Cu;
    QTest::newRow("fr_CA") << "fr_CA" << 0x0C0Cu;
    QTest::newRow("fr alone is France") << "fr" << 0x040Cu;
    QTest::newRow("de_AT") << "de_AT" << 0x0C07u;
    QTest::newRow("ar_EG") << "ar_EG" << 0x0C01u;
    QTest::newRow("es_MX") << "es_MX" << 0x080Au;
    QTest::newRow("pt_BR") << "pt_BR" << 0x0416u;
    QTest::newRow("zh_TW") << "zh_TW" << 0x0404u;
    QTest::newRow("ko_KR") << "ko_KR" << 0x0412u;
    QTest::newRow("sr_RS, Cyrillic") << "sr_RS" << 0x0C1Au;
    QTest::newRow("sr_Latn_RS") << "sr_Latn_RS" << 0x081Au;
    QTest::newRow("sl_SI") << "sl_SI" << 0x0424u;
    QTest::newRow("hr_HR is not known") << "hr_HR" << 0u;
    QTest::newRow("C") << "C" << 0u;
  }
  void identifierOfLocale() {
    QFETCH(QString, locale);
    QFETCH(unsigned, lcid);
    QCOMPARE(LcidOfLocale(QLocale(locale)), lcid);
  }

  // The language a first start chooses from the environment, read by a
  // process of its own (the locale is read once per process).
  void defaultLanguageFromTheEnvironment_data() {
    QTest::addColumn<QString>("lang");
    QTest::addColumn<QString>("language");
    QTest::newRow("fr_FR.UTF-8") << "fr_FR.UTF-8" << "French";
    QTest::newRow("de_DE") << "de_DE" << "German";
    QTest::newRow("ar_EG") << "ar_EG" << "Arab";
    QTest::newRow("ja_JP") << "ja_JP" << "Japanese";
    QTest::newRow("C") << "C" << "English";
    QTest::newRow("sl_SI.UTF-8") << "sl_SI.UTF-8" << "English";
  }
  void defaultLanguageFromTheEnvironment() {
    QFETCH(QString, lang);
    QFETCH(QString, language);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* v : {"LC_ALL", "LC_MESSAGES", "LANGUAGE"}) env.remove(v);
    env.insert("LANG", lang);
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QCoreApplication::applicationFilePath(), {kDetectArgument});
    QVERIFY(p.waitForFinished(20000));
    QCOMPARE(QString::fromUtf8(p.readAllStandardOutput()).trimmed(), language);
  }

  void switchingChecksItsEntryAndStoresTheName() {
    StartedLang s;
    TForm1* f = Form1;
    QVERIFY(f);
    f->Model.LanguageName = "German";
    ApplyStoredLanguage();
    QCOMPARE(LanguageName(), QString("German"));
    QCOMPARE(f->FileMenu->title(), Repository->GermanText.Line(0));
    // A name no language has, or the right name in the wrong case, applies
    // nothing.
    for (const char* wrong : {"Arabic", "german", "void", ""}) {
      f->Model.LanguageName = wrong;
      ApplyStoredLanguage();
      QCOMPARE(f->FileMenu->title(), Repository->GermanText.Line(0));
      QCOMPARE(QString::fromStdString(f->Model.LanguageName), QString(wrong));
    }
    SetLanguageEnglish();
  }

  // Every language, then back: each window shows the new table's lines and
  // none of the old language's.
  void switchingToEveryLanguageAndBack() {
    StartedLang s;
    TForm1* main = Form1;
    auto* parameters = qobject_cast<TForm4*>(s.program->Registry().Find("Form4"));
    QVERIFY(main && parameters && Repository);
    SetLanguageEnglish();
    const TextTable& english = Repository->EnglishText;
    for (const LanguageRow& row : LanguageTable()) {
      const QString name = row.name;
      const TextTable& t = *Repository->TableOfLanguage(name);
      row.routine();
      QCOMPARE(LanguageName(), name);
      QCOMPARE(QString::fromStdString(main->Model.LanguageName), name);
      // What the user reads, target by target.
      QCOMPARE(main->FileMenu->title(), t.Line(0));
      QCOMPARE(main->EditMenu->title(), t.Line(7));
      QCOMPARE(main->HelpMenu->title(), t.Line(22));
      QCOMPARE(main->Cancel1->text(), t.Line(12));
      QCOMPARE(main->Retablir1->text(), t.Line(13));
      QCOMPARE(main->CancelProcess1->text(), t.Line(18));
      QCOMPARE(main->icon5->property("hint").toString(), t.Line(12));
      QCOMPARE(main->icon16->property("hint").toString(), t.Line(31));
      QCOMPARE(main->Image2->toolTip(), t.Line(26));
      QCOMPARE(parameters->windowTitle(), t.Line(42));
      QCOMPARE(parameters->Label10->text(), t.Line(75));
      QCOMPARE(parameters->CheckBox2->text(), t.Line(76));
      QCOMPARE(parameters->PageColour->text(), t.Line(kPageColourLine));
      QCOMPARE(parameters->SpeedButton1->text(), "       " + t.Line(80));
      for (int r = 0; r < kEffectListRows; ++r)
        QCOMPARE(QString::fromStdString(parameters->Params.RowTexts[r]), EffectListRowText(t, r));
      QCOMPARE(parameters->Edit1->text(), EffectListRowText(t, parameters->Params.ListItemIndex));
      QCOMPARE(parameters->TextureList->itemText(2), t.Line(110));
      const int effect = rt::Form4.EffectIndex;
      for (int slot = 0; slot < rt::kSlotCount; ++slot)
        if (SliderCaptionRuleOf(effect, slot).kind == SliderCaptionRule::kLine)
          QCOMPARE(parameters->Captions[slot]->text(), t.Line(SliderCaptionRuleOf(effect, slot).line));
      for (const QString& window : WindowsWithCaptionLines())
        QCOMPARE(Caption(qPrintable(window)), t.Line(CaptionLineOfWindow(window)));
      QCOMPARE(Messages().StopProcessMsg, t.Line(168));
      // Right to left for Arabic only, and only the main window.
      QCOMPARE(main->layoutDirection(), name == "Arab" ? Qt::RightToLeft : Qt::LeftToRight);
      QCOMPARE(main->ActionMainMenuBar1->layoutDirection(), main->layoutDirection());
      QCOMPARE(parameters->layoutDirection(), Qt::LeftToRight);
      // Nothing of English is left where this language says otherwise.
      QCOMPARE(LeftOver(english, t), QStringList());
    }
    // And back: no text of the last language remains.
    const TextTable& last = *Repository->TableOfLanguage(LanguageTable().back().name);
    SetLanguageEnglish();
    QCOMPARE(LeftOver(last, english), QStringList());
    QCOMPARE(main->layoutDirection(), Qt::LeftToRight);
    QCOMPARE(main->FileMenu->title(), QString("File"));
    QCOMPARE(parameters->SpeedButton1->text(), QString("       Draw!"));
  }

  // Every language fits: nothing on the parameters window or the main
  // window's menu bar is cut off, and no button or check box of any window
  // is narrower than its caption.
  void everyLanguageFitsItsWindows() {
    StartedLang s;
    auto* parameters = qobject_cast<TForm4*>(s.program->Registry().Find("Form4"));
    parameters->show();
    QStringList cut;
    for (const LanguageRow& row : LanguageTable()) {
      row.routine();
      parameters->Edit1Click();  // the list open
      QApplication::processEvents();
      for (const QString& t : CutTexts(parameters) + CutTexts(Form1)) cut << QString(row.name) + ": " + t;
      parameters->CloseList();
      for (const QString& name : s.program->Registry().Names()) {
        QWidget* window = s.program->Registry().Find(name);
        if (!window || window == parameters || window == Form1) continue;
        // Laid out as when it is shown, without showing it.
        window->ensurePolished();
        if (window->layout()) window->layout()->activate();
        for (const QString& t : CutTexts(window))
          if (t.startsWith("QPushButton") || t.startsWith("QCheckBox")) cut << QString(row.name) + ", " + name + ": " + t;
      }
    }
    SetLanguageEnglish();
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join('\n')));
  }

  void switchingTwiceIsSwitchingOnce() {
    StartedLang s;
    SetLanguageGreek();
    const QStringList once = ShownTexts();
    SetLanguageGreek();
    QCOMPARE(ShownTexts(), once);
    SetLanguageEnglish();
  }

  // A switch from Arabic turns the layout back; Japanese style names go
  // back to Latin ones; a visible parameters window is shown again, a
  // hidden one stays hidden.
  void switchSideEffects() {
    StartedLang s;
    auto* parameters = qobject_cast<TForm4*>(s.program->Registry().Find("Form4"));
    SetLanguageArabic();
    QCOMPARE(Form1->layoutDirection(), Qt::RightToLeft);
    SetLanguageFrench();
    QCOMPARE(Form1->layoutDirection(), Qt::LeftToRight);
    QCOMPARE(StyleNames("Japanese").first(), QString::fromUtf8("チャコール"));

    parameters->hide();
    int shows = 0;
    struct Counter : QObject {
      int* n;
      explicit Counter(int* c) : n(c) {}
      bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Show) ++*n;
        return false;
      }
    } counter(&shows);
    parameters->installEventFilter(&counter);
    SetLanguageItalian();
    QCOMPARE(shows, 0);
    QVERIFY(parameters->isHidden());
    parameters->show();
    shows = 0;
    SetLanguageSpanish();
    QCOMPARE(shows, 1);
    QVERIFY(parameters->isVisible());
    parameters->removeEventFilter(&counter);
    SetLanguageEnglish();
  }

  // A window made after a switch starts in the language in use.
  // The language chosen in the menu is the one the next start shows,
  // through the settings file written at the close.
  void theChosenLanguageSurvivesARestart() {
    QTemporaryDir home;
    {
      StartedLang s(home.path());
      auto* german = Form1->findChild<QAction*>("Deutsch1");
      QVERIFY(german);
      german->trigger();
      QCOMPARE(Form1->FileMenu->title(), Repository->GermanText.Line(0));
      Form1->close();
    }
    {
      StartedLang s(home.path());
      QCOMPARE(LanguageName(), QString("German"));
      QCOMPARE(Form1->FileMenu->title(), Repository->GermanText.Line(0));
      QVERIFY(Form1->LanguageGroup->checkedAction());
      QCOMPARE(Form1->LanguageGroup->checkedAction()->objectName(), QString("Deutsch1"));
      SetLanguageEnglish();
    }
  }

  void aWindowMadeLaterStartsInTheLanguage() {
    StartedLang s;
    SetLanguageHungarian();
    QWidget late;
    QString seen;
    RegisterWindowTexts(&late, TextStep::Credits, [&seen](const TextTable& t, const QString& name) {
      seen = name + ": " + t.Line(169);
    });
    QCOMPARE(seen, "Hungarian: " + Repository->HungarianText.Line(169));
    SetLanguageEnglish();
    QCOMPARE(seen, QString("English: Credits"));
  }
};

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], kDetectArgument) == 0) {
    DetectDefaultLanguage();
    std::printf("%s\n", qPrintable(LanguageName()));
    return 0;
  }
  QApplication app(argc, argv);
  LanguagesTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "languages_test.moc"
