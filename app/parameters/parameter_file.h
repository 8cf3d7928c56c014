// Parameter files (.qlp): the five values of every effect, the chosen row of
// the effect list, the user brushes of painting 4 and the names of the
// source and of the last saved drawing, one item a line in a fixed order.
// No widget here: the parameters window's Load and Save commands and the
// command line's start-up road use it.
//
// The layout, for n user brushes:
//   lines 6 i + 1 .. 6 i + 6 (i = 0..30)  "[i]", then the effect's five values in slot order
//   line 187                              the list row
//   line 188                              "[Custom brushes - Painting 4]"
//   lines 189 .. 188 + n                  the brush files
//   line 189 + n                          "[Source and result filenames]"
//   lines 190 + n, 191 + n                the source's path, the last saved drawing's
// Written in UTF-8 with CR LF; read with CR LF or LF.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "imaging/runtime.h"

namespace quill::app {

const char* const kParameterFileExtension = ".qlp";
const char* const kSuggestedParameterFileName = "Params.qlp";
const char* const kBrushSectionHeader = "[Custom brushes - Painting 4]";
const char* const kNamesSectionHeader = "[Source and result filenames]";
// The filters of the parameter dialogs before a language gives its own.
const char* const kParameterOpenFilter = "Quillography parameter files (*.qlp)|*.qlp";
const char* const kParameterSaveFilter = "Quillography parameter files|*.qlp";
// Lines of a file without user brushes.
constexpr int kParameterFileLines = 191;
// A parameter file is a few kilobytes; anything far larger is not one, and
// is refused before it is read.
constexpr size_t kMaxParameterFileBytes = size_t{4} << 20;

// What a parameter file holds.
struct ParameterFileContent {
  rt::EffectParams Params{};
  int Row = 0;
  std::vector<std::string> BrushFiles;
  std::string SourcePath;
  std::string LastSavedFile;
};

// The name a file is saved under: ".qlp" appended unless the chosen name
// ends in exactly ".qlp" (letter case counts: "look.QLP" becomes
// "look.QLP.qlp").
std::string ParameterFileName(const std::string& Chosen);

// The file's lines in order, values as they are (nothing clamped). A path
// holding CR or LF would break the layout: it is written as an empty line.
std::vector<std::string> ParameterFileLines(const ParameterFileContent& Content);
// The lines joined, each ended by CR LF.
std::string ParameterFileText(const ParameterFileContent& Content);
// Writes the file through a temporary and a rename, so a failed save leaves
// any file of that name as it was. False with a message naming the file.
bool WriteParameterFile(const std::string& Path, const ParameterFileContent& Content, std::string* error);

// The value of a line: its decimal number (an optional sign and digits,
// nothing else, within 32 bits), else 0.
int ParameterLineValue(const std::string& Line);

// Reads a text line by line with the files' end-of-file rule: the current
// line starts as "0"; reading past the end keeps it as it was, so every
// missing line repeats the last one read.
class ParameterLineReader {
 public:
  explicit ParameterLineReader(const std::string& Text);
  bool AtEnd() const { return next_ >= lines_.size(); }
  // Reads one line (or keeps the current one at the end) and returns it.
  const std::string& Read();
  const std::string& Current() const { return current_; }

 private:
  std::vector<std::string> lines_;
  size_t next_ = 0;
  std::string current_ = "0";
};

// What reading a file gives, in the order the load applies it.
struct ParameterFileReading {
  rt::EffectParams Params{};
  // The row line's value as read; the load ignores one outside the list.
  int Row = 0;
  // The line after the row was the brush header: the brush list is replaced
  // by BrushFiles (possibly by none).
  bool HasBrushSection = false;
  // The lines up to the names header or the end of the file.
  std::vector<std::string> BrushFiles;
  // The names header stands where the Ctrl restore expects it; Source and
  // Result are the two lines after it (by the end-of-file rule).
  bool HasNamesSection = false;
  std::string Source;
  std::string Result;
};

// Reads a file's text by the rules above. Never fails: the rules give a
// value to every line, present or not.
ParameterFileReading ReadParameterText(const std::string& Text);

// Reads a file. Refused with a message naming the file, and Out untouched:
// a missing or unreadable file, a folder or special file, one larger than
// kMaxParameterFileBytes, an empty one, or one holding NUL bytes (not text).
bool ReadParameterFile(const std::string& Path, ParameterFileReading& Out, std::string* error);

// Reads a regular text file whole. False with the reason (no path in it),
// and Text untouched: a missing or unreadable file, a folder or special
// file, one larger than MaxBytes ("it is far too large to be one"), an
// empty one, or one holding NUL bytes (not text). The script files read
// this way too.
bool ReadTextFile(const std::string& Path, size_t MaxBytes, std::string& Text, std::string* why);
// A message from its head and a reason: "head: why." ("head." without one).
std::string Sentence(const std::string& head, const std::string& why);
// The reason an atomic writer gave, without the "cannot write path: " it
// starts with.
std::string WriteReason(const std::string& path, const std::string& error);

// The messages: "The parameter file "path" cannot be read: <why>." and
// "The parameter file cannot be saved as "path": <why>.".
std::string ParameterReadMessage(const std::string& Path, const std::string& why);
std::string ParameterSaveMessage(const std::string& Path, const std::string& why);

}  // namespace quill::app
