/*
 * Draws the two widgets laid over a pane at work. The veil is built anew at the widget's current
 * size on each paint, while the animation copies one cell at a time from a strip made in its
 * constructor. Both start hidden, and SetAnimated does not show or hide anything.
 */
#include "app/main/busy_cover.h"

#include <QMouseEvent>
#include <QPainter>

#include "app/parameters/loader_window.h"

namespace quill::app {

namespace {

constexpr int kVeilAlpha = 120;
constexpr int kHatchStep = 6;

}  // namespace

// ---- BusyCover ----

BusyCover::BusyCover(QWidget* parent) : QWidget(parent) { hide(); }

QImage BusyCover::Picture(int Width, int Height) {
  // A QImage with a zero side is null and cannot be painted on.
  QImage veil(std::max(Width, 1), std::max(Height, 1), QImage::Format_ARGB32_Premultiplied);
  veil.fill(QColor(255, 255, 255, kVeilAlpha));
  QPainter g(&veil);
  g.setPen(QPen(QColor(0, 0, 0, 28), 1));
  // Fine lines slanting down to the left, as the pane's stripes do.
  for (int x = 0; x < veil.width() + veil.height(); x += kHatchStep) g.drawLine(x, 0, x - veil.height(), veil.height());
  return veil;
}

void BusyCover::paintEvent(QPaintEvent*) {
  QPainter g(this);
  g.drawImage(0, 0, Picture(width(), height()));
}

void BusyCover::mousePressEvent(QMouseEvent* e) { e->accept(); }

// ---- BusyAnimation ----

BusyAnimation::BusyAnimation(QWidget* parent) : QWidget(parent), strip_(MakeSpinnerStrip()) {
  setFixedSize(kSpinnerSide, kSpinnerSide);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  hide();
  timer_.setInterval(kBusyAnimationTickMs);
  connect(&timer_, &QTimer::timeout, this, [this] {
    frame_ = (frame_ + 1) % kSpinnerFrames;
    update();
  });
}

void BusyAnimation::SetAnimated(bool on) {
  // Starting a running timer again would restart its interval, so frequent calls could hold the
  // frame still.
  if (on && !timer_.isActive()) timer_.start();
  if (!on) timer_.stop();
}

void BusyAnimation::paintEvent(QPaintEvent*) {
  QPainter g(this);
  // This image wraps the strip's pixels without copying them, so strip_ must outlive it.
  const QImage cells(strip_.Bits(), strip_.Width(), strip_.Height(), static_cast<qsizetype>(strip_.Stride()),
                     QImage::Format_ARGB32_Premultiplied);
  g.drawImage(QPoint(0, 0), cells, QRect(frame_ * kSpinnerSide, 0, kSpinnerSide, kSpinnerSide));
}

}  // namespace quill::app
