/*
 * Draws a borderless white top-level window with two children: a picture stretched over its own
 * widget and a moving strip. Showing or activating the window leads to FormActivate, which places
 * the strip by its hidden state, so the strip has to be shown before the window to start moving at
 * once. A press or key on the window closes it only when the FullScreenShown callback agrees;
 * closeEvent then stops the strip before it calls OnClose.
 */
#include "app/main/fullscreen_window.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace quill::app {

namespace {

constexpr int kStripFrameMs = 40;
constexpr int kStripPeriod = 16;  // pixels between stripes; one frame moves one pixel
constexpr double kDesignOpacity = 1.0 / 255.0;

}  // namespace

// ---- LoadingStrip ----

LoadingStrip::LoadingStrip(QWidget* parent) : QWidget(parent) {
  setFixedSize(kLoadingStripWidth, kLoadingStripHeight);
  // Presses on the strip fall through to the window beneath, so they get the same FullScreenShown
  // check.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  timer_.setInterval(kStripFrameMs);
  connect(&timer_, &QTimer::timeout, this, [this] {
    frame_ = (frame_ + 1) % kStripPeriod;
    update();
  });
}

void LoadingStrip::SetAnimated(bool on) {
  // start() on a running QTimer restarts its interval, so repeated activations must not reach it.
  // Stopping keeps frame_, and the stripes resume where they stood.
  if (on && !timer_.isActive()) timer_.start();
  if (!on) timer_.stop();
}

QImage LoadingStrip::Frame(int n) {
  QImage strip(kLoadingStripWidth, kLoadingStripHeight, QImage::Format_ARGB32_Premultiplied);
  strip.fill(Qt::transparent);
  QPainter g(&strip);
  g.setRenderHint(QPainter::Antialiasing);
  // The half-pixel inset puts the one-pixel outline on whole pixels instead of spreading it over
  // two.
  const QRectF bar(0.5, 0.5, kLoadingStripWidth - 1, kLoadingStripHeight - 1);
  QPainterPath outline;
  outline.addRoundedRect(bar, 7, 7);
  QLinearGradient ground(0, 0, 0, kLoadingStripHeight);
  ground.setColorAt(0, QColor(236, 240, 245));
  ground.setColorAt(1, QColor(200, 208, 218));
  g.fillPath(outline, ground);
  // Slanted stripes moving to the right, clipped to the rounded bar.
  g.setClipPath(outline);
  // C++ keeps the sign of a remainder, so adding a period brings negative frames into range: -1
  // gives -1, then 15.
  const int shift = ((n % kStripPeriod) + kStripPeriod) % kStripPeriod;
  // Each band leans right by the strip's height, so starting two periods to the left is needed: at
  // shift 15 the band at x = -17 still reaches 5 at the top.
  for (int x = -2 * kStripPeriod + shift; x < kLoadingStripWidth + kStripPeriod; x += kStripPeriod) {
    const QPointF band[] = {{double(x), double(kLoadingStripHeight)},
                            {x + 7.0, double(kLoadingStripHeight)},
                            {x + 7.0 + kLoadingStripHeight, 0},
                            {double(x + kLoadingStripHeight), 0}};
    g.setPen(Qt::NoPen);
    g.setBrush(QColor(70, 130, 200, 200));
    g.drawPolygon(band, 4);
  }
  // The clip follows the middle of the outline's stroke and would cut off its outer half.
  g.setClipping(false);
  QLinearGradient gloss(0, 0, 0, kLoadingStripHeight);
  gloss.setColorAt(0, QColor(255, 255, 255, 120));
  gloss.setColorAt(0.5, QColor(255, 255, 255, 0));
  g.fillPath(outline, gloss);
  g.setPen(QPen(QColor(90, 100, 115), 1));
  g.setBrush(Qt::NoBrush);
  g.drawPath(outline);
  return strip;
}

void LoadingStrip::paintEvent(QPaintEvent*) {
  QPainter g(this);
  g.drawImage(0, 0, Frame(frame_));
}

// ---- FullScreenPicture ----

FullScreenPicture::FullScreenPicture(QWidget* parent) : QWidget(parent) {}

void FullScreenPicture::SetPicture(QImage picture) {
  picture_ = std::move(picture);
  update();
}

void FullScreenPicture::paintEvent(QPaintEvent*) {
  if (picture_.isNull()) return;
  QPainter g(this);
  g.drawImage(rect(), picture_);
}

void FullScreenPicture::mousePressEvent(QMouseEvent* e) {
  // Accepting keeps the press from reaching the parent window, which would handle it a second
  // time.
  e->accept();
  if (OnClick) OnClick();
}

// ---- TForm7 ----

TForm7::TForm7(QWidget* parent) : QWidget(parent) {
  setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
  setObjectName("Form7");
  setAutoFillBackground(true);
  QPalette white = palette();
  white.setColor(QPalette::Window, Qt::white);
  setPalette(white);
  setWindowOpacity(kDesignOpacity);

  Image1 = new FullScreenPicture(this);
  Image1->setObjectName("Image1");
  Image1->hide();
  Image1->OnClick = [this] { Image1Click(); };
  Image2 = new LoadingStrip(this);
  Image2->setObjectName("Image2");
  Image2->hide();
}

void TForm7::FormActivate() {
  // isHidden() tells whether the strip itself was hidden; isVisible() would also depend on the
  // window being on screen already.
  if (!Image2->isHidden()) {
    Image2->move(width() / 2 - Image2->width() / 2, height() / 2 - Image2->height() / 2);
    Image2->SetAnimated(true);
  } else {
    Image2->move(Image2->x(), kHiddenStripTop);
  }
  repaint();
}

void TForm7::FormClick() {
  if (FullScreenShown && FullScreenShown()) close();
}

void TForm7::FormKeyDown() {
  if (FullScreenShown && FullScreenShown()) close();
}

// Closes without asking FullScreenShown, unlike a press beside the picture.
void TForm7::Image1Click() { close(); }

void TForm7::FormClose() {
  Image2->hide();
  Image2->SetAnimated(false);
  if (OnClose) OnClose();
}

void TForm7::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  FormActivate();
}

void TForm7::changeEvent(QEvent* e) {
  QWidget::changeEvent(e);
  // Qt sends ActivationChange on losing activation too, hence the second test.
  if (e->type() == QEvent::ActivationChange && isActiveWindow()) FormActivate();
}

void TForm7::mousePressEvent(QMouseEvent* e) {
  e->accept();
  FormClick();
}

void TForm7::keyPressEvent(QKeyEvent* e) {
  e->accept();
  FormKeyDown();
}

void TForm7::closeEvent(QCloseEvent* e) {
  QWidget::closeEvent(e);
  FormClose();
}

}  // namespace quill::app
