// The text and picture repository: the English table exactly as the
// interface reads it, line numbering, fallback to English, lookup by the
// stored language names.
#include <QtTest>

#include "app/localisation/repository.h"
#include "app/localisation/text_table.h"

using namespace quill::app;

// Checks that interface texts are found by line number and that a language's table is found by its
// stored name. Tables come either from the embedded resources or from raw bytes, and both are read
// through the same Line() call. Slots whose names end in _data fill rows that Qt Test feeds one at
// a time to the slot of the same name without the suffix. Each slot builds its own tables, so the
// order of the slots does not matter.
class RepositoryTest : public QObject {
  Q_OBJECT

 private slots:
  void englishTableHasEveryLine() {
    const TextTable english = TextTable::Embedded("English");
    QCOMPARE(english.Count(), kTextTableLines);
    // The index is passed as the failure message, so a blank line in the table can be found by its
    // number.
    for (int n = 0; n < kTextTableLines; ++n) QVERIFY2(!english.Line(n).isEmpty(), qPrintable(QString::number(n)));
    // The count is itself one past the last valid index; both ends outside the range give an empty
    // string.
    QCOMPARE(english.Line(kTextTableLines), QString());
    QCOMPARE(english.Line(-1), QString());
  }

  void englishLinesAsTheInterfaceReadsThem_data() {
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("text");
    // First, last, trailing blanks the captions rely on, characters beyond
    // ASCII, and lines other texts are built from.
    QTest::newRow("first") << 0 << "File";
    QTest::newRow("ellipsis character") << 2 << QString::fromUtf8("Save the drawing as\u2026");
    QTest::newRow("en dash") << 30 << QString::fromUtf8("zoom \u2013");
    QTest::newRow("trailing blank kept") << 49 << "Color blending ";
    QTest::newRow("another trailing blank") << 163 << "Simplification (median filter) ";
    QTest::newRow("draw button") << 80 << "Draw!";
    QTest::newRow("row 5 and 6 come from it") << 82 << "Pencil sketch 1";
    QTest::newRow("row 19 comes from it") << 89 << "Painting 1 (watercolor)";
    QTest::newRow("filter with a bar") << 114 << "Quillography parameter files (*.qlp)|*.qlp";
    QTest::newRow("stop question") << 168 << "Do you really wish to stop the process?";
    QTest::newRow("donation amount") << 189 << "$15 - caffeine overload!";
    // Lines are found by position alone: dropping this one would make index 238 return the text
    // now at 239.
    QTest::newRow("unread line keeps its place") << 207 << "Farsi translation:";
    QTest::newRow("no colon in the Slovenian credit") << 238 << "Slovenian translation";
    QTest::newRow("apostrophe") << 241 << "Don't erase background";
    QTest::newRow("last of the original numbering") << 242 << "Automatic color vibrancy";
    QTest::newRow("page colour button") << kPageColourLine << "Page colour...";
  }

  void englishLinesAsTheInterfaceReadsThem() {
    QFETCH(int, line);
    QFETCH(QString, text);
    QCOMPARE(TextTable::Embedded("English").Line(line), text);
  }

  void webSiteLinesNameOneHost() {
    const TextTable e = TextTable::Embedded("English");
    const QString host = e.Line(40);
    // An empty host would let the two sentences below match with a gap where the name belongs.
    QVERIFY(!host.isEmpty() && !host.contains(' '));
    QCOMPARE(e.Line(25), "Do you wish to go to " + host + " for online help?");
    QCOMPARE(e.Line(182), "Go to " + host + " to download version");
  }

  void tableReading_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("lines");
    // Splitting at each line feed gives "a", "b" and an empty third piece, which must not count as
    // a line.
    QTest::newRow("final line end adds no line") << QByteArray("a\nb\n") << QStringList{"a", "b"};
    QTest::newRow("no final line end") << QByteArray("a\nb") << QStringList{"a", "b"};
    // Only the line end goes; the blanks beside it stay, so trimming the lines would fail here.
    QTest::newRow("CRLF lines") << QByteArray("a \r\n b\r\n") << QStringList{"a ", " b"};
    QTest::newRow("empty line inside is a line") << QByteArray("a\n\nc\n") << QStringList{"a", "", "c"};
    QTest::newRow("UTF-8") << QByteArray("\xE6\x97\xA5\xE6\x9C\xAC\n") << QStringList{QString::fromUtf8("日本")};
    // No bytes give zero lines, not one empty line.
    QTest::newRow("empty file") << QByteArray() << QStringList{};
  }

  void tableReading() {
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, lines);
    QCOMPARE(TextTable::FromUtf8(bytes).Lines(), lines);
  }

  void shortTableFallsBackToEnglishLineByLine() {
    const TextTable english = TextTable::Embedded("English");
    TextTable dutch = TextTable::FromUtf8("Bestand\nEen afbeelding openen\n");
    // The fallback is passed by address; english is declared first and so outlives dutch.
    dutch.SetFallback(&english);
    QCOMPARE(dutch.Line(1), QString("Een afbeelding openen"));
    // The Dutch table holds indexes 0 and 1 only, so 2 is the first taken from English.
    QCOMPARE(dutch.Line(2), english.Line(2));
    QCOMPARE(dutch.Line(242), QString("Automatic color vibrancy"));
    QCOMPARE(dutch.Line(kPageColourLine), QString("Page colour..."));
    QCOMPARE(dutch.Line(kTextTableLines), QString());
  }

  void repositoryReachesTablesByStoredNames() {
    TRepository repository;
    QCOMPARE(repository.objectName(), QString("Repository"));
    QCOMPARE(LanguageNames().size(), 25);
    for (const QString& name : LanguageNames()) {
      const TextTable* t = repository.TableOfLanguage(name);
      // A failed check leaves the slot, so a null table is not dereferenced below.
      QVERIFY2(t, qPrintable(name));
      // Each language has its own table; every line reads as something.
      QCOMPARE(t->Line(5) == "Quit", name == "English");
      QVERIFY(!t->Line(kTextTableLines - 1).isEmpty());
    }
    // Addresses are compared, so the lookup must return the repository's own member, not an equal
    // copy.
    QCOMPARE(repository.TableOfLanguage("Arab"), &repository.ArabicText);
    QCOMPARE(repository.TableOfLanguage("Hangul"), &repository.HangulText);
    QCOMPARE(repository.TableOfLanguage("Swedish"), &repository.Swedishtext);
    // Names match exactly, case included; an unknown one gives null, not the English table.
    QVERIFY(!repository.TableOfLanguage("Arabic"));
    QVERIFY(!repository.TableOfLanguage("english"));
    QVERIFY(!repository.TableOfLanguage("void"));
    QVERIFY(!repository.isVisible());
    QCOMPARE(&repository.Pictures(), &quill::rt::Repository);
  }
};

QTEST_MAIN(RepositoryTest)
#include "repository_test.moc"
