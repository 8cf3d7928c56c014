#include "effects/painting/random_strokes.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <vector>

#include "effects/drawing/edge_strokes.h"
#include "effects/painting/brush_engine.h"
#include "imaging/canvas.h"
#include "imaging/filters.h"
#include "imaging/progress.h"
#include "imaging/resample.h"
#include "imaging/runtime.h"

namespace quill {

using namespace rt;

namespace {

constexpr int kEffectIndex = 15;
constexpr int kSeed = 1969;
constexpr int64_t kBudgetCap = 700000000;
constexpr int kMaxBudgetFactor = 3;
constexpr int kTopStripSizeCap = 120;
constexpr int kSideStripSizeCap = 100;
constexpr int kDetail = 10;
// The edge layer: DrawEdgeStrokes(source, layer, 4, 180, 20).
constexpr int kEdgeThreshold = 4;
constexpr int kEdgeLength = 180;
constexpr int kEdgeStrength = 20;
// The brush sheet: 250 x 250 cells; the first 38 of its 40 cells are strokes.
constexpr int kSheetCell = 250;
constexpr int kSheetColumns = 5;
constexpr int kSheetStrokes = 38;
// A brush pixel is ink where its red byte is below this.
constexpr int kInkBelow = 250;
// The opening phase: every iteration counts with probability 16 in 100, and
// the old error starts high, so strokes are easily kept.
constexpr int kOpeningOdds = 16;
constexpr int kOpeningError = 300000;
constexpr int kPlaceTries = 1001;
constexpr int kBrushPeriod = 500;
constexpr int kPumpPeriod = 2000;
constexpr int kPreviewPeriod = 25000;
constexpr int kShrinkPercent = 90;
constexpr int kSmallestSizeMargin = 5;
constexpr TColor kPreviewPen = 0xFFBE80;
constexpr int kPreviewPenY = 200;
const char* const kMaxCaption = "MAX";

// One ink pixel of the current brush: its column and row in the brush, its
// red byte, its byte offset from the brush's top-left pixel in the picture,
// and whether the trial blends it (it is off the trial's outer ring).
struct InkPixel {
  int a, b;
  int v;
  size_t offset;
  bool blended;
  bool in_old_error;  // inside the 2 hw x 2 hh square of the old error
};

// The state of one run.
struct Painter {
  Bitmap& src;
  Bitmap& dst;
  int W, H;
  int T3, T4;
  RandomStrokesPlan plan;
  Bitmap brush, trial;
  int hw = 0, hh = 0;
  std::vector<InkPixel> ink;  // row after row
  // The ink of each brush row in runs of neighbouring pixels.
  struct InkRun {
    int b, a0, a1;
    size_t offset;
  };
  std::vector<InkRun> runs;
  bool square_is_trial = false;
  std::vector<int> colmap, rowmap;
  bool shifted = false;  // colmap is 0, 0, 1, 2, ...
  std::array<Bitmap, kSheetStrokes> cells;
  size_t stride = 0;
  RowTable<> srows, drows;

  Painter(Bitmap& s, Bitmap& d) : src(s), dst(d) {}

  // Reads the brush's ink pixels, after every change of the brush.
  void TakeBrush() {
    hw = brush.Width() >> 1;
    hh = brush.Height() >> 1;
    ink.clear();
    runs.clear();
    const int bw = brush.Width(), bh = brush.Height();
    const int tw = std::min(trial.Width(), bw), th = std::min(trial.Height(), bh);
    // Row after row: the sums do not depend on the order, and the new error
    // is only compared with its limit, so any order gives the same strokes.
    for (int b = 0; b < bh; ++b) {
      const uint8_t* row = brush.ScanLine(b);
      for (int a = 0; a < bw; ++a) {
        const int v = row[static_cast<size_t>(a) * 3 + 2];
        if (v >= kInkBelow) continue;
        const bool blended = a > 0 && b > 0 && a < tw - 1 && b < th - 1;
        if (runs.empty() || runs.back().b != b || runs.back().a1 != a)
          runs.push_back(InkRun{b, a, a, static_cast<size_t>(b) * stride + static_cast<size_t>(a) * 3});
        ++runs.back().a1;
        ink.push_back(InkPixel{a, b, v, static_cast<size_t>(b) * stride + static_cast<size_t>(a) * 3, blended,
                               a < 2 * hw && b < 2 * hh});
      }
    }
    // Which column and row of the painting's square 2 hw x 2 hh each trial
    // pixel is copied from: one to one, or stretched as the canvas stretches.
    colmap.resize(static_cast<size_t>(std::max(trial.Width(), 0)));
    rowmap.resize(static_cast<size_t>(std::max(trial.Height(), 0)));
    for (int a = 0; a < trial.Width(); ++a)
      colmap[static_cast<size_t>(a)] =
          2 * hw == trial.Width() ? a : static_cast<int>(static_cast<int64_t>(a) * (2 * hw) / trial.Width());
    for (int b = 0; b < trial.Height(); ++b)
      rowmap[static_cast<size_t>(b)] =
          2 * hh == trial.Height() ? b : static_cast<int>(static_cast<int64_t>(b) * (2 * hh) / trial.Height());
    shifted = !colmap.empty() && colmap[0] == 0;
    for (size_t a = 1; a < colmap.size() && shifted; ++a) shifted = colmap[a] == static_cast<int>(a) - 1;
    // The trial is the painting's square one to one when the brush's sides
    // are even: then a kept stroke changes only the blended ink.
    square_is_trial = 2 * hw == trial.Width() && 2 * hh == trial.Height() && trial.Width() == bw &&
                      trial.Height() == bh;
  }

  // Steps 6 to 10 for an even brush whose square lies strictly inside the
  // picture: the same sums without a trial picture. Mean colour and old
  // error in one pass, the new error (stopping once it passes the limit),
  // then, for a kept stroke, the blended ink written into the painting.
  void FastStroke(int x, int y, bool opening) {
    const uint8_t* sbase = srows[y - hh] + static_cast<size_t>(x - hw) * 3;
    uint8_t* dbase = drows[y - hh] + static_cast<size_t>(x - hw) * 3;
    int64_t sum0 = 0, sum1 = 0, sum2 = 0;
    int64_t e0 = opening ? kOpeningError : static_cast<int64_t>(T4 - 255) * hw;
    for (const InkRun& r : runs) {
      const uint8_t* sp = sbase + r.offset;
      const uint8_t* dp = dbase + r.offset;
      const int n = r.a1 - r.a0;
      int a0 = 0, a1 = 0, a2 = 0;
      for (int i = 0; i < n; ++i) {
        a0 += sp[3 * i];
        a1 += sp[3 * i + 1];
        a2 += sp[3 * i + 2];
      }
      sum0 += a0;
      sum1 += a1;
      sum2 += a2;
      int diff = 0;
      for (int k = 0; k < 3 * n; ++k) diff += std::abs(sp[k] - dp[k]);
      e0 += diff;
    }
    const int64_t count = static_cast<int64_t>(ink.size());
    const int C[3] = {count ? static_cast<int>(sum0 / count) : 0, count ? static_cast<int>(sum1 / count) : 0,
                      count ? static_cast<int>(sum2 / count) : 0};
    if (e0 < 0) e0 = 0;
    const int64_t L = (e0 >> 10) * plan.F;
    int64_t e1 = 0;
    for (const InkPixel& p : ink) {
      const uint8_t* sp = sbase + p.offset;
      const uint8_t* dp = dbase + p.offset;
      if (p.blended) {
        for (int c = 0; c < 3; ++c) e1 += std::abs(sp[c] - ((dp[c] * p.v + C[c] * (255 - p.v)) >> 8));
      } else {
        e1 += std::abs(sp[0] - dp[0]) + std::abs(sp[1] - dp[1]) + std::abs(sp[2] - dp[2]);
      }
      if (e1 > L) return;
    }
    if (e1 >= L) return;
    for (const InkPixel& p : ink) {
      if (!p.blended) continue;
      uint8_t* dp = dbase + p.offset;
      for (int c = 0; c < 3; ++c) dp[c] = static_cast<uint8_t>((dp[c] * p.v + C[c] * (255 - p.v)) >> 8);
    }
  }

  bool StrictlyInside(int X, int Y) const { return X >= 1 && X <= W - 2 && Y >= 1 && Y <= H - 2; }
  // The whole brush square at (x, y) lies strictly inside the picture.
  bool SquareInside(int x, int y) const {
    return x - hw >= 1 && x - hw + brush.Width() - 1 <= W - 2 && y - hh >= 1 && y - hh + brush.Height() - 1 <= H - 2;
  }

  // The same for an even brush whose square reaches the picture's border:
  // the sums count only the interior, a kept stroke writes only the ink that
  // lies on the picture.
  void FastStrokeAtEdge(int x, int y, bool opening) {
    const int x0 = x - hw, y0 = y - hh;
    int64_t sum[3] = {0, 0, 0}, n = 0;
    int64_t e0 = opening ? kOpeningError : static_cast<int64_t>(T4 - 255) * hw;
    for (const InkPixel& p : ink) {
      const int X = x0 + p.a, Y = y0 + p.b;
      if (!StrictlyInside(X, Y)) continue;
      const uint8_t* sp = srows[Y] + static_cast<size_t>(X) * 3;
      const uint8_t* dp = drows[Y] + static_cast<size_t>(X) * 3;
      sum[0] += sp[0];
      sum[1] += sp[1];
      sum[2] += sp[2];
      ++n;
      e0 += std::abs(sp[0] - dp[0]) + std::abs(sp[1] - dp[1]) + std::abs(sp[2] - dp[2]);
    }
    int C[3];
    for (int c = 0; c < 3; ++c) C[c] = n > 0 ? static_cast<int>(sum[c] / n) : 0;
    if (e0 < 0) e0 = 0;
    const int64_t L = (e0 >> 10) * plan.F;
    int64_t e1 = 0;
    for (const InkPixel& p : ink) {
      const int X = x0 + p.a, Y = y0 + p.b;
      if (!StrictlyInside(X, Y)) continue;
      const uint8_t* sp = srows[Y] + static_cast<size_t>(X) * 3;
      const uint8_t* dp = drows[Y] + static_cast<size_t>(X) * 3;
      if (p.blended) {
        for (int c = 0; c < 3; ++c) e1 += std::abs(sp[c] - ((dp[c] * p.v + C[c] * (255 - p.v)) >> 8));
      } else {
        e1 += std::abs(sp[0] - dp[0]) + std::abs(sp[1] - dp[1]) + std::abs(sp[2] - dp[2]);
      }
      if (e1 > L) return;
    }
    if (e1 >= L) return;
    for (const InkPixel& p : ink) {
      const int X = x0 + p.a, Y = y0 + p.b;
      if (!p.blended || X < 0 || Y < 0 || X >= W || Y >= H) continue;
      uint8_t* dp = drows[Y] + static_cast<size_t>(X) * 3;
      for (int c = 0; c < 3; ++c) dp[c] = static_cast<uint8_t>((dp[c] * p.v + C[c] * (255 - p.v)) >> 8);
    }
  }

  // Steps 6 to 10 with the trial picture, for brushes with an odd side: the
  // trial is the painting's square stretched by one pixel, and where its
  // source lies off the picture it keeps what it held, so it is kept exactly
  // as the canvas would leave it. Mean colour and old error in one pass; the
  // blend and the new error in another (the blend is finished even when the
  // error has passed its limit, as the trial keeps it).
  void TrialStroke(int x, int y, bool opening) {
    int C[3];
    StrokeColour(x, y, C);
    const int64_t L = (OldError(x, y, opening) >> 10) * plan.F;
    CopyIntoTrial(x, y);
    const int x0 = x - hw, y0 = y - hh;
    const bool inside = SquareInside(x, y);
    int64_t e1 = 0;
    bool over = false;
    for (const InkPixel& p : ink) {
      uint8_t* t = trial.ScanLine(p.b) + static_cast<size_t>(p.a) * 3;
      if (p.blended)
        for (int c = 0; c < 3; ++c) t[c] = static_cast<uint8_t>((t[c] * p.v + C[c] * (255 - p.v)) >> 8);
      if (over) continue;
      const int X = x0 + p.a, Y = y0 + p.b;
      if (!inside && !StrictlyInside(X, Y)) continue;
      const uint8_t* sp = srows[Y] + static_cast<size_t>(X) * 3;
      e1 += std::abs(sp[0] - t[0]) + std::abs(sp[1] - t[1]) + std::abs(sp[2] - t[2]);
      over = e1 > L;
    }
    if (!over && e1 < L) DrawTrial(x, y);
  }

  // Main loop step 3: a place where the painting still differs in red.
  void Place(int& x, int& y) const {
    x = Random(W);
    y = Random(H);
    for (int n = 0; n < kPlaceTries; ++n) {
      if (std::abs(srows[y][static_cast<size_t>(x) * 3 + 2] - drows[y][static_cast<size_t>(x) * 3 + 2]) >= plan.Q)
        return;
      x = Random(W);
      y = Random(H);
    }
  }

  // Main loop step 5: a new brush, turned at a random angle.
  void NewBrush(int s, int MaxSize, int MinSize) {
    Bitmap& picture = Form1.BrushImage;
    if (Form4.CheckBox5.Checked) {
      picture = Repository.CustomBrush;
    } else {
      // The work picture becomes a 24-bit 250 x 250 copy of the sheet's cell
      // u; each cell is cut from the sheet once per run.
      const int u = Random(kSheetStrokes);
      Bitmap& cell = cells[static_cast<size_t>(u)];
      if (cell.Empty()) {
        cell.SetSize(kSheetCell, kSheetCell);
        CopySheetCell(Repository.Form1ImageList2, cell, kSheetCell, kSheetCell, u % kSheetColumns,
                      u / kSheetColumns);
      }
      const CanvasState keep = picture.CanvasSettings();
      picture = cell;
      picture.CanvasSettings() = keep;
    }
    ResizeBilinear(picture, brush);
    const int angle = Random(360);
    TurnBrushQuietly(brush, trial, angle);
    // The turned picture's middle, squeezed by one pixel: the brush's last
    // column and row keep their unturned pixels.
    const int tw = trial.Width(), th = trial.Height(), bw = brush.Width(), bh = brush.Height();
    brush.GetCanvas().CopyRect(Rect(0, 0, bw - 1, bh - 1), trial,
                               Rect((tw - bw) >> 1, (th - bh) >> 1, (tw + bw) >> 1, (th + bh) >> 1));
    trial.SetSize(bw, bh);
    TakeBrush();
    host().ProcessMessages();
    if (!Form4.Visible && !Form1.SuppressProgress) ShowProgress(MaxSize - s, MaxSize - MinSize, 2, 2);
  }

  // Main loop step 6: the mean source colour under the brush's ink, counting
  // only the picture's interior (blue, green, red).
  void StrokeColour(int x, int y, int C[3]) const {
    int64_t sum[3] = {0, 0, 0};
    int64_t n = 0;
    const int x0 = x - hw, y0 = y - hh;
    if (SquareInside(x, y)) {
      const uint8_t* base = srows[y0] + static_cast<size_t>(x0) * 3;
      for (const InkPixel& p : ink) {
        const uint8_t* s = base + p.offset;
        sum[0] += s[0];
        sum[1] += s[1];
        sum[2] += s[2];
      }
      n = static_cast<int64_t>(ink.size());
    } else {
      for (const InkPixel& p : ink) {
        const int X = x0 + p.a, Y = y0 + p.b;
        if (!StrictlyInside(X, Y)) continue;
        const uint8_t* s = srows[Y] + static_cast<size_t>(X) * 3;
        sum[0] += s[0];
        sum[1] += s[1];
        sum[2] += s[2];
        ++n;
      }
    }
    for (int c = 0; c < 3; ++c) C[c] = n > 0 ? static_cast<int>(sum[c] / n) : 0;
  }

  // Main loop step 7: the trial takes the destination's square (stretched,
  // as the canvas copies, when the square 2 hw x 2 hh is not the trial's
  // size; pixels whose source lies outside the picture keep what the trial
  // held), then the brush's ink is blended in with the stroke colour.
  void CopyIntoTrial(int x, int y) {
    const int tw = trial.Width(), th = trial.Height();
    if (2 * hw > 0 && 2 * hh > 0) {
      for (int b = 0; b < th; ++b) {
        const int sy = y - hh + rowmap[static_cast<size_t>(b)];
        if (sy < 0 || sy >= H) continue;
        uint8_t* t = trial.ScanLine(b);
        const uint8_t* d = drows[sy];
        // The columns whose source lies inside the picture form one range
        // (the map never decreases).
        int a0 = 0, a1 = tw;
        while (a0 < tw && x - hw + colmap[static_cast<size_t>(a0)] < 0) ++a0;
        while (a1 > a0 && x - hw + colmap[static_cast<size_t>(a1 - 1)] >= W) --a1;
        int a = a0;
        if (shifted && a < a1) {
          // Column 0 repeats the square's first column; the rest is the
          // square shifted by one.
          if (a == 0) {
            std::copy(d + static_cast<size_t>(x - hw) * 3, d + static_cast<size_t>(x - hw) * 3 + 3, t);
            ++a;
          }
          if (a < a1) {
            const uint8_t* from = d + static_cast<size_t>(x - hw + a - 1) * 3;
            std::copy(from, from + static_cast<size_t>(a1 - a) * 3, t + static_cast<size_t>(a) * 3);
          }
          a = a1;
        }
        for (; a < a1; ++a) {
          const uint8_t* from = d + static_cast<size_t>(x - hw + colmap[static_cast<size_t>(a)]) * 3;
          uint8_t* to = t + static_cast<size_t>(a) * 3;
          to[0] = from[0];
          to[1] = from[1];
          to[2] = from[2];
        }
      }
    }
  }

  // Main loop step 8: the old error, source against painting under the ink.
  int64_t OldError(int x, int y, bool opening) const {
    int64_t e = opening ? kOpeningError : static_cast<int64_t>(T4 - 255) * hw;
    const int x0 = x - hw, y0 = y - hh;
    const bool inside = SquareInside(x, y);
    for (const InkPixel& p : ink) {
      if (!p.in_old_error) continue;
      const int X = x0 + p.a, Y = y0 + p.b;
      if (!inside && !StrictlyInside(X, Y)) continue;
      const uint8_t* s = srows[Y] + static_cast<size_t>(X) * 3;
      const uint8_t* d = drows[Y] + static_cast<size_t>(X) * 3;
      e += std::abs(s[0] - d[0]) + std::abs(s[1] - d[1]) + std::abs(s[2] - d[2]);
    }
    return e < 0 ? 0 : e;
  }

  // Main loop step 10: the trial drawn on the painting at (x - hw, y - hh).
  void DrawTrial(int x, int y) {
    const int tw = trial.Width(), th = trial.Height();
    const int X0 = std::max(0, x - hw), X1 = std::min(W, x - hw + tw);
    const int Y0 = std::max(0, y - hh), Y1 = std::min(H, y - hh + th);
    for (int Y = Y0; Y < Y1; ++Y) {
      const uint8_t* t = trial.ScanLine(Y - (y - hh)) + static_cast<size_t>(X0 - (x - hw)) * 3;
      std::copy(t, t + static_cast<size_t>(X1 - X0) * 3, drows[Y] + static_cast<size_t>(X0) * 3);
    }
  }

  // End step 2: the source's edges and the remaining difference darken the
  // painting (all but the last row and column).
  void Darken(const Bitmap& edges) {
    if (T3 == 0) return;
    for (int y = 0; y <= H - 2; ++y) {
      uint8_t* d = drows[y];
      const uint8_t* s = srows[y];
      const uint8_t* e = edges.ScanLine(y);
      for (int x = 0; x <= W - 2; ++x) {
        const size_t i = static_cast<size_t>(x) * 3;
        int sum = 0;
        for (int c = 0; c < 3; ++c) sum += (std::abs(d[i + c] - s[i + c]) + (255 - e[i + c]) * 2) / 3;
        const int dark = sum / 3 * T3 / 300;
        for (int c = 0; c < 3; ++c) d[i + c] = static_cast<uint8_t>(std::min(255, std::max(0, d[i + c] - dark)));
      }
    }
  }
};

}  // namespace

RandomStrokesPlan PlanRandomStrokes(int DstWidth, int DstHeight, int T1, int T2, int T5, int T4, bool TimesTwo,
                                    bool Max) {
  RandomStrokesPlan p{};
  p.F = 2 * T4 + 514;
  p.Q = (255 - T4) / 10;
  p.MaxSize = TimesTwo ? T2 * 194 / 100 + 5 : T2 + 6;
  p.MinSize = std::min(T1, T2);
  // The picture's area times the density overflows 32 bits on large pictures.
  const int64_t area = static_cast<int64_t>(DstWidth) * DstHeight;
  const int64_t b = (area / 2 * T5) / ((T2 - p.MinSize) / 100 + 1) * 4;
  p.Budget = std::min(b, kBudgetCap);
  if (Max) p.Budget *= kMaxBudgetFactor;
  return p;
}

StrokeValues FrameStripStrokeValues(int StripWidth, bool Side) {
  const int third = StripWidth / 3;
  if (Side) return StrokeValues{std::min(third + 18, kSideStripSizeCap), 150, 55, 0, 230};
  return StrokeValues{std::min(third + 20, kTopStripSizeCap), 150, 40, 0, 190};
}

void ApplyRandomStrokes(Bitmap& Source, Bitmap& Destination, int T1, int T2, int T5, int T3, int T4) {
  // Start 1-2. A frames preview while the parameters window is open shows the
  // plain strip colour.
  if (Form4.Visible && Form1.SuppressProgress) return;
  // An empty source has no place to paint.
  if (Source.Empty()) return;
  ShowProgress(0, 10, 1, 2);
  EnhanceDetail(Source, kDetail);
  // 3-6.
  bool opening = Form4.EffectIndex == kEffectIndex;
  RandomSeed = kSeed;
  Painter P(Source, Destination);
  P.T3 = T3;
  P.T4 = T4;
  P.plan = PlanRandomStrokes(Destination.Width(), Destination.Height(), T1, T2, T5, T4, Form4.CheckBox6.Checked,
                             Form4.Label7.Caption == kMaxCaption);
  const int MaxSize = P.plan.MaxSize, MinSize = P.plan.MinSize;
  const int64_t B = P.plan.Budget;
  int s = MaxSize;
  int64_t q = StrokeQuota(B, MaxSize);

  // 7. The page.
  Source.SetPixelFormat(PixelFormat::pf24bit);
  Destination.SetPixelFormat(PixelFormat::pf24bit);
  const TColor page = Form4.EffectIndex == kEffectIndex ? Form4.ColorDialog1Color : Form4.FrameFillColor;
  Destination.CanvasSettings().Pen.Color = clWhite;
  Destination.CanvasSettings().Brush.Color = page;
  Destination.SetSize(Source.Width(), Source.Height());
  Destination.GetCanvas().FillRect(Rect(0, 0, Destination.Width(), Destination.Height()));
  P.W = Source.Width();
  P.H = Source.Height();

  // 8-9. The edge layer (none while the frame is painted).
  Bitmap edges;
  edges.CanvasSettings().Pen.Color = clWhite;
  edges.SetSize(P.W, P.H);
  if (!Form1.SuppressProgress) DrawEdgeStrokes(Source, edges, kEdgeThreshold, kEdgeLength, kEdgeStrength);
  P.srows.Take(Source);
  P.drows.Take(Destination);
  P.stride = Source.Stride();

  // 10-11. The opening brush: the sheet's first cell stretched to the largest
  // size, unturned. The work picture is given the cell's size first, so the
  // brush does not depend on what an earlier run left in it.
  P.brush.SetSize(MaxSize, MaxSize);
  Bitmap& picture = Form1.BrushImage;
  picture.SetPixelFormat(PixelFormat::pf24bit);
  picture.SetSize(kSheetCell, kSheetCell);
  CopySheetCell(Repository.Form1ImageList2, picture, kSheetCell, kSheetCell, 0, 0);
  P.brush.GetCanvas().StretchDraw(Rect(0, 0, MaxSize, MaxSize), picture);
  P.trial.SetSize(MaxSize, MaxSize);
  P.TakeBrush();

  // 12.
  int j = 1;
  CanvasState& pen = Form4.Image2.CanvasSettings();
  pen.PenPos = Point(0, kPreviewPenY);
  pen.Pen.Color = kPreviewPen;

  while (s >= MinSize + kSmallestSizeMargin) {
    // 1-2.
    if (opening) {
      if (Random(100) < kOpeningOdds) ++j;
    } else {
      ++j;
    }
    if (Form2.StopRequested) {
      ShowProgress(101, 100, 1, 1);
      return;
    }
    // 3.
    int x, y;
    P.Place(x, y);
    // 4. The quota of this size is used up: the next, smaller size.
    if (j >= q) {
      opening = false;
      s = NextStrokeSize(s);
      q = StrokeQuota(B, s);
      P.brush.SetSize(s, s);
      P.trial.SetSize(s, s);
      P.TakeBrush();
      j = 0;
    }
    // 5.
    if (j % kBrushPeriod == 0) {
      opening = false;
      P.NewBrush(s, MaxSize, MinSize);
    }
    // 6-10.
    if (!P.square_is_trial) P.TrialStroke(x, y, opening);
    else if (P.SquareInside(x, y)) P.FastStroke(x, y, opening);
    else P.FastStrokeAtEdge(x, y, opening);
    // 11.
    if (j % kPumpPeriod == 0) {
      host().ProcessMessages();
      if (Form4.Visible && j % kPreviewPeriod == 0) ShowPreviewProgress(Destination, -1);
    }
  }

  // End.
  ShowProgress(MaxSize, MaxSize, 2, 2);
  P.Darken(edges);
  Form1.Busy = false;
}

void ApplyRandomStrokesOnCopy(const Bitmap& Source, Bitmap& Destination, int T1, int T2, int T5, int T3, int T4) {
  Bitmap copy = Source;
  ApplyRandomStrokes(copy, Destination, T1, T2, T5, T3, T4);
}

}  // namespace quill
