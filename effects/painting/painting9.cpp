#include "effects/painting/painting9.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "effects/drawing/edge_strokes.h"
#include "effects/painting/paper_textures.h"
#include "imaging/borders.h"
#include "imaging/canvas.h"
#include "imaging/colour.h"
#include "imaging/parallel.h"
#include "imaging/progress.h"
#include "imaging/runtime.h"

namespace quill {

using namespace rt;

namespace {

constexpr int kEffectIndex = 27;
constexpr uint32_t kPainting9Seed = 1969;
constexpr int kDirections = 150;
constexpr double kDirectionStep = 0.0419;
constexpr int kCyclesPerIteration = 75;
constexpr int kWhiteSeekingPerIteration = 12;
constexpr int kPixelsPerStroke = 40000;
constexpr int kMaxStrokesPerCycle = 100;
constexpr int kEdgeLength = 210;
constexpr int kEdgeStrength = 15;
constexpr int kEdgeThresholdBase = 50;
constexpr int kSeedTries = 10;
constexpr int kWhiteRedraws = 4;
constexpr int kNearWhiteSum = 700;
constexpr int kWalkBudget = 185000;
constexpr int kGrainFromSpan = 20;
constexpr int kGrainStrength = 64;
constexpr int kWetRange = 30;
constexpr int kMaxDiff = 765;
constexpr int kWetBase = 5;
constexpr int kMaxCover = 90;
constexpr int kReportEvery = 25;
constexpr int kShowEvery = 50;
constexpr int kEdgeFloor = 20;
// Blobs of at least this many box pixels are copied, grained and washed on
// the pool, in ranges of this many rows; smaller ones cost less than waking
// the threads.
constexpr int64_t kPoolFromPixels = 1 << 15;
constexpr int kRowsPerRange = 16;
// A walk whose first direction takes at least this many steps walks its
// other directions on the pool, this many directions to a range.
constexpr int kPoolFromSteps = 96;
constexpr int kDirectionsPerRange = 5;
// How far in from the border the washes are thinner than inside.
constexpr int kThinBorderLines = 5;

inline bool IsWhite(const uint8_t* p) { return p[0] == 255 && p[1] == 255 && p[2] == 255; }
inline int ColourDistance(const uint8_t* p, int R0, int G0, int B0) {
  return std::abs(p[2] - R0) + std::abs(p[1] - G0) + std::abs(p[0] - B0);
}
inline uint8_t Clamp255(int v) { return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

struct Directions {
  std::array<float, kDirections> cosine;
  std::array<float, kDirections> sine;
  Directions() {
    for (int i = 0; i < kDirections; ++i) {
      cosine[static_cast<size_t>(i)] = static_cast<float>(std::cos(i * kDirectionStep));
      sine[static_cast<size_t>(i)] = static_cast<float>(std::sin(i * kDirectionStep));
    }
  }
};

inline int OffsetAt(float f, int r) { return static_cast<int>(std::floor(static_cast<double>(f) * r)); }

// Floor(cos x r) and Floor(sin x r) of every direction for the radii a walk
// inside the picture can reach, so the walks look them up.
class OffsetTable {
 public:
  OffsetTable(const Directions& dir, int W, int H)
      : radii_(std::max(W, H) * 3 / 2 + 4), xy_(static_cast<size_t>(kDirections) * radii_ * 2) {
    for (int d = 0; d < kDirections; ++d) {
      int32_t* row = &xy_[static_cast<size_t>(d) * radii_ * 2];
      for (int r = 0; r < radii_; ++r) {
        row[2 * r] = OffsetAt(dir.cosine[static_cast<size_t>(d)], r);
        row[2 * r + 1] = OffsetAt(dir.sine[static_cast<size_t>(d)], r);
      }
    }
  }
  // Radii 0 .. Radii() - 1 of direction d, as (dx, dy) pairs.
  const int32_t* Of(int d) const { return &xy_[static_cast<size_t>(d) * radii_ * 2]; }
  int Radii() const { return radii_; }

 private:
  int radii_;
  std::vector<int32_t> xy_;
};

// The state of one run.
class Painter {
 public:
  Painter(const Bitmap& Src, Bitmap& Dst, Bitmap& C, int Iterations, int BrushSize, int BrushPrecision)
      : src_(const_cast<Bitmap&>(Src)),
        dst_(Dst),
        c_(C),
        cBmp_(C),
        W(Dst.Width()),
        H(Dst.Height()),
        whiteSeeking_(kWhiteSeekingPerIteration * Iterations),
        K((255 - BrushSize) / 20 + 1),
        w_(105 - BrushPrecision),
        M(TextureMean(WatercolorTexture)),
        offsets_(dir_, W, H),
        dirty_(Rect(0, 0, W, H)) {
    outline_.resize(kDirections);
  }

  // One stroke of cycle j.
  void Stroke(int j);
  // The part of Dst changed since it was last shown on the drawing (all of
  // it at first); Shown() empties it.
  const TRect& Dirty() const { return dirty_; }
  void Shown() { dirty_ = TRect{}; }

 private:
  struct Box {
    int minX, minY, maxX, maxY;
  };
  bool ChooseSeed(int j, int& x0, int& y0, int& diff);
  int WalkOne(int d, int budget, int x0, int y0, int R0, int G0, int B0, Box& box) const;
  void WalkRadii(int j, int x0, int y0, int R0, int G0, int B0);
  void CopyRows(int first, int last);
  void GrainRow(int y, int R0, int G0, int B0);
  void WashRow(int y, int x0, int y0, int wet, uint32_t seed, const RandomJump& jump, uint64_t columnDraws,
               uint8_t* F);
  void GrainAndWash(int x0, int y0, int diff, bool grain, int R0, int G0, int B0);

  RowTable<> src_;
  RowTable<> dst_;
  RowTable<> c_;
  Bitmap& cBmp_;
  const int W, H;
  const int whiteSeeking_;
  const int K;
  const int w_;
  const int M;
  const Directions dir_;
  const OffsetTable offsets_;
  std::vector<TPoint> outline_;
  std::array<int, kDirections> steps_{};
  std::vector<Box> boxes_;
  std::vector<uint8_t> cover_;
  int minX_ = 0, minY_ = 0, maxX_ = 0, maxY_ = 0;
  TRect dirty_;
};

// The seed of a stroke: a place where the painting differs enough from the
// source (early strokes look for white first); false when the stroke is
// skipped.
bool Painter::ChooseSeed(int j, int& x0, int& y0, int& diff) {
  const int limit = Random(6 * w_) + 2 * w_;
  diff = 0;
  for (int tries = 0;;) {
    x0 = Random(W - 1);
    y0 = Random(H - 1);
    if (j < whiteSeeking_)
      for (int r = 0; r < kWhiteRedraws && !IsWhite(dst_[y0] + static_cast<size_t>(x0) * 3); ++r) {
        x0 = Random(W - 1);
        y0 = Random(H - 1);
      }
    const uint8_t* s = src_[y0] + static_cast<size_t>(x0) * 3;
    const uint8_t* d = dst_[y0] + static_cast<size_t>(x0) * 3;
    diff = ColourDistance(d, s[2], s[1], s[0]);
    if (IsWhite(d) && s[0] + s[1] + s[2] < kNearWhiteSum) return true;
    if (++tries == kSeedTries) return false;
    if (diff > limit) return true;
  }
}

// The walk of direction d from the seed: the steps it takes (its radius
// before smoothing), growing Box (minX, minY, maxX, maxY) over its pixels.
int Painter::WalkOne(int d, int budget, int x0, int y0, int R0, int G0, int B0, Box& box) const {
  const float cs = dir_.cosine[static_cast<size_t>(d)], sn = dir_.sine[static_cast<size_t>(d)];
  const int32_t* off = offsets_.Of(d);
  const int radii = offsets_.Radii();
  int b = budget, r = 1;
  while (b > 0) {
    const int px = x0 + (r < radii ? off[2 * r] : OffsetAt(cs, r));
    const int py = y0 + (r < radii ? off[2 * r + 1] : OffsetAt(sn, r));
    if (px < 0 || py < 0 || px >= W || py >= H) break;
    box.minX = std::min(box.minX, px);
    box.maxX = std::max(box.maxX, px);
    box.minY = std::min(box.minY, py);
    box.maxY = std::max(box.maxY, py);
    const size_t o = static_cast<size_t>(px) * 3;
    int c = ColourDistance(src_[py] + o, R0, G0, B0) - ColourDistance(dst_[py] + o, R0, G0, B0) / 19;
    if (c > 300) c *= 4;
    else if (c > 120) c *= 2;
    b -= c * K;
    ++r;
  }
  return r;
}

// The 150 radii, the bounding box of the walks and the outline. The walks
// only read the pictures, so long ones (on quiet paint they can cross the
// picture) run on the pool; the smoothing and its draws follow in order.
void Painter::WalkRadii(int j, int x0, int y0, int R0, int G0, int B0) {
  const int budget = (kWalkBudget - 2 * j) / 100;
  Box box{W, H, 0, 0};
  steps_[0] = WalkOne(0, budget, x0, y0, R0, G0, B0, box);
  if (steps_[0] >= kPoolFromSteps) {
    const int ranges = (kDirections - 1 + kDirectionsPerRange - 1) / kDirectionsPerRange;
    boxes_.assign(static_cast<size_t>(ranges), Box{W, H, 0, 0});
    ParallelFor(1, kDirections, kDirectionsPerRange, [&](int first, int last) {
      Box& mine = boxes_[static_cast<size_t>((first - 1) / kDirectionsPerRange)];
      for (int d = first; d < last; ++d) steps_[static_cast<size_t>(d)] = WalkOne(d, budget, x0, y0, R0, G0, B0, mine);
    });
    for (const Box& b : boxes_) {
      box.minX = std::min(box.minX, b.minX);
      box.minY = std::min(box.minY, b.minY);
      box.maxX = std::max(box.maxX, b.maxX);
      box.maxY = std::max(box.maxY, b.maxY);
    }
  } else {
    for (int d = 1; d < kDirections; ++d) steps_[static_cast<size_t>(d)] = WalkOne(d, budget, x0, y0, R0, G0, B0, box);
  }
  minX_ = box.minX;
  minY_ = box.minY;
  maxX_ = box.maxX;
  maxY_ = box.maxY;
  int previous = 0;
  for (int d = 0; d < kDirections; ++d) {
    int r = steps_[static_cast<size_t>(d)];
    if (d > 0 && previous > 0) r = (4 * r + 7 * previous) / 11;
    r = r * (100 - Random(6)) / 100;
    previous = r;
    outline_[static_cast<size_t>(d)] = Point(x0 + OffsetAt(dir_.cosine[static_cast<size_t>(d)], r),
                                             y0 + OffsetAt(dir_.sine[static_cast<size_t>(d)], r));
  }
}

// Rows first .. last - 1 of Dst's box onto the stroke copy.
void Painter::CopyRows(int first, int last) {
  const size_t from = static_cast<size_t>(minX_) * 3, bytes = static_cast<size_t>(maxX_ - minX_ + 1) * 3;
  for (int y = first; y < last; ++y) std::memcpy(c_[y] + from, dst_[y] + from, bytes);
}

// The paper grain on the blob's pixels of row y, indexed with the seed red.
void Painter::GrainRow(int y, int R0, int G0, int B0) {
  const TextureTable& tex = WatercolorTexture;
  uint8_t* p = c_[y];
  const size_t ty = static_cast<size_t>(y % kTexturePeriodY);
  size_t tx = static_cast<size_t>((minX_ + R0) % kTexturePeriodX);
  for (int x = minX_; x <= maxX_; ++x) {
    const size_t here = tx;
    if (++tx == kTexturePeriodX) tx = 0;
    uint8_t* q = p + static_cast<size_t>(x) * 3;
    if (q[2] != R0 || q[1] != G0 || q[0] != B0) continue;
    const int t = tex[here][ty];
    const int g = ((M - t) * kGrainStrength) / 255;
    q[0] = Clamp255(B0 + g);
    q[1] = Clamp255(G0 + g);
    q[2] = Clamp255(R0 + g);
  }
}

// The first and one past the last byte where rows a and b differ (equal
// when they do not), eight bytes at a time.
void DifferingBytes(const uint8_t* a, const uint8_t* b, size_t n, size_t& first, size_t& last) {
  const auto word = [](const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
  };
  size_t i = 0;
  while (i + 8 <= n && word(a + i) == word(b + i)) i += 8;
  while (i < n && a[i] == b[i]) ++i;
  first = last = i;
  if (i == n) return;
  size_t j = n;
  while (j >= i + 8 && word(a + j - 8) == word(b + j - 8)) j -= 8;
  while (a[j - 1] == b[j - 1]) --j;
  last = j;
}

// The wash of row y of the blob into Dst, fading with the distance from the
// seed (x0, y0); Seed is the generator state of the row's first pixel, the
// next pixel's Jump further on, ColumnDraws draws from one column to the
// next. F holds the row's cover per byte. Where the blob copy holds Dst's
// own values the mix gives them back, so only the run of pixels from the
// first to the last that differ is worked (the rest of the box lies outside
// the blob).
void Painter::WashRow(int y, int x0, int y0, int wet, uint32_t seed, const RandomJump& jump, uint64_t columnDraws,
                      uint8_t* F) {
  uint8_t* d = dst_[y] + static_cast<size_t>(minX_) * 3;
  const uint8_t* c = c_[y] + static_cast<size_t>(minX_) * 3;
  size_t firstByte, lastByte;
  DifferingBytes(d, c, static_cast<size_t>(maxX_ - minX_ + 1) * 3, firstByte, lastByte);
  if (firstByte == lastByte) return;
  const int first = static_cast<int>(firstByte / 3), cols = static_cast<int>((lastByte + 2) / 3) - first;
  d += static_cast<size_t>(first) * 3;
  c += static_cast<size_t>(first) * 3;
  if (first > 0) seed = RandomJumpOf(static_cast<uint64_t>(first) * columnDraws).Apply(seed);
  const int64_t dy2 = static_cast<int64_t>(y - y0) * (y - y0);
  // dist = Floor(sqrt(dy^2 + dx^2)), followed along the row: it moves by
  // at most one from one pixel to the next.
  int64_t dx = minX_ + first - x0;
  int64_t dist = static_cast<int64_t>(std::sqrt(static_cast<double>(dy2 + dx * dx)));
  for (int i = 0; i < cols; ++i, ++dx) {
    const int64_t sq = dy2 + dx * dx;
    while (dist * dist > sq) --dist;
    while ((dist + 1) * (dist + 1) <= sq) ++dist;
    int f = wet + static_cast<int>(dist / 6) + static_cast<int>((5ull * seed) >> 32);
    f = f > kMaxCover ? kMaxCover : f;
    F[3 * i] = F[3 * i + 1] = F[3 * i + 2] = static_cast<uint8_t>(f);
    seed = jump.Apply(seed);
  }
  // The mix on every byte, F at most 90: within 16 bits.
  for (size_t i = 0, n = static_cast<size_t>(cols) * 3; i < n; ++i) {
    const uint16_t f = F[i];
    d[i] = static_cast<uint8_t>(static_cast<uint16_t>(f * d[i] + (100 - f) * c[i]) / 100);
  }
}

// The grain (on blobs of some size) and the wash of the blob into Dst, row
// by row. The Random(5) draws of the wash run column by column (pixel (x, y)
// of the box makes draw (x - minX) * rows + (y - minY)); the rows are worked
// with the generator jumped a column's draws from one pixel to the next.
// Rows are independent: each range of rows starts from its own first row's
// generator state, so large blobs are worked on the pool.
void Painter::GrainAndWash(int x0, int y0, int diff, bool grain, int R0, int G0, int B0) {
  const int wet = Random(kWetRange - diff * kWetRange / kMaxDiff) + kWetBase;
  if (minX_ > maxX_ || minY_ > maxY_) return;
  dirty_ = Union(dirty_, Rect(minX_, minY_, maxX_ + 1, maxY_ + 1));
  const int rows = maxY_ - minY_ + 1, cols = maxX_ - minX_ + 1;
  const RandomJump nextColumn = RandomJumpOf(static_cast<uint64_t>(rows));
  const RandomJump nextRow = RandomJumpOf(1);
  const uint32_t seed0 = RandomSeed;
  const auto work = [&](int first, int last, std::vector<uint8_t>& F) {
    F.resize(static_cast<size_t>(cols) * 3);
    uint32_t rowSeed = RandomJumpOf(static_cast<uint64_t>(first - minY_) + 1).Apply(seed0);
    for (int y = first; y < last; ++y) {
      if (grain) GrainRow(y, R0, G0, B0);
      WashRow(y, x0, y0, wet, rowSeed, nextColumn, static_cast<uint64_t>(rows), F.data());
      rowSeed = nextRow.Apply(rowSeed);
    }
  };
  if (static_cast<int64_t>(rows) * cols >= kPoolFromPixels) {
    ParallelFor(minY_, maxY_ + 1, kRowsPerRange, [&](int first, int last) {
      thread_local std::vector<uint8_t> F;
      work(first, last, F);
    });
  } else {
    work(minY_, maxY_ + 1, cover_);
  }
  SkipRandom(static_cast<uint64_t>(rows) * static_cast<uint64_t>(cols));
}

void Painter::Stroke(int j) {
  int x0, y0, diff;
  if (!ChooseSeed(j, x0, y0, diff)) return;
  const uint8_t* s = src_[y0] + static_cast<size_t>(x0) * 3;
  const int R0 = s[2], G0 = s[1], B0 = s[0];
  WalkRadii(j, x0, y0, R0, G0, B0);
  // The blob on the stroke copy, over Dst's box.
  if (minX_ <= maxX_ && minY_ <= maxY_) {
    if (static_cast<int64_t>(maxY_ - minY_ + 1) * (maxX_ - minX_ + 1) >= kPoolFromPixels)
      ParallelFor(minY_, maxY_ + 1, kRowsPerRange, [this](int first, int last) { CopyRows(first, last); });
    else CopyRows(minY_, maxY_ + 1);
  }
  Canvas cv(cBmp_);
  cv.Pen().Color = RGB(R0, G0, B0);
  cv.Pen().Style = PenStyle::psSolid;
  cv.Pen().Width = 1;
  cv.Brush().Color = RGB(R0, G0, B0);
  cv.Brush().Style = BrushStyle::bsSolid;
  cv.Polygon(outline_);
  // Grain on blobs of some size, then the wash.
  GrainAndWash(x0, y0, diff, std::abs(minX_ - maxX_) + std::abs(minY_ - maxY_) >= kGrainFromSpan, R0, G0, B0);
}

// Lightening, when painting over a drawing.
void LightenAll(Bitmap& Dst, int Lighten) {
  ParallelFor(0, Dst.Height(), kRowsPerRange, [&](int first, int last) {
    for (int y = first; y < last; ++y) {
      uint8_t* p = Dst.ScanLine(y);
      for (int x = 0; x < Dst.Width(); ++x, p += 3) {
        const TColor c = LightenPixel(RGB(p[2], p[1], p[0]), Lighten);
        p[0] = static_cast<uint8_t>(GetBValue(c));
        p[1] = static_cast<uint8_t>(GetGValue(c));
        p[2] = static_cast<uint8_t>(GetRValue(c));
      }
    }
  });
}

// The edge layer darkens all but the last row and column.
void DarkenWithEdges(Bitmap& Dst, const Bitmap& E, int EdgeIntensity) {
  const int W = std::min(Dst.Width(), E.Width()), H = std::min(Dst.Height(), E.Height());
  ParallelFor(0, H - 1, kRowsPerRange, [&](int first, int last) {
    for (int y = first; y < last; ++y) {
      uint8_t* p = Dst.ScanLine(y);
      const uint8_t* e = E.ScanLine(y);
      for (int x = 0; x + 1 < W; ++x, p += 3, e += 3) {
        const int g = (std::max<int>(e[0], kEdgeFloor) + std::max<int>(e[1], kEdgeFloor) +
                       std::max<int>(e[2], kEdgeFloor)) / 3;
        for (int c = 0; c < 3; ++c) p[c] = static_cast<uint8_t>(EdgeDarkenChannel(p[c], g, EdgeIntensity));
      }
    }
  });
}

// After every stroke: progress, pumping and the picture so far every 25th
// and 50th cycle; true when the run is to stop. Only the part of Dst changed
// since it was last shown is drawn: the drawing holds the rest (in those
// cycles the picture is shown after every stroke, and a whole 12-megapixel
// copy each time was half the effect's time).
bool Bookkeeping(int j, int steps, const Bitmap& Dst, Painter& painter) {
  if (j % kReportEvery == 0) {
    ShowProgress(j, steps, 2, 2);
    host().ProcessMessages();
    if (j % kShowEvery == 0 && !Form1.ManualBrushMode) {
      if (Form4.Visible) {
        ShowPreviewProgress(Dst, -1);
      } else {
        if (Form1.Busy) {
          const TRect& dirty = painter.Dirty();
          if (dirty.Right > dirty.Left) Canvas(Form1.Image2).CopyRect(dirty, Dst, dirty);
          painter.Shown();
        }
        host().RefreshDrawing();
      }
    }
  }
  if (!Form2.StopRequested) return false;
  ShowProgress(101, 100, 2, 2);
  return true;
}

}  // namespace

TColor LightenPixel(TColor c, int Lighten) {
  uint16_t h, l, s;
  ColorRGBToHLS(c, h, l, s);
  int L = l;
  if (Lighten > 0) {
    int v = ((kHLSMax - s) * 2 + (L - 128) / 2) * 255 / ((255 - Lighten) * 32 + 2);
    if (v < 0) v = 0;
    L = std::min(L + v, kHLSMax);
  }
  const TColor back = ColorHLSToRGB(h, L, s);
  const int add = Lighten / 5;
  return RGB(std::min(255, GetRValue(back) + add), std::min(255, GetGValue(back) + add),
             std::min(255, GetBValue(back) + add));
}

void ApplyPainting9(const Bitmap& Src, Bitmap& Dst, int Iterations, int BrushSize, int BrushPrecision,
                    int EdgeIntensity, int Lighten) {
  // The painting goes over the drawing, or over a white page when asked or
  // when the drawing has another size (it cannot be painted over then).
  Form4.EffectIndex = kEffectIndex;
  Dst.SetPixelFormat(PixelFormat::pf24bit);
  if (Dst.Width() != Src.Width() || Dst.Height() != Src.Height()) {
    Dst.SetSize(Src.Width(), Src.Height());
    Dst.Fill(clWhite);
  }
  if (Form1.EraseBackground) Dst.Fill(clWhite);
  if (Form4.Visible) ClearPreviewToWhite();
  // A fixed seed, the stroke copy and the edge layer.
  RandomSeed = kPainting9Seed;
  EnsurePaperTextures();
  Bitmap C = Dst;
  ShowProgress(0, 100, 1, 2);
  Bitmap E(Src.Width(), Src.Height());
  if (EdgeIntensity > 0) DrawEdgeStrokes(Src, E, kEdgeThresholdBase - EdgeIntensity / 8, kEdgeLength, kEdgeStrength);
  host().ProcessMessages();
  // The strokes, cycle after cycle. The step count is the number of cycles, so the last cycle shows 100 %.
  if (!Dst.Empty()) {
    Painter painter(Src, Dst, C, Iterations, BrushSize, BrushPrecision);
    const int64_t area = static_cast<int64_t>(Src.Width()) * Src.Height();
    const int N = static_cast<int>(std::clamp<int64_t>(area / kPixelsPerStroke, 1, kMaxStrokesPerCycle));
    const int cycles = kCyclesPerIteration * Iterations;
    for (int j = 0; j <= cycles; ++j)
      for (int k = 0; k <= N; ++k) {
        painter.Stroke(j);
        if (Bookkeeping(j, cycles + 1, Dst, painter)) return;
      }
  }
  // Lightening (over a drawing) and the edges.
  C.Clear();
  if (!Form1.EraseBackground) LightenAll(Dst, Lighten);
  DarkenWithEdges(Dst, E, EdgeIntensity);
  // Washes thin out over the outer lines: a walk that meets the border stops
  // there and its radius is then smoothed with its neighbours' and shrunk by
  // up to 5 %, so the blobs end a few lines short of it (more, the larger
  // they are), the fill leaves out their last column and row, and seeds
  // never lie on the last ones; the edge layer, whose strokes only reach the
  // outer lines from inside, darkens them less, and the last not at all.
  // With the largest or smallest blobs, the loosest seeds or a blank page
  // with a few washes, they stayed a light band four or five lines deep
  // (more along the bottom and right). They take the paint of the lines just
  // inside them.
  MirrorBorderFromInside(Dst, kThinBorderLines);
  ShowProgress(101, 100, 2, 2);
  host().RefreshDrawing();
}

}  // namespace quill
