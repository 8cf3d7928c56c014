// What covers a pane while a long operation works on its picture: a veil
// over the picture (Image7 on the drawing, Image17 on the source) and the
// busy animation centred on it (Image6, Image16), the ring of dots the live
// preview's spinner turns. The main window places and shows them
// (TForm1::ShowBusyCover).
#pragma once

#include <QTimer>
#include <QWidget>

#include "imaging/bitmap.h"

namespace quill::app {

constexpr int kBusyAnimationTickMs = 100;

// The veil: the picture shows through it, lightened and finely hatched, so
// the user sees it is being worked on. It takes the mouse, so nothing pans
// or crops the picture underneath.
class BusyCover : public QWidget {
  Q_OBJECT

 public:
  explicit BusyCover(QWidget* parent);
  // The veil's look at a size (also what tests and screenshots read).
  static QImage Picture(int Width, int Height);

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
};

// The animation: the spinner's frames in turn, one a tick while animated.
class BusyAnimation : public QWidget {
  Q_OBJECT

 public:
  explicit BusyAnimation(QWidget* parent);
  void SetAnimated(bool on);
  bool Animated() const { return timer_.isActive(); }
  int Frame() const { return frame_; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  Bitmap strip_;
  QTimer timer_;
  int frame_ = 0;
};

}  // namespace quill::app
