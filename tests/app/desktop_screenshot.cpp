// Poses the program under a window manager for the screenshots under docs/,
// and grabs the whole screen as the window manager stacks it (frames,
// stay-on-top windows and dialogs in their true order):
//   desktop_screenshot PICTURE OUT.png save      the save dialog over the parameters window
//   desktop_screenshot PICTURE OUT.png 1|2|3     the parameters window in that style
// scripts/desktop-screenshots runs it on a virtual display with openbox.
// Not a test.
#include <QApplication>
#include <QFileDialog>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QTimer>

#include "app/main/main_window.h"
#include "app/main/picture_commands.h"
#include "app/main/style_model.h"
#include "app/parameters/effect_table.h"
#include "app/parameters/parameters_window.h"
#include "app/windows.h"
#include "imaging/runtime.h"
#include "tests/app/screenshot_program.h"

namespace {

// The screen as shown, cut to the frames of the windows that show.
void GrabScreenAndQuit(const QString& out) {
  QScreen* screen = QGuiApplication::primaryScreen();
  QRect frame;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible()) frame |= w->frameGeometry();
  frame &= screen->geometry();
  screen->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height()).save(out);
  QApplication::exit(0);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace quill;
  if (argc < 4) return 2;
  const QString out = QString::fromLocal8Bit(argv[2]);
  const QString pose = QString::fromLocal8Bit(argv[3]);
  // The program sees only the picture.
  int programArgc = 2;
  return app::RunProgramAndPose(programArgc, argv, 1500, [out, pose] {
    app::TForm1* w = app::Form1;
    if (!w || !app::Form4) return;
    w->showNormal();
    w->setGeometry(60, 60, 1200, 760);
    w->StyleCommand(pose == "save" ? app::kSkinObsidian : pose.toInt());
    rt::Form4.PreviewLeft = rt::Form1.Image1.Width() / 2 - 110;
    rt::Form4.PreviewTop = rt::Form1.Image1.Height() / 2 - 110;
    w->Sketchit1Click();
    app::ListBox1Click(app::TheParameterModel(), app::RowOfEffect(pose == "2" ? 10 : pose == "3" ? 15 : 4));
    app::Form4->move(w->frameGeometry().topLeft() + QPoint(620, 120));
    if (pose == "save") {
      // The main window has the keyboard when Save is chosen from its menu.
      w->activateWindow();
      QTimer::singleShot(2500, [out] { GrabScreenAndQuit(out); });
      QTimer::singleShot(300, [w] { app::Savepicture1Click(*w); });
      return;
    }
    QTimer::singleShot(2500, [out] { GrabScreenAndQuit(out); });
  });
}
