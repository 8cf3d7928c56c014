// One language's table of interface texts: line n of every table has the
// same meaning, numbered from 0. Tables are UTF-8 text files embedded in the
// program (":/lang/<Language>.txt"). A line the table lacks or leaves empty
// (the short tables end early) reads as the English line, so no caption,
// list row or button of another language is ever blank.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace quill::app {

// Lines 0 to 242 are the interface texts of the original tables (three of
// which end early); line 243 is the parameters window's page-colour button,
// and the short tables leave the lines between empty, read as English.
constexpr int kTextTableLines = 244;
constexpr int kPageColourLine = 243;

class TextTable {
 public:
  TextTable() = default;
  // Lines of UTF-8 text; "\r\n" and "\n" both end a line, and a final line
  // end adds no empty line. Spaces at either end of a line are kept.
  static TextTable FromUtf8(const QByteArray& bytes);
  // The embedded table of a language ("English", "French", ...); empty when
  // the program carries none.
  static TextTable Embedded(const QString& language);
  // A table holding these lines.
  static TextTable FromLines(const QStringList& lines);
  // Any embedded text file (":/donation/French.txt", ...); empty when the
  // program carries none.
  static TextTable FromResource(const QString& path);

  // The table's own line count.
  int Count() const { return static_cast<int>(lines_.size()); }
  // Line n; the fallback's line n where this table has none or an empty
  // one; "" when neither has it.
  QString Line(int n) const;
  // Lines missing here are read from Fallback (not owned; must outlive).
  void SetFallback(const TextTable* Fallback) { fallback_ = Fallback; }
  const QStringList& Lines() const { return lines_; }

 private:
  QStringList lines_;
  const TextTable* fallback_ = nullptr;
};

}  // namespace quill::app
