// Starts the program and runs a batch once the windows are up: the
// pictures given after the output folder on the command line, painted
// with painting 1, for the screenshot of the batch window during a run
// under a virtual display (docs/). Not a test.
//   batch_screenshot OUTPUT-FOLDER PICTURE...
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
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
  return app::RunProgramAndPose(programArgc, argv, 2000, [rest] {
    if (rest.size() < 2 || !app::Form2) return;
    app::Form2->show();
    app::Form2->FilesDrop(rest.mid(1));
    app::Form2->Edit1->setText(rest.front());
    // The parameters window, shown modally, gets painting 1 and Draw!.
    auto* answer = new QTimer(app::Form2);
    answer->setInterval(50);
    QObject::connect(answer, &QTimer::timeout, [answer] {
      if (!app::Form4 || !app::Form4->isVisible() || !app::Form4->isModal()) return;
      answer->stop();
      app::ListBox1Click(app::Form4->Params, app::RowOfEffect(4));
      app::Form4->SpeedButton1->click();
    });
    answer->start();
    app::Form2->Button5->click();
  });
}
