#include "effects/drawing/pencil_sketch4.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "effects/drawing/edge_strokes.h"
#include "imaging/borders.h"
#include "imaging/canvas.h"
#include "imaging/filters.h"
#include "imaging/progress.h"
#include "imaging/resample.h"
#include "imaging/rotate.h"
#include "imaging/runtime.h"

namespace quill {

using namespace rt;

std::array<Bitmap, kPencilStrokeAngles> PencilStrokeCache;

namespace {

constexpr int kEffectId = 23;
constexpr uint32_t kSeed = 1969;
constexpr int kPreviewSide = 220;
constexpr TColor kPreviewPen = RGB(128, 190, 255);
// The angle RotateBitmapChecked grows its destination for.
constexpr int kGrowAngle = 30;
// Progress dots on the preview while the cache fills: one more every 60 degrees.
constexpr int kDotEvery = 60;
constexpr int kDotX = 100;
constexpr int kDotY = 102;

// Stroke placement.
constexpr int kPixelsPerStroke = 200;
constexpr int kShrinkParts = 20;
constexpr int kShortestShrinking = 10;
constexpr int kMinSide = 7;
constexpr double kAlongEdge = 1.5708;
constexpr int kDegreesPerRadian = 57;
constexpr int kEdgeStrengthScale = 170;
constexpr int kRefreshOneIn = 1000;
constexpr int kRefreshFrom = 998;
// The hatching: four lines in five at 325..326 degrees, one in five at 38..39,
// and a few at an angle chosen by the red of the pixel.
constexpr int kHatchRowPeriod = 5;
constexpr int kHatchSteep = 38;
constexpr int kHatchFlat = 325;
constexpr int kHatchFreeBelow = 15;
constexpr int kHatchRedScale = 138;
// A stamp pixel is painted only where the stroke picture is dark.
constexpr int kDarkAtMost = 240;
// How far in from the border the page is lighter than inside.
constexpr int kThinBorderLines = 3;

// How a stroke kind is mixed in: page weight k, offset base and divisor.
struct EdgePaint {
  static constexpr int k = 4, base = 130, divisor = 3;
};
struct HatchPaint {
  static constexpr int k = 5, base = 115, divisor = 4;
};

// ---- The cache ----

// Entry i: the stroke picture resampled, turned by i degrees, softened on
// even angles, and centred back on a 100 x 100 page.
Bitmap MakeEntry(int i, Bitmap& turning) {
  const Bitmap& stroke = i % 3 == 0 ? Repository.PencilStroke2 : Repository.PencilStroke;
  ResizeBilinear(stroke, turning);
  Bitmap entry(kPencilStrokeSide, kPencilStrokeSide);
  TurnStrokeSilently(turning, entry, i);
  if (i % 2 == 0) BoxBlur3x3(entry);
  turning.Fill(clWhite);
  turning.GetCanvas().Draw((kPencilStrokeSide - entry.Width()) / 2, (kPencilStrokeSide - entry.Height()) / 2, entry);
  entry.SetSize(kPencilStrokeSide, kPencilStrokeSide);
  entry.Fill(clWhite);
  entry.GetCanvas().Draw(0, 0, turning);
  return entry;
}

void ShowFillDots(int i) {
  Bitmap& preview = Form4.Image2;
  preview.GetCanvas().TextOut(kDotX, kDotY, std::string(static_cast<size_t>(i / kDotEvery), '.'));
  host().RefreshPreview();
  host().ProcessMessages();
}

}  // namespace

// Built on the silent alpha turn, which samples by the same rule; a brush
// turned mid-effect must not report, and a cache entry must never be left
// half turned.
void TurnStrokeSilently(const Bitmap& Src, Bitmap& Dst, int Degrees) {
  Bitmap box;
  RotateBitmapAlpha(Src, box, Degrees);
  const int W = Degrees == kGrowAngle ? box.Width() : Src.Width();
  const int H = Degrees == kGrowAngle ? box.Height() : Src.Height();
  const int offX = (box.Width() - W) / 2, offY = (box.Height() - H) / 2;
  if (!FitsPixelBudget(W, H)) throw OutOfMemoryError();
  if (Dst.Format() != PixelFormat::pf24bit) {
    Dst.Clear();
    Dst.SetPixelFormat(PixelFormat::pf24bit);
  }
  Dst.CanvasSettings().Brush.Color = clWhite;
  Dst.SetSize(W, H);
  for (int y = 0; y < H; ++y) {
    uint8_t* d = Dst.ScanLine(y);
    const int by = y + offY;
    for (int x = 0; x < W; ++x, d += 3) {
      const int bx = x + offX;
      if (by < 0 || by >= box.Height() || bx < 0 || bx >= box.Width()) continue;  // white
      const uint8_t* s = box.ScanLine(by) + static_cast<size_t>(bx) * 4;
      if (s[3] == 0) continue;  // outside the turned picture: white
      d[0] = s[0];
      d[1] = s[1];
      d[2] = s[2];
    }
  }
}

void FillPencilStrokeCache() {
  if (Repository.PencilStroke.Empty() || Repository.PencilStroke2.Empty()) return;
  try {
    Bitmap turning(kPencilStrokeSide, kPencilStrokeSide);
    for (int i = 0; i < kPencilStrokeAngles; ++i) {
      if (!PencilStrokeCache[static_cast<size_t>(i)].Empty()) continue;
      if (i > 0 && i % kDotEvery == 0) ShowFillDots(i);
      // The entry goes into the cache only when it is whole.
      PencilStrokeCache[static_cast<size_t>(i)] = MakeEntry(i, turning);
    }
  } catch (const OutOfMemoryError&) {
    host().ShowMessage(kNotEnoughMemoryMsg);
    Form2.StopRequested = true;
    Form2.BatchCancelled = true;
    ShowProgress(101, 100, 1, 1);
  }
}

void ClearPencilStrokeCache() {
  for (Bitmap& b : PencilStrokeCache) b.Clear();
}

namespace {

// ---- Stamps ----

// The dark pixels of one cache entry resampled to side x side, in row order:
// the only pixels a stroke paints.
struct StampPixel {
  uint8_t i, j;
  uint8_t b, g, r;
};
using Stamp = std::vector<StampPixel>;

// Each stroke is one cache entry resampled to its side; the same entry and
// side always give the same stamp, so the dark pixels of every pair met are
// kept for the run. Sides above kKeptSide are rare and resampled each time.
class StampBook {
 public:
  static constexpr int kKeptSide = 128;

  const Stamp& Get(int entry, int side) {
    if (side > kKeptSide) {
      Build(entry, side, scratch_);
      return scratch_;
    }
    Slot& s = slots_[static_cast<size_t>(entry) * (kKeptSide + 1) + static_cast<size_t>(side)];
    if (!s.made) {
      Build(entry, side, s.pixels);
      s.made = true;
    }
    return s.pixels;
  }

 private:
  struct Slot {
    bool made = false;
    Stamp pixels;
  };

  void Build(int entry, int side, Stamp& out) {
    out.clear();
    work_.CanvasSettings().Brush.Color = clWhite;
    work_.SetSize(side, side);
    ResizeBilinear(PencilStrokeCache[static_cast<size_t>(entry)], work_);
    for (int j = 0; j < side; ++j) {
      const uint8_t* p = work_.ScanLine(j);
      for (int i = 0; i < side; ++i, p += 3)
        if (p[0] <= kDarkAtMost && p[1] <= kDarkAtMost && p[2] <= kDarkAtMost)
          out.push_back(StampPixel{static_cast<uint8_t>(i), static_cast<uint8_t>(j), p[0], p[1], p[2]});
    }
  }

  std::vector<Slot> slots_ = std::vector<Slot>(static_cast<size_t>(kPencilStrokeAngles) * (kKeptSide + 1));
  Stamp scratch_;
  Bitmap work_;
};

inline int Clamp255(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

// Mixes the stamp into the page around (x, y) with the page weight k and the
// per-channel offsets of the source pixel's colour; the page's last row and
// column are never painted.
template <typename P>
void PaintStamp(const RowTable<>& page, int W, int H, const Stamp& stamp, int side, int x, int y, const uint8_t* src,
                int M, int S4) {
  int off[3];
  for (int c = 0; c < 3; ++c) off[c] = ((S4 * src[c] + (255 - S4) * M) / 255 - P::base) / P::divisor;
  const int x0 = x - side / 2, y0 = y - side / 2;
  constexpr int kk = P::k, k1 = P::k + 1;
  const int inv = 256 - M;
  // Ask for every page row the stamp covers at once, before the first is
  // needed, so that their fetches overlap.
  for (int j = 0; j < side; ++j) {
    const int py = y0 + j;
    if (py < 0 || py >= H) continue;
    const int xa = x0 < 0 ? 0 : x0, xb = x0 + side - 1 < W ? x0 + side - 1 : W - 1;
    __builtin_prefetch(page[py] + static_cast<size_t>(xa) * 3, 1);
    __builtin_prefetch(page[py] + static_cast<size_t>(xb) * 3, 1);
  }
  for (const StampPixel& s : stamp) {
    const int px = x0 + s.i, py = y0 + s.j;
    if (px < 0 || px >= W - 1 || py < 0 || py >= H - 1) continue;
    uint8_t* d = page[py] + static_cast<size_t>(px) * 3;
    const int sv[3] = {s.b, s.g, s.r};
    for (int c = 0; c < 3; ++c) {
      const int v = (kk * d[c] + (M * d[c] + inv * sv[c]) / 256) / k1;
      d[c] = static_cast<uint8_t>(Clamp255(v + off[c]));
    }
  }
}

inline int SumOf(const uint8_t* p) { return p[0] + p[1] + p[2]; }

// Edge strength and direction index at an interior pixel.
struct Edge {
  int K;
  double theta;
};
Edge GradientAt(const RowTable<>& src, int x, int y) {
  const uint8_t* u = src[y - 1];
  const uint8_t* m = src[y];
  const uint8_t* d = src[y + 1];
  const size_t l = static_cast<size_t>(x - 1) * 3, c = static_cast<size_t>(x) * 3, r = static_cast<size_t>(x + 1) * 3;
  auto g = [](const uint8_t* p) { return SumOf(p) / 3; };
  auto g2 = [](const uint8_t* p) { return (2 * SumOf(p)) / 3; };
  const int gx = g(u + l) + g2(m + l) + g(d + l) - g(u + r) - g2(m + r) - g(d + r);
  const int gy = g(u + l) + g2(u + c) + g(u + r) - g(d + l) - g2(d + c) - g(d + r);
  Edge e;
  e.K = (std::abs(gx) + std::abs(gy)) / 8;
  e.theta = gx != 0 ? std::atan(static_cast<double>(gy) / static_cast<double>(gx)) + kAlongEdge : 0.0;
  return e;
}

// Step and total for ShowProgress, scaled down together when the total does
// not fit its integers (pictures of several hundred megapixels).
void ReportStroke(int64_t c, int64_t T) {
  const int64_t limit = std::numeric_limits<int>::max() / 128;
  while (T > limit) {
    c /= 2;
    T /= 2;
  }
  ShowProgress(static_cast<int>(c), static_cast<int>(T), 1, 1);
}

// The strokes land at random places all over the picture, so nearly every
// one waits for memory. A stroke draws 4, 5, 6 or 9 numbers (no hatching; an
// edge stroke; a hatching stroke skipped; one drawn), so at the start of a
// stroke the generator's state already tells where the next one can be: the
// source rows of each candidate are fetched a whole stroke ahead. Only a hint
// to the processor: nothing read or written changes.
class Lookahead {
 public:
  Lookahead(const RowTable<>& src, int W, int H, bool hatching) : src_(src), W_(W), H_(H) {
    const int draws[] = {5, 6, 9, 4};
    count_ = hatching ? 3 : 2;
    if (!hatching) {
      // Without hatching a stroke draws 5 (edge) or 4 numbers.
      adv_[0] = RandomJumpOf(5 + 1);
      adv_[1] = RandomJumpOf(4 + 1);
      return;
    }
    for (int i = 0; i < count_; ++i) adv_[i] = RandomJumpOf(static_cast<uint64_t>(draws[i] + 1));
  }
  // At the start of a stroke whose generator state is `seed`: hints the
  // source rows of every place the next stroke can take.
  void Fetch(uint32_t seed) const {
    for (int i = 0; i < count_; ++i) {
      const uint32_t sx = adv_[i].Apply(seed), sy = sx * kRandomMultiplier + 1u;
      const int x = static_cast<int>((static_cast<uint64_t>(static_cast<uint32_t>(W_ - 2)) * sx) >> 32) + 1;
      const int y = static_cast<int>((static_cast<uint64_t>(static_cast<uint32_t>(H_ - 2)) * sy) >> 32) + 1;
      const size_t off = static_cast<size_t>(x - 1) * 3;
      for (int dy = -1; dy <= 1; ++dy) {
        __builtin_prefetch(src_[y + dy] + off);
        __builtin_prefetch(src_[y + dy] + off + 8);
      }
    }
  }

 private:
  const RowTable<>& src_;
  int W_, H_;
  int count_;
  RandomJump adv_[3];
};

void Prepare(const Bitmap& Src, Bitmap& Dst, int S1) {
  Form4.EffectIndex = kEffectId;
  edges::MakeWhitePage(Src, Dst);
  // The live preview starts on a white page with its progress line.
  Bitmap& preview = Form4.Image2;
  Canvas pc = preview.GetCanvas();
  pc.Pen().Color = kPreviewPen;
  pc.Brush().Color = clWhite;
  pc.MoveTo(0, 200);
  if (Form4.Visible) {
    pc.FillRect(Rect(0, 0, kPreviewSide, kPreviewSide));
    host().RefreshPreview();
    host().ProcessMessages();
  }
  // A fixed seed: every run draws the same strokes.
  RandomSeed = kSeed;
  const int64_t W = Src.Width(), H = Src.Height();
  if (!Form4.Visible) ReportStroke(0, (W * H / kPixelsPerStroke) * S1);
  Form1.BrushImage.SetPixelFormat(PixelFormat::pf24bit);
}

}  // namespace

void ApplyNewPencilSketch(const Bitmap& Src, Bitmap& Dst, int S0, int S1, int S2, int S3, int S4) {
  const int W = Src.Width(), H = Src.Height();
  if (W < 3 || H < 3) {
    // No 3 x 3 gradient fits: the picture comes back as it is.
    Form4.EffectIndex = kEffectId;
    if (&Src != &Dst) Dst = Src;
    ShowProgress(101, 100, 1, 1);
    return;
  }
  Prepare(Src, Dst, S1);
  FillPencilStrokeCache();

  RowTable<> src(const_cast<Bitmap&>(Src));
  RowTable<> page(Dst);
  StampBook stamps;
  const Lookahead ahead(src, W, H, S3 < 255);

  // The number of strokes T grows with the picture, the count slider and
  // half the length slider; the strokes longer than 10 shorten by 5 % every
  // twentieth of the run.
  S1 += S2 / 2;
  const int64_t T = (static_cast<int64_t>(W) * H / kPixelsPerStroke) * S1;
  // Below 20 strokes there is no twentieth of the run to shrink at.
  const int64_t I = T / kShrinkParts;
  int L = S2;

  // Each stroke at a random place: along the edge where the gradient is
  // strong enough, else (with hatching on) a hatch whose chance grows with
  // the darkness.
  for (int64_t c = 0; c <= T; ++c) {
    if (I != 0 && c % I == 0 && L > kShortestShrinking) L = L * 95 / 100;
    ahead.Fetch(RandomSeed);
    const int x = Random(W - 2) + 1;
    const int y = Random(H - 2) + 1;
    const Edge e = GradientAt(src, x, y);
    const int r = Random(2);
    const int A = static_cast<int>(std::floor(e.theta * kDegreesPerRadian + r));
    const uint8_t* px = src[y] + static_cast<size_t>(x) * 3;
    const int N = SumOf(px) / 3;

    if (e.K >= S0) {
      const int s = Random(L);
      const int side = (L * e.K) / kEdgeStrengthScale + s / 2 + kMinSide;
      PaintStamp<EdgePaint>(page, W, H, stamps.Get(A, side), side, x, y, px, N, S4);
    } else if (S3 < 255) {
      const int a = Random(256 - N);
      const int b = Random(S3 * 8);
      if (a >= b) {
        const int M = N * 108 / 100;
        const int side = Random(L) + kMinSide;
        const int q = Random(100);
        int entry;
        if (q >= kHatchFreeBelow)
          entry = y % kHatchRowPeriod == 0 ? kHatchSteep + Random(2) : kHatchFlat + Random(2);
        else
          entry = Random(5) + (px[2] * kHatchRedScale) / 100;
        PaintStamp<HatchPaint>(page, W, H, stamps.Get(entry, side), side, x, y, px, M, S4);
      }
    }

    if (Form2.StopRequested) {
      ShowProgress(101, 100, 1, 1);
      Form4.Image2.CanvasSettings().Pen.Color = clBlack;
      return;
    }
    if (Random(kRefreshOneIn) >= kRefreshFrom) {
      if (Form4.Visible) {
        ShowPreviewProgress(Dst, -1);
      } else {
        if (c % 2 == 0) ReportStroke(c, T);
        host().RefreshDrawing();
      }
      host().ProcessMessages();
    }
  }

  // Strokes are centred off the border and never reach the last row and
  // column, so the page lightens towards its edges, to white at the last
  // ones: the outer lines take the strokes of the lines inside them.
  MirrorBorderFromInside(Dst, kThinBorderLines);

  ShowProgress(101, 100, 1, 1);
  if (Form4.Visible) ShowPreviewProgress(Dst, -1);
}

}  // namespace quill
