// Starts the program on a picture and opens the add-text window the way
// the main window's command would, so its preview lies on the drawing at
// the bottom right: saved to the file
// QUILL_SCREENSHOT names, for the screenshot under docs/.
// Not a test.
#include "app/main/main_window.h"
#include "app/tools/text_window.h"
#include "app/windows.h"
#include "imaging/runtime.h"
#include "tests/app/screenshot_program.h"

int main(int argc, char** argv) {
  using namespace quill;
  return app::RunProgramAndPose(argc, argv, 1500, [] {
    if (!app::Form9) return;
    rt::Form9.FontDialog1Font.Bold = true;
    rt::Form9.TextFontSize = 20;
    if (app::Form1) {
      app::Form1->resize(1400, 860);
      app::Form9->move(app::Form1->geometry().topLeft() + QPoint(110, 560));
    }
    app::Form9->show();
    QTimer::singleShot(6000, [] { app::SaveWindowsAndQuit(app::Form1, app::Form9); });
  });
}
