// Starts the program on a picture and opens the frames window on the
// realistic frame number 3 the way the parameters window's "..." would,
// so its preview shows the moulding's corner around the picture: saved
// to the file QUILL_SCREENSHOT names, for the screenshot under docs/. Not a test.
#include "app/main/main_window.h"
#include "app/tools/frames_window.h"
#include "app/windows.h"
#include "imaging/runtime.h"
#include "tests/app/screenshot_program.h"

int main(int argc, char** argv) {
  using namespace quill;
  return app::RunProgramAndPose(argc, argv, 1500, [] {
    if (!app::Form5) return;
    rt::Form1.FrameStyle = rt::kRealisticFrame;
    rt::Form5.UpDown1.SetPosition(40);
    rt::Form5.Edit1 = "40";
    rt::Form5.UpDown2.SetPosition(3);
    rt::Form4.CheckBox1.Checked = true;
    rt::Form4.FrameFillColor = RGB(236, 230, 214);
    app::Form5->SyncFromState();
    if (app::Form1) {
      app::Form1->resize(1400, 860);
      app::Form5->move(app::Form1->geometry().topLeft() + QPoint(760, 150));
    }
    app::Form5->show();
    QTimer::singleShot(6000, [] { app::SaveWindowsAndQuit(app::Form1, app::Form5); });
  });
}
