#include "effects/drawing/halftone.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "imaging/canvas.h"
#include "imaging/filters.h"
#include "imaging/parallel.h"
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

// The anti-aliased edge colour of the column's thickness, kept for the next
// column, and in `mixed` the colour of the column's two edge pixels (mixed
// with the edge colour of the column before).
inline void EdgeColours(Line& ln, const int (&colour)[3], int (&mixed)[3]) {
  const int F = static_cast<int>(std::floor(ln.c * 255 - std::floor(ln.c) * 255));
  int edge[3];
  for (int k = 0; k < 3; ++k) {
    edge[k] = (colour[k] * F + (255 - F) * 255) / 255;
    mixed[k] = (colour[k] + edge[k] + ln.prevEdge[k]) / 3;
  }
  for (int k = 0; k < 3; ++k) ln.prevEdge[k] = edge[k];
}

// A column's edge colour carried on, nothing drawn.
inline void EdgeOnly(Line& ln, const int (&colour)[3]) {
  int mixed[3];
  EdgeColours(ln, colour, mixed);
}

// One column of a line: the pen segment, then the two anti-aliased edge
// pixels; only the picture rows [yLo, yHi) are written.
void DrawColumn(const RowTable<>& dst, int w, int yLo, int yHi, int x, int yc, Line& ln, const int (&colour)[3]) {
  const int half = static_cast<int>(std::floor(ln.c / 2));
  // A pen line from yc - half to yc + half leaves out its end point.
  const int y0 = std::max(yc - half, yLo), y1 = std::min(yc + half, yHi);
  if (x >= 0 && x < w)
    for (int y = y0; y < y1; ++y) Put(dst, w, yHi, x, y, colour);

  int mixed[3];
  EdgeColours(ln, colour, mixed);
  const int up = static_cast<int>(std::ceil(ln.c / 2));
  if (yc - up >= yLo) Put(dst, w, yHi, x, yc - up, mixed);
  if (yc + up - 1 >= yLo) Put(dst, w, yHi, x, yc + up - 1, mixed);
}

// The darkness target and the line colour of one cell.
struct CellInk {
  int t;
  int colour[3];
};

// The cells of the line stage: N x N, rows of cells from the top while
// cy < H - N - N div 2 - 1, cells of a row from the left while
// cx <= W - N - N div 2.
struct CellGrid {
  int N, rows, perRow;
  CellGrid(int W, int H, int n) : N(n) {
    const int rowLimit = H - N - N / 2 - 1;
    rows = rowLimit > 0 ? (rowLimit + N - 1) / N : 0;
    perRow = (W - N - N / 2) / N + 1;
  }
};

// Draws the rows of cells [first, last) of the line, each clipped to the
// picture rows [yLo, yHi), taking the thickness from the cells' inks. The
// anti-aliased edge carries its colour from the end of one row of cells to
// the start of the next: `ln` enters holding the edge the row before `first`
// left.
void DrawCellRows(const RowTable<>& dst, int dw, int yLo, int yHi, const CellGrid& g, const std::vector<CellInk>& inks,
                  int first, int last, Line& ln, bool draw) {
  const int N = g.N;
  for (int r = first; r < last; ++r) {
    ln.c = 0.0;
    ln.d = kStartStep;
    const int yc = r * N + N + N / 2;
    for (int k = 0; k < g.perRow; ++k) {
      const CellInk& ink = inks[static_cast<size_t>(r) * g.perRow + k];
      const int cx = k * N;
      for (int u = 0; u < N; ++u) {
        if (draw)
          DrawColumn(dst, dw, yLo, yHi, cx + u, yc, ln, ink.colour);
        else
          EdgeOnly(ln, ink.colour);
        Adapt(ln, ink.t, N);
      }
    }
  }
}

// Rows of cells drawn by one thread at a time, and the rows of cells before
// and after its own that a thread draws again, clipped to its own picture
// rows (a line reaches a pixel or two past its cell's rows).
constexpr int kCellRowsPerRange = 16;
constexpr int kOverlapCellRows = 2;
// Rows of cells per batch between two rounds of reports and pumps.
constexpr int kCellRowsPerBatch = 128;

}  // namespace

namespace {

// The drawing stage; `report` says whether it shows progress and pumps.
void DrawHalftoneLines(const Bitmap& Src, Bitmap& Dst, bool report) {
  // The cell size from the first slider, the share of the source's colour
  // from the last.
  const int N = CellSizeOf(Form4.TrackBar1.Position());
  const int hue = Form4.TrackBar5.Position();
  const int W = std::min(Src.Width(), Dst.Width());
  if (report && !Form4.Visible) ShowProgress(0, Dst.Height(), 2, 3);
  // Rows of cells as far as both pictures reach (callers pass equal sizes).
  const int H = std::min(Src.Height(), Dst.Height());
  if (!HoldsACell(W, H, N)) return;
  RowTable<> src(const_cast<Bitmap&>(Src));
  RowTable<> dst(Dst);
  const int dw = Dst.Width();
  const int perStep = 255 / N;
  const CellGrid g(W, H, N);

  // Each cell's darkness sets the thickness the line through it moves
  // towards.
  std::vector<CellInk> inks(static_cast<size_t>(g.rows) * g.perRow);
  ParallelFor(0, g.rows, kCellRowsPerRange, [&](int first, int last) {
    for (int r = first; r < last; ++r)
      for (int k = 0; k < g.perRow; ++k) {
        const int cx = k * N, cy = r * N;
        const int f = CellBrightness(src, cx, cy, N);
        CellInk& ink = inks[static_cast<size_t>(r) * g.perRow + k];
        const uint8_t* s = src[cy + N] + static_cast<size_t>(cx + N) * 3;
        for (int ch = 0; ch < 3; ++ch) ink.colour[ch] = (s[ch] * hue) / 100 + (f * (100 - hue)) / kColourDivisor;
        ink.t = (255 - f) / perStep;
      }
  });

  // Cell by cell, row after row. A range of rows of cells owns the picture
  // rows from the top of its first cells to the top of the next range's;
  // it draws the rows of cells that reach into them, in order, clipped to
  // them, so every pixel ends as the last line over it leaves it.
  const auto topOf = [&](int r) { return r <= 0 ? 0 : (r >= g.rows ? H : r * N + N); };
  const auto drawRange = [&](int first, int last) {
    const int from = std::max(0, first - kOverlapCellRows), to = std::min(g.rows, last + kOverlapCellRows);
    Line ln;
    // The edge colour the row before `from` leaves.
    if (from > 0) DrawCellRows(dst, dw, 0, 0, g, inks, from - 1, from, ln, false);
    DrawCellRows(dst, dw, topOf(first), topOf(last), g, inks, from, to, ln, true);
  };
  for (int r0 = 0; r0 < g.rows; r0 += kCellRowsPerBatch) {
    const int r1 = std::min(g.rows, r0 + kCellRowsPerBatch);
    const int perRange = std::max(kCellRowsPerRange, (r1 - r0 + ThreadCount() - 1) / ThreadCount());
    ParallelFor(r0, r1, perRange, drawRange);
    if (!report) continue;
    // The reports and pumps each cell of these rows made, in order.
    for (int r = r0; r < r1; ++r)
      for (int k = 0; k < g.perRow; ++k) {
        const int cy = k + 1 < g.perRow ? r * N : (r + 1) * N;
        if (cy % kProgressRows == 0 && !Form4.Visible) ShowProgress(cy, Dst.Height(), 2, 3);
        if (cy % kPumpRows == 0) host().ProcessMessages();
      }
  }
}

}  // namespace

void ApplyHalftoneLines(const Bitmap& Src, Bitmap& Dst) { DrawHalftoneLines(Src, Dst, true); }

namespace {

// Where a margin pixel `i` places past the start of a line of n pixels
// (negative) or past its end (n and more) reads the line, as in a mirror
// across the border, again and again on a line shorter than the margin.
int Reflected(int i, int n) {
  while (i < 0 || i >= n) i = i < 0 ? -1 - i : 2 * n - 1 - i;
  return i;
}

// E := Src drawn at (25, 25) on a picture 50 pixels wider and higher. The
// chain's margins repeat the 25 columns or rows next to them, in order
// (taken from the picture's far side of the margin when the picture is
// narrower than that); `mirrored` margins hold the picture's mirror image
// across its border instead.
Bitmap WithMargins(const Bitmap& Src, bool mirrored) {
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
      const int l = mirrored ? Reflected(i - kMargin, W) : std::min(i, W - 1);
      const int r = mirrored ? Reflected(W + i, W) : std::max(W - kMargin + i, 0);
      std::copy(s + l * 3, s + l * 3 + 3, d + static_cast<size_t>(i) * 3);
      std::copy(s + r * 3, s + r * 3 + 3, d + static_cast<size_t>(kMargin + W + i) * 3);
    }
  }
  const size_t rowBytes = static_cast<size_t>(EW) * 3;
  for (int i = 0; i < kMargin; ++i) {
    const int top = kMargin + (mirrored ? Reflected(i - kMargin, H) : std::min(i, H - 1));
    const int bottom = kMargin + (mirrored ? Reflected(H + i, H) : std::max(H - kMargin + i, 0));
    std::copy(e.ScanLine(top), e.ScanLine(top) + rowBytes, e.ScanLine(i));
    std::copy(e.ScanLine(bottom), e.ScanLine(bottom) + rowBytes, e.ScanLine(kMargin + H + i));
  }
  return e;
}

// How far in from the border the lines are taken from a drawing of the
// picture with mirrored margins: the chain's margins repeat the picture's
// first and last 25 columns and rows, not what lies next to the border, so
// the cells reaching over it took the wrong darkness and the lines along
// the sides came out darker or lighter than the lines inside them. A cell
// reads its block half a cell on from where it draws, so a pixel is drawn
// from a block up to one and a half cells away (at any angle), and the
// filters after read two pixels more. The lines' thickness carries from
// cell to cell along each row of cells, so the mirrored margins also move
// the thickness a little everywhere downstream of them: only the border
// lines take that drawing, the inside keeps its own.
constexpr int kFilterReach = 3;
int MirroredBorderLines(int N) { return N + (N + 1) / 2 + kFilterReach; }

// The outer `lines` rows and columns of Dst from From (same size); on a
// picture too small for that, every pixel.
void TakeBorder(Bitmap& Dst, const Bitmap& From, int lines) {
  const int W = Dst.Width(), H = Dst.Height();
  for (int y = 0; y < H; ++y) {
    const uint8_t* s = From.ScanLine(y);
    uint8_t* d = Dst.ScanLine(y);
    if (y < lines || y >= H - lines) {
      std::copy(s, s + static_cast<size_t>(W) * 3, d);
      continue;
    }
    const int side = std::min(lines, (W + 1) / 2);
    std::copy(s, s + static_cast<size_t>(side) * 3, d);
    std::copy(s + static_cast<size_t>(W - side) * 3, s + static_cast<size_t>(W) * 3,
              d + static_cast<size_t>(W - side) * 3);
  }
}

// How far in from the border the drawing for the border is drawn again from
// cells further in: a drawing with mirrored margins still drew its outer
// lines a little darker along two sides of a busy picture (its cells take
// their colour and darkness from half a cell and a cell away from where
// they draw, which past the border is the mirror image), and the lines and
// their cells one step in run on to the border as they run inside.
constexpr int kBorderLines = 5;

// A shift of the drawing that maps its cells onto cells as nearly as whole
// pixels allow: a step of whole cells along and across the lines (which run
// at `degrees` to the rows, in cells of N x N), reaching at least
// kBorderLines pixels into the picture from the given side (`rows`: from
// the top when `inward` is 1, the bottom when -1; else from the left or
// right), its shift along the side towards higher (`across` 1) or lower
// (-1) rows or columns, or none. The nearest such step, and none longer
// than kLongestShift: a longer one brings the photograph's darkness from
// further in out to the border (the finest cells found their nearest close
// shift 17 pixels in, and the coarsest a cell of 131 in, which drew a black
// or white strip along the sides of most photographs). Where no step of
// whole cells is that short (cells over 10 pixels), the outer lines take the
// lines kBorderLines in, square to the side, which the same large cells
// drew.
struct Shift {
  int dx, dy;
};
constexpr int kMostCellSteps = 4;
constexpr int kLongestShift = 2 * kBorderLines;
Shift CellShift(int degrees, int N, bool rows, int inward, int across) {
  const double a = degrees * 3.14159265358979323846 / 180.0;
  // One cell along the lines, and one across them.
  const double ax = N * std::cos(a), ay = -N * std::sin(a), cx = N * std::sin(a), cy = N * std::cos(a);
  Shift best{rows ? 0 : inward * kBorderLines, rows ? inward * kBorderLines : 0};
  double bestScore = 1e9;
  for (int i = -kMostCellSteps; i <= kMostCellSteps; ++i)
    for (int j = -kMostCellSteps; j <= kMostCellSteps; ++j) {
      const double vx = i * ax + j * cx, vy = i * ay + j * cy;
      const int dx = static_cast<int>(std::lround(vx)), dy = static_cast<int>(std::lround(vy));
      const int in = rows ? dy * inward : dx * inward, side = rows ? dx * across : dy * across;
      if (in < kBorderLines || side < 0 || dx * dx + dy * dy > kLongestShift * kLongestShift) continue;
      const double score = std::hypot(vx - dx, vy - dy) + 0.01 * std::hypot(dx, dy);
      if (score < bestScore) {
        bestScore = score;
        best = {dx, dy};
      }
    }
  return best;
}

// The outer kBorderLines rows and columns take the drawing further in, each
// pixel the pixel a shift of whole cells (CellShift) away, so the lines and
// their cells run on to the border as they run inside; rows first, so the
// corners take the mended rows. The halves of a side towards its two ends
// shift along it towards its middle. A picture too small for the shifts
// keeps its border.
void ContinueCellsToTheBorder(Bitmap& Dst, int degrees, int N) {
  const int W = Dst.Width(), H = Dst.Height();
  Shift shifts[8];  // top, bottom, left, right; each towards higher, then lower
  for (int k = 0; k < 8; ++k)
    shifts[k] = CellShift(degrees, N, k < 4, k % 4 < 2 ? 1 : -1, k % 2 == 0 ? 1 : -1);
  for (const Shift& s : shifts)
    if (2 * (std::abs(s.dx) + kBorderLines) >= W || 2 * (std::abs(s.dy) + kBorderLines) >= H) return;
  const auto take = [&Dst](int x, int y, const Shift& s) {
    std::copy_n(Dst.ScanLine(y + s.dy) + static_cast<size_t>(x + s.dx) * 3, 3,
                Dst.ScanLine(y) + static_cast<size_t>(x) * 3);
  };
  for (int k = 0; k < kBorderLines; ++k)
    for (int x = 0; x < W; ++x) {
      const int end = x < W / 2 ? 0 : 1;
      take(x, k, shifts[end]);
      take(x, H - 1 - k, shifts[2 + end]);
    }
  for (int y = 0; y < H; ++y) {
    const int end = y < H / 2 ? 0 : 1;
    for (int k = 0; k < kBorderLines; ++k) {
      take(k, y, shifts[4 + end]);
      take(W - 1 - k, y, shifts[6 + end]);
    }
  }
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
  // at that angle and the turn leaves no corners uncovered; then the lines,
  // drawn level on the turned picture, turned back and cut to the source's
  // size around the middle, softened and sharpened. The border is taken
  // from a second drawing, made silently, whose margins mirror the picture
  // across its border, with its outer lines drawn again from the cells one
  // step in.
  const auto draw = [&](bool mirrored, Bitmap& out, const std::function<void(int step)>& step) {
    Bitmap turned;
    {
      const Bitmap enlarged = WithMargins(Src, mirrored);
      if (mirrored) RotateQuietly(enlarged, turned, angle);
      else RotateWithProgress(enlarged, turned, angle);
    }
    if (Stopped()) return false;
    Bitmap lines(turned.Width(), turned.Height());
    DrawHalftoneLines(turned, lines, !mirrored);
    if (mirrored) RotateQuietly(lines, turned, -angle);
    else RotateWithProgress(lines, turned, -angle);
    if (Stopped()) return false;
    // The filters leave the outer line of what they are given unsharpened
    // and soften it along itself only, so the drawing for the border keeps
    // kFilterReach lines more around it through them.
    const int pad = mirrored ? kFilterReach : 0;
    Bitmap padded;
    Bitmap& result = pad == 0 ? out : padded;
    result = Bitmap(W + 2 * pad, H + 2 * pad);
    const int left = (turned.Width() - W) / 2 - pad, top = (turned.Height() - H) / 2 - pad;
    result.GetCanvas().CopyRect(Rect(0, 0, W + 2 * pad, H + 2 * pad), turned,
                                Rect(left, top, left + W + 2 * pad, top + H + 2 * pad));
    step(95);
    SoftenBlur(result);
    step(97);
    Sharpen3x3(result);
    step(99);
    if (!IsRetouchRun()) Sharpen3x3(result);
    if (pad > 0) {
      out = Bitmap(W, H);
      out.GetCanvas().CopyRect(Rect(0, 0, W, H), padded, Rect(pad, pad, pad + W, pad + H));
    }
    return true;
  };
  const auto closing = [&ClosingStep](int s) {
    if (ClosingStep) ClosingStep(s);
  };
  Bitmap border;
  if (!draw(true, border, [](int) {})) return;
  if (!draw(false, Dst, closing)) return;
  ContinueCellsToTheBorder(border, angle, N);
  TakeBorder(Dst, border, MirroredBorderLines(N));
}

}  // namespace quill
