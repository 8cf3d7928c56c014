// The script table and its .qls file without windows: the layout byte for
// byte, what a reader accepts and refuses, the editing operations, the
// code of each row and the list row of each effect.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/parameters/effect_table.h"
#include "app/tools/script_file.h"

using namespace quill::app;

namespace {

namespace fs = std::filesystem;

// The lines of a standard script as the layout gives them: the counts, then
// column by column from row 0, each line ended by CR LF.
std::string LayoutText(const std::vector<std::vector<std::string>>& columns, int rows) {
  std::string t = std::to_string(columns.size()) + "\r\n" + std::to_string(rows) + "\r\n";
  for (const auto& column : columns)
    for (int r = 0; r < rows; ++r) t += (r < static_cast<int>(column.size()) ? column[static_cast<size_t>(r)] : "") + "\r\n";
  return t;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0, end;
  while ((end = text.find("\r\n", start)) != std::string::npos) {
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  EXPECT_EQ(start, text.size()) << "every line ends with CR LF";
  return lines;
}

class TempDir {
 public:
  TempDir() {
    char pattern[] = "/tmp/quill-script-XXXXXX";
    path_ = mkdtemp(pattern);
  }
  ~TempDir() {
    std::error_code ec;
    fs::permissions(path_, fs::perms::owner_all, ec);
    fs::remove_all(path_, ec);
  }
  std::string File(const std::string& name) const { return path_ + "/" + name; }
  std::string path_;
};

void Write(const std::string& path, const std::string& bytes) {
  std::ofstream f(path, std::ios::binary);
  f << bytes;
}

std::string Read(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// A script of a few rows as the editor makes them.
ScriptTable SampleScript() {
  ScriptTable t;
  t.SetCell(0, 1, "Pencil sketch");
  for (int c = 1; c <= 5; ++c) t.SetCell(c, 1, std::to_string(10 * c));
  t.SetCell(6, 1, "0");
  t.SetCell(0, 2, "Resize left image");
  t.SetCell(1, 2, "640");
  t.SetCell(2, 2, "480");
  t.SetCell(6, 2, "101");
  t.SetCell(0, 3, "Croquis à l’encre — 鉛筆");
  t.SetCell(1, 3, "5");
  t.SetCell(3, 3, "7");
  t.SetCell(6, 3, "3");
  return t;
}

}  // namespace

TEST(ScriptFile, NewTableIsTheStandardLayout) {
  const std::string text = ScriptFileText(ScriptTable());
  const std::vector<std::string> lines = Lines(text);
  ASSERT_EQ(lines.size(), 352u);
  EXPECT_EQ(lines[0], "7");
  EXPECT_EQ(lines[1], "50");
  EXPECT_EQ(lines[2], "Action");
  for (int r = 1; r < 50; ++r) EXPECT_EQ(lines[2 + static_cast<size_t>(r)], "");
  // Column c starts at line 2 + 50 c with its header.
  for (int c = 1; c <= 5; ++c) EXPECT_EQ(lines[2 + 50 * static_cast<size_t>(c)], std::to_string(c));
  // The codes are the last 50 lines, all empty.
  for (size_t i = 302; i < 352; ++i) EXPECT_EQ(lines[i], "");
}

TEST(ScriptFile, WriteReadWriteGivesTheSameBytes) {
  const ScriptTable t = SampleScript();
  const std::string first = ScriptFileText(t);
  ScriptTable read;
  std::string why;
  ASSERT_TRUE(ReadScriptText(first, read, &why)) << why;
  EXPECT_TRUE(read == t);
  EXPECT_EQ(ScriptFileText(read), first);
  // Where each cell lands: row 1's code is line 2 + 6 x 50 + 1.
  const std::vector<std::string> lines = Lines(first);
  EXPECT_EQ(lines[2 + 1], "Pencil sketch");
  EXPECT_EQ(lines[2 + 50 + 2], "640");
  EXPECT_EQ(lines[2 + 300 + 1], "0");
  EXPECT_EQ(lines[2 + 300 + 2], "101");
}

TEST(ScriptFile, AFileInTheLayoutIsReadCellByCell) {
  // Written by hand from the layout: 7 columns of 3 rows, LF line ends, no
  // final line end.
  std::string text = "7\n3\nAction\nSepia\nSwap left and right images\n1\n120\n\n2\n\n\n3\n40\n\n4\n\n\n5\n\n\n\n19\n110";
  ScriptTable t;
  std::string why;
  ASSERT_TRUE(ReadScriptText(text, t, &why)) << why;
  EXPECT_EQ(t.RowCount(), 3);
  EXPECT_EQ(t.Cell(0, 1), "Sepia");
  EXPECT_EQ(t.Cell(1, 1), "120");
  EXPECT_EQ(t.Cell(3, 1), "40");
  EXPECT_EQ(t.Cell(6, 1), "19");
  EXPECT_EQ(t.Cell(6, 2), "110");
  EXPECT_EQ(t.Cell(5, 0), "5");
  // Written back: CR LF everywhere, the same cells.
  EXPECT_EQ(ScriptFileText(t), LayoutText({{"Action", "Sepia", "Swap left and right images"},
                                           {"1", "120", ""},
                                           {"2", "", ""},
                                           {"3", "40", ""},
                                           {"4", "", ""},
                                           {"5", "", ""},
                                           {"", "19", "110"}},
                                          3));
}

TEST(ScriptFile, LabelsThatAreNotUtf8AreReadAsLatin1) {
  // "Crayon é" in Latin-1 (0xE9), and a valid UTF-8 label beside it.
  std::string text = LayoutText({{"Action", "Crayon \xE9", "caf\xC3\xA9"}, {"1"}, {"2"}, {"3"}, {"4"}, {"5"}, {"", "0", "0"}}, 3);
  ScriptTable t;
  ASSERT_TRUE(ReadScriptText(text, t, nullptr));
  EXPECT_EQ(t.Cell(0, 1), "Crayon \xC3\xA9");
  EXPECT_EQ(t.Cell(0, 2), "caf\xC3\xA9");
  // A truncated UTF-8 sequence and an overlong form are not UTF-8 either.
  text = LayoutText({{"Action", "a\xC3", "\xC0\xAF"}, {"1"}, {"2"}, {"3"}, {"4"}, {"5"}, {""}}, 3);
  ASSERT_TRUE(ReadScriptText(text, t, nullptr));
  EXPECT_EQ(t.Cell(0, 1), "a\xC3\x83");
  EXPECT_EQ(t.Cell(0, 2), "\xC3\x80\xC2\xAF");
}

TEST(ScriptFile, CellsWithLineBreaksAreWrittenWithoutThem) {
  ScriptTable t;
  t.SetCell(0, 1, "two\r\nlines");
  t.SetCell(6, 1, "1\n2");
  ScriptTable back;
  ASSERT_TRUE(ReadScriptText(ScriptFileText(t), back, nullptr));
  EXPECT_EQ(back.Cell(0, 1), "twolines");
  EXPECT_EQ(back.Cell(6, 1), "12");
  EXPECT_EQ(back.RowCount(), 50);
}

TEST(ScriptFile, MalformedScriptsAreRefusedWhole) {
  const std::string whole = ScriptFileText(SampleScript());
  struct Case {
    const char* why;
    std::string text;
  };
  const Case cases[] = {
      {"empty", ""},
      {"only the column count", "7\r\n"},
      {"column count not a number", "seven\r\n50\r\n"},
      {"row count not a number", "7\r\nfifty\r\n"},
      {"a sign on a count", "7\r\n+50\r\n"},
      {"blanks around a count", " 7\r\n50\r\n"},
      {"a count far too large", "7\r\n99999999999\r\n"},
      {"six columns", LayoutText({{"Action"}, {"1"}, {"2"}, {"3"}, {"4"}, {"5"}}, 2)},
      {"eight columns", LayoutText({{"Action"}, {"1"}, {"2"}, {"3"}, {"4"}, {"5"}, {""}, {""}}, 2)},
      {"no step row", LayoutText({{"Action"}, {"1"}, {"2"}, {"3"}, {"4"}, {"5"}, {""}}, 1)},
      {"no row at all", "7\r\n0\r\n"},
      {"truncated before the last cell", whole.substr(0, whole.size() - 4)},
      {"counts lying about the rows", "7\r\n60000000\r\n" + whole.substr(whole.find("Action"))},
  };
  for (const Case& c : cases) {
    ScriptTable t = SampleScript();
    std::string why;
    EXPECT_FALSE(ReadScriptText(c.text, t, &why)) << c.why;
    EXPECT_FALSE(why.empty()) << c.why;
    EXPECT_TRUE(t == SampleScript()) << c.why << ": the table changed";
  }
  // Lines after the last cell are not part of the script.
  ScriptTable t;
  ASSERT_TRUE(ReadScriptText(whole + "more\r\n", t, nullptr));
  EXPECT_TRUE(t == SampleScript());
}

TEST(ScriptFile, SaveAndLoadThroughFiles) {
  TempDir dir;
  const std::string path = dir.File("my script.qls");
  std::string error;
  ASSERT_TRUE(SaveScriptFile(path, SampleScript(), &error)) << error;
  EXPECT_EQ(Read(path), ScriptFileText(SampleScript()));
  ScriptTable loaded;
  ASSERT_TRUE(LoadScriptFile(path, loaded, &error)) << error;
  EXPECT_TRUE(loaded == SampleScript());
  // No temporary is left beside it.
  int entries = 0;
  for (const auto& e : fs::directory_iterator(dir.path_)) entries += e.is_regular_file() ? 1 : 0;
  EXPECT_EQ(entries, 1);

  // Files that cannot be read: a message naming the file, the table as it was.
  Write(dir.File("broken.qls"), "7\r\n50\r\nAction\r\n");
  Write(dir.File("binary.qls"), std::string("7\r\n2\r\n\0\0", 9));
  Write(dir.File("empty.qls"), "");
  Write(dir.File("huge.qls"), "7\r\n50\r\n" + std::string(kMaxScriptFileBytes, 'x'));
  fs::create_directory(dir.File("folder.qls"));
  for (const char* name : {"broken.qls", "binary.qls", "empty.qls", "huge.qls", "folder.qls", "missing.qls"}) {
    ScriptTable t = SampleScript();
    error.clear();
    EXPECT_FALSE(LoadScriptFile(dir.File(name), t, &error)) << name;
    EXPECT_NE(error.find(dir.File(name)), std::string::npos) << error;
    EXPECT_EQ(error.rfind("The script file \"", 0), 0u) << error;
    EXPECT_TRUE(t == SampleScript()) << name;
  }
}

TEST(ScriptFile, AFailedSaveLeavesTheOldFileAndSaysWhy) {
  TempDir dir;
  const std::string path = dir.File("kept.qls");
  Write(path, "the old file");
  // A folder where the file should go, and a folder that cannot be written.
  fs::create_directory(dir.File("a folder.qls"));
  std::string error;
  EXPECT_FALSE(SaveScriptFile(dir.File("a folder.qls"), SampleScript(), &error));
  EXPECT_NE(error.find("a folder.qls"), std::string::npos) << error;
  if (geteuid() != 0) {
    fs::permissions(dir.path_, fs::perms::owner_read | fs::perms::owner_exec);
    error.clear();
    EXPECT_FALSE(SaveScriptFile(path, SampleScript(), &error));
    EXPECT_EQ(error.rfind("The script cannot be saved as \"" + path + "\"", 0), 0u) << error;
    fs::permissions(dir.path_, fs::perms::owner_all);
    EXPECT_EQ(Read(path), "the old file");
  }
}

TEST(ScriptTable, InsertAndDeleteLines) {
  ScriptTable t;
  for (int r = 1; r < 50; ++r) t.SetCell(6, r, std::to_string(r));
  t.InsertLine(3);
  t.InsertLine(3);
  EXPECT_EQ(t.RowCount(), 52);
  EXPECT_EQ(t.Cell(6, 2), "2");
  EXPECT_EQ(t.Cell(6, 3), "");
  EXPECT_EQ(t.Cell(6, 4), "");
  EXPECT_EQ(t.Cell(6, 5), "3");
  EXPECT_EQ(t.Cell(6, 51), "49");
  // Saved after two insertions, read back with 52 rows.
  ScriptTable back;
  ASSERT_TRUE(ReadScriptText(ScriptFileText(t), back, nullptr));
  EXPECT_EQ(back.RowCount(), 52);
  EXPECT_EQ(Lines(ScriptFileText(t)).size(), 2u + 7u * 52u);

  t.DeleteLine(3);
  EXPECT_EQ(t.RowCount(), 52) << "deleting keeps the count";
  EXPECT_EQ(t.Cell(6, 3), "");
  EXPECT_EQ(t.Cell(6, 4), "3");
  EXPECT_EQ(t.Cell(6, 50), "49");
  EXPECT_EQ(t.Cell(6, 51), "");
  // The header row is no line to insert at or delete.
  t.DeleteLine(0);
  t.InsertLine(0);
  EXPECT_EQ(t.Cell(0, 0), "Action");
  EXPECT_EQ(t.RowCount(), 52);
  t.ClearSteps();
  EXPECT_EQ(t.Cell(0, 0), "Action");
  EXPECT_EQ(t.Cell(6, 4), "");
}

TEST(ScriptTable, RowsAndTheirSteps) {
  struct Case {
    const char* code;
    ScriptStepKind kind;
    int listRow;
  };
  const Case cases[] = {
      {"", ScriptStepKind::None, -1},           // not a step
      {"0", ScriptStepKind::Effect, 1},         // pencil sketch
      {"14", ScriptStepKind::Effect, 36},       // frame, texture and text only
      {"19", ScriptStepKind::Effect, 33},
      {"30", ScriptStepKind::Effect, 21},
      {"31", ScriptStepKind::None, -1},         // no list row shows it: skipped
      {"-1", ScriptStepKind::None, -1},
      {"abc", ScriptStepKind::Effect, 1},       // not a number counts as 0
      {"101", ScriptStepKind::Command, -1},
      {"113", ScriptStepKind::Command, -1},
      {"100", ScriptStepKind::SelectUnknownRow, -1},
      {"114", ScriptStepKind::SelectUnknownRow, -1},
  };
  for (const Case& c : cases) {
    ScriptTable t;
    t.SetCell(6, 1, c.code);
    const ScriptStep s = StepOfRow(t, 1);
    EXPECT_EQ(static_cast<int>(s.Kind), static_cast<int>(c.kind)) << c.code;
    if (c.kind == ScriptStepKind::Effect) {
      EXPECT_EQ(s.ListRow, c.listRow) << c.code;
    }
  }
  // Values: empty cells leave their slider alone, "abc" counts as 0.
  ScriptTable t;
  t.SetCell(6, 1, "3");
  t.SetCell(1, 1, "12");
  t.SetCell(3, 1, "abc");
  t.SetCell(5, 1, "-4");
  const ScriptStep s = StepOfRow(t, 1);
  const bool has[5] = {true, false, true, false, true};
  const int value[5] = {12, 0, 0, 0, -4};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(s.HasValue[i], has[i]) << i;
    EXPECT_EQ(s.Value[i], value[i]) << i;
  }
}

TEST(ScriptTable, getitemnumberFindsEveryEffectsRow) {
  const int map[][2] = {{1, 0},   {2, 1},   {3, 2},   {4, 16},  {5, 23},  {6, 24},  {8, 3},   {9, 21},
                        {11, 4},  {12, 5},  {13, 6},  {14, 7},  {15, 8},  {16, 9},  {17, 15}, {18, 20},
                        {19, 27}, {20, 28}, {21, 30}, {23, 10}, {24, 11}, {25, 17}, {26, 18}, {27, 22},
                        {28, 25}, {29, 26}, {30, 29}, {32, 12}, {33, 19}, {34, 13}, {36, 14}};
  for (const auto& m : map) EXPECT_EQ(getitemnumber(m[1]), m[0]) << "effect " << m[1];
  for (int code : {-1, 31, 99, 101}) EXPECT_EQ(getitemnumber(code), -1) << code;
}
