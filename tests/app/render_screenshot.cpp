// Starts the program on a picture and renders pencil sketch 1 once the
// windows are up, the way the Draw button would: for the screenshot of the
// main window under a virtual display (docs/). Not a test.
#include "app/main/main_window.h"
#include "app/parameters/effect_table.h"
#include "app/parameters/parameters_window.h"
#include "app/windows.h"
#include "imaging/runtime.h"
#include "tests/app/screenshot_program.h"

int main(int argc, char** argv) {
  using namespace quill;
  return app::RunProgramAndPose(argc, argv, 2000, [] {
    app::ListBox1Click(app::TheParameterModel(), app::RowOfEffect(0));
    rt::Form2.StopRequested = false;
    if (app::Form4) app::Form4->hide();
    if (app::Form1) app::Form1->Timer1.SetInterval(400);
  });
}
