// Starts the program on a picture, then opens the drawing-parameters window
// on painting 1 the way the main window's command would, so its live
// preview renders: for the screenshot under docs/ on a virtual display.
// Not a test.
#include "app/main/main_window.h"
#include "app/parameters/effect_table.h"
#include "app/parameters/parameters_window.h"
#include "app/windows.h"
#include "imaging/runtime.h"
#include "tests/app/screenshot_program.h"

int main(int argc, char** argv) {
  using namespace quill;
  return app::RunProgramAndPose(argc, argv, 1500, [] {
    if (!app::Form4) return;
    if (app::Form1) app::Form4->move(app::Form1->frameGeometry().topLeft() + QPoint(560, 150));
    // The detail the first activation picks, lowered onto the cup.
    rt::Form4.PreviewLeft = rt::Form1.Image1.Width() / 2 - 110;
    rt::Form4.PreviewTop = rt::Form1.Image1.Height() / 2 - 110;
    app::Form4->show();
    app::ListBox1Click(app::TheParameterModel(), app::RowOfEffect(4));
  });
}
