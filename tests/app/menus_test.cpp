// The menus of the running program: every entry in its place with its
// shortcut and enabled state, each command reached through the real menu
// and through its shortcut, the cancel bar and Esc during a rendering, and
// the three style commands with what they set across the windows.
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QEventLoop>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <memory>

#include "app/eventloop/dialogs.h"
#include "app/localisation/about_window.h"
#include "app/localisation/credits_window.h"
#include "app/localisation/donation_window.h"
#include "app/localisation/text_table.h"
#include "app/main/main_window.h"
#include "app/main/picture_pane.h"
#include "app/main/qt_bitmap.h"
#include "app/main/style_model.h"
#include "app/main/style_pictures.h"
#include "app/main/styles.h"
#include "app/main/update_check.h"
#include "app/main/web_site.h"
#include "app/parameters/effect_table.h"
#include "app/parameters/parameters_window.h"
#include "app/parameters/thumbnail_window.h"
#include "app/program_main.h"
#include "app/tools/batch_window.h"
#include "app/tools/modify_source_window.h"
#include "app/tools/print_preview_window.h"
#include "app/tools/resize_window.h"
#include "app/tools/script_window.h"
#include "app/tools/text_window.h"
#include "imaging/codecs.h"
#include "imaging/resample.h"
#include "imaging/runtime.h"

using namespace quill;
using namespace quill::app;

namespace {

void RunMainLoopFor(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

// Runs a real event loop (where the idle handler runs, as between the
// user's actions) until Done holds or Ms have passed; true when it holds.
bool LoopUntil(const std::function<bool()>& Done, int ms) {
  QEventLoop loop;
  QTimer check;
  QObject::connect(&check, &QTimer::timeout, &loop, [&] {
    if (Done()) loop.quit();
  });
  check.start(5);
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  if (!Done()) loop.exec();
  return Done();
}

// The whole program, past its first idle, with the main window active.
struct Started {
  Started() {
    rt::ResetRuntimeState();
    TheStyleChecks() = StyleChecks{};
    program = std::make_unique<Program>(ProgramOptions{false});
    program->Start({});
    RunMainLoopFor(50);
    Form1->activateWindow();
    if (!QTest::qWaitForWindowActive(Form1)) qWarning("the main window did not become active");
    SetBrowserOpener([this](const QUrl& u) { opened << u.toString(); });
  }
  ~Started() {
    SetBrowserOpener(nullptr);
    program.reset();
    rt::ResetRuntimeState();
  }
  ScriptedDialogs dialogs;
  QStringList opened;
  std::unique_ptr<Program> program;
};

Bitmap Ramp(int w, int h) {
  Bitmap b(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b.SetPixel(x, y, static_cast<TColor>((x * 7 & 255) | ((y * 5 & 255) << 8) | (90 << 16)));
  return b;
}

bool Near(TColor a, TColor b) {
  int d = 0;
  for (int shift : {0, 8, 16}) d += std::abs(static_cast<int>((a >> shift) & 255) - static_cast<int>((b >> shift) & 255));
  return d < 24;
}

// The source and the drawing of the given sizes.
void SetPictures(const Bitmap& source, const Bitmap& drawing) {
  rt::Form1.Image1 = source;
  rt::Form1.Image2 = drawing;
  Form1->Model.SourceWidth = source.Width();
  Form1->Model.SourceHeight = source.Height();
  rt::Form1.DrawingWidth = drawing.Width();
  rt::Form1.DrawingHeight = drawing.Height();
  Form1->RefreshDrawing();
}

// Clicks Item of Menu on the menu bar, as the user would: the bar's title
// opens the menu, the entry is clicked in it (an entry that is a submenu
// opens it and the menu stays).
void ClickInMenu(QMenuBar* bar, QMenu* menu, QAction* item) {
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(menu->menuAction()).center());
  QTRY_VERIFY(menu->isVisible());
  QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
  if (item->menu()) {
    QTRY_VERIFY(item->menu()->isVisible());
  } else {
    QTRY_VERIFY(!menu->isVisible());
  }
}

// Presses a shortcut on the main window.
void PressKeys(const QKeySequence& keys) {
  const QKeyCombination k = keys[0];
  QTest::keyClick(Form1, k.key(), k.keyboardModifiers());
}

void CloseToolWindows() {
  for (QWidget* w : std::initializer_list<QWidget*>{Form2, Form3, Form4, Form6, Form8, Form9, Form10, Form11, Form12,
                                                     Form14})
    if (w) w->hide();
  rt::Form2.StopRequested = false;
}

QStringList EntryNames(const QMenu* menu) {
  QStringList names;
  for (const QAction* a : menu->actions())
    names << (a->isSeparator() ? QString("-") : a->menu() ? a->menu()->objectName() : a->objectName());
  return names;
}

}  // namespace

class MenusTest : public QObject {
  Q_OBJECT

  QTemporaryDir home_;

 private slots:
  void initTestCase() {
    // Saves and the wallpaper go to a home of the test's own.
    QVERIFY(home_.isValid());
    qputenv("HOME", home_.path().toUtf8());
  }

  void theBarHoldsEveryEntryInOrder() {
    Started s;
    TForm1& w = *Form1;
    QCOMPARE(EntryNames(w.FileMenu), (QStringList{"Ouvrir", "Savedrawing1", "Impression1", "Quitter1"}));
    QCOMPARE(EntryNames(w.EditMenu),
             (QStringList{"Cancel1", "Retablir1", "Copierpressepapier1", "Collerpressepapier1", "Intervertir1",
                          "papierpeint1", "-", "ModifySource1", "ResizeSource1", "RotRight1", "RotLeft1",
                          "AutoContrast1", "Invert1", "-", "Dessin1", "AjouterTexte1", "-", "Batch1", "Scripting1"}));
    QCOMPARE(EntryNames(w.HelpMenu), (QStringList{"Onlinehelp1", "Check4update1", "Changelangage1",
                                                  "Changewindowstyle1", "Thx1", "Apropos1", "Coffee1"}));
    QCOMPARE(EntryNames(w.Changewindowstyle1), (QStringList{"Carbon2", "Slate2", "Obsidian2"}));
    QCOMPARE(w.ActionMainMenuBar2->actions(), (QList<QAction*>{w.CancelProcess1, w.Savecurrentimage1}));
    // The captions the English table gives (the language widens the File
    // menu with blanks after its first entry).
    QCOMPARE(w.Ouvrir->text().trimmed(), QString("Open a picture"));
    QCOMPARE(w.Savedrawing1->text(), QString("Save the drawing as…"));
    QCOMPARE(w.Intervertir1->text(), QString("Swap left and right images"));
    QCOMPARE(w.Invert1->text(), QString("Invert colors"));
    QCOMPARE(w.Coffee1->text(), QString("How about a coffee?"));
    QCOMPARE(w.CancelProcess1->text(), QString("Interrupt process (ESC)"));
    QCOMPARE(w.Changelangage1->title(), QString("Change language…"));
    QCOMPARE(w.Changewindowstyle1->title(), QString("Change window style"));
  }

  void shortcutsAndEnabledStates() {
    Started s;
    TForm1& w = *Form1;
    const QList<QPair<QAction*, QString>> keys{
        {w.Ouvrir, "Ctrl+O"},       {w.Savedrawing1, "Ctrl+S"},         {w.Impression1, "Ctrl+P"},
        {w.Quitter1, "Ctrl+Q"},     {w.Cancel1, "Ctrl+Z"},              {w.Retablir1, "Ctrl+Alt+Z"},
        {w.Copierpressepapier1, "Ctrl+C"}, {w.Collerpressepapier1, "Ctrl+V"}, {w.Intervertir1, "F12"},
        {w.papierpeint1, "Ctrl+W"}, {w.ModifySource1, "F9"},            {w.ResizeSource1, "Ctrl+R"},
        {w.RotRight1, ""},          {w.RotLeft1, ""},                   {w.AutoContrast1, "Ctrl+A"},
        {w.Invert1, "Ctrl+I"},      {w.Dessin1, "F10"},                 {w.AjouterTexte1, "Ctrl+T"},
        {w.Batch1, "Ctrl+B"},       {w.Scripting1, "F5"},               {w.Onlinehelp1, "F1"},
        {w.Check4update1, "Ctrl+U"}, {w.Thx1, ""},                      {w.Apropos1, ""},
        {w.Coffee1, "F2"},          {w.CancelProcess1, ""},             {w.Savecurrentimage1, ""}};
    for (const auto& [action, shortcut] : keys) {
      QVERIFY2(action->shortcut() == QKeySequence(shortcut), qPrintable(action->objectName()));
      // Reachable from the keyboard whichever bar shows.
      if (!shortcut.isEmpty()) QVERIFY2(w.actions().contains(action), qPrintable(action->objectName()));
      // Only Undo and Redo wait for something to undo or redo.
      const bool history = action == w.Cancel1 || action == w.Retablir1;
      QVERIFY2(action->isEnabled() != history, qPrintable(action->objectName()));
    }
    // The menus show the shortcut beside the caption.
    QVERIFY(w.EditMenu->sizeHint().width() > QFontMetrics(w.EditMenu->font()).horizontalAdvance(
                                                  w.AutoContrast1->text() + "Ctrl+A"));
    // Undo comes with the first change, Redo with the first undo.
    w.Invert1->trigger();
    QVERIFY(w.Cancel1->isEnabled() && !w.Retablir1->isEnabled());
    w.Cancel1->trigger();
    QVERIFY(w.Retablir1->isEnabled());
  }

  void theLanguageEntries() {
    Started s;
    TForm1& w = *Form1;
    // From the first start on, the language and the style in use carry
    // the group's one check (a first start: English, Obsidian).
    QCOMPARE(w.LanguageGroup->checkedAction(), w.findChild<QAction*>("English1"));
    QCOMPARE(w.StyleActions->checkedAction(), w.Obsidian2);
    QCOMPARE(w.LanguageActions.size(), size_t{25});
    QCOMPARE(w.Changelangage1->actions().size(), 25);
    QVERIFY(w.LanguageGroup->isExclusive());
    const QStringList captions{"中文", "&Afrikaans", "العربية", "&Český", "&Dansk", "&Deutsch", "Ελληνικά",
                               "&English", "Español", "&Français", "&Italiano", "日本語", "한국어/조선말",
                               "&Latviešu valoda", "&Magyar", "&Nederlands ", "&Polski", "Português", "Română",
                               "&Русский", "Serbian", "Slovenian", "&Suomen", "Svenska", "&Türkçe"};
    for (int i = 0; i < 25; ++i) QCOMPARE(w.LanguageActions[static_cast<size_t>(i)]->text(), captions[i]);
    // Each entry runs its language's routine: the name stored, the texts
    // of its table on the menus.
    ClickInMenu(w.ActionMainMenuBar1, w.HelpMenu, w.Changelangage1->menuAction());
    QMenu* languages = w.Changelangage1;
    QTest::mouseClick(languages, Qt::LeftButton, {}, languages->actionGeometry(w.findChild<QAction*>("Deutsch1")).center());
    QTRY_VERIFY(!languages->isVisible());
    QCOMPARE(w.Model.LanguageName, std::string("German"));
    QCOMPARE(w.FileMenu->title(), TextTable::Embedded("German").Line(0));
    QVERIFY(w.findChild<QAction*>("Deutsch1")->isChecked());
    for (const char* entry : {"Hangul", "Slovenian1", "English1"}) w.findChild<QAction*>(entry)->trigger();
    QCOMPARE(w.Model.LanguageName, std::string("English"));
    QCOMPARE(w.EditMenu->title(), QString("Edit"));
    QVERIFY(w.findChild<QAction*>("English1")->isChecked());
    QVERIFY(!w.findChild<QAction*>("Hangul")->isChecked());
  }

  // Every command through its menu entry and through its shortcut: what
  // the user then sees.
  void everyCommandReachesItsRoutine() {
    Started s;
    TForm1& w = *Form1;
    QTemporaryDir dir;
    const QString picturePath = dir.filePath("small.png");
    {
      std::vector<uint8_t> png;
      QVERIFY(EncodePng(Ramp(123, 77), png, nullptr));
      QFile f(picturePath);
      QVERIFY(f.open(QIODevice::WriteOnly));
      f.write(reinterpret_cast<const char*>(png.data()), static_cast<qint64>(png.size()));
    }
    SetUpdateAddress(QUrl("http://127.0.0.1:1/currentversion.txt"), 5000);

    struct Case {
      QMenu* menu;
      QAction* action;
      std::function<void()> arrange;
      std::function<bool()> happened;
    };
    const auto shown = [](QWidget* window) { return [window] { return window && window->isVisible(); }; };
    int savedCount = 0;
    const std::vector<Case> cases{
        {w.FileMenu, w.Ouvrir, [&] { s.dialogs.file_answers.push_back(picturePath); },
         [&] { return w.Model.SourceWidth == 123 && w.Model.SourceHeight == 77; }},
        {w.FileMenu, w.Savedrawing1,
         [&] { s.dialogs.file_answers.push_back(dir.filePath(QString("saved%1").arg(++savedCount))); },
         // The extension follows the filter the dialog offers (JPEG).
         [&] { return QFile::exists(dir.filePath(QString("saved%1.jpg").arg(savedCount))); }},
        {w.FileMenu, w.Impression1, {}, shown(Form6)},
        {w.EditMenu, w.Invert1,
         [&] {
           SetPictures(Ramp(40, 30), Ramp(40, 30));
           w.SaveToHistory(1);
           w.SaveToHistory(2);
         },
         [] { return rt::Form1.Image1.Pixel(3, 2) == (0xFFFFFF ^ Ramp(40, 30).Pixel(3, 2)); }},
        // The history keeps JPEG snapshots: Undo brings the picture back
        // to within a few levels.
        {w.EditMenu, w.Cancel1, {}, [] { return Near(rt::Form1.Image2.Pixel(3, 2), Ramp(40, 30).Pixel(3, 2)); }},
        {w.EditMenu, w.Retablir1, {},
         [] { return Near(rt::Form1.Image2.Pixel(3, 2), 0xFFFFFF ^ Ramp(40, 30).Pixel(3, 2)); }},
        {w.EditMenu, w.Copierpressepapier1, [] { QApplication::clipboard()->clear(); },
         [] { return QApplication::clipboard()->image().size() == QSize(40, 30); }},
        {w.EditMenu, w.Collerpressepapier1,
         [] { QApplication::clipboard()->setImage(ImageFromBitmap(Ramp(61, 43)).copy()); },
         [&] { return w.Model.SourceWidth == 61 && rt::Form1.Image1.Height() == 43; }},
        {w.EditMenu, w.Intervertir1, [] { SetPictures(Ramp(50, 20), Ramp(30, 60)); },
         [&] { return w.Model.SourceWidth == 30 && rt::Form1.DrawingWidth == 50; }},
        {w.EditMenu, w.papierpeint1, {},
         [&] { return QFile::exists(home_.filePath("Documents/Quillography.bmp")) || !s.dialogs.messages.isEmpty(); }},
        {w.EditMenu, w.ModifySource1, {}, shown(Form11)},
        {w.EditMenu, w.ResizeSource1, {}, shown(Form10)},
        {w.EditMenu, w.RotRight1, [] { SetPictures(Ramp(50, 20), Ramp(50, 20)); },
         [&] { return w.Model.SourceWidth == 20 && rt::Form1.DrawingHeight == 50; }},
        {w.EditMenu, w.RotLeft1, {}, [] { return rt::Form1.Image1.Pixel(7, 3) == Ramp(50, 20).Pixel(7, 3); }},
        {w.EditMenu, w.AutoContrast1, [] { SetPictures(Ramp(50, 20), Ramp(50, 20)); },
         [] { return !BitmapsEqual(rt::Form1.Image1, Ramp(50, 20)) && BitmapsEqual(rt::Form1.Image2, Ramp(50, 20)); }},
        {w.EditMenu, w.Dessin1, {}, shown(Form4)},
        {w.EditMenu, w.AjouterTexte1, {}, shown(Form9)},
        {w.EditMenu, w.Batch1, [] { Form4->show(); }, [] { return Form2->isVisible() && !Form4->isVisible(); }},
        {w.EditMenu, w.Scripting1, {}, [] { return Form14->isVisible() && Form4->isVisible(); }},
        {w.HelpMenu, w.Onlinehelp1, [&] { s.dialogs.confirm_answers.push_back(true); },
         [&] { return s.opened.contains("https://quillography.example/quillography-help/"); }},
        {w.HelpMenu, w.Check4update1, {}, [] { return TheUpdateCheck().Running(); }},
        {w.HelpMenu, w.Thx1, {}, shown(Form12)},
        {w.HelpMenu, w.Apropos1, {}, shown(Form3)},
        {w.HelpMenu, w.Coffee1, {}, shown(Form8)},
    };

    for (const bool byMenu : {true, false}) {
      for (const Case& c : cases) {
        if (!byMenu && c.action->shortcut().isEmpty()) continue;
        const QString what = c.action->objectName() + (byMenu ? " from its menu" : " by " + c.action->shortcut().toString());
        CloseToolWindows();
        s.dialogs.messages.clear();
        s.opened.clear();
        if (c.arrange) c.arrange();
        QVERIFY2(c.action->isEnabled(), qPrintable(what));
        if (byMenu) {
          ClickInMenu(w.ActionMainMenuBar1, c.menu, c.action);
        } else {
          w.activateWindow();
          QVERIFY(QTest::qWaitForWindowActive(&w));
          PressKeys(c.action->shortcut());
        }
        QVERIFY2(LoopUntil(c.happened, 3000), qPrintable(what + ": " + s.dialogs.messages.join(" / ")));
        if (c.action == w.Check4update1)
          QTRY_VERIFY_WITH_TIMEOUT(!TheUpdateCheck().Running() && !UpdateAnswerWaiting(), 10000);
      }
    }
    CloseToolWindows();
  }

  // A command that opens a window, or asks the web, does nothing while an
  // effect runs; the update check alone still starts.
  void launchersWaitWhileBusy() {
    Started s;
    TForm1& w = *Form1;
    SetUpdateAddress(QUrl("http://127.0.0.1:1/currentversion.txt"), 5000);
    CloseToolWindows();
    Form4->PanelCollapsed = true;
    rt::Form1.Busy = true;
    for (QAction* a : {w.Impression1, w.ModifySource1, w.ResizeSource1, w.Dessin1, w.AjouterTexte1, w.Batch1,
                       w.Scripting1, w.Onlinehelp1, w.Thx1, w.Apropos1, w.Coffee1, w.Intervertir1, w.RotLeft1,
                       w.Invert1, w.AutoContrast1})
      a->trigger();
    for (QWidget* win : std::initializer_list<QWidget*>{Form2, Form3, Form4, Form6, Form8, Form9, Form10, Form11,
                                                        Form12, Form14})
      QVERIFY2(!win->isVisible(), qPrintable(win->objectName()));
    QVERIFY(s.dialogs.questions.isEmpty());
    // The drawing-parameters command still ends the collapsed wish.
    QVERIFY(!Form4->PanelCollapsed);
    w.Check4update1->trigger();
    QVERIFY(TheUpdateCheck().Running());
    rt::Form1.Busy = false;
    QTRY_VERIFY_WITH_TIMEOUT(!TheUpdateCheck().Running() && !UpdateAnswerWaiting(), 10000);
  }

  // The Edit menu's picture commands on the pictures themselves.
  void pictureEdits() {
    Started s;
    TForm1& w = *Form1;
    const Bitmap a = Ramp(50, 20), b = Ramp(30, 60);
    SetPictures(a, b);
    const int before = w.History.HistoryPos;
    // Quarter turns lose nothing and push nothing.
    w.Rotateright1Click();
    QCOMPARE(QSize(w.Model.SourceWidth, w.Model.SourceHeight), QSize(20, 50));
    QCOMPARE(QSize(rt::Form1.DrawingWidth, rt::Form1.DrawingHeight), QSize(60, 30));
    QCOMPARE(w.Image1->isHidden(), false);
    w.Rotateleft1Click();
    QVERIFY(BitmapsEqual(rt::Form1.Image1, a) && BitmapsEqual(rt::Form1.Image2, b));
    QCOMPARE(w.History.HistoryPos, before);
    // Inverting twice gives the pictures back and four history entries.
    w.Invert1Execute();
    QCOMPARE(rt::Form1.Image2.Pixel(5, 9), 0xFFFFFF ^ b.Pixel(5, 9));
    w.Invert1Execute();
    QVERIFY(BitmapsEqual(rt::Form1.Image1, a) && BitmapsEqual(rt::Form1.Image2, b));
    QCOMPARE(w.History.HistoryPos, before + 4);
    // Automatic contrast works on the source alone: one entry.
    w.Automaticcontrast1Click();
    QVERIFY(!BitmapsEqual(rt::Form1.Image1, a));
    QVERIFY(BitmapsEqual(rt::Form1.Image2, b));
    QCOMPARE(w.History.HistoryPos, before + 5);
    QCOMPARE(w.History.HistoryKinds[static_cast<size_t>(before + 5)], 1);
    QVERIFY(!rt::Form1.Busy);
    // Swapping trades the pictures and their sizes, and pushes both.
    const Bitmap contrasted = rt::Form1.Image1;
    w.Swap1Click();
    QVERIFY(BitmapsEqual(rt::Form1.Image1, b) && BitmapsEqual(rt::Form1.Image2, contrasted));
    QCOMPARE(QSize(w.Model.SourceWidth, rt::Form1.DrawingWidth), QSize(30, 50));
    QCOMPARE(w.History.HistoryPos, before + 7);
    QCOMPARE(w.History.HistoryKinds[static_cast<size_t>(before + 6)], 1);
    QCOMPARE(w.History.HistoryKinds[static_cast<size_t>(before + 7)], 2);
    QVERIFY(w.Model.DrawingUnprocessed && w.Model.DrawingEffectName.empty());
    QCOMPARE(QString::fromStdString(rt::Form1.Label1.Caption), TForm1::StatusText(w.Model.SourceName, 30, 60, 300));
    // Nothing while an effect runs; no turn while the text window is open.
    const Bitmap source = rt::Form1.Image1, drawing = rt::Form1.Image2;
    const int pos = w.History.HistoryPos;
    rt::Form1.Busy = true;
    w.Swap1Click();
    w.Rotateright1Click();
    w.Invert1Execute();
    w.Automaticcontrast1Click();
    rt::Form1.Busy = false;
    Form9->show();
    w.Rotateleft1Click();
    Form9->close();  // which takes its text preview off the drawing
    QVERIFY(BitmapsEqual(rt::Form1.Image1, source) && BitmapsEqual(rt::Form1.Image2, drawing));
    QCOMPARE(w.History.HistoryPos, pos);
  }

  void onlineHelpCancelledOpensNothing() {
    Started s;
    s.dialogs.confirm_answers.push_back(false);
    Form1->Onlinehelp1->trigger();
    QCOMPARE(s.dialogs.questions, QStringList{"Do you wish to go to quillography.example for online help?"});
    QVERIFY(s.opened.isEmpty());
  }

  void quitClosesTheProgram() {
    Started s;
    PressKeys(Form1->Quitter1->shortcut());
    QTRY_VERIFY(!Form1->isVisible());
  }

  // While an effect runs the cancel bar takes the menu bar's place; its
  // command (or Esc) asks the stop question and stops the run, and the
  // normal bar comes back.
  void cancelBarAndEscDuringARun_data() {
    QTest::addColumn<bool>("byEsc");
    QTest::addColumn<bool>("answer");
    QTest::newRow("cancel bar, OK") << false << true;
    QTest::newRow("cancel bar, Cancel") << false << false;
    QTest::newRow("Esc, OK") << true << true;
  }
  void cancelBarAndEscDuringARun() {
    QFETCH(bool, byEsc);
    QFETCH(bool, answer);
    Started s;
    TForm1& w = *Form1;
    SetPictures(Ramp(900, 700), Ramp(900, 700));
    ListBox1Click(TheParameterModel(), RowOfEffect(8));  // watercolour: slow enough to stop
    s.dialogs.confirm_answers.push_back(answer);
    bool barsSwapped = false, asked = false, stoppedInRun = false;
    QTimer watch;
    watch.setInterval(5);
    QObject::connect(&watch, &QTimer::timeout, [&] {
      if (asked || !rt::Form1.Busy || w.ActionMainMenuBar2->isHidden()) return;
      barsSwapped = w.ActionMainMenuBar1->isHidden();
      asked = true;
      watch.stop();
      if (byEsc) {
        QTest::keyClick(&w, Qt::Key_Escape);
      } else {
        QTest::mouseClick(w.ActionMainMenuBar2, Qt::LeftButton, {},
                          w.ActionMainMenuBar2->actionGeometry(w.CancelProcess1).center());
      }
      stoppedInRun = rt::Form2.StopRequested;
    });
    watch.start();
    // Draw!, as the parameters window's button arms it.
    rt::Form2.StopRequested = false;
    w.Timer1.SetInterval(10);
    QVERIFY(LoopUntil([&] { return asked; }, 20000));
    QVERIFY(LoopUntil([&] { return !rt::Form1.Busy && w.Timer1.Interval() == 0; }, 60000));
    QVERIFY(barsSwapped);
    QCOMPARE(s.dialogs.questions, QStringList{QString::fromStdString(rt::Texts.StopProcessMsg)});
    QCOMPARE(stoppedInRun, answer);
    RunMainLoopFor(50);
    QVERIFY(!w.ActionMainMenuBar1->isHidden() && w.ActionMainMenuBar2->isHidden());
    if (!answer) QCOMPARE(rt::Form1.StopPercentEdit.Caption, std::string("100"));
  }

  // The cancel bar's second command saves the drawing as it stands and
  // lets the run go on.
  void saveFromTheCancelBar() {
    Started s;
    TForm1& w = *Form1;
    QTemporaryDir dir;
    SetPictures(Ramp(900, 700), Ramp(900, 700));
    ListBox1Click(TheParameterModel(), RowOfEffect(8));
    s.dialogs.file_answers.push_back(dir.filePath("so far"));
    bool clicked = false, savedInRun = false;
    QTimer watch;
    watch.setInterval(5);
    QObject::connect(&watch, &QTimer::timeout, [&] {
      if (clicked || !rt::Form1.Busy || w.ActionMainMenuBar2->isHidden()) return;
      clicked = true;
      watch.stop();
      QTest::mouseClick(w.ActionMainMenuBar2, Qt::LeftButton, {},
                        w.ActionMainMenuBar2->actionGeometry(w.Savecurrentimage1).center());
      savedInRun = rt::Form1.Busy && QFile::exists(dir.filePath("so far.jpg"));
    });
    watch.start();
    rt::Form2.StopRequested = false;
    w.Timer1.SetInterval(10);
    QVERIFY(LoopUntil([&] { return clicked; }, 20000));
    QVERIFY(LoopUntil([&] { return !rt::Form1.Busy && w.Timer1.Interval() == 0; }, 60000));
    QVERIFY2(savedInRun, qPrintable(s.dialogs.messages.join(" / ")));
    QVERIFY(s.dialogs.questions.isEmpty());
    QCOMPARE(rt::Form1.StopPercentEdit.Caption, std::string("100"));
  }

  // Ctrl+U while an effect runs: the request goes out at once, the run
  // goes on to its end, and what the check found is said after it.
  void updateCheckDuringARun() {
    Started s;
    TForm1& w = *Form1;
    SetUpdateAddress(QUrl("http://127.0.0.1:1/currentversion.txt"), 5000);
    SetPictures(Ramp(900, 700), Ramp(900, 700));
    ListBox1Click(TheParameterModel(), RowOfEffect(8));
    bool pressed = false, answerWaitedForTheRun = false, shownWhileBusy = false;
    s.dialogs.on_message = [&](const QString&) { shownWhileBusy = shownWhileBusy || rt::Form1.Busy; };
    QTimer watch;
    watch.setInterval(5);
    QObject::connect(&watch, &QTimer::timeout, [&] {
      if (rt::Form1.Busy && UpdateAnswerWaiting()) answerWaitedForTheRun = true;
      if (pressed || !rt::Form1.Busy || w.ActionMainMenuBar2->isHidden()) return;
      pressed = true;
      PressKeys(w.Check4update1->shortcut());
    });
    watch.start();
    rt::Form2.StopRequested = false;
    w.Timer1.SetInterval(10);
    QVERIFY(LoopUntil([&] { return pressed; }, 20000));
    QVERIFY(LoopUntil([&] { return !rt::Form1.Busy && w.Timer1.Interval() == 0; }, 60000));
    QVERIFY(LoopUntil([&] { return !s.dialogs.messages.isEmpty(); }, 10000));
    watch.stop();
    QVERIFY(answerWaitedForTheRun);
    QVERIFY(!shownWhileBusy);
    QCOMPARE(s.dialogs.messages.size(), 1);
    QVERIFY2(s.dialogs.messages[0].startsWith("Could not check for a newer version: "), qPrintable(s.dialogs.messages[0]));
    QVERIFY(!BitmapsEqual(rt::Form1.Image2, Ramp(900, 700)));
  }

  // The style commands through their menu entries: what each sets.
  void styleSwitchTable_data() {
    QTest::addColumn<int>("skin");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QColor>("paneFill");
    QTest::addColumn<QColor>("pen");
    QTest::newRow("Charcoal") << kSkinCharcoal << "1" << QColor(44, 44, 44) << QColor(0x5B, 0x5B, 0x5B);
    QTest::newRow("Slate") << kSkinSlate << "2" << QColor(171, 171, 173) << QColor(0xEB, 0xEB, 0xEB);
    QTest::newRow("Obsidian") << kSkinObsidian << "3" << QColor(50, 50, 50) << QColor(0x5B, 0x5B, 0x5B);
  }
  void styleSwitchTable() {
    QFETCH(int, skin);
    QFETCH(QString, line);
    QFETCH(QColor, paneFill);
    QFETCH(QColor, pen);
    Started s;
    TForm1& w = *Form1;
    QAction* const styles[] = {w.Carbon2, w.Slate2, w.Obsidian2};
    QAction* const chosen = styles[skin - 1];
    // Start from another style, with the parameters window and its
    // thumbnail popup up.
    w.StyleCommand(skin == kSkinCharcoal ? kSkinObsidian : kSkinCharcoal);
    Form4->show();
    Form16->show();
    ClickInMenu(w.ActionMainMenuBar1, w.HelpMenu, w.Changewindowstyle1->menuAction());
    QTest::mouseClick(w.Changewindowstyle1, Qt::LeftButton, {}, w.Changewindowstyle1->actionGeometry(chosen).center());
    QTRY_COMPARE(w.Model.SkinNumber, skin);

    QCOMPARE(ActiveStyleName(), QString(StyleOfSkin(skin).PlatformName));
    // One item checked, in the model and in the menu.
    const StyleChecks& c = TheStyleChecks();
    QCOMPARE(c.Carbon1, skin == kSkinCharcoal);
    QCOMPARE(c.Slate1, skin == kSkinSlate);
    QCOMPARE(c.Obsidian1, skin == kSkinObsidian);
    for (QAction* a : styles) QCOMPARE(a->isChecked(), a == chosen);
    QCOMPARE(QString::fromStdString(SkinSettingsLine(c)), line);
    // The parameters window and the popup are out of the way until shown again.
    QVERIFY(!Form4->isVisible() && !rt::Form4.Visible);
    QVERIFY(!Form16->isVisible());
    // The panes in the style's colours, the frames in its pen.
    w.PaintBox1->Rebuild();
    const Bitmap& pane = w.PaintBox1->Painted();
    const TColor fill = static_cast<TColor>(paneFill.red() | (paneFill.green() << 8) | (paneFill.blue() << 16));
    int filled = 0;
    for (int x = 0; x < pane.Width(); ++x) filled += pane.Pixel(x, 1) == fill;
    QVERIFY2(filled > pane.Width() / 2, qPrintable(QString::number(filled)));
    QCOMPARE(w.Shape1->grab().toImage().pixelColor(0, 3), pen);
    // The style's own pictures.
    const StyleRow& row = StyleOfSkin(skin);
    QCOMPARE(Form4->Image5->pixmap().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied),
             StyleArrowImage(row.Arrow));
    QCOMPARE(Form4->InnerShadow->pixmap().toImage().convertToFormat(QImage::Format_ARGB32),
             InnerShadowImage(row.InnerShadow));
    for (int n = 1; n <= 6; ++n)
      QCOMPARE(!w.Reflections[static_cast<size_t>(n - 1)]->isHidden(), n == row.LeftReflection || n == row.RightReflection);
    // Drops still reach the source pane; the tool windows stay on top.
    QVERIFY(w.ScrollBox1->acceptDrops());
    QVERIFY(Form12->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(Form2->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    // Shown again, the parameters window carries the new look.
    Form4->show();
    QVERIFY(Form4->isVisible());
  }
};

QTEST_MAIN(MenusTest)
#include "menus_test.moc"
