// What the script runner asks of the main window: the quarter turns and the
// busy display of a run.
#include "app/main/main_window.h"

#include <QAction>

#include "app/main/busy_cover.h"

namespace quill::app {

void TForm1::RotatePictures(bool Left) {
  if (Left)
    Rotateleft1Click();
  else
    Rotateright1Click();
}

void TForm1::ShowScriptRun(bool Running) {
  // The animation over the drawing, without the veil: the drawings of the
  // steps stay in sight.
  ShowBusyCover(false, Running);
  if (Image7) Image7->hide();
  Savecurrentimage1->setEnabled(!Running);
}

}  // namespace quill::app
