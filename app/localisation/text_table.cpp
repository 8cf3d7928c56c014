/*
 * Splits embedded UTF-8 files into lines and looks them up by number, passing a missing or empty
 * line on to the fallback table.
 */
#include "app/localisation/text_table.h"

#include <QFile>

// The embedded tables live in a static library: its resources must be
// registered by hand before the first read.
static void RegisterEmbeddedTexts() {
  static const bool once = [] {
    // Q_INIT_RESOURCE cannot be used inside a namespace, hence the global function.
    Q_INIT_RESOURCE(quill);
    return true;
  }();
  (void)once;
}

namespace quill::app {

TextTable TextTable::FromUtf8(const QByteArray& bytes) {
  TextTable t;
  QString text = QString::fromUtf8(bytes);
  text.replace("\r\n", "\n");
  if (text.isEmpty()) return t;
  t.lines_ = text.split('\n');
  // Splitting "a\nb\n" gives "a", "b" and an empty piece, which is dropped here.
  if (text.endsWith('\n')) t.lines_.removeLast();
  return t;
}

TextTable TextTable::FromLines(const QStringList& lines) {
  TextTable t;
  t.lines_ = lines;
  return t;
}

TextTable TextTable::Embedded(const QString& language) { return FromResource(":/lang/" + language + ".txt"); }

TextTable TextTable::FromResource(const QString& path) {
  RegisterEmbeddedTexts();
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return FromUtf8(f.readAll());
}

QString TextTable::Line(int n) const {
  if (n >= 0 && n < Count() && !lines_[n].isEmpty()) return lines_[n];
  // The fallback may consult its own fallback, so a chain must not loop.
  return fallback_ ? fallback_->Line(n) : QString();
}

}  // namespace quill::app
