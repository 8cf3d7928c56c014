// The main window's keyboard: the numeric keypad's zoom keys (press and
// hold), the split keys, the style cycle, long file names, and Esc while an
// effect runs. The window sees the keys of all its widgets first, through
// its event filter.
#include "app/main/main_window.h"

#include <QKeyEvent>
#include <QLineEdit>

#include "app/eventloop/dialogs.h"
#include "app/eventloop/pump.h"
#include "app/main/style_model.h"
#include "app/parameters/parameters_window.h"
#include "app/windows.h"
#include "imaging/runtime.h"

namespace quill::app {

bool TForm1::FilterKeys(QObject* watched, QEvent* event) {
  auto* target = qobject_cast<QWidget*>(watched);
  if ((event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) && target &&
      target->window() == this) {
    auto* k = static_cast<QKeyEvent*>(event);
    const bool keypad = (k->modifiers() & Qt::KeypadModifier) != 0;
    // An auto-repeated release is not the key coming up.
    const bool up = event->type() == QEvent::KeyRelease;
    if (!(up && k->isAutoRepeat()) && (up ? FormKeyUp(k->key(), keypad) : FormKeyDown(k->key(), keypad)))
      return true;
  }
  if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape &&
      rt::Form1.Busy && target && target->window() == this) {
    EscapeWhileBusy();
    return true;
  }
  return false;
}

bool TForm1::FormKeyDown(int key, bool keypad) {
  if (Model.ZoomKeyHeld) return true;
  const bool plus = keypad && key == Qt::Key_Plus, minus = keypad && key == Qt::Key_Minus;
  if ((plus || minus) && !rt::Form1.Busy) {
    Model.ZoomKeyHeld = true;
    Model.ZoomDirection = plus ? kZoomIn : kZoomOut;
    AccelTimer.SetInterval(0);
    Timer3.SetInterval(kKeyZoomTickMs);
    return true;
  }
  if (key == Qt::Key_Insert && !rt::Form1.Busy) {
    CycleStyle();
    return true;
  }
  return false;
}

void TForm1::CycleStyle() {
  // The windows are out of sight while the style changes under them.
  hide();
  if (Form4) Form4->hide();
  ProcessMessages();
  switch (NextSkinOnInsert(TheStyleChecks())) {
    case kSkinObsidian: Obsidian1Click(); break;
    case kSkinSlate: Slate1Click(); break;
    default: Carbon1Click(); break;
  }
  ProcessMessages();
  show();
}

bool TForm1::FormKeyUp(int key, bool keypad) {
  if (keypad && (key == Qt::Key_Plus || key == Qt::Key_Minus) && !rt::Form1.Busy) {
    Model.ZoomKeyHeld = false;
    Timer3.SetInterval(0);
    return true;
  }
  // The split keys work even while an effect runs; the zoom edit keeps its
  // own arrows and blanks.
  if (SkinEdit1 && SkinEdit1->hasFocus()) return false;
  switch (key) {
    case Qt::Key_Right: SplitToFarRight(); return true;
    case Qt::Key_Left: SplitToFarLeft(); return true;
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Space: SplitToMiddle(); return true;
    case Qt::Key_End:
      if (rt::Form1.Busy) return false;
      Model.ParamsInFileName = !Model.ParamsInFileName;
      Dialogs().ShowMessage(Model.ParamsInFileName ? "Long filenames ON" : "Long filenames OFF");
      return true;
    default: return false;
  }
}

void TForm1::EscapeWhileBusy() {
  if (!rt::Form1.Busy || rt::Form2.Visible) return;
  if (rt::host().AskStopQuestion(rt::Texts.StopProcessMsg, rt::Texts.CancelOperationCaption)) {
    rt::Form2.StopRequested = true;
    rt::host().ShowParametersWindow();
  }
}

}  // namespace quill::app
