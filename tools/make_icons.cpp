// Writes the program's emblem as the desktop's icons: one PNG per size,
// named by the icon theme's folders, SIZE/apps/NAME.png under the folder
// given. The emblem is the one the splash and about windows paint.
#include <QDir>
#include <QImage>
#include <QString>
#include <cstdio>

#include "app/localisation/splash_window.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: quill_make_icons FOLDER NAME\n");
    return 2;
  }
  const QString folder = QString::fromLocal8Bit(argv[1]);
  const QString name = QString::fromLocal8Bit(argv[2]);
  for (const int side : quill::app::kEmblemIconSides) {
    const QString dir = QString("%1/%2x%2/apps").arg(folder).arg(side);
    const QString path = dir + "/" + name + ".png";
    if (!QDir().mkpath(dir) || !quill::app::PaintEmblem(side, true).save(path, "PNG")) {
      std::fprintf(stderr, "quill_make_icons: cannot write %s\n", qPrintable(path));
      return 1;
    }
  }
  return 0;
}
