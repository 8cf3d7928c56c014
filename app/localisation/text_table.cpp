#include "app/localisation/text_table.h"

#include <QFile>

namespace quill::app {

TextTable TextTable::FromUtf8(const QByteArray& bytes) {
  TextTable t;
  QString text = QString::fromUtf8(bytes);
  text.replace("\r\n", "\n");
  if (text.isEmpty()) return t;
  t.lines_ = text.split('\n');
  if (text.endsWith('\n')) t.lines_.removeLast();
  return t;
}

TextTable TextTable::Embedded(const QString& language) {
  QFile f(":/lang/" + language + ".txt");
  if (!f.open(QIODevice::ReadOnly)) return {};
  return FromUtf8(f.readAll());
}

QString TextTable::Line(int n) const {
  if (n >= 0 && n < Count()) return lines_[n];
  return fallback_ ? fallback_->Line(n) : QString();
}

}  // namespace quill::app
