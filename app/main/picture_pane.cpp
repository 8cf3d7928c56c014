/*
 * Draws a pane's painted background and the picture control above it, and hands mouse events to
 * whichever callbacks are set. Both paint methods wrap a Bitmap's rows in a QImage just for the
 * draw. The picture control keeps a reference to a bitmap owned elsewhere, so that bitmap must
 * outlive it, and FollowBitmap has to be called after the bitmap changes size. The background is
 * built afresh at each paint from what Describe returns.
 */
#include "app/main/picture_pane.h"

#include <QEnterEvent>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>

namespace quill::app {

// ---- PicturePane ----

PicturePane::PicturePane(const Bitmap& picture, QWidget* parent) : QWidget(parent), picture_(picture) {
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void PicturePane::SetNaturalSize(bool on) {
  natural_ = on;
  if (on) FollowBitmap();
}

bool PicturePane::FollowBitmap() {
  if (!natural_) return false;
  const QSize s(picture_.Width(), picture_.Height());
  if (size() == s) return false;
  resize(s);
  return true;
}

void PicturePane::paintEvent(QPaintEvent*) {
  if (picture_.Empty() || width() <= 0 || height() <= 0) return;
  QPainter g(this);
  const bool rgb = picture_.Format() == PixelFormat::pf24bit;
  // The format must match the bitmap's bytes: three per pixel in blue, green, red order, or four
  // with premultiplied alpha.
  const QImage view(picture_.Bits(), picture_.Width(), picture_.Height(), static_cast<qsizetype>(picture_.Stride()),
                    rgb ? QImage::Format_BGR888 : QImage::Format_ARGB32_Premultiplied);
  if (size() != view.size()) g.setRenderHint(QPainter::SmoothPixmapTransform);
  g.drawImage(rect(), view);
}

void PicturePane::mousePressEvent(QMouseEvent* e) {
  if (OnMouseDown) OnMouseDown(e->button(), e->globalPosition().toPoint());
}

void PicturePane::mouseMoveEvent(QMouseEvent* e) {
  if (OnMouseMove) OnMouseMove(e->globalPosition().toPoint());
}

void PicturePane::mouseReleaseEvent(QMouseEvent* e) {
  if (OnMouseUp) OnMouseUp(e->button(), e->globalPosition().toPoint());
}

// Qt delivers the second press of a double-click as this event, so without a handler it is treated
// as a press and not lost.
void PicturePane::mouseDoubleClickEvent(QMouseEvent* e) {
  if (OnDoubleClick) {
    OnDoubleClick();
  } else {
    mousePressEvent(e);
  }
}

void PicturePane::enterEvent(QEnterEvent* e) {
  QWidget::enterEvent(e);
  if (OnMouseEnter) OnMouseEnter();
}

// ---- PaneBackground ----

PaneBackground::PaneBackground(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_OpaquePaintEvent); }

void PaneBackground::SetGuide(int x, int Double) {
  if (guide_ == x && double_ == Double) return;
  guide_ = x;
  double_ = Double;
  update();
}

void PaneBackground::Rebuild() {
  PaneBackgroundInput in;
  if (Describe) in = Describe();
  // Set after Describe, so the widget's real size replaces any size it returned.
  in.Width = width();
  in.Height = height();
  PaintPaneBackground(work_, in);
}

void PaneBackground::paintEvent(QPaintEvent*) {
  Rebuild();
  if (work_.Empty()) return;
  QPainter g(this);
  const QImage view(work_.Bits(), work_.Width(), work_.Height(), static_cast<qsizetype>(work_.Stride()),
                    QImage::Format_BGR888);
  g.drawImage(0, 0, view);
  // With the guide at 300 and a second offset of 50, lines are drawn at 300 and 350.
  if (guide_ >= 0) {
    g.setPen(Pen);
    g.drawLine(guide_, 0, guide_, height());
    if (double_ != 0) g.drawLine(guide_ + double_, 0, guide_ + double_, height());
  }
}

void PaneBackground::enterEvent(QEnterEvent* e) {
  QWidget::enterEvent(e);
  if (OnMouseEnter) OnMouseEnter();
}

// ---- PaneBox ----

PaneBox::PaneBox(const Bitmap& picture, QWidget* parent)
    : QWidget(parent), PaintBox(new PaneBackground(this)), Image(new PicturePane(picture, this)) {}

void PaneBox::resizeEvent(QResizeEvent*) { PaintBox->setGeometry(rect()); }

}  // namespace quill::app
