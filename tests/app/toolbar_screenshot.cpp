// Writes the picture of docs/toolbar.png: the main window's tool bar in each
// of the three styles (Charcoal, Slate, Obsidian from the top), switched
// through the style commands, with the hover frame over the crop icon. Run
// as `toolbar_screenshot OUT.png`. Not a test.
#include <QFrame>
#include <QImage>
#include <QPainter>

#include "app/main/main_window.h"
#include "app/main/style_model.h"
#include "app/windows.h"
#include "tests/app/screenshot_program.h"

int main(int argc, char** argv) {
  using namespace quill::app;
  if (argc < 2) return 2;
  const QString out = QString::fromLocal8Bit(argv[1]);
  // The program itself sees no argument.
  int programArgc = 1;
  return RunProgramAndPose(programArgc, argv, 1500, [out] {
    TForm1* w = Form1;
    if (!w) return QApplication::exit(1);
    w->showNormal();
    w->resize(1100, 500);
    w->FormResize();
    QList<QImage> strips;
    for (int skin : {kSkinCharcoal, kSkinSlate, kSkinObsidian}) {
      w->StyleCommand(skin);
      ShowIconHint(*w, w->icon7);
      QApplication::processEvents();
      strips << w->Panel1->grab().toImage();
    }
    constexpr int kGap = 6;
    const int h = strips[0].height();
    QImage sheet(strips[0].width(), (h + kGap) * 3 - kGap, QImage::Format_RGB32);
    sheet.fill(Qt::white);
    QPainter g(&sheet);
    for (int i = 0; i < 3; ++i) g.drawImage(0, i * (h + kGap), strips[i]);
    g.end();
    QApplication::exit(sheet.save(out) ? 0 : 1);
  });
}
