#include "app/tools/pause_window.h"

#include <QKeyEvent>

#include "app/eventloop/idle_hook.h"

namespace quill::app {

TForm15::TForm15(QWidget* parent) : QDialog(parent) {
  setObjectName("Form15");
  setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::FramelessWindowHint);
  setFixedSize(kPauseWidth, kPauseHeight);
  move(kPauseLeft, 0);
  setWindowOpacity(0.0);
  Timer1.OnTimer = [this] { Timer1Timer(); };
}

void TForm15::Timer1Timer() {
  Timer1.SetInterval(0);
  // Inside an effect's pumping the loop sees this once the effect is over.
  if (isVisible()) done(kPauseEnded);
}

int TForm15::Pause(int Milliseconds) {
  Timer1.SetInterval(Milliseconds);
  const int result = ExecIdlePermitting(*this);
  Timer1.SetInterval(0);
  return result;
}

void TForm15::EndPause() {
  Timer1.SetInterval(0);
  if (isVisible()) done(0);
}

void TForm15::keyPressEvent(QKeyEvent* event) {
  // Esc would close a dialog: here it only asks for a stop.
  if (event->key() == Qt::Key_Escape) {
    if (OnEscape) OnEscape();
    event->accept();
    return;
  }
  event->accept();
}

}  // namespace quill::app
