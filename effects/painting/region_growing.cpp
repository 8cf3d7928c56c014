#include "effects/painting/region_growing.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "effects/painting/paper_textures.h"
#include "imaging/canvas.h"
#include "imaging/colour.h"
#include "imaging/parallel.h"
#include "imaging/progress.h"
#include "imaging/runtime.h"

namespace quill {

using namespace rt;

namespace {

// The marker colour of the part of a patch connected to its seed.
constexpr uint8_t kOrangeRed = 255;
constexpr uint8_t kOrangeGreen = 127;
constexpr uint8_t kOrangeBlue = 0;
constexpr TColor kOrange = RGB(kOrangeRed, kOrangeGreen, kOrangeBlue);
constexpr int kSeedTries = 151;
constexpr int kIterationsPerSide = 100;
// A seed needs one channel below this: bright white areas seed nothing.
constexpr int kSeedChannelBelow = 250;
// The tolerance grows with the iteration number, faster in the live preview.
constexpr int kFullSizeShift = 9;
constexpr int kPreviewShift = 5;
// A growth that ends at this ring or earlier paints nothing.
constexpr int kLargestEmptyRadius = 3;
// Colours written by the growth stay below the white of "unpainted".
constexpr int kPaintedMax = 254;
constexpr uint32_t kDrawEvery = 150;
constexpr uint32_t kProgressEvery = 33;
constexpr int kGrowthSteps = 85;
constexpr int kJitterRange = 24;
constexpr int kJitterBelow = 8;
// Gap pass: a white marker pixel with this many patch pixels in its 5 x 5
// window is painted with the patch.
constexpr int kGapNeighbours = 8;
constexpr int kEdgeDarkenFrom = 5;
// Growths reaching this ring go on in blocks of rings judged on the pool:
// the rings read only the pictures, and the marker values they mark over
// are kept until the block's stop is known. Blocks start at kFirstBlock rings and
// double up to kLargestBlock; a block is cut into one range of rings a
// thread (neighbouring rings cost nearly the same), none under
// kLeastRingsPerRange.
constexpr int kBlocksFromRing = 48;
constexpr int kFirstBlock = 16;
constexpr int kLargestBlock = 64;
constexpr int kLeastRingsPerRange = 2;
// Patches whose box holds this many pixels are scanned, painted and cleared
// on the pool, in ranges of this many rows.
constexpr int64_t kPoolFromPixels = 1 << 15;
constexpr int kRowsPerRange = 16;
constexpr int kFinishRowsPerRange = 32;
// The flag of a painted pixel in the column-major copy of the pictures.
constexpr uint32_t kPainted = 1u << 24;

inline uint8_t Clamp(int v, int hi) { return static_cast<uint8_t>(v < 0 ? 0 : (v > hi ? hi : v)); }
inline bool IsWhite(const uint8_t* p) { return p[0] == 255 && p[1] == 255 && p[2] == 255; }
inline bool IsOrange(const uint8_t* p) { return p[1] == kOrangeGreen && p[2] == kOrangeRed && p[0] == kOrangeBlue; }
// Eight pixels (24 bytes) all white.
inline bool AllWhite8(const uint8_t* p) {
  uint64_t a, b, c;
  std::memcpy(&a, p, 8);
  std::memcpy(&b, p + 8, 8);
  std::memcpy(&c, p + 16, 8);
  return (a & b & c) == ~0ull;
}

// The textured value of a base colour b at texture value t.
inline int Textured(int b, int M, int t, int S) { return b + ((M - t) * S) / 255; }
inline int TextureAt(const TextureTable& tex, int X, int Y) {
  return tex[static_cast<size_t>(X % kTexturePeriodX)][static_cast<size_t>(Y % kTexturePeriodY)];
}

// What a ring does to the marker besides finding its runs.
enum class RingWork {
  Mark,  // marks its matches
  Keep,  // marks them, each pixel once, keeping the marker's earlier non-white values in a log
  Undo,  // turns its matches white again (the log then puts back the earlier values)
};

// Marker values a ring marked over, to be put back when the ring turns out
// to lie past the growth's end.
struct MarkLog {
  std::vector<std::pair<uint8_t*, uint32_t>> entries;
};

// Runs Body(first, last) over rows [Y0, Y1] in ranges on the pool when the
// box of those rows and Columns columns is large and there are threads to
// share it, else at once.
template <class Body>
void OverRows(int Y0, int Y1, int Columns, int Grain, const Body& body) {
  if (Y0 > Y1) return;
  if (static_cast<int64_t>(Y1 - Y0 + 1) * Columns >= kPoolFromPixels && ThreadCount() > 1)
    ParallelFor(Y0, Y1 + 1, Grain, body);
  else
    body(Y0, Y1 + 1);
}

// The orange pixels of rows first .. last - 1, columns xa .. xb: their
// source sums, count and bounding box.
struct PatchScan {
  int64_t sums[3] = {0, 0, 0};
  int count = 0;
  int minX = INT32_MAX, maxX = -1, minY = INT32_MAX, maxY = -1;
};

// One run of the seeded growth.
class Grower {
 public:
  Grower(const Bitmap& Src, Bitmap& Dst, Bitmap& Marker, const region::GrowthRules& rules)
      : src_(const_cast<Bitmap&>(Src)),
        dst_(Dst),
        dstBmp_(Dst),
        mark_(Marker),
        marker_(Marker),
        rules_(rules),
        W(Src.Width()),
        H(Src.Height()),
        tex_(rules.watercolour ? WatercolorTexture : ImpastoTexture),
        M(TextureMean(tex_)),
        dirty_(Rect(0, 0, W, H)),
        srcStride_(static_cast<ptrdiff_t>(Src.Stride())) {
    marker_.CanvasSettings().Brush.Color = kOrange;
    marker_.CanvasSettings().Brush.Style = BrushStyle::bsSolid;
  }

  bool Run();

 private:
  struct Patch {
    int x0, y0, k;
    int R, G, B;  // the colour to paint (jittered for the textured policy)
    int minX, maxX, minY, maxY;
  };

  bool ChooseSeed(int& x0, int& y0) const;
  template <RingWork Work>
  int Ring(int x0, int y0, int k, int T, int R0, int G0, int B0, MarkLog* log = nullptr) const;
  int Grow(int x0, int y0, uint32_t n);
  void ExtractPatch(Patch& p, int64_t sums[3], int& count);
  void PaintAt(const Patch& p, int x, int y, uint8_t* d) const;
  void ColourPass(const Patch& p);
  void GapPass(const Patch& p);
  void ClearMarker(const Patch& p);
  void Bookkeeping(uint32_t n);
  void CopyColumns();
  uint32_t* Column(int x) const { return columns_.get() + static_cast<size_t>(x) * static_cast<size_t>(H); }
  void MarkPainted(int x, int y) const { Column(x)[y] |= kPainted; }

  RowTable<> src_;
  RowTable<> dst_;
  const Bitmap& dstBmp_;
  RowTable<> mark_;
  Bitmap& marker_;
  const region::GrowthRules& rules_;
  const int W, H;
  const TextureTable& tex_;
  const int M;
  uint32_t P = 0;
  TRect dirty_;  // the part of Dst changed since it was last shown
  std::vector<int> ringMatches_;
  std::vector<MarkLog> ringLogs_;
  std::vector<PatchScan> scans_;
  const ptrdiff_t srcStride_;  // Src, Dst and the marker share their row layout
  // Src and Dst's painted pixels column by column, for the rings' columns:
  // walked in the rows' layout, each of their pixels lay a row apart.
  std::unique_ptr<uint32_t[]> columns_;
};

bool Grower::ChooseSeed(int& x0, int& y0) const {
  for (int t = 0; t < kSeedTries; ++t) {
    x0 = Random(W - 1);
    y0 = Random(H - 1);
    const uint8_t* d = dst_[y0] + static_cast<size_t>(x0) * 3;
    const uint8_t* s = src_[y0] + static_cast<size_t>(x0) * 3;
    if (IsWhite(d) && (s[0] < kSeedChannelBelow || s[1] < kSeedChannelBelow || s[2] < kSeedChannelBelow))
      return true;
  }
  return false;
}

// One unpainted position of a ring's side, source channels B, G, R, its
// marker pixel `m`: a match extends the run and is marked as Work says
// (`mark` false leaves a Keep match unmarked: another side marks it); any
// other colour breaks the run. Painted positions never come here, so they
// are skipped without breaking a run.
template <RingWork Work>
inline __attribute__((always_inline)) void RingStep(int B, int G, int R, uint8_t* m, int R0, int G0, int B0, int T,
                                                    MarkLog* log, bool mark, int& run, int& best) {
  const int dist = std::abs(R - R0) + std::abs(G - G0) + std::abs(B - B0);
  if (dist >= T) {
    run = 0;
    return;
  }
  if (Work == RingWork::Undo) {
    m[0] = m[1] = m[2] = 255;
  } else if (Work == RingWork::Mark || mark) {
    if (Work == RingWork::Keep && !IsWhite(m))
      log->entries.emplace_back(m, static_cast<uint32_t>(m[0] | (m[1] << 8) | (m[2] << 16)));
    m[0] = static_cast<uint8_t>(B0);
    m[1] = static_cast<uint8_t>(G0);
    m[2] = static_cast<uint8_t>(R0);
  }
  ++run;
  best = run > best ? run : best;
}

// A pixel of the column-major copy: the source's B, G, R in the low three
// bytes, kPainted set once Dst is painted there.
inline uint32_t ColumnPixel(const uint8_t* s, const uint8_t* d) {
  return static_cast<uint32_t>(s[0] | (s[1] << 8) | (s[2] << 16)) | (IsWhite(d) ? 0 : kPainted);
}
template <RingWork Work>
inline __attribute__((always_inline)) void ColumnStep(uint32_t v, uint8_t* m, int R0, int G0, int B0, int T,
                                                      MarkLog* log, bool mark, int& run, int& best) {
  if (v & kPainted) return;
  RingStep<Work>(static_cast<int>(v & 255), static_cast<int>((v >> 8) & 255), static_cast<int>(v >> 16), m, R0, G0,
                 B0, T, log, mark, run, best);
}

// A row side of a ring: `n` pixels from `s` (source), `d` (Dst) and `m`
// (marker), all inside the picture. Returns the longest run of matches.
template <RingWork Work>
inline __attribute__((always_inline)) int RowSide(const uint8_t* s, const uint8_t* d, uint8_t* m, int n, int R0,
                                                  int G0, int B0, int T, MarkLog* log = nullptr) {
  int run = 0, best = 0;
  for (int i = 0; i < n; ++i, s += 3, d += 3, m += 3)
    if (IsWhite(d)) RingStep<Work>(s[0], s[1], s[2], m, R0, G0, B0, T, log, true, run, best);
  return best;
}

// A column side: `n` pixels of the column-major copy from `c`, the marker
// from `m`, `stride` bytes a row. Keep leaves the first and last positions
// unmarked where skipFirst and skipLast say the rows mark them.
template <RingWork Work>
inline __attribute__((always_inline)) int ColumnSide(const uint32_t* c, uint8_t* m, ptrdiff_t stride, int n, int R0,
                                                     int G0, int B0, int T, MarkLog* log = nullptr,
                                                     bool skipFirst = false, bool skipLast = false) {
  int run = 0, best = 0;
  for (int i = 0; i < n; ++i, m += stride)
    ColumnStep<Work>(c[i], m, R0, G0, B0, T, log, !((skipFirst && i == 0) || (skipLast && i == n - 1)), run, best);
  return best;
}

// Ring k around the seed at tolerance T: the sum of its four sides' longest
// runs, doing Work on the marker.
template <RingWork Work>
int Grower::Ring(int x0, int y0, int k, int T, int R0, int G0, int B0, MarkLog* log) const {
  const int xa = std::max(x0 - k, 0), xb = std::min(x0 + k, W - 1);
  const int ya = std::max(y0 - k, 0), yb = std::min(y0 + k, H - 1);
  int m = 0;
  const size_t ox = static_cast<size_t>(xa) * 3;
  const int nx = xb - xa + 1, ny = yb - ya + 1;
  for (int y : {y0 - k, y0 + k})
    if (y >= 0 && y < H) m += RowSide<Work>(src_[y] + ox, dst_[y] + ox, mark_[y] + ox, nx, R0, G0, B0, T, log);
  // The corners of the columns lie on the rows where those are inside.
  for (int x : {x0 - k, x0 + k})
    if (x >= 0 && x < W) {
      m += ColumnSide<Work>(Column(x) + ya, mark_[ya] + static_cast<size_t>(x) * 3, srcStride_, ny, R0, G0, B0, T,
                            log, y0 - k >= 0, y0 + k < H);
    }
  return m;
}

// The ring growth around the seed; returns the final radius. The rings
// read only the source and Dst and write only the marker, each its own
// pixels, so from kBlocksFromRing on blocks of rings are grown on the pool,
// each ring logging the marker values it marks over; the block's stop is
// then found in order and the rings past it are put back.
int Grower::Grow(int x0, int y0, uint32_t n) {
  const uint8_t* seed = src_[y0] + static_cast<size_t>(x0) * 3;
  const int R0 = seed[2], G0 = seed[1], B0 = seed[0];
  const int L = std::max(std::max(x0, W - x0), std::max(y0, H - y0));
  const int shift = Form1.Busy ? kFullSizeShift : kPreviewShift;
  const int threads = ThreadCount();
  const bool blocks = threads > 1;
  int k = 1;
  for (; k <= L && (!blocks || k < kBlocksFromRing); ++k) {
    const int T = region::RingTolerance(rules_.T2, k, n, shift);
    if (region::RingEndsGrowth(k, Ring<RingWork::Mark>(x0, y0, k, T, R0, G0, B0))) return k;
  }
  for (int size = kFirstBlock; k <= L; size = std::min(2 * size, kLargestBlock)) {
    const int last = std::min(L, k + size - 1);
    const size_t count = static_cast<size_t>(last - k + 1);
    ringMatches_.resize(count);
    if (ringLogs_.size() < count) ringLogs_.resize(count);
    const int grain = std::max(kLeastRingsPerRange, (static_cast<int>(count) + threads - 1) / threads);
    ParallelFor(k, last + 1, grain, [&](int first, int end) {
      for (int r = first; r < end; ++r) {
        MarkLog& log = ringLogs_[static_cast<size_t>(r - k)];
        log.entries.clear();
        ringMatches_[static_cast<size_t>(r - k)] =
            Ring<RingWork::Keep>(x0, y0, r, region::RingTolerance(rules_.T2, r, n, shift), R0, G0, B0, &log);
      }
    });
    int stop = 0;
    for (int r = k; r <= last && stop == 0; ++r)
      if (region::RingEndsGrowth(r, ringMatches_[static_cast<size_t>(r - k)])) stop = r;
    if (stop) {
      if (stop < last)
        ParallelFor(stop + 1, last + 1, 1, [&](int first, int end) {
          for (int r = first; r < end; ++r) {
            Ring<RingWork::Undo>(x0, y0, r, region::RingTolerance(rules_.T2, r, n, shift), R0, G0, B0);
            for (const auto& e : ringLogs_[static_cast<size_t>(r - k)].entries) {
              e.first[0] = static_cast<uint8_t>(e.second);
              e.first[1] = static_cast<uint8_t>(e.second >> 8);
              e.first[2] = static_cast<uint8_t>(e.second >> 16);
            }
          }
        });
      return stop;
    }
    k = last + 1;
  }
  return L + 1;
}

// The part of the marks connected to the seed turns orange; its source
// sums, count and bounding box over the patch's square (the sums are the
// same in any order, so large squares are scanned on the pool).
void Grower::ExtractPatch(Patch& p, int64_t sums[3], int& count) {
  const uint8_t* seed = src_[p.y0] + static_cast<size_t>(p.x0) * 3;
  uint8_t* m = mark_[p.y0] + static_cast<size_t>(p.x0) * 3;
  m[0] = seed[0];
  m[1] = seed[1];
  m[2] = seed[2];
  Canvas(marker_).FloodFill(p.x0, p.y0, RGB(seed[2], seed[1], seed[0]), FillStyle::fsSurface);
  const int xa = std::max(p.x0 - p.k, 0), xb = std::min(W - 1, p.x0 + p.k);
  const int ya = std::max(p.y0 - p.k, 0), yb = std::min(H - 1, p.y0 + p.k);
  const int ranges = (yb - ya + 1 + kRowsPerRange - 1) / kRowsPerRange;
  scans_.assign(static_cast<size_t>(ranges), PatchScan{});
  OverRows(ya, yb, xb - xa + 1, kRowsPerRange, [&](int first, int last) {
    for (int part = first; part < last; part += kRowsPerRange) {
      // Kept in locals while scanning: the rows are not theirs to change.
      int64_t s0 = 0, s1 = 0, s2 = 0;
      int n = 0, x0 = INT32_MAX, x1 = -1, y0 = INT32_MAX, y1 = -1;
      for (int y = part; y < std::min(last, part + kRowsPerRange); ++y) {
        const uint8_t* mr = mark_[y];
        const uint8_t* sr = src_[y];
        for (int x = xa; x <= xb; ++x) {
          const size_t o = static_cast<size_t>(x) * 3;
          // Most of the square is white: skip eight white pixels at a time.
          if (x + 8 <= xb && AllWhite8(mr + o)) {
            x += 7;
            continue;
          }
          if (!IsOrange(mr + o)) continue;
          s0 += sr[o + 2];
          s1 += sr[o + 1];
          s2 += sr[o];
          ++n;
          x0 = std::min(x0, x);
          x1 = std::max(x1, x);
          y0 = std::min(y0, y);
          y1 = std::max(y1, y);
        }
      }
      PatchScan& sc = scans_[static_cast<size_t>((part - ya) / kRowsPerRange)];
      sc.sums[0] = s0;
      sc.sums[1] = s1;
      sc.sums[2] = s2;
      sc.count = n;
      sc.minX = x0;
      sc.maxX = x1;
      sc.minY = y0;
      sc.maxY = y1;
    }
  });
  p.minX = W;
  p.maxX = -1;
  p.minY = H;
  p.maxY = -1;
  sums[0] = sums[1] = sums[2] = 0;
  count = 0;
  for (const PatchScan& sc : scans_) {
    for (int c = 0; c < 3; ++c) sums[c] += sc.sums[c];
    count += sc.count;
    if (sc.count == 0) continue;
    p.minX = std::min(p.minX, sc.minX);
    p.maxX = std::max(p.maxX, sc.maxX);
    p.minY = std::min(p.minY, sc.minY);
    p.maxY = std::max(p.maxY, sc.maxY);
  }
}

// The patch colour at one pixel: through the texture (indexed with the red
// value for all three channels) or plain.
inline void Grower::PaintAt(const Patch& p, int x, int y, uint8_t* d) const {
  if (rules_.colouring == region::GrowthRules::Colouring::Plain) {
    d[0] = static_cast<uint8_t>(p.B);
    d[1] = static_cast<uint8_t>(p.G);
    d[2] = static_cast<uint8_t>(p.R);
    return;
  }
  const int t = TextureAt(tex_, p.x0 + p.R + x, p.y0 + p.R + y);
  d[0] = Clamp(Textured(p.B, M, t, rules_.S), kPaintedMax);
  d[1] = Clamp(Textured(p.G, M, t, rules_.S), kPaintedMax);
  d[2] = Clamp(Textured(p.R, M, t, rules_.S), kPaintedMax);
}

// The patch's colour on its orange pixels, P counting them.
void Grower::ColourPass(const Patch& p) {
  std::atomic<uint32_t> painted{0};
  OverRows(p.minY, p.maxY, p.maxX - p.minX + 1, kRowsPerRange, [&](int first, int last) {
    uint32_t mine = 0;
    for (int y = first; y < last; ++y) {
      const uint8_t* mr = mark_[y];
      uint8_t* dr = dst_[y];
      for (int x = p.minX; x <= p.maxX; ++x) {
        const size_t o = static_cast<size_t>(x) * 3;
        if (!IsOrange(mr + o)) continue;
        PaintAt(p, x, y, dr + o);
        MarkPainted(x, y);
        ++mine;
      }
    }
    painted += mine;
  });
  P += painted.load();
}

// White marker pixels at least two inside the box with 8 or more pixels of
// marker green 127 in their 5 x 5 window. The window counts slide: per column
// over five rows, then along the row over five columns; each range of rows
// starts its own column counts.
void Grower::GapPass(const Patch& p) {
  const int x1 = p.minX + 2, x2 = p.maxX - 2, y1 = p.minY + 2, y2 = p.maxY - 2;
  if (x1 > x2 || y1 > y2) return;
  const int bw = p.maxX - p.minX + 1;
  OverRows(y1, y2, bw, kRowsPerRange, [&](int first, int last) {
    thread_local std::vector<int> counts;
    counts.assign(static_cast<size_t>(bw), 0);
    int* const columnCounts = counts.data();
    auto AddRow = [&](int y, int sign) {
      const uint8_t* mr = mark_[y] + static_cast<size_t>(p.minX) * 3;
      for (int i = 0; i < bw; ++i) columnCounts[i] += sign * (mr[i * 3 + 1] == kOrangeGreen);
    };
    for (int y = first - 2; y <= first + 2; ++y) AddRow(y, 1);
    for (int y = first;; ++y) {
      const uint8_t* mr = mark_[y];
      uint8_t* dr = dst_[y];
      int window = 0;
      for (int i = 0; i < 5; ++i) window += columnCounts[i];
      for (int x = x1; x <= x2; ++x) {
        const size_t o = static_cast<size_t>(x) * 3;
        if (IsWhite(mr + o) && window >= kGapNeighbours) {
          PaintAt(p, x, y, dr + o);
          MarkPainted(x, y);
        }
        if (x < x2) {
          const int i = x - p.minX;
          window += columnCounts[i + 3] - columnCounts[i - 2];
        }
      }
      if (y == last - 1) break;
      AddRow(y - 2, -1);
      AddRow(y + 3, 1);
    }
  });
}

void Grower::ClearMarker(const Patch& p) {
  const int xa = std::max(p.x0 - p.k - 1, 0), xb = std::min(p.x0 + p.k, W - 1);
  const int ya = std::max(p.y0 - p.k - 1, 0), yb = std::min(p.y0 + p.k, H - 1);
  if (xa > xb) return;
  OverRows(ya, yb, xb - xa + 1, kRowsPerRange, [&](int first, int last) {
    for (int y = first; y < last; ++y)
      std::memset(mark_[y] + static_cast<size_t>(xa) * 3, 255, static_cast<size_t>(xb - xa + 1) * 3);
  });
}

// Dst on the drawing every 150 iterations, progress every 33. Only the part
// changed since the last showing is copied: the drawing holds the rest.
void Grower::Bookkeeping(uint32_t n) {
  if (n % kDrawEvery == 0 && Form1.Busy && !Form1.ManualBrushMode && (!rules_.drawOnlyHidden || !Form4.Visible)) {
    if (dirty_.Right > dirty_.Left) Canvas(Form1.Image2).CopyRect(dirty_, dstBmp_, dirty_);
    dirty_ = TRect{};
    host().RefreshDrawing();
  }
  if (n % kProgressEvery == 0 && (!rules_.progressOnlyHidden || !Form4.Visible))
    ShowProgress(static_cast<int>(static_cast<int64_t>(P) / (static_cast<int64_t>(W) * H / 100)), kGrowthSteps, 1,
                 rules_.progressPasses);
}

// The column-major copy, made in bands of columns on the pool.
void Grower::CopyColumns() {
  columns_.reset(new uint32_t[static_cast<size_t>(W) * static_cast<size_t>(H)]);
  constexpr int kBand = 32;
  ParallelFor(0, (W + kBand - 1) / kBand, 1, [&](int first, int last) {
    for (int b = first; b < last; ++b) {
      const int xa = b * kBand, xb = std::min(W, xa + kBand);
      for (int y = 0; y < H; ++y) {
        const uint8_t* s = src_[y];
        const uint8_t* d = dst_[y];
        for (int x = xa; x < xb; ++x) Column(x)[y] = ColumnPixel(s + static_cast<size_t>(x) * 3, d + static_cast<size_t>(x) * 3);
      }
    }
  });
}

bool Grower::Run() {
  CopyColumns();
  const int64_t last = (static_cast<int64_t>(W) + H) * kIterationsPerSide;
  const int64_t perCoverage = static_cast<int64_t>(W) * H / kRegionMinPixels;
  for (int64_t it = 0; it <= last; ++it) {
    const uint32_t n = static_cast<uint32_t>(it);
    int x0, y0;
    if (!ChooseSeed(x0, y0)) break;
    if (static_cast<int64_t>(P) / perCoverage > (rules_.T1 >> 1)) break;
    const int k = Grow(x0, y0, n);
    if (!Form4.Visible) host().ProcessMessages();
    if (Form2.StopRequested) return false;
    if (k > kLargestEmptyRadius) {
      Patch p{x0, y0, k, 0, 0, 0, 0, 0, 0, 0};
      int64_t sums[3];
      int count;
      ExtractPatch(p, sums, count);
      const int64_t r = sums[0] / (count + 1), g = sums[1] / (count + 1), b = sums[2] / (count + 1);
      if (rules_.colouring == region::GrowthRules::Colouring::Textured) {
        const int j = Random(kJitterRange) - kJitterBelow;
        p.R = Clamp(static_cast<int>(r) + j, 255);
        p.G = Clamp(static_cast<int>(g) + j, 255);
        p.B = Clamp(static_cast<int>(b) + j, 255);
      } else {
        p.R = Clamp(static_cast<int>(r), kPaintedMax);
        p.G = Clamp(static_cast<int>(g), kPaintedMax);
        p.B = Clamp(static_cast<int>(b), kPaintedMax);
      }
      ColourPass(p);
      if (rules_.stopAfterColourPass && Form2.StopRequested) return false;
      GapPass(p);
      ClearMarker(p);
      if (p.minX <= p.maxX) dirty_ = Union(dirty_, Rect(p.minX, p.minY, p.maxX + 1, p.maxY + 1));
    }
    Bookkeeping(n);
  }
  return true;
}

}  // namespace

namespace region {

int RingTolerance(int T2, int k, uint32_t n, int Shift) {
  const int64_t growth = (static_cast<int64_t>(n) * (T2 + 1)) >> Shift;
  return std::max(T2 - k, T2 >> 3) + 1 + static_cast<int32_t>(growth);
}

bool GrowRegions(const Bitmap& Src, Bitmap& Dst, Bitmap& Marker, const GrowthRules& rules) {
  if (static_cast<int64_t>(Src.Width()) * Src.Height() < kRegionMinPixels) return true;
  // Plain patches read no texture: the textures are painted only for a
  // growth that reads them.
  if (rules.colouring == GrowthRules::Colouring::Textured) EnsurePaperTextures();
  Grower g(Src, Dst, Marker, rules);
  return g.Run();
}

}  // namespace region

namespace {

struct RegionSliders {
  int T1, T2, T5, T3, T4;
};

// Dst := Src's picture as 24-bit; Dst keeps its own pen, brush and font.
void CopyPicture(const Bitmap& Src, Bitmap& Dst) {
  const CanvasState settings = Dst.CanvasSettings();
  Dst = Src;
  Dst.SetPixelFormat(PixelFormat::pf24bit);
  Dst.CanvasSettings() = settings;
}

// A patch's gaps are filled only two lines and more inside its box, so the
// outer two lines of the picture, which lie inside no box by two, keep
// every gap the growth left there: about twice as many pixels of them as of
// the lines inside went to the source colour (at the second slider's most,
// where the patches' colours stray furthest from it, a dark line two deep
// along a side of a busy picture). An unpainted pixel there takes the
// painting of its mirror across the second line, where that is painted.
constexpr int kUnfilledLines = 2;
void FillGapsAtTheSides(Bitmap& Dst) {
  const int W = Dst.Width(), H = Dst.Height();
  if (W < 2 * kUnfilledLines || H < 2 * kUnfilledLines) return;
  auto take = [](uint8_t* d, const uint8_t* from) {
    if (IsWhite(d) && !IsWhite(from)) std::copy_n(from, 3, d);
  };
  for (int k = 0; k < kUnfilledLines; ++k) {
    const int mirror = 2 * kUnfilledLines - 1 - k;
    for (int y : {k, H - 1 - k}) {
      uint8_t* d = Dst.ScanLine(y);
      const uint8_t* from = Dst.ScanLine(y == k ? mirror : H - 1 - mirror);
      for (int x = 0; x < W; ++x) take(d + 3 * x, from + 3 * x);
    }
  }
  for (int y = 0; y < H; ++y) {
    uint8_t* d = Dst.ScanLine(y);
    for (int k = 0; k < kUnfilledLines; ++k) {
      const int mirror = 2 * kUnfilledLines - 1 - k;
      take(d + 3 * k, d + 3 * mirror);
      take(d + 3 * (W - 1 - k), d + 3 * (W - 1 - mirror));
    }
  }
}

// Every pixel no patch reached takes its source colour through the
// texture at its own position.
void FillUnpainted(const Bitmap& Src, Bitmap& Dst, const TextureTable& tex, int S) {
  const int M = TextureMean(tex);
  ParallelFor(0, Dst.Height(), kFinishRowsPerRange, [&](int first, int last) {
    for (int y = first; y < last; ++y) {
      const uint8_t* s = Src.ScanLine(y);
      uint8_t* d = Dst.ScanLine(y);
      for (int x = 0; x < Dst.Width(); ++x, s += 3, d += 3) {
        if (!IsWhite(d)) continue;
        const int t = TextureAt(tex, x, y);
        for (int c = 0; c < 3; ++c) d[c] = Clamp(Textured(s[c], M, t, S), kPaintedMax);
      }
    }
  });
}

// Grain (watercolour only) and brightness. The draws run column by
// column (pixel (x, y) makes draw number x * H + y), so the rows are worked
// with the generator jumped H draws from one column to the next; each range
// of rows starts from its own first row's state.
void GrainAndBrightness(Bitmap& Dst, bool watercolour, int T3) {
  const int W = Dst.Width(), H = Dst.Height();
  const int shift = T3 - 127;
  if (!watercolour) {
    // Random(0) is always 0: the draws only advance the generator.
    ParallelFor(0, H, kFinishRowsPerRange, [&](int first, int last) {
      for (int y = first; y < last; ++y) {
        uint8_t* d = Dst.ScanLine(y);
        for (size_t i = 0; i < static_cast<size_t>(W) * 3; ++i) d[i] = Clamp(d[i] + shift, 255);
      }
    });
    SkipRandom(static_cast<uint64_t>(W) * static_cast<uint64_t>(H));
    return;
  }
  const RandomJump nextColumn = RandomJumpOf(static_cast<uint64_t>(H));
  const RandomJump nextRow = RandomJumpOf(1);
  const uint32_t seed0 = RandomSeed;
  ParallelFor(0, H, kFinishRowsPerRange, [&](int first, int last) {
    // The seed made by draw y of column 0.
    uint32_t rowSeed = RandomJumpOf(static_cast<uint64_t>(first) + 1).Apply(seed0);
    for (int y = first; y < last; ++y) {
      uint8_t* d = Dst.ScanLine(y);
      uint32_t seed = rowSeed;
      for (int x = 0; x < W; ++x, d += 3) {
        const int a = (d[0] + d[1] + d[2]) >> 5;
        const int h = a + static_cast<int>((static_cast<uint64_t>(static_cast<uint32_t>(a >> 2)) * seed) >> 32);
        for (int c = 0; c < 3; ++c) d[c] = Clamp(d[c] + h + shift, 255);
        seed = nextColumn.Apply(seed);
      }
      rowSeed = nextRow.Apply(rowSeed);
    }
  });
  SkipRandom(static_cast<uint64_t>(W) * static_cast<uint64_t>(H));
}

// Darkening along the source's edges, each pixel by its steps to the
// pixel on its right and the one below. The last column and row, with
// nothing past them, take their steps to the pixel on their left and the
// one above (left bright, they drew a light line along the right and
// bottom).
void DarkenEdges(const Bitmap& Src, Bitmap& Dst) {
  const int W = Src.Width(), H = Src.Height();
  if (W < 2 || H < 2) return;
  auto darken = [](const uint8_t* s, const uint8_t* across, const uint8_t* along, uint8_t* d) {
    int g = 0;
    for (int c = 0; c < 3; ++c) g += std::abs(s[c] - across[c]) + std::abs(s[c] - along[c]);
    g /= 4;
    const int e = region::EdgeDarkening(g, s[2], s[1], s[0]);
    if (e < kEdgeDarkenFrom) return;
    for (int c = 0; c < 3; ++c) d[c] = Clamp(d[c] - e, 255);
  };
  ParallelFor(0, H, kFinishRowsPerRange, [&](int first, int last) {
    for (int y = first; y < last; ++y) {
      const uint8_t* s = Src.ScanLine(y);
      const uint8_t* below = Src.ScanLine(y + 1 < H ? y + 1 : y - 1);
      uint8_t* d = Dst.ScanLine(y);
      for (int x = 0; x + 1 < W; ++x) {
        const size_t o = static_cast<size_t>(x) * 3;
        darken(s + o, s + o + 3, below + o, d + o);
      }
      const size_t o = static_cast<size_t>(W - 1) * 3;
      darken(s + o, s + o - 3, below + o, d + o);
    }
  });
}

// The normal end: the result on the drawing, default cursor, Busy cleared.
void EndRun(const Bitmap& Dst) {
  if (Form1.Busy && !Form1.ManualBrushMode) {
    Canvas(Form1.Image2).Draw(0, 0, Dst);
    host().RefreshDrawing();
  }
  host().SetBusyCursor(false);
  Form1.Busy = false;
}

}  // namespace

void ApplyRegionGrowing(const Bitmap& Src, Bitmap& Dst, const std::string& Mode) {
  const RegionSliders t{Form4.TrackBar1.Position(), Form4.TrackBar2.Position(), Form4.TrackBar5.Position(),
                        Form4.TrackBar3.Position(), Form4.TrackBar4.Position()};
  const bool watercolour = Mode == kWatercolorMode;
  const int W = Src.Width(), H = Src.Height();
  if (static_cast<int64_t>(W) * H < kRegionMinPixels) {
    CopyPicture(Src, Dst);
    EndRun(Dst);
    return;
  }
  // The texture of the mode, a marker picture of the patches grown, and a
  // white page.
  EnsurePaperTextures();
  const TextureTable& tex = watercolour ? WatercolorTexture : ImpastoTexture;
  Bitmap marker(W, H);
  if (Form1.Busy && !Form1.ManualBrushMode) {
    Form1.Image2.Fill(clWhite);
    host().RefreshDrawing();
  }
  Dst.SetPixelFormat(PixelFormat::pf24bit);
  Dst.SetSize(W, H);
  Dst.Fill(clWhite);
  ShowProgress(0, kGrowthSteps, 1, 1);
  // Patches grown from the source, coloured through the texture.
  region::GrowthRules rules;
  rules.colouring = region::GrowthRules::Colouring::Textured;
  rules.watercolour = watercolour;
  rules.T1 = t.T1;
  rules.T2 = t.T2;
  rules.S = 2 * t.T4;
  if (!region::GrowRegions(Src, Dst, marker, rules)) return;
  // The gaps filled, then grain, brightness, edges and saturation.
  FillGapsAtTheSides(Dst);
  FillUnpainted(Src, Dst, tex, rules.S);
  ShowProgress(kGrowthSteps, kGrowthSteps, 1, 1);
  GrainAndBrightness(Dst, watercolour, t.T3);
  DarkenEdges(Src, Dst);
  AdjustSaturation(Dst, (t.T5 - 50) * 2);
  EndRun(Dst);
}

}  // namespace quill
