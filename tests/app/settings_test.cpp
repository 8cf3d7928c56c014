// The settings file: its format (integers, markers, line ends, the values
// kept in their lines), reading the file itself (missing, special, large,
// binary), writing it (atomic, read-only), the window rectangle fitted to
// the desktop, and the whole program reading it at start-up and writing it
// when the main window closes.
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QSlider>
#include <QTemporaryDir>
#include <QtTest>

#include "app/eventloop/guard.h"
#include "app/main/main_settings.h"
#include "app/main/main_window.h"
#include "app/main/settings_file.h"
#include "app/main/styles.h"
#include "app/parameters/parameters_window.h"
#include "app/parameters/thumbnail_window.h"
#include "app/tools/frames_window.h"
#include "app/tools/text_window.h"
#include "app/tools/up_down.h"
#include "imaging/runtime.h"
#include "started_program.h"

using namespace quill;
using namespace quill::app;

namespace {

// A complete file in the writer's own form, every value distinct, each of
// which the program can hold (the rectangle inside the test screen).
QStringList FullFile() {
  return {"[Skin number]", "1",
          "[Main window size and position]", "12", "34", "780", "520",
          "[Language]", "French",
          "[Directories]", "/home/me/Bilder \u00e9t\u00e9", "/home/me/brushes",
          "[Frames]", "3", "7", "2", "4", "-12", "34", "-56", "255", "65280", "120", "60", "Unchecked",
          "[Text]", "Bon anniversaire", "4", "17", "83", "DejaVu Serif", "28", "Bold Italic ", "16711680",
          "[Texture]", "6", "2",
          "[Update]", "False",
          "[Preview]", "False",
          "[SaveParametersInFilename]", "True"};
}

// Every line gets its end, the last one too, so splitting the result at the line end yields one
// empty piece more than there are lines. An empty list gives an empty array.
QByteArray Joined(const QStringList& lines, const char* end = "\r\n") {
  QByteArray out;
  for (const QString& l : lines) out += l.toUtf8() + end;
  return out;
}

// A failed check returns from this helper alone: the calling test is marked as failed but runs on.
// The checks also need a function that returns void.
void WriteBytes(const QString& path, const QByteArray& bytes) {
  // A fresh temporary folder does not hold the Quillography subfolder yet, and opening a file for
  // writing does not create its folders.
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  QCOMPARE(f.write(bytes), bytes.size());
}

// A file that cannot be opened gives the same empty array as an empty one, which still fails a
// comparison with real content. Without the Text flag, CR LF reaches the caller unchanged.
QByteArray ReadBytes(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll();
}

// The settings file a start with this configuration folder reads.
QString SettingsIn(const QTemporaryDir& home) { return home.path() + "/Quillography/Quillography.ini"; }

// A start of the whole program with the configuration folder Home, run
// through its first idle.
struct StartedWith : Started {
  // Only the path of the folder is handed on, so the folder must outlive the program started in
  // it. The tests declare the QTemporaryDir first, which makes it go last.
  explicit StartedWith(const QTemporaryDir& home) : Started({}, {}, home.path()) {
    // Form1 is tested before its Model, so the condition can be asked while there is no main
    // window yet.
    RunMainLoopUntil([] { return Form1 && !Form1->Model.StartupPending; }, 3000);
    RunMainLoopFor(30);
  }
};

// A table of values bound to plain fields, for the format's own tests.
struct Fields {
  int number = 0;
  std::string word;
  // The functions hold this object's address, so the object must stay in place while the lines are
  // in use. Assigning a new Fields to the same variable keeps the address. The order of the pushes
  // is the order of the lines in the file.
  std::vector<SettingsLine> Lines() {
    std::vector<SettingsLine> lines;
    lines.push_back(MarkerLine("[A]"));
    SettingsLine n;
    // The default (-1) and the fallback for text that is no number (7) differ on purpose: a test
    // can tell a line never reached from one that was read but held nothing usable.
    n.SetDefault = [this] { number = -1; };
    n.Read = [this](const std::string& t) { number = SettingsInt(t, 7); };
    n.Write = [this] { return std::to_string(number); };
    lines.push_back(n);
    lines.push_back(MarkerLine("[B]"));
    SettingsLine w;
    // This line has no SetDefault, so a word that is not reached keeps what it held before the
    // reading.
    w.Read = [this](const std::string& t) { word = t; };
    w.Write = [this] { return word; };
    lines.push_back(w);
    return lines;
  }
};

}  // namespace

// QtTest runs each private slot as a test of its own. The first ones call the format, file and
// rectangle functions directly; the later ones start the whole program on a configuration folder
// of their own, so no test relies on what another has written.
class SettingsTest : public QObject {
  Q_OBJECT

 private slots:
  void integersAreWholeDecimalNumbers() {
    // The fallback passed is 99, which no valid case expects, so a 99 can only mean that the text
    // was refused. The smallest value is spelled -2147483647 - 1 because the literal 2147483648
    // does not fit an int.
    const struct {
      const char* text;
      int expected;
      const char* why;
    } cases[] = {
        {"12", 12, "plain"},
        {"-5", -5, "negative"},
        {"+3", 3, "sign"},
        {"  7", 7, "blanks before"},
        {"", 99, "empty: past the end of a short file"},
        {"abc", 99, "a word"},
        {"12x", 99, "digits then a letter"},
        {"1 ", 99, "a blank after"},
        {"-", 99, "a sign alone"},
        {"2147483647", 2147483647, "the largest"},
        {"-2147483648", -2147483647 - 1, "the smallest"},
        {"2147483648", 99, "one past the largest"},
        {"99999999999999999999999", 99, "far too many digits"},
    };
    for (const auto& c : cases) QVERIFY2(SettingsInt(c.text, 99) == c.expected, c.why);
  }

  void readingStopsAtTheFirstMarkerThatDiffers() {
    Fields f;
    // Whole, with CR LF or LF line ends alike.
    for (const char* text : {"[A]\r\n5\r\n[B]\r\nword\r\n", "[A]\n5\n[B]\nword\n", "[A]\n5\r\n[B]\nword"}) {
      // A fresh object each round keeps the 5 and the word of the round before from passing for
      // values read in this one.
      f = Fields{};
      const SettingsReadResult r = ReadSettingsText(text, f.Lines());
      QVERIFY(r.Complete);
      QCOMPARE(f.number, 5);
      QCOMPARE(f.word, std::string("word"));
    }
    // A marker in another case, or with a blank after it, stops there; the
    // value before it stays.
    f = Fields{};
    // Nothing resets the word before reading, so finding "kept" afterwards shows that its line was
    // not reached.
    f.word = "kept";
    SettingsReadResult r = ReadSettingsText("[A]\n5\n[b]\nword\n", f.Lines());
    QVERIFY(!r.Complete);
    // The lines counted are "[A]" and "5". The marker that differs is not counted.
    QCOMPARE(r.LinesRead, 2);
    QCOMPARE(f.number, 5);
    QCOMPARE(f.word, std::string("kept"));
    // The object still holds the 5 of the reading before. Although no line matches here, the
    // number becomes -1, so the defaults are set even when the very first marker fails.
    r = ReadSettingsText("[A] \n5\n", f.Lines());
    QCOMPARE(r.LinesRead, 0);
    QCOMPARE(f.number, -1);  // the default, set before reading
    // A file cut after the marker: the value reads empty (its fallback),
    // then the next marker stops.
    r = ReadSettingsText("[A]\n", f.Lines());
    // The value counts as a line read although the text has none left for it: "[A]" is the first,
    // the empty value the second. Empty text is no number, hence 7 and not the default -1.
    QCOMPARE(r.LinesRead, 2);
    QCOMPARE(f.number, 7);
  }

  void valuesWithLineBreaksAreWrittenOnTheirOwnLine() {
    Fields f;
    f.number = 3;
    // Each CR and each LF becomes one blank, so CR LF leaves two and a lone LF or CR leaves one. A
    // break written as it is would push the following lines down, and the next marker would no
    // longer be found in its place.
    f.word = "two\r\nlines\nand\rmore";
    const std::string text = WriteSettingsText(f.Lines());
    QCOMPARE(text, std::string("[A]\r\n3\r\n[B]\r\ntwo  lines and more\r\n"));
    Fields back;
    QVERIFY(ReadSettingsText(text, back.Lines()).Complete);
    QCOMPARE(back.word, std::string("two  lines and more"));
  }

  void filesThatCannotBeReadCountAsMissingWithAMessage() {
    QTemporaryDir dir;
    const std::string base = dir.path().toStdString();
    // The text starts with a known content so that the loop below can show that a file which
    // cannot be read leaves the caller's string alone.
    std::string text = "unchanged", message;
    QCOMPARE(ReadSettingsFile(base + "/none.ini", text, &message), SettingsFileState::Missing);
    QCOMPARE(ReadSettingsFile("", text, &message), SettingsFileState::Missing);
    // The link itself exists but its target does not; this counts as a missing file, not as an
    // unreadable one.
    QVERIFY(::symlink((base + "/nowhere").c_str(), (base + "/broken.ini").c_str()) == 0);
    QCOMPARE(ReadSettingsFile(base + "/broken.ini", text, &message), SettingsFileState::Missing);

    const std::string fifo = base + "/fifo.ini";
    // An ordinary open of a FIFO for reading waits until someone opens it for writing, and nobody
    // does here. A reader that opened it that way would hang the test instead of failing it.
    QVERIFY(::mkfifo(fifo.c_str(), 0600) == 0);
    const std::string folder = base + "/folder.ini";
    QVERIFY(QDir().mkpath(QString::fromStdString(folder)));
    const std::string large = base + "/large.ini";
    {
      QFile f(QString::fromStdString(large));
      QVERIFY(f.open(QIODevice::WriteOnly));
      QVERIFY(f.resize(static_cast<qint64>(kSettingsFileLimit) + 1));  // sparse: nothing is allocated
    }
    const std::string binary = base + "/binary.ini";
    // The length is given because QByteArray would otherwise end at the NUL. The 20 bytes are 18
    // of well-formed lines, then the NUL and \x01, so a good beginning does not make the file
    // readable.
    WriteBytes(QString::fromStdString(binary), QByteArray("[Skin number]\r\n1\r\n\0\x01\x02", 20));
    for (const std::string& path : {fifo, folder, large, binary}) {
      message.clear();
      QCOMPARE(ReadSettingsFile(path, text, &message), SettingsFileState::Unreadable);
      QVERIFY2(message.find("\"" + path + "\"") != std::string::npos, message.c_str());
      QCOMPARE(text, std::string("unchanged"));
    }
    // A file just at the limit is read.
    const std::string full = base + "/full.ini";
    QByteArray atLimit("[Skin number]\r\n1\r\n");
    // The padding is plain letters, so size is the only thing tested: a file of exactly
    // kSettingsFileLimit bytes is read, while the one a byte longer above is refused.
    atLimit += QByteArray(static_cast<qsizetype>(kSettingsFileLimit) - atLimit.size(), 'a');
    WriteBytes(QString::fromStdString(full), atLimit);
    QCOMPARE(ReadSettingsFile(full, text, &message), SettingsFileState::Read);
    QCOMPARE(text.size(), kSettingsFileLimit);
    // A byte order mark goes.
    const std::string marked = base + "/marked.ini";
    // If the three bytes of the mark stayed, the first line would differ from "[Skin number]" and
    // reading would stop before any value.
    WriteBytes(QString::fromStdString(marked), QByteArray("\xEF\xBB\xBF[Skin number]\r\n1\r\n"));
    QCOMPARE(ReadSettingsFile(marked, text, &message), SettingsFileState::Read);
    QCOMPARE(text, std::string("[Skin number]\r\n1\r\n"));
  }

  void writingReplacesTheFileWholeOrNotAtAll() {
    QTemporaryDir dir;
    const QString path = dir.path() + "/a/b/Quillography.ini";
    std::string error;
    // The folders are made.
    QVERIFY(WriteSettingsFile(path.toStdString(), "first\r\n", &error));
    QCOMPARE(ReadBytes(path), QByteArray("first\r\n"));
    QVERIFY(WriteSettingsFile(path.toStdString(), "second\r\n", &error));
    QCOMPARE(ReadBytes(path), QByteArray("second\r\n"));
    // A read-only file stays as it is, though its folder could take a rename.
    QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner));
    QVERIFY(!WriteSettingsFile(path.toStdString(), "third\r\n", &error));
    QCOMPARE(ReadBytes(path), QByteArray("second\r\n"));
    // Write permission comes back so that the next refusal can only be due to the folder.
    QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    // A folder that takes no new file keeps the old one whole, and no
    // temporary is left.
    const QString folder = QFileInfo(path).absolutePath();
    // Without the write bit no file can be created or renamed in the folder, though the one in it
    // can still be read.
    QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    // Permission bits do not hold root back, so the refusal cannot be provoked there and the
    // checks are skipped.
    if (::access(folder.toLocal8Bit().constData(), W_OK) != 0) {  // not when run as root
      QVERIFY(!WriteSettingsFile(path.toStdString(), "fourth\r\n", &error));
      QCOMPARE(ReadBytes(path), QByteArray("second\r\n"));
      // Hidden files are listed as well, so a temporary whose name starts with a dot would also be
      // counted. The one entry is the settings file.
      QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), 1);
    }
    // The folder must be writable again, or the QTemporaryDir could not delete what is in it.
    QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    // A folder in the file's place is not replaced.
    const QString blocked = dir.path() + "/c/Quillography.ini";
    QVERIFY(QDir().mkpath(blocked));
    QVERIFY(!WriteSettingsFile(blocked.toStdString(), "x\r\n", &error));
    QVERIFY(QFileInfo(blocked).isDir());
    QVERIFY(!WriteSettingsFile("", "x\r\n", &error));
  }

  void storedRectangleIsFittedToTheDesktop() {
    // Each direction is fitted on its own. With left 1500 and width 900 the right edge would be
    // 2400, past 1920, so left becomes 0 and the width 1920, while top 30 and height 640 end at
    // 670 and stay. In the last case left plus width exceeds the range of int, and the result must
    // still be the desktop's width.
    const struct {
      bool read;
      const char *left, *top, *width, *height;
      int l, t, w, h;  // expected from the default 100, 50, 1000, 700
      const char* why;
    } cases[] = {
        {false, "", "", "", "", 100, 50, 1000, 700, "the file stopped before the rectangle"},
        {true, "40", "30", "900", "640", 40, 30, 900, 640, "inside the desktop"},
        {true, "0", "0", "-1", "-1", 0, 0, -1, -1, "maximised"},
        {true, "5", "6", "-1", "300", 5, 6, -1, -1, "a width of -1 alone maximises"},
        {true, "40", "30", "900", "-1", 40, 30, 900, 700, "a height of -1 keeps the window's height"},
        {true, "1500", "30", "900", "640", 0, 30, 1920, 640, "past the right edge: the desktop's width"},
        {true, "40", "900", "900", "640", 40, 0, 900, 1080, "past the bottom: the desktop's height"},
        {true, "3000", "2000", "900", "640", 0, 0, 1920, 1080, "from a monitor that has gone"},
        {true, "-800", "-600", "900", "640", 0, 0, 900, 640, "left of and above the desktop"},
        {true, "abc", "x", "abc", "y", 0, 0, 1024, 800, "not numbers: the fallbacks"},
        {true, "", "", "", "", 0, 0, 1024, 800, "a file cut after line 4"},
        {true, "2147483647", "0", "2147483647", "10", 0, 0, 1920, 10, "no wrap-around"},
    };
    for (const auto& c : cases) {
      StoredWindowRect s{c.read, c.left, c.top, c.width, c.height};
      // The function changes these four in place, so each case has to start again from the
      // window's own rectangle.
      int l = 100, t = 50, w = 1000, h = 700;
      FitStoredWindowRect(s, 1920, 1080, l, t, w, h);
      QVERIFY2(l == c.l && t == c.t && w == c.w && h == c.h, c.why);
    }
  }

  // ---- The whole program ----

  void noFileGivesTheDefaults() {
    QTemporaryDir home;
    StartedWith s(home);
    QCOMPARE(Form1->Model.SkinNumber, 3);
    QCOMPARE(ActiveStyleName(), QString(kStyleObsidian));
    QVERIFY(Form16->ShowPreview);
    QCOMPARE(Form4->TextureNumber, -1);
    QCOMPARE(Form4->TextureStrength, -1);
    QCOMPARE(rt::Form4.FrameFillColor, clBlack);
    QVERIFY(!Form1->Model.ParamsInFileName);
    QVERIFY(Form1->Model.LanguageName != kNoLanguage);  // the locale's was chosen
    QVERIFY(s.dialogs.messages.isEmpty());
    QVERIFY(Form1->isVisible());
    // Written at the close, whole: 43 lines, each ended by CR LF.
    Form1->close();
    // The program is still alive here: closing the main window has written the file, not the
    // destruction of the program.
    const QByteArray written = ReadBytes(SettingsIn(home));
    QCOMPARE(written.count("\r\n"), 43);
    // The same count for LF alone as for CR LF means that no line ends in a bare LF.
    QCOMPARE(written.count('\n'), 43);
    QVERIFY(written.startsWith("[Skin number]\r\n3\r\n[Main window size and position]\r\n"));
    QVERIFY(written.endsWith("[Preview]\r\nTrue\r\n[SaveParametersInFilename]\r\nFalse\r\n"));
  }

  void everyLineComesBackAfterARun() {
    QTemporaryDir home;
    WriteBytes(SettingsIn(home), Joined(FullFile()));
    {
      // The block ends the first run before the file is compared and a second program is started.
      StartedWith s(home);
      QVERIFY(s.dialogs.messages.isEmpty());
      // What the user sees of it.
      QCOMPARE(ActiveStyleName(), QString(kStyleCharcoal));
      QCOMPARE(Form1->geometry().size(), QSize(780, 520));
      QCOMPARE(Form1->pos(), QPoint(12, 34));
      QCOMPARE(Form1->Model.LanguageName, std::string("French"));
      QCOMPARE(Form1->Model.ImageFolder, std::string("/home/me/Bilder \u00e9t\u00e9"));
      QCOMPARE(Form1->Model.CustomBrushFolder, std::string("/home/me/brushes"));
      QCOMPARE(Form4->TextureNumber, 6);
      QCOMPARE(Form4->TextureStrength, 2);
      QCOMPARE(rt::Form4.FrameFillColor, TColor{255});
      // The frames and text windows hold their lines.
      QCOMPARE(rt::Form1.FrameStyle, 3);
      QCOMPARE(Form5->UpDown2->Position(), 7);
      QCOMPARE(Form5->Edit1->text(), QString("120"));
      QCOMPARE(rt::Form5.UpDown1.Position, 120);
      QCOMPARE(Form5->TrackBar3->value(), -56);
      QCOMPARE(rt::Form4.FrameLineColor, TColor{65280});
      QCOMPARE(Form9->Edit1->text(), QString("Bon anniversaire"));
      QCOMPARE(rt::Form9.TextPlacement, 4);
      QCOMPARE(rt::Form9.FontDialog1Font.Name, std::string("DejaVu Serif"));
      QVERIFY(rt::Form9.FontDialog1Font.Bold && rt::Form9.FontDialog1Font.Italic && !rt::Form9.FontDialog1Font.Underline);
      QCOMPARE(rt::Form9.TextFontSize, 28);
      QCOMPARE(rt::Form9.TextColor, 16711680);
      QVERIFY(!Form16->ShowPreview);
      QVERIFY(Form1->Model.ParamsInFileName);
      // This run ends through the menu action and the next one by closing the window; both ways
      // must write the file.
      Form1->Quitter1->trigger();
    }
    QCOMPARE(QString::fromUtf8(ReadBytes(SettingsIn(home))), QString::fromUtf8(Joined(FullFile())));
    // The same with LF line ends: read alike, written with CR LF.
    WriteBytes(SettingsIn(home), Joined(FullFile(), "\n"));
    {
      StartedWith s(home);
      Form1->close();
    }
    QCOMPARE(QString::fromUtf8(ReadBytes(SettingsIn(home))), QString::fromUtf8(Joined(FullFile())));
  }

  void malformedFilesKeepWhatCameBeforeTheirFault() {
    // Each case changes one line of the full file (or cuts it) and says
    // what the start then shows, and what the close writes.
    struct Case {
      // A case edits a copy of the full file with change, checks the running program with seen,
      // and may check the lines on disk after the close with written. An empty written means that
      // there is nothing further to check.
      const char* why;
      std::function<void(QStringList&)> change;
      std::function<void()> seen;
      std::function<void(const QStringList& written)> written;
    };
    // The full file holds the opposite of each value: thumbnails off, parameters in the name on,
    // texture 6. Finding the defaults therefore shows that reading stopped before those lines.
    const auto defaultsAfterSkin = [] {
      QVERIFY(Form16->ShowPreview);
      QVERIFY(!Form1->Model.ParamsInFileName);
      QCOMPARE(Form4->TextureNumber, -1);
    };
    const std::vector<Case> cases = {
        {"first marker wrong: nothing is read",
         [](QStringList& l) { l[0] = "[Skin Number]"; },
         [&] {
           QCOMPARE(Form1->Model.SkinNumber, 3);
           QVERIFY(Form1->Model.ImageFolder.empty());
           defaultsAfterSkin();
         },
         [](const QStringList& w) { QCOMPARE(w[13], QString("1")); }},  // the frame type of a first start
        {"line 2 holds 4: style 3, the rest read",
         [](QStringList& l) { l[1] = "4"; },
         [] {
           QCOMPARE(Form1->Model.SkinNumber, 3);
           QCOMPARE(ActiveStyleName(), QString(kStyleObsidian));
           QVERIFY(Form1->Model.ParamsInFileName);
         },
         [](const QStringList& w) { QCOMPARE(w[1], QString("3")); }},
        {"line 2 holds a word: style 3",
         [](QStringList& l) { l[1] = "abc"; },
         [] {
           QCOMPARE(Form1->Model.SkinNumber, 3);
           QCOMPARE(Form4->TextureNumber, 6);
         },
         {}},
        {"line 6 holds a word: width 1024, fitted to the screen",
         [](QStringList& l) { l[5] = "abc"; },
         [] {
           // The left edge is 12. On a screen 1920 wide, 12 + 1024 fits and the width stays 1024;
           // on one 800 wide it passes the edge and the window takes the screen's 800.
           const QRect screen = QGuiApplication::primaryScreen()->geometry();
           QCOMPARE(Form1->width(), std::min(1024, screen.width()));
           QCOMPARE(Form1->height(), 520);
         },
         {}},
        {"line 14 holds a letter: kept, the rest read",
         [](QStringList& l) { l[13] = "x"; },
         [] {
           QCOMPARE(Form4->TextureStrength, 2);
           QVERIFY(!Form16->ShowPreview);
         },
         {}},
        {"line 32 holds a letter: the rest read",
         [](QStringList& l) { l[31] = "x"; },
         [] { QVERIFY(Form1->Model.ParamsInFileName); },
         {}},
        {"line 41 holds true in lower case: the thumbnails are off",
         [](QStringList& l) { l[40] = "true"; },
         [] { QVERIFY(!Form16->ShowPreview); },
         [](const QStringList& w) { QCOMPARE(w[40], QString("False")); }},
        {"texture values out of range are held to the choices",
         [](QStringList& l) {
           // The file's 25 comes back as texture number 9 and its -7 as strength 0, rather than as
           // the default -1 of a start without a file.
           l[35] = "25";
           l[36] = "-7";
         },
         [] {
           QCOMPARE(Form4->TextureNumber, 9);
           QCOMPARE(Form4->TextureStrength, 0);
         },
         {}},
        {"truncated in the frames section: what came before stays",
         [](QStringList& l) { l = l.mid(0, 19); },
         [&] {
           QCOMPARE(Form1->Model.SkinNumber, 1);
           QCOMPARE(Form1->Model.CustomBrushFolder, std::string("/home/me/brushes"));
           defaultsAfterSkin();
         },
         [](const QStringList& w) { QCOMPARE(w[35], QString("-1")); }},
        {"empty file: the defaults",
         [](QStringList& l) { l.clear(); },
         [&] {
           QCOMPARE(Form1->Model.SkinNumber, 3);
           defaultsAfterSkin();
         },
         {}},
    };
    for (const Case& c : cases) {
      // The checks inside the functions of a case do not name it, so the log has to show which one
      // was running.
      qInfo() << c.why;
      QTemporaryDir home;
      QStringList lines = FullFile();
      c.change(lines);
      WriteBytes(SettingsIn(home), lines.isEmpty() ? QByteArray() : Joined(lines));
      {
        StartedWith s(home);
        QVERIFY2(s.dialogs.messages.isEmpty(), c.why);
        QVERIFY2(Form1->isVisible(), c.why);
        c.seen();
        // A failed check inside seen returns only from that function. Without this question the
        // loop would carry on with a test that has already failed.
        if (QTest::currentTestFailed()) return;
        Form1->close();
      }
      const QStringList written = QString::fromUtf8(ReadBytes(SettingsIn(home))).split("\r\n");
      // This also guards the indexes used next: the functions of the cases read entries up to 40.
      QVERIFY2(written.size() == 44, c.why);  // 43 lines and the empty rest
      if (c.written) c.written(written);
      if (QTest::currentTestFailed()) return;
    }
  }

  void maximisedWindowStartsMaximised() {
    QTemporaryDir home;
    QStringList lines = FullFile();
    lines[3] = "0", lines[4] = "0", lines[5] = "-1", lines[6] = "-1";
    WriteBytes(SettingsIn(home), Joined(lines));
    StartedWith s(home);
    QTRY_VERIFY_WITH_TIMEOUT(Form1->isVisible(), 3000);
    QVERIFY(Form1->windowState() & Qt::WindowMaximized);
    Form1->close();
    const QStringList written = QString::fromUtf8(ReadBytes(SettingsIn(home))).split("\r\n");
    // The close writes the -1 markers back, not the size the maximised window had on the screen,
    // so the next start is maximised again.
    QCOMPARE(written.mid(3, 4), QStringList({"0", "0", "-1", "-1"}));
  }

  void rectangleBeyondTheScreenStartsOnIt() {
    QTemporaryDir home;
    QStringList lines = FullFile();
    // Both directions pass the edge, so left and top become 0 and the window takes the full width
    // and height of the screen.
    lines[3] = "5000", lines[4] = "4000", lines[5] = "900", lines[6] = "700";
    WriteBytes(SettingsIn(home), Joined(lines));
    StartedWith s(home);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    QCOMPARE(Form1->pos(), QPoint(0, 0));
    QCOMPARE(Form1->size(), screen.size());
  }

  // A folder's name written by another program in another encoding (Latin-1
  // bytes that are not UTF-8) on line 11, and a text so written on line 27:
  // only those two keep their defaults, every other line is read, and the
  // close writes the file whole again.
  void linesThatAreNotUtf8AreDroppedAlone() {
    QTemporaryDir empty;
    std::string defaultFolder, defaultText;
    {
      // A start without a file supplies the expected defaults, so they need not be spelled out in
      // this test.
      StartedWith s(empty);
      defaultFolder = Form1->Model.ImageFolder;
      defaultText = Form9->Edit1->text().toStdString();
      Form1->close();
    }
    QTemporaryDir home;
    const QStringList lines = FullFile();
    QByteArray bytes;
    for (int i = 0; i < lines.size(); ++i)
      bytes += (i == 10 ? QByteArray("/home/me/Bilder \xe9t\xe9") : i == 26 ? QByteArray("F\xeate") : lines[i].toUtf8()) +
               "\r\n";
    WriteBytes(SettingsIn(home), bytes);
    {
      StartedWith s(home);
      QVERIFY(s.dialogs.messages.isEmpty());
      QCOMPARE(Form1->Model.ImageFolder, defaultFolder);
      QCOMPARE(Form9->Edit1->text().toStdString(), defaultText);
      QCOMPARE(ActiveStyleName(), QString(kStyleCharcoal));
      QCOMPARE(Form1->pos(), QPoint(12, 34));
      QCOMPARE(Form1->Model.LanguageName, std::string("French"));
      QCOMPARE(Form1->Model.CustomBrushFolder, std::string("/home/me/brushes"));
      QCOMPARE(rt::Form9.TextPlacement, 4);
      QCOMPARE(rt::Form9.FontDialog1Font.Name, std::string("DejaVu Serif"));
      QCOMPARE(Form4->TextureNumber, 6);
      QVERIFY(Form1->Model.ParamsInFileName);
      Form1->close();
    }
    QStringList expected = lines;
    // Only the two dropped lines differ from the file that was put there; they now hold the
    // defaults, and the close wrote those.
    expected[10] = QString::fromStdString(defaultFolder);
    expected[26] = QString::fromStdString(defaultText);
    QCOMPARE(QString::fromUtf8(ReadBytes(SettingsIn(home))), QString::fromUtf8(Joined(expected)));
  }

  void unreadableFileIsNamedAndTheStartGoesOn() {
    QTemporaryDir home;
    // The length 16 is given because the bytes contain NULs, at which the array would otherwise
    // end. They are also what makes the file count as binary.
    WriteBytes(SettingsIn(home), QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));
    {
      StartedWith s(home);
      QCOMPARE(s.dialogs.messages.size(), 1);
      QVERIFY(s.dialogs.messages[0].contains("\"" + SettingsIn(home) + "\""));
      QCOMPARE(Form1->Model.SkinNumber, 3);
      QVERIFY(Form1->isVisible());
      Form1->close();
    }
    // The close writes a good file in its place.
    QVERIFY(ReadBytes(SettingsIn(home)).startsWith("[Skin number]\r\n3\r\n"));
  }

  void readOnlyFileIsLeftAsItIs() {
    QTemporaryDir home;
    QStringList lines = FullFile();
    WriteBytes(SettingsIn(home), Joined(lines));
    QVERIFY(QFile::setPermissions(SettingsIn(home), QFileDevice::ReadOwner));
    {
      StartedWith s(home);
      // Size and option are changed so that a close which did write would leave a file different
      // from the one put there.
      Form1->resize(790, 500);
      Form1->Model.ParamsInFileName = false;
      Form1->close();
      // The failed write neither keeps the window open nor brings up a message.
      QVERIFY(!Form1->isVisible());
      QVERIFY(s.dialogs.messages.isEmpty());
    }
    QCOMPARE(ReadBytes(SettingsIn(home)), Joined(lines));
    QVERIFY(QFile::setPermissions(SettingsIn(home), QFileDevice::ReadOwner | QFileDevice::WriteOwner));
  }

  void settingsSurviveARestart() {
    QTemporaryDir home;
    {
      StartedWith s(home);
      QCOMPARE(ActiveStyleName(), QString(kStyleObsidian));
      // With the position set next, the window ends at 3 + 790 = 793 and 4 + 480 = 484. The screen
      // must be at least that large, or the second start would fit the rectangle and the
      // comparison below would fail.
      Form1->resize(790, 480);
      Form1->move(3, 4);
      Form1->Slate2->trigger();
      Form1->Quitter1->trigger();
    }
    StartedWith again(home);
    QCOMPARE(Form1->size(), QSize(790, 480));
    QCOMPARE(Form1->pos(), QPoint(3, 4));
    QCOMPARE(Form1->Model.SkinNumber, 2);
    QCOMPARE(ActiveStyleName(), QString(kStyleEmerald));
    // The menu entry is checked from the stored number 2, since nothing has been triggered in this
    // second run.
    QVERIFY(Form1->Slate2->isChecked());
  }
};

int main(int argc, char** argv) {
  // The application object comes before the tests because Qt's widgets need one, and it is
  // declared first so that it is destroyed last.
  QuillApplication app(argc, argv);
  SettingsTest test;
  // qExec returns 0 when every test has passed, which makes it the exit code of the program.
  return QTest::qExec(&test, argc, argv);
}

#include "settings_test.moc"
