/*
 * Builds a strip of rotated ring pictures once and, on each timer tick, copies the next cell into
 * rt::LoaderForm.Image13. FormShow starts the timer and FormClose stops it; FormPaint, run at show
 * and after each tick, refreshes the place and closes the spinner when other windows call for it.
 * SpinnerFrame is a global, so it outlives a close but is reset when a form is constructed.
 */
#include "app/parameters/loader_window.h"

#include <cmath>
#include <cstring>

#include "app/parameters/custom_brush_window.h"
#include "app/windows.h"
#include "imaging/builtin_pictures.h"
#include "imaging/runtime.h"

namespace quill::app {

int SpinnerFrame = 0;

namespace {

constexpr int kPlaceLeft = 289;
constexpr int kPlaceTop = 361;
constexpr int kMinOpacity = 10;  // of 255: the parameters window is as good as gone
constexpr double kCentre = (kSpinnerSide - 1) / 2.0;
constexpr double kTurnPerFrame = 45.0;
constexpr double kPi = 3.14159265358979323846;

// Bilinear sample of a premultiplied 32-bit picture; outside it, transparent.
void Sample(const Bitmap& src, double x, double y, uint8_t* out) {
  // floor, not a cast alone, keeps the weights within 0 to 1 for negative positions: x = -0.25
  // gives x0 = -1 and fx = 0.75.
  const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
  const double fx = x - x0, fy = y - y0;
  double acc[4] = {0, 0, 0, 0};
  for (int j = 0; j < 2; ++j) {
    for (int i = 0; i < 2; ++i) {
      const int sx = x0 + i, sy = y0 + j;
      if (sx < 0 || sy < 0 || sx >= src.Width() || sy >= src.Height()) continue;
      const double w = (i ? fx : 1 - fx) * (j ? fy : 1 - fy);
      const uint8_t* p = src.ScanLine(sy) + static_cast<size_t>(sx) * 4;
      for (int c = 0; c < 4; ++c) acc[c] += w * p[c];
    }
  }
  for (int c = 0; c < 4; ++c) out[c] = static_cast<uint8_t>(std::lround(std::min(255.0, acc[c])));
}

}  // namespace

Bitmap MakeSpinnerStrip() {
  const Bitmap ring = MakeBusyPicture();
  Bitmap strip(kSpinnerSide * kSpinnerFrames, kSpinnerSide, PixelFormat::pf32bit);
  for (int k = 0; k < kSpinnerFrames; ++k) {
    // A dot at angle a of the ring shows at a - 45 k in frame k.
    const double t = k * kTurnPerFrame * kPi / 180.0, c = std::cos(t), s = std::sin(t);
    for (int y = 0; y < kSpinnerSide; ++y) {
      uint8_t* p = strip.ScanLine(y) + static_cast<size_t>(k) * kSpinnerSide * 4;
      for (int x = 0; x < kSpinnerSide; ++x, p += 4) {
        const double dx = x - kCentre, dy = y - kCentre;
        // Works backwards from the target pixel, so no pixel is left unfilled. In frame 2 (90
        // degrees) the pixel 10 right of the centre samples the ring 10 below it.
        Sample(ring, kCentre + dx * c - dy * s, kCentre + dx * s + dy * c, p);
      }
    }
  }
  return strip;
}

TLoaderForm::TLoaderForm(QWidget* parent, TimerClock* clock) : QWidget(parent), Timer1(this, clock) {
  setWindowFlag(Qt::Window, true);
  setObjectName("LoaderForm");
  setFixedSize(kSpinnerSide, kSpinnerSide);
  SpinnerFrame = 0;
  Image1 = MakeSpinnerStrip();
  Timer1.SetEnabled(false);
  Timer1.SetInterval(kSpinnerTickMs);
  Timer1.OnTimer = [this] { Timer1Timer(); };
}

void TLoaderForm::FormShow() {
  shown_ = true;
  FormPaint();
  // FormPaint may already have closed the spinner, so the timer starts only if shown_ survived.
  if (shown_) Timer1.SetEnabled(true);
}

void TLoaderForm::FormClose() {
  shown_ = false;
  Timer1.SetEnabled(false);
}

void TLoaderForm::FormPaint() {
  if (Over) place_ = Over->frameGeometry().topLeft() + QPoint(kPlaceLeft, kPlaceTop);
  // Without Over only rt::Form4.Visible decides. An opacity of 2/255 rounds to 2, under the limit
  // of 10.
  const bool form4Gone =
      !rt::Form4.Visible || (Over && std::lround(Over->windowOpacity() * 255.0) <= kMinOpacity);
  const bool dialogShown = rt::Form17.Visible || (CustBrushForm && CustBrushForm->isVisible());
  if (form4Gone || dialogShown) FormClose();
}

void TLoaderForm::Timer1Timer() {
  SpinnerFrame = (SpinnerFrame + 1) % kSpinnerFrames;
  Bitmap& frame = rt::LoaderForm.Image13;
  if (frame.Width() != kSpinnerSide || frame.Height() != kSpinnerSide || frame.Format() != PixelFormat::pf32bit)
    frame = Bitmap(kSpinnerSide, kSpinnerSide, PixelFormat::pf32bit);
  // The cell is taken one pixel right of its edge; the last frame's last
  // column lies beyond the strip and stays clear.
  const int x0 = kSpinnerSide * SpinnerFrame + 1;
  // Frame 7 starts at 777 + 1 = 778 of 888 columns, so n is 110; the other frames copy the full
  // 111.
  const int n = std::min(kSpinnerSide, Image1.Width() - x0);
  for (int y = 0; y < kSpinnerSide; ++y) {
    uint8_t* d = frame.ScanLine(y);
    // Clears what the previous frame left where nothing is copied.
    std::memset(d, 0, static_cast<size_t>(kSpinnerSide) * 4);
    if (n > 0 && y < Image1.Height()) std::memcpy(d, Image1.ScanLine(y) + static_cast<size_t>(x0) * 4, static_cast<size_t>(n) * 4);
  }
  FormPaint();
}

}  // namespace quill::app
