/*
 * Cuts a strip of effect pictures into square tiles and shows one in a small framed popup that
 * fades in. Showing the window starts the timer, whose ticks raise the opacity until it is full
 * and then stop it; hiding resets both, so the next showing starts from zero. The popup asks not
 * to take focus and passes Up and Down on to KeyTarget.
 */
#include "app/parameters/thumbnail_window.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>

#include "app/parameters/effect_table.h"

// The sheet is built with the program (see tools/) and linked in as a
// resource of a static library: it must be registered by hand.
static void RegisterThumbnails() {
  // Runs the registration on the first call only. The function stands outside the namespace
  // because Q_INIT_RESOURCE cannot be used inside one.
  static const bool once = [] {
    Q_INIT_RESOURCE(thumbnails);
    return true;
  }();
  (void)once;
}

namespace quill::app {

namespace {

constexpr int kFrame = 3;
const char* const kThumbnailSheet = ":/thumbnails/effect_thumbnails.png";

}  // namespace

std::vector<QImage> LoadEffectThumbnails() {
  RegisterThumbnails();
  const QImage sheet(kThumbnailSheet);
  std::vector<QImage> out;
  // A sheet that failed to load has width 0 and ends here too, giving an empty list.
  if (sheet.width() < kThumbnailSide * kThumbnailCount || sheet.height() < kThumbnailSide) return out;
  for (int k = 0; k < kThumbnailCount; ++k)
    out.push_back(sheet.copy(k * kThumbnailSide, 0, kThumbnailSide, kThumbnailSide).convertToFormat(QImage::Format_RGB32));
  return out;
}

TForm16::TForm16(QWidget* parent, TimerClock* clock) : QWidget(parent), Timer1(this, clock) {
  setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus);
  setAttribute(Qt::WA_ShowWithoutActivating);
  setObjectName("Form16");
  setFixedSize(kThumbnailWindowSide, kThumbnailWindowSide);
  ImageList1 = LoadEffectThumbnails();
  Timer1.SetEnabled(false);
  Timer1.SetInterval(kThumbnailFadeDelayMs);
  Timer1.OnTimer = [this] { Timer1Timer(); };
  SetAlpha(0);
}

void TForm16::SetAlpha(int alpha) {
  alpha_ = alpha;
  setWindowOpacity(alpha_ / 255.0);
}

void TForm16::ShowThumbnail(int k) {
  // -1 tells paintEvent to draw no picture, which keeps a k past the end from indexing ImageList1.
  shown_ = k >= 0 && k < static_cast<int>(ImageList1.size()) ? k : -1;
  update();
}

void TForm16::Timer1Timer() {
  // From 0, 45 ticks of +5 reach 225; the next one finds 225 above 224, restores the long delay
  // and stops the timer.
  if (alpha_ <= kThumbnailFullOpacity - 1) {
    Timer1.SetInterval(kThumbnailFadeStepMs);
    SetAlpha(alpha_ + kThumbnailFadeStep);
  } else {
    Timer1.SetInterval(kThumbnailFadeDelayMs);
    Timer1.SetEnabled(false);
  }
}

void TForm16::FocusBack() {
  if (KeyTarget && KeyTarget->isVisible()) KeyTarget->activateWindow();
}

void TForm16::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  Timer1.SetEnabled(true);
}

void TForm16::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  Timer1.SetEnabled(false);
  // Hiding in mid-fade leaves the 30 ms step set; without this the next showing would skip the 750
  // ms wait.
  Timer1.SetInterval(kThumbnailFadeDelayMs);
  SetAlpha(0);
  FocusBack();
}

void TForm16::closeEvent(QCloseEvent* event) {
  QWidget::closeEvent(event);
  FocusBack();
}

void TForm16::keyPressEvent(QKeyEvent* event) {
  if ((event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) && KeyTarget) {
    QKeyEvent copy(QEvent::KeyPress, event->key(), event->modifiers());
    QApplication::sendEvent(KeyTarget, &copy);
  }
}

void TForm16::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Qt::black);
  if (shown_ >= 0)
    p.drawImage(QRect(kFrame, kFrame, kThumbnailSide, kThumbnailSide), ImageList1[static_cast<size_t>(shown_)]);
  // The white frame around the picture.
  const int s = kThumbnailWindowSide;
  p.fillRect(0, 0, s, kFrame, Qt::white);
  p.fillRect(0, s - kFrame, s, kFrame, Qt::white);
  p.fillRect(0, 0, kFrame, s, Qt::white);
  p.fillRect(s - kFrame, 0, kFrame, s, Qt::white);
}

}  // namespace quill::app
