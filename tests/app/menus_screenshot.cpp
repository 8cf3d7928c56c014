// Poses the main window for the screenshots under docs/ on a virtual
// display: `menus_screenshot PICTURE edit` opens the Edit menu, `... help`
// the Help menu with its style submenu; `menus_screenshot PICTURE STYLE`
// (1, 2 or 3) switches to that style through its command and opens the
// drawing-parameters window on painting 1. Not a test.
#include <QMenu>
#include <QMenuBar>

#include "app/main/main_window.h"
#include "app/main/style_model.h"
#include "app/parameters/effect_table.h"
#include "app/parameters/parameters_window.h"
#include "app/windows.h"
#include "imaging/runtime.h"
#include "tests/app/screenshot_program.h"

int main(int argc, char** argv) {
  using namespace quill;
  const QString pose = argc > 2 ? QString(argv[2]) : QString("edit");
  // The program sees only the picture.
  int programArgc = argc > 2 ? 2 : argc;
  return app::RunProgramAndPose(programArgc, argv, 1500, [pose] {
    app::TForm1* w = app::Form1;
    if (!w) return;
    if (pose == "edit") {
      w->StyleCommand(app::kSkinObsidian);
      QTimer::singleShot(500, [w] {
        QMenuBar* bar = w->ActionMainMenuBar1;
        bar->setActiveAction(w->EditMenu->menuAction());
        if (!w->EditMenu->isVisible())
          w->EditMenu->popup(bar->mapToGlobal(bar->actionGeometry(w->EditMenu->menuAction()).bottomLeft()));
      });
      return;
    }
    if (pose == "help") {
      w->StyleCommand(app::kSkinObsidian);
      // The Help menu, its style submenu beside it.
      w->ActionMainMenuBar1->setActiveAction(w->HelpMenu->menuAction());
      QTimer::singleShot(300, [w] {
        w->HelpMenu->setActiveAction(w->Changewindowstyle1->menuAction());
        w->Changewindowstyle1->popup(w->HelpMenu->mapToGlobal(
            w->HelpMenu->actionGeometry(w->Changewindowstyle1->menuAction()).topRight()));
      });
      return;
    }
    w->StyleCommand(pose.toInt());
    if (!app::Form4) return;
    app::Form4->move(w->frameGeometry().topLeft() + QPoint(560, 150));
    rt::Form4.PreviewLeft = rt::Form1.Image1.Width() / 2 - 110;
    rt::Form4.PreviewTop = rt::Form1.Image1.Height() / 2 - 110;
    w->Sketchit1Click();
    app::ListBox1Click(app::TheParameterModel(), app::RowOfEffect(4));
  });
}
