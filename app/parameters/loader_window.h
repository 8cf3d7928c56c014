// The busy spinner of the live preview. A see-through window over the
// preview would show nothing of its own, so it is the timer alone here:
// while it is shown, every 200 ms the next of the eight frames of its strip
// becomes the busy picture (rt::LoaderForm.Image13), which the effects draw
// into the preview at (57, 57) with their intermediate pictures.
#pragma once

#include <QPoint>
#include <QPointer>
#include <QWidget>

#include "app/eventloop/armable_timer.h"
#include "imaging/bitmap.h"

namespace quill::app {

constexpr int kSpinnerSide = 111;
constexpr int kSpinnerFrames = 8;
constexpr int kSpinnerTickMs = 200;

// The frame on show, 0..7; kept between shows.
extern int SpinnerFrame;

// 888 x 111, 32-bit premultiplied: eight 111 x 111 frames side by side, the
// ring of dots of the busy picture turned on by 45 degrees a frame, so that
// its bright head runs round anticlockwise.
Bitmap MakeSpinnerStrip();

class TLoaderForm : public QWidget {
  Q_OBJECT

 public:
  // clock: nullptr for the real clock (tests pass a fake one).
  explicit TLoaderForm(QWidget* parent = nullptr, TimerClock* clock = nullptr);

  Bitmap Image1;  // the strip of frames
  // The window the spinner stands over: the program's parameters window,
  // which sets it as a run begins; none for a spinner on its own.
  QPointer<QWidget> Over;
  ArmableTimer Timer1;  // 200 ms, switched on while shown

  // Shown over the preview (the frame starts advancing) and closed.
  void FormShow();
  void FormClose();
  bool Shown() const { return shown_; }
  // A repaint: placed over the preview again; closes itself when the
  // parameters window is hidden or almost transparent (Over), or the HD or
  // user-brush window shows.
  void FormPaint();
  // The next frame: SpinnerFrame + 1 (wrapping at 8), its cell copied from
  // the strip one pixel right of the cell edge into the busy picture.
  void Timer1Timer();
  // Where the window stands: the parameters window's left + 289, top + 361.
  QPoint Place() const { return place_; }

 private:
  bool shown_ = false;
  QPoint place_;
};

}  // namespace quill::app
