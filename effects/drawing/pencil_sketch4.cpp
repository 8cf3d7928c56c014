#include "effects/drawing/pencil_sketch4.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <new>
#include <string>
#include <type_traits>
#include <vector>

#include "effects/drawing/edge_strokes.h"
#include "imaging/borders.h"
#include "imaging/builtin_pictures.h"
#include "imaging/canvas.h"
#include "imaging/filters.h"
#include "imaging/parallel.h"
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
// Pictures from this size on are painted in bands of rows on the pool, a few
// bands per thread, each at least kMinBandRows rows.
constexpr int64_t kBandsFromPixels = 512 * 1024;
constexpr int kBandsPerThread = 2;
constexpr int kMinBandRows = 32;
// Strokes painted together at least, on such pictures, between repaints of
// the drawing (a few milliseconds of one thread's work).
constexpr size_t kStrokesPerPaint = 16384;
// Strokes one thread settles at a time.
constexpr int kStrokesPerRange = 2048;
// A stamp pixel is painted only where the stroke picture is dark.
constexpr int kDarkAtMost = 240;
// No stroke's centre lies past the border, so the lines near it would get
// fewer strokes and pale over about five lines on photographs; each stroke
// near the border is painted again as its twin past it, on these outer lines
// only (a mirror of the lines inside loses a photograph's own change of
// level towards its border).
constexpr int kTwinLines = 5;
// The last row and column are never painted and the line next to them has
// only the twins' share: these outer lines take the lines inside them.
constexpr int kThinBorderLines = 2;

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
  const Bitmap& stroke = Builtin(i % 3 == 0 ? Repository.PencilStroke2 : Repository.PencilStroke);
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
  if (Builtin(Repository.PencilStroke).Empty() || Builtin(Repository.PencilStroke2).Empty()) return;
  try {
    Bitmap turning(kPencilStrokeSide, kPencilStrokeSide);
    for (int i = 0; i < kPencilStrokeAngles; ++i) {
      if (!PencilStrokeCache[static_cast<size_t>(i)].Empty()) continue;
      if (i > 0 && i % kDotEvery == 0) ShowFillDots(i);
      // The entry goes into the cache only when it is whole.
      PencilStrokeCache[static_cast<size_t>(i)] = MakeEntry(i, turning);
    }
  } catch (const OutOfMemoryError&) {
    ReportNotEnoughMemory();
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
// A stamp is handed out before it is made: the stamps asked for since the
// last MakeAsked are made together, on the pool, before any is painted.
class StampBook {
 public:
  static constexpr int kKeptSide = 128;

  // The stamp stays in place until the next Forget (sides above kKeptSide)
  // or for the run (the others); its pixels are there once MakeAsked ran.
  const Stamp& Get(int entry, int side) {
    if (side > kKeptSide) {
      large_.emplace_back();
      asked_.push_back(Order{entry, side, &large_.back()});
      return large_.back();
    }
    Slot& s = slots_[static_cast<size_t>(entry) * (kKeptSide + 1) + static_cast<size_t>(side)];
    if (!s.asked) {
      asked_.push_back(Order{entry, side, &s.pixels});
      s.asked = true;
    }
    return s.pixels;
  }

  // Makes every stamp asked for and not yet made.
  void MakeAsked() {
    if (asked_.size() < kPoolFromStamps) {
      for (const Order& o : asked_) Build(o, work_);
    } else {
      ParallelFor(0, static_cast<int>(asked_.size()), kStampsPerRange, [this](int first, int last) {
        Bitmap work;
        for (int i = first; i < last; ++i) Build(asked_[static_cast<size_t>(i)], work);
      });
    }
    asked_.clear();
  }

  // Lets go of the large stamps handed out so far (made or not).
  void Forget() {
    MakeAsked();
    large_.clear();
  }

 private:
  static constexpr size_t kPoolFromStamps = 8;
  static constexpr int kStampsPerRange = 4;

  struct Slot {
    bool asked = false;
    Stamp pixels;
  };
  struct Order {
    int entry, side;
    Stamp* out;
  };

  static void Build(const Order& o, Bitmap& work) {
    Stamp& out = *o.out;
    const int side = o.side;
    out.clear();
    work.CanvasSettings().Brush.Color = clWhite;
    work.SetSize(side, side);
    ResizeBilinear(PencilStrokeCache[static_cast<size_t>(o.entry)], work);
    for (int j = 0; j < side; ++j) {
      const uint8_t* p = work.ScanLine(j);
      for (int i = 0; i < side; ++i, p += 3)
        if (p[0] <= kDarkAtMost && p[1] <= kDarkAtMost && p[2] <= kDarkAtMost)
          out.push_back(StampPixel{static_cast<uint8_t>(i), static_cast<uint8_t>(j), p[0], p[1], p[2]});
    }
  }

  std::vector<Slot> slots_ = std::vector<Slot>(static_cast<size_t>(kPencilStrokeAngles) * (kKeptSide + 1));
  // Stamps of the rare large sides, made afresh each time they are asked for.
  std::deque<Stamp> large_;
  std::vector<Order> asked_;
  Bitmap work_;
};

inline int Clamp255(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

// One stroke as drawn: its stamp, where it lands, how it is mixed in.
struct PlacedStroke {
  const Stamp* stamp;
  int entry;
  int x0, y0, side;
  int M;
  int off[3];  // per-channel offsets from the source pixel's colour
  bool hatch;
};

// The offsets of the source pixel's colour for a stroke kind.
template <typename P>
PlacedStroke Place(int entry, int side, int x, int y, const uint8_t* src, int M, int S4) {
  PlacedStroke st{nullptr, entry, x - side / 2, y - side / 2, side, M, {0, 0, 0}, std::is_same<P, HatchPaint>::value};
  for (int c = 0; c < 3; ++c) st.off[c] = ((S4 * src[c] + (255 - S4) * M) / 255 - P::base) / P::divisor;
  return st;
}

// Mixes the stamp into the page rows [rowFirst, rowLast) with the page
// weight k and the stroke's offsets, its corner at (x0, y0); the page's last
// row and column are never painted. A twin paints only the lines within
// kTwinLines of the border.
template <typename P>
void PaintStamp(const RowTable<>& page, int W, int H, int rowFirst, int rowLast, const PlacedStroke& st, int x0,
                int y0, bool twin) {
  const int side = st.side, M = st.M;
  constexpr int kk = P::k, k1 = P::k + 1;
  const int inv = 256 - M;
  const int ja = std::max(0, rowFirst - y0), jb = std::min(side, rowLast - y0);
  if (ja >= jb || x0 >= W - 1 || x0 + side <= 0) return;
  // Ask for every page row the stamp covers at once, before the first is
  // needed, so that their fetches overlap.
  for (int j = ja; j < jb; ++j) {
    const int py = y0 + j;
    const int xa = x0 < 0 ? 0 : x0, xb = x0 + side - 1 < W ? x0 + side - 1 : W - 1;
    __builtin_prefetch(page[py] + static_cast<size_t>(xa) * 3, 1);
    __builtin_prefetch(page[py] + static_cast<size_t>(xb) * 3, 1);
  }
  const int innerX0 = kTwinLines, innerX1 = W - 1 - kTwinLines;
  const int innerY0 = kTwinLines, innerY1 = H - 1 - kTwinLines;
  for (const StampPixel& s : *st.stamp) {
    const int px = x0 + s.i, py = y0 + s.j;
    if (px < 0 || px >= W - 1 || py < rowFirst || py >= rowLast) continue;
    if (twin && px >= innerX0 && px < innerX1 && py >= innerY0 && py < innerY1) continue;
    uint8_t* d = page[py] + static_cast<size_t>(px) * 3;
    const int sv[3] = {s.b, s.g, s.r};
    for (int c = 0; c < 3; ++c) {
      const int v = (kk * d[c] + (M * d[c] + inv * sv[c]) / 256) / k1;
      d[c] = static_cast<uint8_t>(Clamp255(v + st.off[c]));
    }
  }
}

// Where the stroke centred at c on a line of n pixels (centres 1 .. n-2)
// would have a twin centred past the border: 1 - c before the first pixel,
// 2n - 3 - c past the last; the twins fill the centres 0, -1, ... and n-1,
// n, ... that no stroke takes.
inline int TwinCentre(int c, int n) { return 2 * c < n - 1 ? 1 - c : 2 * n - 3 - c; }

// Paints the stroke and then, near the border, its twins past it: no
// stroke's centre lies past the border, so the lines near it would miss the
// strokes that would have come from there and pale over about five lines.
// The twins give them back, and leave every line further in as it is.
template <typename P>
void PaintWithTwins(const RowTable<>& page, int W, int H, int rowFirst, int rowLast, const PlacedStroke& st) {
  PaintStamp<P>(page, W, H, rowFirst, rowLast, st, st.x0, st.y0, false);
  const int half = st.side / 2;
  const int tx0 = TwinCentre(st.x0 + half, W) - half, ty0 = TwinCentre(st.y0 + half, H) - half;
  PaintStamp<P>(page, W, H, rowFirst, rowLast, st, tx0, st.y0, true);
  PaintStamp<P>(page, W, H, rowFirst, rowLast, st, st.x0, ty0, true);
  PaintStamp<P>(page, W, H, rowFirst, rowLast, st, tx0, ty0, true);
}

// Paints the strokes, in order, on the page rows [rowFirst, rowLast).
void PaintStrokes(const RowTable<>& page, int W, int H, int rowFirst, int rowLast,
                  const std::vector<PlacedStroke>& strokes) {
  for (const PlacedStroke& st : strokes) {
    if (st.y0 >= rowLast || st.y0 + st.side <= rowFirst) continue;
    if (st.hatch)
      PaintWithTwins<HatchPaint>(page, W, H, rowFirst, rowLast, st);
    else
      PaintWithTwins<EdgePaint>(page, W, H, rowFirst, rowLast, st);
  }
}

inline int SumOf(const uint8_t* p) { return p[0] + p[1] + p[2]; }

// Edge strength and direction index at an interior pixel.
struct Edge {
  int K;
  double theta;
};
struct Gradient {
  int gx, gy;
};
inline Gradient GradientSums(const RowTable<>& src, int x, int y) {
  const uint8_t* u = src[y - 1];
  const uint8_t* m = src[y];
  const uint8_t* d = src[y + 1];
  const size_t l = static_cast<size_t>(x - 1) * 3, c = static_cast<size_t>(x) * 3, r = static_cast<size_t>(x + 1) * 3;
  auto g = [](const uint8_t* p) { return SumOf(p) / 3; };
  auto g2 = [](const uint8_t* p) { return (2 * SumOf(p)) / 3; };
  return Gradient{g(u + l) + g2(m + l) + g(d + l) - g(u + r) - g2(m + r) - g(d + r),
                  g(u + l) + g2(u + c) + g(u + r) - g(d + l) - g2(d + c) - g(d + r)};
}
inline int StrengthOf(const Gradient& g) { return (std::abs(g.gx) + std::abs(g.gy)) / 8; }
Edge GradientAt(const RowTable<>& src, int x, int y) {
  const Gradient g = GradientSums(src, x, y);
  Edge e;
  e.K = StrengthOf(g);
  e.theta = g.gx != 0 ? std::atan(static_cast<double>(g.gy) / static_cast<double>(g.gx)) + kAlongEdge : 0.0;
  return e;
}

// What the choice of a stroke's numbers needs of its place, for every
// interior pixel, made before the first stroke: whether the edge there is
// strong enough for an edge stroke, and the pixel's grey. Far smaller than
// the source, so the strokes' random places mostly find it in the caches.
class PixelFacts {
 public:
  PixelFacts(const RowTable<>& src, int W, int H, int S0, bool pooled) : W_(W), words_((W + 63) / 64) {
    try {
      grey_.resize(static_cast<size_t>(W) * H);
      edge_.resize(static_cast<size_t>(words_) * H);
    } catch (const std::bad_alloc&) {
      throw OutOfMemoryError();
    }
    const auto rows = [&](int first, int last) {
      for (int y = first; y < last; ++y) {
        const uint8_t* m = src[y];
        uint8_t* g = grey_.data() + static_cast<size_t>(y) * W;
        uint64_t* e = edge_.data() + static_cast<size_t>(y) * words_;
        for (int x = 1; x <= W - 2; ++x) {
          g[x] = static_cast<uint8_t>(SumOf(m + static_cast<size_t>(x) * 3) / 3);
          if (StrengthOf(GradientSums(src, x, y)) >= S0) e[x >> 6] |= uint64_t{1} << (x & 63);
        }
      }
    };
    if (pooled)
      ParallelFor(1, H - 1, kFactRowsPerRange, rows);
    else
      rows(1, H - 1);
  }
  bool Edge(int x, int y) const { return (edge_[static_cast<size_t>(y) * words_ + (x >> 6)] >> (x & 63)) & 1u; }
  int Grey(int x, int y) const { return grey_[static_cast<size_t>(y) * W_ + x]; }
  void Prefetch(int x, int y) const {
    __builtin_prefetch(grey_.data() + static_cast<size_t>(y) * W_ + x);
    __builtin_prefetch(edge_.data() + static_cast<size_t>(y) * words_ + (x >> 6));
  }

 private:
  static constexpr int kFactRowsPerRange = 32;
  int W_, words_;
  std::vector<uint8_t> grey_;
  std::vector<uint64_t> edge_;  // a row's bits start on a word of their own
};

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

// The strokes land at random places all over the picture. A stroke draws
// 4, 5, 6 or 9 numbers (no hatching; an edge stroke; a hatching stroke
// skipped; one drawn), so at the start of a stroke the generator's state
// already tells where the strokes after it can be: the numbers the next
// kDepth strokes can take together are few, and the facts of each place the
// stroke kDepth ahead can take are fetched now. Only a hint to the processor:
// nothing read or written changes.
class Lookahead {
 public:
  static constexpr int kDepth = 3;

  Lookahead(const PixelFacts& facts, int W, int H, bool hatching) : facts_(facts), W_(W), H_(H) {
    // Without hatching a stroke draws 5 (edge) or 4 numbers.
    const std::vector<int> draws = hatching ? std::vector<int>{5, 6, 9} : std::vector<int>{4, 5};
    std::vector<int> sums{0};
    for (int d = 0; d < kDepth; ++d) {
      std::vector<int> next;
      for (int s : sums)
        for (int k : draws) next.push_back(s + k);
      std::sort(next.begin(), next.end());
      next.erase(std::unique(next.begin(), next.end()), next.end());
      sums = next;
    }
    for (int s : sums) adv_.push_back(RandomJumpOf(static_cast<uint64_t>(s + 1)));
  }
  // At the start of a stroke whose generator state is `seed`: hints the
  // facts of every place the stroke kDepth ahead can take.
  void Fetch(uint32_t seed) const {
    for (const RandomJump& j : adv_) {
      const uint32_t sx = j.Apply(seed), sy = sx * kRandomMultiplier + 1u;
      const int x = static_cast<int>((static_cast<uint64_t>(static_cast<uint32_t>(W_ - 2)) * sx) >> 32) + 1;
      const int y = static_cast<int>((static_cast<uint64_t>(static_cast<uint32_t>(H_ - 2)) * sy) >> 32) + 1;
      facts_.Prefetch(x, y);
    }
  }

 private:
  const PixelFacts& facts_;
  int W_, H_;
  std::vector<RandomJump> adv_;
};

// A stroke as its numbers were drawn; where its stamp goes and how it looks
// are worked out from the source afterwards (Settle).
struct DrawnStroke {
  int x, y;
  int size;   // edge: the drawn s; hatch: the side
  int entry;  // edge: L; hatch: the entry, or the drawn 0..4 to add to the red's
  uint8_t r;  // edge: the drawn 0 or 1
  bool hatch, byRed;
};

// The stamp, place and mixing of a drawn stroke (its stamp still to be
// looked up).
PlacedStroke Settle(const RowTable<>& src, const DrawnStroke& d, int S4) {
  const uint8_t* px = src[d.y] + static_cast<size_t>(d.x) * 3;
  const int N = SumOf(px) / 3;
  if (!d.hatch) {
    const Edge e = GradientAt(src, d.x, d.y);
    const int A = static_cast<int>(std::floor(e.theta * kDegreesPerRadian + d.r));
    const int L = d.entry;
    const int side = (L * e.K) / kEdgeStrengthScale + d.size / 2 + kMinSide;
    return Place<EdgePaint>(A, side, d.x, d.y, px, N, S4);
  }
  const int M = N * 108 / 100;
  const int entry = d.byRed ? d.entry + (px[2] * kHatchRedScale) / 100 : d.entry;
  return Place<HatchPaint>(entry, d.size, d.x, d.y, px, M, S4);
}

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
  // Large pictures are worked on the pool: their facts, the strokes' looks
  // and their painting, the page in bands of rows that threads paint side by
  // side. Every stroke is painted band by band in the order the strokes were
  // drawn, so each pixel sees the strokes over it in that order.
  const bool pooled = static_cast<int64_t>(W) * H >= kBandsFromPixels;
  const PixelFacts facts(src, W, H, S0, pooled);
  const Lookahead ahead(facts, W, H, S3 < 255);

  // The number of strokes T grows with the picture, the count slider and
  // half the length slider; the strokes longer than 10 shorten by 5 % every
  // twentieth of the run.
  S1 += S2 / 2;
  const int64_t T = (static_cast<int64_t>(W) * H / kPixelsPerStroke) * S1;
  // Below 20 strokes there is no twentieth of the run to shrink at.
  const int64_t I = T / kShrinkParts;
  int L = S2;

  const int paintRows = H - 1;
  const int bands = pooled ? std::max(1, std::min(kBandsPerThread * ThreadCount(), paintRows / kMinBandRows)) : 1;
  std::vector<DrawnStroke> drawn;
  std::vector<PlacedStroke> placed;
  const auto paintDrawn = [&] {
    placed.resize(drawn.size());
    const auto settle = [&](int first, int last) {
      for (int i = first; i < last; ++i)
        placed[static_cast<size_t>(i)] = Settle(src, drawn[static_cast<size_t>(i)], S4);
    };
    if (pooled)
      ParallelFor(0, static_cast<int>(drawn.size()), kStrokesPerRange, settle);
    else
      settle(0, static_cast<int>(drawn.size()));
    for (PlacedStroke& st : placed) st.stamp = &stamps.Get(st.entry, st.side);
    stamps.MakeAsked();
    if (bands == 1) {
      PaintStrokes(page, W, H, 0, paintRows, placed);
    } else {
      ParallelFor(0, bands, 1, [&](int first, int last) {
        for (int b = first; b < last; ++b)
          PaintStrokes(page, W, H, static_cast<int>(static_cast<int64_t>(paintRows) * b / bands),
                       static_cast<int>(static_cast<int64_t>(paintRows) * (b + 1) / bands), placed);
      });
    }
    drawn.clear();
    stamps.Forget();
  };

  // A repaint of the preview shows the page as it is; a large page is
  // painted in longer runs of strokes, the drawing repainted meanwhile
  // showing the page as of the last run.
  const auto repaint = [&](int64_t c) {
    if (Form4.Visible || !pooled || drawn.size() >= kStrokesPerPaint) paintDrawn();
    if (Form4.Visible) {
      ShowPreviewProgress(Dst, -1);
    } else {
      if (c % 2 == 0) ReportStroke(c, T);
      host().RefreshDrawing();
    }
    host().ProcessMessages();
  };

  // Each stroke at a random place: along the edge where the gradient is
  // strong enough, else (with hatching on) a hatch whose chance grows with
  // the darkness. Which numbers a stroke draws depends on its place's facts
  // alone, and where it goes and what it looks like on the source, so the
  // strokes up to the next look at the page (a repaint of the drawing or of
  // the preview, or the stop) are drawn first and then painted together.
  for (int64_t c = 0; c <= T; ++c) {
    if (I != 0 && c % I == 0 && L > kShortestShrinking) L = L * 95 / 100;
    ahead.Fetch(RandomSeed);
    const int x = Random(W - 2) + 1;
    const int y = Random(H - 2) + 1;
    const int r = Random(2);

    if (facts.Edge(x, y)) {
      const int s = Random(L);
      drawn.push_back(DrawnStroke{x, y, s, L, static_cast<uint8_t>(r), false, false});
    } else if (S3 < 255) {
      const int N = facts.Grey(x, y);
      const int a = Random(256 - N);
      const int b = Random(S3 * 8);
      if (a >= b) {
        const int side = Random(L) + kMinSide;
        const int q = Random(100);
        if (q >= kHatchFreeBelow) {
          const int entry = y % kHatchRowPeriod == 0 ? kHatchSteep + Random(2) : kHatchFlat + Random(2);
          drawn.push_back(DrawnStroke{x, y, side, entry, 0, true, false});
        } else {
          drawn.push_back(DrawnStroke{x, y, side, Random(5), 0, true, true});
        }
      }
    }

    if (Form2.StopRequested) {
      paintDrawn();
      ShowProgress(101, 100, 1, 1);
      Form4.Image2.CanvasSettings().Pen.Color = clBlack;
      return;
    }
    if (Random(kRefreshOneIn) >= kRefreshFrom) repaint(c);
  }
  paintDrawn();

  // With the first slider at its least every pixel lays an edge stroke, and
  // the strokes the border cuts thin the lines near it deeper than the
  // twins reach: the outer four lines on the left of a busy picture stood
  // 12 to 15 levels paler than the lines inside. They take the drawing's
  // level just inside them, less the photograph's own step there, taken
  // broadly along the side (narrowly, the photograph's own thin lines along
  // its sides came into the outer lines darker than the drawing follows
  // them inside); the two outermost take theirs from the copy below.
  LevelBorderLines(Src, Dst, kLevelReachBroad);
  // The strokes never reach the last row and column, white still: the
  // outer lines take the lines inside them.
  MirrorBorderFromInside(Dst, LinesThatMirror(Dst, kThinBorderLines));

  ShowProgress(101, 100, 1, 1);
  if (Form4.Visible) ShowPreviewProgress(Dst, -1);
}

}  // namespace quill
