// The widgets of one main-window pane: the pane itself (ScrollBox1 or
// ScrollBox2, placed by hand by the layout pass, no scroll bars), its
// painted background (PaintBox1 or PaintBox2, the whole pane) and the picture
// control (Image1 or Image2), a child at its own position and displayed size
// that draws a core bitmap stretched onto itself, wrapping the bitmap's rows
// without a copy. A picture larger than its pane has negative coordinates
// and is clipped by the pane.
#pragma once

#include <QPen>
#include <QWidget>
#include <functional>

#include "app/main/pane_layout.h"
#include "imaging/bitmap.h"

namespace quill::app {

// The picture control. Natural size: the control follows its bitmap's size
// (what the dispatcher uses while an effect paints); otherwise it keeps the
// size it is given and stretches the bitmap onto it.
class PicturePane : public QWidget {
  Q_OBJECT

 public:
  explicit PicturePane(const Bitmap& picture, QWidget* parent = nullptr);

  void SetNaturalSize(bool on);
  bool NaturalSize() const { return natural_; }
  // In natural-size mode: takes the bitmap's size when it changed. Returns
  // true when the control was resized.
  bool FollowBitmap();

  // Mouse events, in screen coordinates (the pan works in screen pixels).
  std::function<void(Qt::MouseButton, QPoint)> OnMouseDown;
  std::function<void(QPoint)> OnMouseMove;
  std::function<void(Qt::MouseButton, QPoint)> OnMouseUp;
  std::function<void()> OnMouseEnter;
  // The second press of a double-click (instead of a press).
  std::function<void()> OnDoubleClick;

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseMoveEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  void mouseDoubleClickEvent(QMouseEvent*) override;
  void enterEvent(QEnterEvent*) override;

 private:
  const Bitmap& picture_;
  bool natural_ = false;
};

// The pane background: paints the bitmap that PaintPaneBackground builds
// from what Describe returns, and the split bar's guide line while the bar
// is dragged.
class PaneBackground : public QWidget {
  Q_OBJECT

 public:
  explicit PaneBackground(QWidget* parent = nullptr);

  std::function<PaneBackgroundInput()> Describe;
  std::function<void()> OnMouseEnter;
  QPen Pen;  // the guide line's pen

  // The guide line at x (none when negative); Double adds a second line at
  // x + Double (the split keys' sweep).
  void SetGuide(int x, int Double = 0);
  int Guide() const { return guide_; }
  // The last background painted (for tests and the screenshot).
  const Bitmap& Painted() const { return work_; }
  // Builds the background bitmap now, as a paint would.
  void Rebuild();

 protected:
  void paintEvent(QPaintEvent*) override;
  void enterEvent(QEnterEvent*) override;

 private:
  Bitmap work_;
  int guide_ = -1;
  int double_ = 0;
};

// A pane: a plain child widget holding its background and its picture.
class PaneBox : public QWidget {
  Q_OBJECT

 public:
  PaneBox(const Bitmap& picture, QWidget* parent = nullptr);

  PaneBackground* PaintBox;
  PicturePane* Image;

  // Where drops on the pane land first (its background).
  QWidget* viewport() const { return PaintBox; }

 protected:
  void resizeEvent(QResizeEvent*) override;
};

}  // namespace quill::app
