/*
 * Turns a script table into the text of its file and back, edits the table's rows, and translates
 * a row into a step for the runner. Saving builds the whole text before anything is written.
 * Loading goes from a size-limited read through line splitting and the count checks into a fresh
 * table, which replaces the caller's only at the end. Both wrap the reason of a failure in a
 * sentence naming the path. StepOfRow reads cells through the bounds-checked Cell, so a row number
 * outside the table gives an empty step.
 */
#include "app/tools/script_file.h"

#include <cstdint>
#include <utility>

#include "app/parameters/effect_table.h"
#include "app/parameters/parameter_file.h"
#include "imaging/codecs.h"

namespace quill::app {

namespace {

const char* const kLineEnd = "\r\n";
constexpr int kMinScriptRows = 2;  // the header and at least one step row

// True when the bytes are well-formed UTF-8 (no overlong forms, no
// surrogates, nothing above U+10FFFF).
bool IsUtf8(const std::string& s) {
  size_t i = 0;
  const size_t n = s.size();
  while (i < n) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      ++i;
      continue;
    }
    int more;
    uint32_t cp;
    // The lead byte fixes how many continuation bytes follow and gives the top bits of the code
    // point. C0 and C1 could only begin overlong forms and F5 upward would pass U+10FFFF, so they
    // fall through to the refusal, as does a stray continuation byte.
    if (c >= 0xC2 && c <= 0xDF) {
      more = 1;
      cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      more = 2;
      cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      more = 3;
      cp = c & 0x07;
    } else {
      return false;
    }
    // i + more is the index of the sequence's last byte, so a sequence cut off by the end of the
    // string is refused before the loop reads past it. A three-byte lead at 0 in a string of 2
    // gives 2 >= 2.
    if (i + static_cast<size_t>(more) >= n) return false;
    for (int k = 1; k <= more; ++k) {
      const auto d = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
      if ((d & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (d & 0x3F);
    }
    // Two-byte forms need no check here: starting at C2 they begin at U+0080. E0 80 80 decodes to
    // 0, below 0x800, and is refused as overlong.
    if ((more == 2 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) || (more == 3 && (cp < 0x10000 || cp > 0x10FFFF)))
      return false;
    i += static_cast<size_t>(more) + 1;
  }
  return true;
}

// A Latin-1 byte is its own code point, so one from 0x80 up becomes two bytes: E9 gives C0 | 3 =
// C3 and 80 | 29 = A9. Twice the input size is therefore the longest result.
std::string Latin1ToUtf8(const std::string& s) {
  std::string out;
  out.reserve(s.size() * 2);
  for (const char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x80) {
      out.push_back(ch);
    } else {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

// A count line: digits only (no sign, no blank), within a sensible range.
bool CountValue(const std::string& line, int& value) {
  // Nine digits reach at most 999999999, which fits an int, so the sum below cannot overflow.
  // Leading zeros count towards the nine.
  if (line.empty() || line.size() > 9) return false;
  int v = 0;
  for (const char c : line) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  value = v;
  return true;
}

// Splits at LF, a CR right before it belonging to the line end. A final
// line end adds no empty line.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    const bool last = end == std::string::npos;
    if (last) end = text.size();
    size_t cut = end;
    // The test cut > start keeps an empty line from looking at the byte before its own start,
    // which at the beginning of the text does not exist. "a\r\n\r\nb" gives "a", "" and "b".
    if (!last && cut > start && text[cut - 1] == '\r') --cut;
    lines.emplace_back(text, start, cut - start);
    start = end + 1;
  }
  return lines;
}

}  // namespace

ScriptTable::ScriptTable(int cols, int rows)
    : cols_(cols), rows_(rows), cells_(static_cast<size_t>(cols) * static_cast<size_t>(rows)) {}

ScriptTable::ScriptTable(const std::string& ActionHeader) : ScriptTable(kScriptColumns, kScriptRows) {
  SetCell(0, 0, ActionHeader);
  for (int c = kFirstValueColumn; c <= kLastValueColumn; ++c) SetCell(c, 0, std::to_string(c));
}

// The static empty string gives the reference something to refer to outside the table. A reference
// to a real cell lasts only until the table is resized or replaced.
const std::string& ScriptTable::Cell(int col, int row) const {
  static const std::string empty;
  if (col < 0 || col >= cols_ || row < 0 || row >= rows_) return empty;
  return cells_[static_cast<size_t>(row) * static_cast<size_t>(cols_) + static_cast<size_t>(col)];
}

void ScriptTable::SetCell(int col, int row, const std::string& text) {
  if (col < 0 || col >= cols_ || row < 0 || row >= rows_) return;
  cells_[static_cast<size_t>(row) * static_cast<size_t>(cols_) + static_cast<size_t>(col)] = text;
}

void ScriptTable::ClearRow(int Row) {
  for (int c = 0; c < cols_; ++c) SetCell(c, Row, std::string());
}

void ScriptTable::InsertLine(int Row) {
  if (Row < 1 || Row >= rows_) return;
  ++rows_;
  // The cells lie row by row, so growing the vector adds one empty row at the end and moves no
  // existing cell to another position.
  cells_.resize(static_cast<size_t>(rows_) * static_cast<size_t>(cols_));
  // Copies from the bottom up, so that each row is read before it is overwritten. Inserting at 3
  // in 50 rows: row 50 takes row 49, and so on until row 4 takes row 3.
  for (int r = rows_ - 1; r > Row; --r)
    for (int c = 0; c < cols_; ++c) SetCell(c, r, Cell(c, r - 1));
  ClearRow(Row);
}

void ScriptTable::DeleteLine(int Row) {
  if (Row < 1 || Row >= rows_) return;
  // Here the copy runs from the top down, for the same reason. For the last row the loop does
  // nothing and only the clearing remains.
  for (int r = Row; r < rows_ - 1; ++r)
    for (int c = 0; c < cols_; ++c) SetCell(c, r, Cell(c, r + 1));
  ClearRow(rows_ - 1);
}

void ScriptTable::ClearSteps() {
  for (int r = 1; r < rows_; ++r) ClearRow(r);
}

std::string ScriptFileText(const ScriptTable& Table) {
  std::string text = std::to_string(Table.ColCount()) + kLineEnd + std::to_string(Table.RowCount()) + kLineEnd;
  for (int c = 0; c < Table.ColCount(); ++c)
    for (int r = 0; r < Table.RowCount(); ++r) {
      for (const char ch : Table.Cell(c, r))
        if (ch != '\r' && ch != '\n') text.push_back(ch);
      text += kLineEnd;
    }
  return text;
}

bool ReadScriptText(const std::string& Text, ScriptTable& Out, std::string* why) {
  const auto Refuse = [&](const std::string& reason) {
    if (why) *why = reason;
    return false;
  };
  const std::vector<std::string> lines = SplitLines(Text);
  int cols = 0, rows = 0;
  if (lines.size() < 2 || !CountValue(lines[0], cols) || !CountValue(lines[1], rows))
    return Refuse("it does not start with the counts of a script");
  if (cols != kScriptColumns) return Refuse("it has " + std::to_string(cols) + " columns instead of 7");
  if (rows < kMinScriptRows) return Refuse("it has no row for a step");
  // The counts are checked against the lines present before any table is
  // made for them.
  const size_t cells = static_cast<size_t>(cols) * static_cast<size_t>(rows);
  // At least two lines are present here, so the unsigned subtraction cannot wrap. A standard
  // script needs 352 - 2 = 350 = 7 x 50 cell lines.
  if (lines.size() - 2 < cells) return Refuse("it ends before its last cell");
  ScriptTable table(cols, rows);
  size_t next = 2;
  for (int c = 0; c < cols; ++c)
    for (int r = 0; r < rows; ++r) {
      const std::string& line = lines[next++];
      table.SetCell(c, r, IsUtf8(line) ? line : Latin1ToUtf8(line));
    }
  Out = std::move(table);
  return true;
}

std::string ScriptReadMessage(const std::string& Path, const std::string& why) {
  return Sentence("The script file \"" + Path + "\" cannot be read", why);
}

std::string ScriptSaveMessage(const std::string& Path, const std::string& why) {
  return Sentence("The script cannot be saved as \"" + Path + "\"", why);
}

bool SaveScriptFile(const std::string& Path, const ScriptTable& Table, std::string* error) {
  const std::string text = ScriptFileText(Table);
  const std::vector<uint8_t> bytes(text.begin(), text.end());
  std::string why;
  // The second call runs only when the first succeeds, so why holds the reason of the step that
  // failed.
  if (!CheckSaveTarget(Path, &why) || !WriteFileAtomically(Path, bytes, &why)) {
    if (error) *error = ScriptSaveMessage(Path, WriteReason(Path, why));
    return false;
  }
  return true;
}

bool LoadScriptFile(const std::string& Path, ScriptTable& Out, std::string* error) {
  std::string text, why;
  if (!ReadTextFile(Path, kMaxScriptFileBytes, text, &why) || !ReadScriptText(text, Out, &why)) {
    // The reader's general wording is replaced by one that speaks of a script. The comparison is
    // exact, so any other reason passes through unchanged.
    if (why == "it is far too large to be one") why = "it is far too large to be a script";
    if (error) *error = ScriptReadMessage(Path, why);
    return false;
  }
  return true;
}

int ScriptCellValue(const std::string& Cell) { return ParameterLineValue(Cell); }

int getitemnumber(int Code) {
  for (int row = kEffectListFirstRow; row < kListRowCount; ++row)
    if (!IsCategoryRow(row) && EffectOfRow(row) == Code) return row;
  return -1;
}

ScriptStep StepOfRow(const ScriptTable& Table, int Row) {
  ScriptStep step;
  const std::string& code = Table.Cell(kCodeColumn, Row);
  // A new table's header has an empty code cell, so a loop that starts at row 0 passes over it.
  if (code.empty()) return step;
  step.Code = ScriptCellValue(code);
  for (int c = kFirstValueColumn; c <= kLastValueColumn; ++c) {
    const std::string& cell = Table.Cell(c, Row);
    const int slot = c - kFirstValueColumn;
    // An empty cell and "0" differ: the first leaves the slider alone, the second moves it to 0.
    // Columns 1 to 5 become slots 0 to 4.
    step.HasValue[slot] = !cell.empty();
    step.Value[slot] = step.HasValue[slot] ? ScriptCellValue(cell) : 0;
  }
  // 99 is looked up as an effect, 101 to 113 are commands, and 100 or 114 selects the unknown row.
  // Code text that is no number counts as 0 and is looked up as an effect too.
  if (step.Code < 100) {
    step.ListRow = getitemnumber(step.Code);
    // A code no list row shows (only an edited file holds one) has no
    // effect to run: the row is passed over.
    step.Kind = step.ListRow < 0 ? ScriptStepKind::None : ScriptStepKind::Effect;
  } else if (step.Code >= kResizeLeftCode && step.Code <= kNoBlankPageCode) {
    step.Kind = ScriptStepKind::Command;
  } else {
    step.Kind = ScriptStepKind::SelectUnknownRow;
  }
  return step;
}

}  // namespace quill::app
