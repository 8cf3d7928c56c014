#include "effects/drawing/halftone.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "imaging/canvas.h"
#include "imaging/filters.h"
#include "imaging/progress.h"
#include "imaging/rotate.h"
#include "imaging/runtime.h"

namespace quill {

using namespace rt;

namespace {

constexpr int kCellBase = 4;
constexpr int kProgressRows = 50;
constexpr int kPumpRows = 100;
// Thickness adaptation: the step starts at 0.2, grows by 0.07 per column
// while the line lags its target, and never exceeds 2.5.
constexpr double kStartStep = 0.2;
constexpr double kStepGrowth = 0.07;
constexpr double kMaxStep = 2.5;
constexpr double kMinThickness = 1.1;
// Cells above this size keep a gap of 1.5 pixels between their lines.
constexpr int kGapCellSize = 15;
constexpr double kGap = 1.5;
constexpr int kColourDivisor = 165;
// The chain's margin of copied edge columns and rows.
constexpr int kMargin = 25;

inline int CellSizeOf(int slider) { return slider / 2 + kCellBase; }

// True when the picture holds at least one cell: a cell reads the N x N
// block half a cell in, and a row of cells starts only while
// cy < height - N - N div 2 - 1.
inline bool HoldsACell(int w, int h, int N) { return w >= N + N / 2 && h - N - N / 2 - 1 > 0; }

// One pixel of the line colour, written only inside the picture.
inline void Put(const RowTable<>& rows, int w, int h, int x, int y, const int (&bgr)[3]) {
  if (x < 0 || y < 0 || x >= w || y >= h) return;
  uint8_t* p = rows[y] + static_cast<size_t>(x) * 3;
  p[0] = static_cast<uint8_t>(bgr[0]);
  p[1] = static_cast<uint8_t>(bgr[1]);
  p[2] = static_cast<uint8_t>(bgr[2]);
}

// Brightness of the cell at (cx, cy): the mean of 2R + G + B over the N x N
// block half a cell in, divided by 4.
int CellBrightness(const RowTable<>& src, int cx, int cy, int N) {
  int64_t sum = 0;
  const int x0 = cx + N / 2, y0 = cy + N / 2;
  for (int j = 0; j < N; ++j) {
    const uint8_t* p = src[y0 + j] + static_cast<size_t>(x0) * 3;
    for (int i = 0; i < N; ++i, p += 3) sum += 2 * p[2] + p[1] + p[0];
  }
  return static_cast<int>(sum / (4 * static_cast<int64_t>(N) * N));
}

// The thickness state carried from column to column.
struct Line {
  double c = 0.0;        // thickness
  double d = kStartStep; // step
  int prevEdge[3] = {255, 255, 255};  // blue, green, red; never reset
};

// Moves the thickness towards the target t by the rule of the adaptive step.
void Adapt(Line& ln, int t, int N) {
  const double fc = std::floor(ln.c);
  if (t - ln.d > fc) {
    ln.c += ln.d;
    ln.d += kStepGrowth;
  } else if (fc > t + ln.d) {
    ln.c -= ln.d;
    ln.d += kStepGrowth;
  } else {
    ln.d = kStartStep;
  }
  if (ln.d > kMaxStep) ln.d = kMaxStep;
  if (N > kGapCellSize && ln.c > N - kGap) ln.c = N - kGap;
  if (ln.c < kMinThickness) ln.c = kMinThickness;
}

// One column of a line: the pen segment, then the two anti-aliased edge
// pixels.
void DrawColumn(const RowTable<>& dst, int w, int h, int x, int yc, Line& ln, const int (&colour)[3]) {
  const int half = static_cast<int>(std::floor(ln.c / 2));
  // A pen line from yc - half to yc + half leaves out its end point.
  const int y0 = std::max(yc - half, 0), y1 = std::min(yc + half, h);
  if (x >= 0 && x < w)
    for (int y = y0; y < y1; ++y) Put(dst, w, h, x, y, colour);

  const int F = static_cast<int>(std::floor(ln.c * 255 - std::floor(ln.c) * 255));
  int edge[3], mixed[3];
  for (int k = 0; k < 3; ++k) {
    edge[k] = (colour[k] * F + (255 - F) * 255) / 255;
    mixed[k] = (colour[k] + edge[k] + ln.prevEdge[k]) / 3;
  }
  const int up = static_cast<int>(std::ceil(ln.c / 2));
  Put(dst, w, h, x, yc - up, mixed);
  Put(dst, w, h, x, yc + up - 1, mixed);
  for (int k = 0; k < 3; ++k) ln.prevEdge[k] = edge[k];
}

}  // namespace

void ApplyHalftoneLines(const Bitmap& Src, Bitmap& Dst) {
  // The cell size from the first slider, the share of the source's colour
  // from the last.
  const int N = CellSizeOf(Form4.TrackBar1.Position());
  const int hue = Form4.TrackBar5.Position();
  const int W = std::min(Src.Width(), Dst.Width());
  if (!Form4.Visible) ShowProgress(0, Dst.Height(), 2, 3);
  // Rows of cells as far as both pictures reach (callers pass equal sizes).
  const int H = std::min(Src.Height(), Dst.Height());
  if (!HoldsACell(W, H, N)) return;
  RowTable<> src(const_cast<Bitmap&>(Src));
  RowTable<> dst(Dst);
  const int dw = Dst.Width();
  const int perStep = 255 / N;
  Line ln;
  int cx = 0, cy = 0;

  // Cell by cell, row after row: each cell's darkness sets the thickness
  // the line through it moves towards.
  while (cy < H - N - N / 2 - 1) {
    const int f = CellBrightness(src, cx, cy, N);
    const int k = 255 - f;
    const uint8_t* s = src[cy + N] + static_cast<size_t>(cx + N) * 3;
    int colour[3];
    for (int ch = 0; ch < 3; ++ch) colour[ch] = (s[ch] * hue) / 100 + (f * (100 - hue)) / kColourDivisor;
    const int yc = cy + N + N / 2;
    const int t = k / perStep;
    for (int u = 0; u < N; ++u) {
      DrawColumn(dst, dw, H, cx + u, yc, ln, colour);
      Adapt(ln, t, N);
    }
    cx += N;
    if (cx > W - N - N / 2) {
      cx = 0;
      cy += N;
      ln.c = 0.0;
      ln.d = kStartStep;
    }
    if (cy % kProgressRows == 0 && !Form4.Visible) ShowProgress(cy, Dst.Height(), 2, 3);
    if (cy % kPumpRows == 0) host().ProcessMessages();
  }
}

namespace {

// E := Src drawn at (25, 25) on a picture 50 pixels wider and higher, its
// margins copied from the 25 columns or rows next to them (taken from the
// picture's far side of the margin when the picture is narrower than that).
Bitmap WithMargins(const Bitmap& Src) {
  const int W = Src.Width(), H = Src.Height();
  Bitmap e(W + 2 * kMargin, H + 2 * kMargin);
  const int EW = e.Width();
  for (int y = 0; y < H; ++y) {
    const uint8_t* s = Src.ScanLine(y);
    uint8_t* d = e.ScanLine(y + kMargin);
    std::copy(s, s + static_cast<size_t>(W) * 3, d + static_cast<size_t>(kMargin) * 3);
    for (int i = 0; i < kMargin; ++i) {
      // Left margin column i from picture column i, right margin column i
      // from picture column W - 25 + i.
      const int l = std::min(i, W - 1), r = std::max(W - kMargin + i, 0);
      std::copy(s + l * 3, s + l * 3 + 3, d + static_cast<size_t>(i) * 3);
      std::copy(s + r * 3, s + r * 3 + 3, d + static_cast<size_t>(kMargin + W + i) * 3);
    }
  }
  const size_t rowBytes = static_cast<size_t>(EW) * 3;
  for (int i = 0; i < kMargin; ++i) {
    const int top = kMargin + std::min(i, H - 1), bottom = kMargin + std::max(H - kMargin + i, 0);
    std::copy(e.ScanLine(top), e.ScanLine(top) + rowBytes, e.ScanLine(i));
    std::copy(e.ScanLine(bottom), e.ScanLine(bottom) + rowBytes, e.ScanLine(kMargin + H + i));
  }
  return e;
}

bool Stopped() {
  if (!Form2.StopRequested) return false;
  ShowProgress(101, 100, 1, 1);
  return true;
}

}  // namespace

void RunHalftoneChain(const Bitmap& Src, Bitmap& Dst, const std::function<void(int step)>& ClosingStep) {
  const int W = Src.Width(), H = Src.Height();
  const int N = CellSizeOf(Form4.TrackBar1.Position());
  if (Src.Empty() || !HoldsACell(W + 2 * kMargin, H + 2 * kMargin, N)) {
    if (&Src != &Dst) Dst = Src;
    return;
  }
  const int angle = Form4.TrackBar2.Position();

  // The source with margins, turned by the angle slider, so the lines run
  // at that angle and the turn leaves no corners uncovered.
  Bitmap turned;
  {
    const Bitmap enlarged = WithMargins(Src);
    RotateWithProgress(enlarged, turned, angle);
  }
  if (Stopped()) return;

  // The lines, drawn level on the turned picture.
  Bitmap lines(turned.Width(), turned.Height());
  ApplyHalftoneLines(turned, lines);

  // Turned back and cut to the source's size around the middle, then
  // softened and sharpened.
  RotateWithProgress(lines, turned, -angle);
  if (Stopped()) return;
  Bitmap result(W, H);
  const int left = (turned.Width() - W) / 2, top = (turned.Height() - H) / 2;
  result.GetCanvas().CopyRect(Rect(0, 0, W, H), turned, Rect(left, top, left + W, top + H));
  Dst = std::move(result);
  const auto step = [&ClosingStep](int s) {
    if (ClosingStep) ClosingStep(s);
  };
  step(95);
  SoftenBlur(Dst);
  step(97);
  Sharpen3x3(Dst);
  step(99);
  if (!IsRetouchRun()) Sharpen3x3(Dst);
}

}  // namespace quill
