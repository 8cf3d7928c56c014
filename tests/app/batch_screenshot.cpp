// Starts the program and runs a batch once the windows are up: the
// pictures given after the output folder on the command line, painted
// with painting 1. While the third file is drawn the screen is saved to
// SHOT.png: the screenshot of the batch window during a run under a
// virtual display with a window manager (docs/). Not a test.
//   batch_screenshot SHOT.png OUTPUT-FOLDER PICTURE...
#include <QApplication>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include "app/parameters/effect_table.h"
#include "app/parameters/parameters_window.h"
#include "app/tools/batch_window.h"
#include "app/windows.h"
#include "imaging/runtime.h"
#include "tests/app/screenshot_program.h"

int main(int argc, char** argv) {
  using namespace quill;
  QStringList rest;
  for (int i = 1; i < argc; ++i) rest << QString::fromLocal8Bit(argv[i]);
  int programArgc = 1;
  return app::RunProgramAndPose(programArgc, argv, 3000, [rest] {
    if (rest.size() < 3 || !app::Form2) return;
    app::Form2->show();
    app::Form2->FilesDrop(rest.mid(2));
    app::Form2->Edit1->setText(rest[1]);
    // The parameters window, shown modally, gets painting 1 and Draw!.
    auto* answer = new QTimer(app::Form2);
    answer->setInterval(50);
    QObject::connect(answer, &QTimer::timeout, [answer] {
      if (!app::Form4 || !app::Form4->isVisible() || !app::Form2->ChoosingEffect()) return;
      answer->stop();
      app::ListBox1Click(app::Form4->Params, app::RowOfEffect(4));
      app::Form4->SpeedButton1->click();
    });
    answer->start();
    // The shot, a moment into the third file's drawing.
    auto* shot = new QTimer(app::Form2);
    shot->setInterval(1500);
    const QString out = rest[0];
    QObject::connect(shot, &QTimer::timeout, [shot, out] {
      if (app::Form2->ProgressBar1->value() < 2 || !rt::Form1.Busy) return;
      shot->stop();
      QGuiApplication::primaryScreen()->grabWindow(0).save(out);
    });
    shot->start();
    // Start once the window has been drawn, as a user's click comes.
    QTimer::singleShot(1000, [] { app::Form2->Button5->click(); });
  });
}
