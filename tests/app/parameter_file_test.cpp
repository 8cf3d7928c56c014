// Parameter files without a window: the layout written line for line, the
// name rule, the lenient values and the end-of-file rule of reading, and the
// files that are refused with a message naming them.
#include <QtTest>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "app/parameters/parameter_file.h"

using namespace quill;
using namespace quill::app;

namespace {

ParameterFileContent Sample(std::vector<std::string> brushes = {}) {
  ParameterFileContent c;
  for (int i = 0; i < rt::kEffectCount; ++i)
    for (int s = 0; s < rt::kSlotCount; ++s) c.Params[static_cast<size_t>(i)][static_cast<size_t>(s)] = i * 10 + s;
  c.Params[3][2] = -7;  // values are written as the window keeps them
  c.Params[30][4] = 300;
  c.Row = 14;
  c.BrushFiles = std::move(brushes);
  c.SourcePath = "/home/u/Pictures/photo.jpg";
  c.LastSavedFile = "/home/u/Pictures/photo_drawing.jpg";
  return c;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  ParameterLineReader in(text);
  while (!in.AtEnd()) out.push_back(in.Read());
  return out;
}

std::string Join(const std::vector<std::string>& lines, const char* end) {
  std::string t;
  for (const std::string& l : lines) t += l + end;
  return t;
}

void WriteBytes(const QString& path, const std::string& bytes) {
  std::ofstream out(path.toStdString(), std::ios::binary);
  out << bytes;
}

}  // namespace

class ParameterFileTest : public QObject {
  Q_OBJECT

 private slots:
  // The layout: 191 lines without brushes, 194 with three, each ended by
  // CR LF, and read back to the same content.
  void roundTrip_data() {
    QTest::addColumn<int>("brushes");
    QTest::addColumn<int>("lines");
    QTest::newRow("no brushes") << 0 << 191;
    QTest::newRow("three brushes") << 3 << 194;
  }
  void roundTrip() {
    QFETCH(int, brushes);
    QFETCH(int, lines);
    std::vector<std::string> files;
    for (int i = 0; i < brushes; ++i) files.push_back("/brushes/b" + std::to_string(i) + ".png");
    const ParameterFileContent c = Sample(files);
    const std::string text = ParameterFileText(c);
    const std::vector<std::string> l = ParameterFileLines(c);
    QCOMPARE(static_cast<int>(l.size()), lines);
    QCOMPARE(text, Join(l, "\r\n"));
    QCOMPARE(l[0], std::string("[0]"));
    QCOMPARE(l[1], std::string("0"));
    QCOMPARE(l[6], std::string("[1]"));
    QCOMPARE(l[6 * 3 + 3], std::string("-7"));
    QCOMPARE(l[180], std::string("[30]"));
    QCOMPARE(l[185], std::string("300"));
    QCOMPARE(l[186], std::string("14"));  // line 187: the row
    QCOMPARE(l[187], std::string(kBrushSectionHeader));
    QCOMPARE(l[188 + static_cast<size_t>(brushes)], std::string(kNamesSectionHeader));
    QCOMPARE(l[static_cast<size_t>(lines - 2)], c.SourcePath);
    QCOMPARE(l[static_cast<size_t>(lines - 1)], c.LastSavedFile);

    for (const char* end : {"\r\n", "\n"}) {
      const ParameterFileReading r = ReadParameterText(Join(l, end));
      QVERIFY(r.Params == c.Params);
      QCOMPARE(r.Row, 14);
      QVERIFY(r.HasBrushSection);
      QVERIFY(r.BrushFiles == files);
      QVERIFY(r.HasNamesSection);
      QCOMPARE(r.Source, c.SourcePath);
      QCOMPARE(r.Result, c.LastSavedFile);
    }
  }

  // ".qlp" is appended unless the name ends in exactly ".qlp".
  void nameRule_data() {
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("written");
    QTest::newRow("capitals are not the extension") << "look.QLP" << "look.QLP.qlp";
    QTest::newRow("already right") << "look.qlp" << "look.qlp";
    QTest::newRow("no extension") << "look" << "look.qlp";
    QTest::newRow("another extension") << "look.txt" << "look.txt.qlp";
    QTest::newRow("mixed case") << "look.Qlp" << "look.Qlp.qlp";
    QTest::newRow("only the extension") << ".qlp" << ".qlp";
  }
  void nameRule() {
    QFETCH(QString, chosen);
    QFETCH(QString, written);
    QCOMPARE(QString::fromStdString(ParameterFileName(chosen.toStdString())), written);
  }

  // A path that holds a line break would shift every line after it: it is
  // written as an empty line, and the file keeps its 191 lines.
  void pathWithLineBreakIsWrittenEmpty() {
    ParameterFileContent c = Sample({"/a/one.png", "/a/t\nwo.png"});
    c.SourcePath = "/a/evil\r\n[0]";
    const std::vector<std::string> l = Lines(ParameterFileText(c));
    QCOMPARE(static_cast<int>(l.size()), 193);
    QCOMPARE(l[188], std::string("/a/one.png"));
    QCOMPARE(l[189], std::string(""));
    QCOMPARE(l[191], std::string(""));
    QCOMPARE(l[192], c.LastSavedFile);
  }

  // A line's value: its decimal number, else 0.
  void lineValues_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("value");
    QTest::newRow("plain") << "125" << 125;
    QTest::newRow("negative") << "-3" << -3;
    QTest::newRow("plus sign") << "+5" << 5;
    QTest::newRow("letters") << "abc" << 0;
    QTest::newRow("trailing letters") << "12x" << 0;
    QTest::newRow("blank around") << " 12" << 0;
    QTest::newRow("empty") << "" << 0;
    QTest::newRow("sign alone") << "-" << 0;
    QTest::newRow("hexadecimal") << "$1F" << 0;
    QTest::newRow("decimal point") << "1.5" << 0;
    QTest::newRow("largest") << "2147483647" << 2147483647;
    QTest::newRow("smallest") << "-2147483648" << int(-2147483647 - 1);
    QTest::newRow("past 32 bits") << "2147483648" << 0;
    QTest::newRow("far past 32 bits") << "99999999999999999999999" << 0;
  }
  void lineValues() {
    QFETCH(QString, line);
    QFETCH(int, value);
    QCOMPARE(ParameterLineValue(line.toStdString()), value);
  }

  // Files that differ from the layout, each read by the reading rules.
  void malformedTexts() {
    const std::vector<std::string> full = ParameterFileLines(Sample());
    {  // a value "abc" becomes 0, the rest is read as written
      std::vector<std::string> l = full;
      l[6 * 2 + 1] = "abc";
      const ParameterFileReading r = ReadParameterText(Join(l, "\r\n"));
      QCOMPARE(r.Params[2][0], 0);
      QCOMPARE(r.Params[2][1], 21);
      QCOMPARE(r.Row, 14);
    }
    {  // truncated after line 10: every later line repeats line 10
      const std::vector<std::string> l(full.begin(), full.begin() + 10);
      const ParameterFileReading r = ReadParameterText(Join(l, "\r\n"));
      QCOMPARE(r.Params[0][4], 4);
      QCOMPARE(r.Params[1][2], 12);  // line 10 itself
      QCOMPARE(r.Params[1][3], 12);
      QCOMPARE(r.Params[30][4], 12);
      QCOMPARE(r.Row, 12);
      QVERIFY(!r.HasBrushSection);
      QVERIFY(!r.HasNamesSection);
    }
    {  // no brush section: line 188 is the names header
      std::vector<std::string> l = full;
      l.erase(l.begin() + 187);
      const ParameterFileReading r = ReadParameterText(Join(l, "\n"));
      QVERIFY(!r.HasBrushSection);
      QVERIFY(r.HasNamesSection);
      QCOMPARE(r.Source, full[189]);
    }
    {  // brushes to the end of the file, no names header
      std::vector<std::string> l(full.begin(), full.begin() + 188);
      l.push_back("/x/a.png");
      l.push_back("/x/b.png");
      const ParameterFileReading r = ReadParameterText(Join(l, "\r\n"));
      QVERIFY(r.HasBrushSection);
      QCOMPARE(r.BrushFiles, (std::vector<std::string>{"/x/a.png", "/x/b.png"}));
      QVERIFY(!r.HasNamesSection);
    }
    {  // ends right after the names header: the names repeat the header
      std::vector<std::string> l(full.begin(), full.begin() + 189);
      const ParameterFileReading r = ReadParameterText(Join(l, "\r\n"));
      QVERIFY(r.HasNamesSection);
      QCOMPARE(r.Source, std::string(kNamesSectionHeader));
      QCOMPARE(r.Result, std::string(kNamesSectionHeader));
    }
    {  // the last line without its line end still counts
      std::string t = Join(full, "\r\n");
      t.resize(t.size() - 2);
      QCOMPARE(ReadParameterText(t).Result, full.back());
    }
  }

  // Files that are no parameter files are refused with a message naming
  // them; the reading given is left as it was.
  void refusedFiles() {
    QTemporaryDir dir;
    const QString missing = dir.filePath("missing.qlp");
    const QString empty = dir.filePath("empty.qlp");
    const QString binary = dir.filePath("picture.qlp");
    const QString huge = dir.filePath("huge.qlp");
    WriteBytes(empty, "");
    WriteBytes(binary, std::string("\xFF\xD8\xFF\xE0\0\x10JFIF\0", 11));
    {
      const int fd = ::open(huge.toLocal8Bit().constData(), O_CREAT | O_WRONLY, 0600);
      QVERIFY(fd >= 0);
      QCOMPARE(::ftruncate(fd, static_cast<off_t>(kMaxParameterFileBytes) + 1), 0);  // sparse
      ::close(fd);
    }
    const QString fifo = dir.filePath("fifo.qlp");
    QCOMPARE(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    struct Case {
      QString path;
      const char* why;
    };
    const Case cases[] = {{missing, "does not exist"}, {empty, "empty"},
                          {binary, "not a text file"}, {huge, "too large"},
                          {dir.path(), "folder"},       {fifo, "not a regular file"}};
    for (const Case& c : cases) {
      ParameterFileReading r;
      r.Row = 99;
      std::string error;
      QVERIFY2(!ReadParameterFile(c.path.toStdString(), r, &error), c.why);
      QVERIFY2(error.find("\"" + c.path.toStdString() + "\"") != std::string::npos, error.c_str());
      QVERIFY2(error.find(c.why) != std::string::npos, error.c_str());
      QCOMPARE(r.Row, 99);
    }
  }

  // Writing: the bytes on disk, and a save that cannot be made leaves no
  // part of a file behind.
  void writeFile() {
    QTemporaryDir dir;
    const std::string path = dir.filePath("look.qlp").toStdString();
    const ParameterFileContent c = Sample({"/b/ü.png"});
    std::string error;
    QVERIFY(WriteParameterFile(path, c, &error));
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    QCOMPARE(bytes.str(), ParameterFileText(c));
    ParameterFileReading r;
    QVERIFY(ReadParameterFile(path, r, &error));
    QVERIFY(r.BrushFiles == c.BrushFiles);

    const std::string folder = dir.filePath("sub.qlp").toStdString();
    QVERIFY(QDir(dir.path()).mkdir("sub.qlp"));
    QVERIFY(!WriteParameterFile(folder, c, &error));
    QVERIFY2(error.find("The parameter file cannot be saved as \"" + folder + "\"") == 0, error.c_str());
    const std::string noFolder = dir.filePath("none/look.qlp").toStdString();
    QVERIFY(!WriteParameterFile(noFolder, c, &error));
    QVERIFY2(error.find(noFolder) != std::string::npos, error.c_str());
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), 2);
  }
};

QTEST_GUILESS_MAIN(ParameterFileTest)
#include "parameter_file_test.moc"
