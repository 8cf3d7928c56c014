// The settings file's format, with no widget inside: a fixed sequence of 43
// text lines, marker lines in square brackets each followed by a fixed
// number of value lines. Markers are not keys: they only tell a file written
// by an older program, which lacks the later sections, from a whole one, so
// reading stops at the first marker that differs and keeps what came before.
// What each value line means, and where it goes, is the table of lines the
// main window builds (main_settings.h); this module reads and writes any
// such table.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace quill::app {

constexpr int kSettingsLineCount = 43;
const char* const kSettingsFileName = "Quillography.ini";
// More than any real settings file holds (two folder names, a text, a font
// name); a larger file is not read at all.
constexpr size_t kSettingsFileLimit = 1 << 20;

// One line of the file.
struct SettingsLine {
  // The marker's exact text; empty for a value line.
  std::string Marker;
  // Value lines: sets the value's default before the file is read (may be
  // empty: the value keeps what the windows gave it), takes the text read
  // (an empty text past the end of a short file), and gives the text to
  // write.
  std::function<void()> SetDefault;
  std::function<void(const std::string&)> Read;
  std::function<std::string()> Write;
};

// A marker line.
SettingsLine MarkerLine(const std::string& marker);

// The text as an integer: an optional sign and decimal digits, blanks
// before them allowed, within 32 bits; anything else (empty, a word, digits
// followed by other characters) gives Fallback.
int SettingsInt(const std::string& text, int Fallback);

// How far reading went.
struct SettingsReadResult {
  int LinesRead = 0;      // lines taken, the mismatching marker not counted
  bool Complete = false;  // every marker matched
};

// Runs every line's SetDefault, then reads Text (lines ended by CR LF or
// LF) line by line into the table: each marker compared exactly, each value
// that is UTF-8 handed to its Read (one that is not keeps its default). A
// line past the end of Text reads as empty, so a truncated file stops at its
// next marker. Lines after the table's end are ignored.
SettingsReadResult ReadSettingsText(const std::string& Text, const std::vector<SettingsLine>& Lines);

// The file's text: every line of the table, each ended by CR LF. A CR or LF
// inside a value is written as a blank, so that every later line stays in
// its place.
std::string WriteSettingsText(const std::vector<SettingsLine>& Lines);

// Reading the file itself.
enum class SettingsFileState { Missing, Read, Unreadable };
// Reads the file at Path into Text. Missing: nothing is there (or no path
// is given). Unreadable, with Message naming the file and saying why: a
// folder or special file, a file that cannot be opened or read, one larger
// than kSettingsFileLimit (refused before anything is read), or one that is
// not text (a NUL byte). Lines that are not UTF-8 are left to the reader.
// A UTF-8 byte order mark at its start is dropped.
SettingsFileState ReadSettingsFile(const std::string& Path, std::string& Text, std::string* Message);

// Writes Text to Path through a temporary file and a rename, so a failure
// leaves the previous file whole. A file that exists but may not be written
// (read-only) is left as it is and the write fails, as it would in place.
// The folder is made when it is missing. False, with the reason, on failure.
bool WriteSettingsFile(const std::string& Path, const std::string& Text, std::string* Error);

// The window rectangle the file keeps (lines 4 to 7), as read.
struct StoredWindowRect {
  bool Read = false;  // line 4 was reached
  std::string Left, Top, Width, Height;
};

// Applies a stored rectangle to the window rectangle (Left, Top, Width,
// Height on entry: the one the window would take without a file). Nothing
// when the file stopped before line 4. Left and Top come from the file
// (0 when not a number). A width of "-1" makes Width and Height -1: start
// maximised. Otherwise the width comes from the file (1024 when not a
// number) and, unless the height is "-1", the height too (800); then the
// rectangle is fitted to the desktop: a window reaching past its right
// edge starts at 0 with the desktop's width, past its bottom at 0 with its
// height; one starting left of it or above it starts at 0 (it could not
// be reached there).
void FitStoredWindowRect(const StoredWindowRect& Stored, int DesktopWidth, int DesktopHeight, int& Left, int& Top,
                         int& Width, int& Height);

}  // namespace quill::app
