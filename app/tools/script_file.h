// Scripts without widgets: the table of steps the script window's grid
// shows, the editing operations on it, the .qls file that stores it, and
// what each row asks the runner to do.
//
// The table has a header row (row 0) and step rows below it; each row has
// seven cells: the label the user sees, the five values and the step's
// code. A row whose code cell is empty is not a step.
//
// The file holds one value a line: the column count, the row count, then
// every cell column by column, each column from row 0 down (an empty cell
// is an empty line). A standard script is 2 + 7 x 50 = 352 lines, the
// codes its last 50. Written in UTF-8 with CR LF; read with CR LF or LF,
// a line that is not UTF-8 taken as Latin-1 (labels written by older
// programs in the system's code page).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace quill::app {

constexpr int kScriptColumns = 7;
constexpr int kScriptRows = 50;
constexpr int kCodeColumn = 6;
constexpr int kFirstValueColumn = 1;
constexpr int kLastValueColumn = 5;
// "Add current effect" moves the selection down only above this row (it
// does not follow inserted lines).
constexpr int kLastAutoAdvanceRow = 49;
const char* const kScriptFileExtension = ".qls";
const char* const kScriptFileFilter = "Quillography script file|*.qls";
// A script is a few kilobytes; anything far larger is not one, and is
// refused before it is read.
constexpr size_t kMaxScriptFileBytes = size_t{4} << 20;

// The codes of the picture commands.
enum ScriptCommand {
  kResizeLeftCode = 101,
  kAutoContrastCode = 102,
  kRotateLeftCode = 103,
  kRotateRightCode = 104,
  kStoreLeftCode = 105,
  kStoreRightCode = 106,
  kRetrieveLeftCode = 107,
  kRetrieveRightCode = 108,
  kResizeRightCode = 109,
  kSwapCode = 110,
  kRestoreSourceCode = 111,
  kInvertCode = 112,
  kNoBlankPageCode = 113,
};
// The list row that a code of 100 or above without a command selects.
constexpr int kUnknownCommandRow = 33;

class ScriptTable {
 public:
  // The editor's new table: 7 columns, 50 rows, the header "Action",
  // "1" .. "5" and an empty code header; every step row empty.
  explicit ScriptTable(const std::string& ActionHeader = "Action");

  int ColCount() const { return cols_; }
  int RowCount() const { return rows_; }
  // A cell; outside the table "" (reading) or nothing (writing).
  const std::string& Cell(int col, int row) const;
  void SetCell(int col, int row, const std::string& text);

  // Insert line: one row more; the rows from Row down move one down and
  // Row is cleared. Delete line: the rows below Row move one up and the
  // last row is cleared; the count stays. Rows outside 1 .. RowCount - 1
  // change nothing.
  void InsertLine(int Row);
  void DeleteLine(int Row);
  // New script: every step row cleared, the header kept.
  void ClearSteps();
  // Row cleared: all seven cells empty.
  void ClearRow(int Row);

  bool operator==(const ScriptTable& o) const {
    return cols_ == o.cols_ && rows_ == o.rows_ && cells_ == o.cells_;
  }

 private:
  friend bool ReadScriptText(const std::string&, ScriptTable&, std::string*);
  ScriptTable(int cols, int rows);
  int cols_;
  int rows_;
  std::vector<std::string> cells_;  // row by row
};

// The file's bytes: counts and cells, each line ended by CR LF. A cell
// holding CR or LF would split into two lines: those characters are left
// out.
std::string ScriptFileText(const ScriptTable& Table);

// Reads a file's text into Out, only when it is a whole script: the counts
// decimal numbers (7 columns, at least 2 rows), every cell line present.
// Lines after the last cell are ignored. Otherwise false with the reason
// and Out untouched.
bool ReadScriptText(const std::string& Text, ScriptTable& Out, std::string* why);

// Save and load. Saving writes a temporary file and renames it, so a
// failure leaves any file of that name as it was; loading refuses a file
// that cannot be read or is not a whole script (see ReadScriptText) and
// leaves Out untouched. False with a message naming the file.
bool SaveScriptFile(const std::string& Path, const ScriptTable& Table, std::string* error);
bool LoadScriptFile(const std::string& Path, ScriptTable& Out, std::string* error);
// "The script file "path" cannot be read: why." and "The script cannot be
// saved as "path": why.".
std::string ScriptReadMessage(const std::string& Path, const std::string& why);
std::string ScriptSaveMessage(const std::string& Path, const std::string& why);

// A cell's value: its decimal number, else 0 ("abc" counts as 0).
int ScriptCellValue(const std::string& Cell);

// The effect list row that shows the effect with this code (rows 1 to 36
// searched in order; category rows never match); -1 when no row does.
int getitemnumber(int Code);

// What a script row asks the runner to do.
enum class ScriptStepKind {
  None,     // not a step (empty code cell) or an effect no list row shows
  Effect,   // run the effect of Code with the row's values
  Command,  // a picture command (101 .. 113)
  SelectUnknownRow,  // any other code of 100 or above: the list selects row 33
};
struct ScriptStep {
  ScriptStepKind Kind = ScriptStepKind::None;
  int Code = 0;
  int ListRow = -1;  // the effect's list row (Effect steps)
  // Values for the five sliders in slot order; false where the cell is empty
  // (that slider stays as it is).
  bool HasValue[5] = {false, false, false, false, false};
  int Value[5] = {0, 0, 0, 0, 0};
};
ScriptStep StepOfRow(const ScriptTable& Table, int Row);

}  // namespace quill::app
