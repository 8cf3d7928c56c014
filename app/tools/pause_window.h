// The script runner's invisible pause window. Shown modally for at least a
// given time, its loop lets the main window's rendering timer fire and the
// idle handler run, so the effect a script step asked for is drawn inside
// it; its timer ends the pause. Esc pressed while it has the keyboard goes
// to whoever listens (the runner passes it on to the main window's keys).
#pragma once

#include <QDialog>
#include <functional>

#include "app/eventloop/armable_timer.h"

namespace quill::app {

constexpr int kPauseWidth = 52;
constexpr int kPauseHeight = 65;
constexpr int kPauseLeft = -100;
// The modal result the pause's timer gives.
constexpr int kPauseEnded = 127;

class TForm15 : public QDialog {
  Q_OBJECT

 public:
  explicit TForm15(QWidget* parent = nullptr);

  ArmableTimer Timer1;
  // Ends the pause: interval 0 and the modal result 127.
  void Timer1Timer();
  // Shows the window modally in an idle-permitting loop until its timer has
  // fired after Milliseconds (or the pause is ended); returns the result.
  int Pause(int Milliseconds);
  // Ends a pause now.
  void EndPause();
  // Runs when Esc is pressed.
  std::function<void()> OnEscape;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace quill::app
