// The 25 interface text tables and the texts built from them: each table
// line for line against the English one (its length, its trailing blanks,
// the host name, the filter, the product name), the effect-list rows built
// from other lines, the slider captions, the English fallback of the short
// tables, the shared messages, the credits and the donation and notice texts.
#include <QFileDialog>
#include <QFileSystemModel>
#include <QGlyphRun>
#include <QTextLayout>
#include <QtTest>

#include "app/eventloop/dialogs.h"
#include "app/localisation/interface_texts.h"
#include "app/localisation/repository.h"
#include "app/localisation/text_table.h"
#include "app/parameters/effect_table.h"
#include "imaging/runtime.h"

using namespace quill;
using namespace quill::app;

namespace {

// The lines of the original numbering a table carries: all but in the
// three that end early. Those leave the lines after empty, up to the
// page-colour line every table has.
int OwnLines(const QString& language) {
  if (language == "Dutch") return 237;
  if (language == "Romanian") return 238;
  if (language == "Arab") return 240;
  return kPageColourLine;
}

int TrailingBlanks(const QString& s) {
  int n = 0;
  while (n < s.size() && s[s.size() - 1 - n] == ' ') ++n;
  return n;
}

// The table as the program reads it: the translation over English.
struct Tables {
  TextTable english = TextTable::Embedded("English");
  TextTable Of(const QString& language) const {
    TextTable t = TextTable::Embedded(language);
    t.SetFallback(&english);
    return t;
  }
};

void AddLanguageRows() {
  QTest::addColumn<QString>("language");
  for (const QString& name : LanguageNames()) QTest::newRow(qPrintable(name)) << name;
}

}  // namespace

class LanguageTablesTest : public QObject {
  Q_OBJECT

  Tables tables_;

 private slots:
  void eachTableHasItsLinesAndNoEmptyOne_data() { AddLanguageRows(); }
  void eachTableHasItsLinesAndNoEmptyOne() {
    QFETCH(QString, language);
    const TextTable own = TextTable::Embedded(language);
    QCOMPARE(own.Count(), kTextTableLines);
    for (int n = 0; n < own.Count(); ++n) {
      const QString& line = own.Lines()[n];
      const bool gap = n >= OwnLines(language) && n < kPageColourLine;
      QVERIFY2(line.trimmed().isEmpty() == gap, qPrintable(QString("line %1").arg(n)));
      QVERIFY2(!line.contains(QChar::ReplacementCharacter) && !line.contains('\r') && !line.contains('\t'),
               qPrintable(QString("line %1: %2").arg(n).arg(line)));
    }
  }

  // A table that merely copied the English would pass every other test.
  void translationsAreTranslated_data() { AddLanguageRows(); }
  void translationsAreTranslated() {
    QFETCH(QString, language);
    if (language == "English") return;
    const TextTable own = TextTable::Embedded(language);
    int same = 0;
    for (int n = 0; n < own.Count(); ++n) same += own.Lines()[n] == tables_.english.Line(n) ? 1 : 0;
    // Host name, "Script", "Texture", "Contrast", "Cartoon 1" and the like
    // may rightly stay as they are; far more than that is a copy.
    QVERIFY2(same < 25, qPrintable(QString("%1 lines equal the English").arg(same)));
  }

  void linesKeepWhatTheEnglishLineCarries_data() { AddLanguageRows(); }
  void linesKeepWhatTheEnglishLineCarries() {
    QFETCH(QString, language);
    const TextTable own = TextTable::Embedded(language);
    const QString host = tables_.english.Line(40);
    for (int n = 0; n < own.Count(); ++n) {
      const QString line = own.Lines()[n];
      const QString en = tables_.english.Line(n);
      const QString where = QString("line %1: [%2]").arg(n).arg(line);
      // Captions built on by other texts ("Realistic frame " + number,
      // "Texture " ...) and padded labels keep their blanks.
      QVERIFY2(TrailingBlanks(line) == TrailingBlanks(en), qPrintable(where));
      QVERIFY2(!line.startsWith(' '), qPrintable(where));
      if (en.contains("Quillography")) QVERIFY2(line.contains("Quillography"), qPrintable(where));
      if (en.contains(host)) QVERIFY2(line.contains(host), qPrintable(where));
      if (en.contains(QString::fromUtf8("\u2026"))) QVERIFY2(line.contains(QString::fromUtf8("\u2026")), qPrintable(where));
      if (en.contains("...")) QVERIFY2(line.contains("..."), qPrintable(where));
      // Qt takes "&" on menus, buttons and check boxes for a shortcut
      // marker; only list rows may carry one.
      if (n != 83 && n != 86 && n != 87) QVERIFY2(!line.contains('&'), qPrintable(where));
    }
    QCOMPARE(own.Line(40), host);
    QVERIFY(own.Line(18).contains("(ESC)"));
    QVERIFY(own.Line(31).contains("100"));
    QVERIFY(own.Line(30).endsWith(QString::fromUtf8("\u2013")) && own.Line(32).endsWith('+'));
  }

  // Every character of every table has a glyph in the program's font or in
  // the fonts the system falls back on (glyph 0 draws as an empty box).
  void everyCharacterHasAGlyph_data() { AddLanguageRows(); }
  void everyCharacterHasAGlyph() {
    QFETCH(QString, language);
    QFont font("DejaVu Sans", 9);
    font.setStyleHint(QFont::SansSerif);
    const TextTable own = TextTable::Embedded(language);
    for (const QString& line : own.Lines()) {
      QTextLayout layout(line, font);
      layout.beginLayout();
      layout.createLine();
      layout.endLayout();
      for (const QGlyphRun& run : layout.glyphRuns())
        for (quint32 glyph : run.glyphIndexes())
          QVERIFY2(glyph != 0, qPrintable(QString("[%1] in %2").arg(line, run.rawFont().familyName())));
    }
  }

  // The parameter files' filter reaches the file dialog as its one pattern.
  void parameterFilterIsOneTheFileDialogReads_data() { AddLanguageRows(); }
  void parameterFilterIsOneTheFileDialogReads() {
    QFETCH(QString, language);
    const QString line = tables_.Of(language).Line(114);
    QVERIFY2(line.endsWith(" (*.qlp)|*.qlp") && line.count('|') == 1, qPrintable(line));
    QFileDialog dialog;
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    const QString filter = QtFilterFromPlatformFilter(line);
    dialog.setNameFilter(filter);
    QCOMPARE(dialog.nameFilters(), QStringList{filter});
    auto* model = dialog.findChild<QFileSystemModel*>();
    QVERIFY(model);
    QCOMPARE(model->nameFilters(), QStringList{"*.qlp"});
  }

  void effectListRowsBuiltFromOtherLines_data() { AddLanguageRows(); }
  void effectListRowsBuiltFromOtherLines() {
    QFETCH(QString, language);
    const TextTable t = tables_.Of(language);
    for (int row = 0; row < kEffectListRows; ++row) QVERIFY(!EffectListRowText(t, row).trimmed().isEmpty());
    // Rows 5, 6 and 9 swap the number at the end of their line.
    QVERIFY(t.Line(82).endsWith('1') && t.Line(87).endsWith('1'));
    QCOMPARE(EffectListRowText(t, 5), t.Line(82).chopped(1) + "4");
    QCOMPARE(EffectListRowText(t, 6), t.Line(82).chopped(1) + "5");
    QCOMPARE(EffectListRowText(t, 9), t.Line(87).chopped(1) + "2");
    // Rows 19 to 21 replace every 1 or 7 of their line: the line must hold
    // its painting's number once, or the row would read wrong.
    QCOMPARE(t.Line(89).count('1'), 1);
    QCOMPARE(t.Line(95).count('7'), 1);
    QVERIFY(EffectListRowText(t, 19).contains('9') && !EffectListRowText(t, 19).contains('1'));
    QVERIFY(EffectListRowText(t, 20).contains("10") && !EffectListRowText(t, 20).contains('7'));
    QVERIFY(EffectListRowText(t, 21).contains("11"));
    QCOMPARE(EffectListRowText(t, 28), t.Line(206) + " 2");
    QVERIFY(EffectListRowText(t, 36).endsWith(QString(53, ' ')));
    QCOMPARE(EffectListRowText(t, 36).size(), t.Line(106).size() + 53);
  }

  void englishRowsAreTheEffectTablesRows() {
    for (int row = 0; row < kEffectListRows; ++row)
      QCOMPARE(EffectListRowText(tables_.english, row).toStdString(), EnglishRowText(row));
    QCOMPARE(EffectListRowText(tables_.english, -1), QString());
    QCOMPARE(EffectListRowText(tables_.english, kEffectListRows), QString());
  }

  void rowsReplaceEveryOccurrenceAndCutTheLastCharacter() {
    QStringList lines = tables_.english.Lines();
    lines[89] = "Painting 1 (1 watercolor)";
    lines[82] = "Sketch one";
    const TextTable t = TextTable::FromUtf8(lines.join('\n').toUtf8());
    QCOMPARE(EffectListRowText(t, 19), QString("Painting 9 (9 watercolor)"));
    QCOMPARE(EffectListRowText(t, 5), QString("Sketch on4"));
  }

  void englishSliderCaptionsAreTheEffectTablesCaptions() {
    SliderCaptions captions;
    for (auto& effect : captions) effect.fill("kept");
    ApplySliderCaptions(tables_.english, captions);
    for (int e = 0; e < rt::kEffectCount; ++e)
      for (int s = 0; s < rt::kSlotCount; ++s) {
        const std::string& c = captions[e][s];
        const QString where = QString("effect %1 slot %2: %3").arg(e).arg(s).arg(QString::fromStdString(c));
        if (SliderCaptionRuleOf(e, s).kind == SliderCaptionRule::kKeep) QVERIFY2(c == "kept", qPrintable(where));
        // The window's first captions may add the range ("Angle (0..360)"),
        // which the table's line leaves out.
        else if (SlotShown(e, s)) QVERIFY2(QString::fromStdString(EnglishSlotCaption(e, s)).startsWith(QString::fromStdString(c)) && !c.empty(), qPrintable(where));
      }
    // Entries no slider shows: kept, blanked or eight blanks.
    QCOMPARE(captions[14][0], std::string("kept"));
    QCOMPARE(captions[1][4], std::string("kept"));
    QCOMPARE(captions[13][3], std::string(8, ' '));
    QCOMPARE(captions[21][4], std::string());
    QCOMPARE(captions[26][3], std::string());
    QCOMPARE(captions[28][4], std::string("Saturation"));
  }

  void shortTablesReadTheEnglishLine_data() {
    QTest::addColumn<QString>("language");
    QTest::addColumn<int>("line");
    QTest::newRow("Dutch, the abstract row") << "Dutch" << 237;
    QTest::newRow("Dutch, the vibrancy hint") << "Dutch" << 242;
    QTest::newRow("Romanian, the Slovenian credit") << "Romanian" << 238;
    QTest::newRow("Arab, the custom frame") << "Arab" << 240;
    QTest::newRow("Arab, erase background") << "Arab" << 241;
  }
  void shortTablesReadTheEnglishLine() {
    QFETCH(QString, language);
    QFETCH(int, line);
    const TextTable t = tables_.Of(language);
    QVERIFY(TextTable::Embedded(language).Lines()[line].isEmpty());
    QCOMPARE(t.Line(line), tables_.english.Line(line));
    QVERIFY(!t.Line(line).isEmpty());
  }

  void emptyLineReadsTheEnglishLine() {
    TextTable t = TextTable::FromUtf8("Bestand\n\nTekening\n");
    t.SetFallback(&tables_.english);
    QCOMPARE(t.Line(1), tables_.english.Line(1));
    QCOMPARE(t.Line(2), QString("Tekening"));
  }

  // The about entry of the Arabic table is a translated "About", as in every
  // other table, not a credit line.
  void arabicAboutIsAnAbout() {
    const TextTable arab = tables_.Of("Arab");
    QCOMPARE(arab.Line(23), QString::fromUtf8("حول Quillography"));
    QCOMPARE(arab.Line(192), QString::fromUtf8("الترجمة العربية:"));
  }

  void messagesReadEnglishUntilALanguageIsApplied() {
    rt::ResetRuntimeState();
    QCOMPARE(Messages().StopProcessMsg, tables_.english.Line(168));
    QCOMPARE(Messages().RealisticFrameText, QString("Realistic frame "));
    const TextTable french = tables_.Of("French");
    SetMessages(french);
    QCOMPARE(Messages().StopProcessMsg, french.Line(168));
    QCOMPARE(Messages().OverwriteFileMsg, french.Line(166));
    QCOMPARE(Messages().TextureText, french.Line(77));
    QCOMPARE(Messages().DownloadVersionMsg, french.Line(182));
    QCOMPARE(QString::fromStdString(rt::Texts.StopProcessMsg), french.Line(168));
    QCOMPARE(QString::fromStdString(rt::Texts.CancelOperationCaption), french.Line(18));
    SetMessages(tables_.english);
    QCOMPARE(Messages().StopProcessMsg, tables_.english.Line(168));
  }

  void namesChooseTheOkButtonAndStyles() {
    QCOMPARE(OkButtonText("Hangul"), QString::fromUtf8("확인"));
    QCOMPARE(OkButtonText("Japanese"), QString("OK"));
    QCOMPARE(OkButtonText("hangul"), QString("OK"));
    QCOMPARE(StyleNames("Japanese").value(1), QString::fromUtf8("黒曜石"));
    QCOMPARE(StyleNames("English"), (QStringList{"Charcoal", "Obsidian", "Slate"}));
  }

  void windowCaptionsComeFromTheirLines() {
    QCOMPARE(CaptionLineOfWindow("Form2"), 36);
    QCOMPARE(CaptionLineOfWindow("Form14"), 208);
    QCOMPARE(CaptionLineOfWindow("Form7"), -1);
    QCOMPARE(WindowsWithCaptionLines().size(), 11);
    QCOMPARE(DrawButtonText(tables_.english), QString("       Draw!"));
  }

  void creditsNameNoPerson() {
    QCOMPARE(CreditLineOfLabel(1), 172);
    QCOMPARE(CreditLineOfLabel(23), 239);
    QCOMPARE(CreditLineOfLabel(0), -1);
    int withAddress = 0;
    for (int label = 1; label <= kCreditLabels; ++label) {
      const QString text = CreditLabelText(tables_.english, label);
      QVERIFY(text.startsWith(tables_.english.Line(CreditLineOfLabel(label)) + " "));
      QVERIFY2(!text.contains('@'), qPrintable(text));
      if (text.contains('(' + tables_.english.Line(40) + "/")) ++withAddress;
    }
    QCOMPARE(withAddress, 4);
    // A short table's missing credit line reads in English, never as a
    // lone blank before the name.
    const QString dutchSlovenian = CreditLabelText(tables_.Of("Dutch"), 22);
    QVERIFY(dutchSlovenian.startsWith("Slovenian translation "));
  }

  void donationAndNoticeTexts() {
    TRepository repository;
    const std::pair<const TextTable*, int> texts[] = {
        {&repository.EnglishMemo, 17},   {&repository.FrenchMemo, 16},    {&repository.PolishMemo, 16},
        {&repository.ItalianMemo, 17},   {&repository.SpanishMemo, 15},   {&repository.HungarianMemo, 15},
        {&repository.JapaneseMemo, 14},  {&repository.HangulMemo, 13},    {&repository.EnglishNotice, 13},
        {&repository.FrenchNotice, 10},
    };
    for (const auto& [text, lines] : texts) {
      QCOMPARE(text->Count(), lines);
      const QString all = text->Lines().join('\n');
      QVERIFY(all.contains("Quillography"));
      // No address of anyone: the payment page and the web site are the
      // windows' business.
      QVERIFY2(!all.contains('@') && !all.contains("http"), qPrintable(all));
      QVERIFY(!text->Lines().first().isEmpty() && !text->Lines().last().isEmpty());
    }
  }
};

QTEST_MAIN(LanguageTablesTest)
#include "language_tables_test.moc"
