#include "effects/painting/random_strokes.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__SSE2__) && defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include "effects/drawing/edge_strokes.h"
#include "effects/painting/brush_engine.h"
#include "effects/painting/pixel_rows.h"
#include "effects/painting/square_sums.h"
#include "imaging/borders.h"
#include "imaging/builtin_pictures.h"
#include "imaging/canvas.h"
#include "imaging/cpu_features.h"
#include "imaging/filters.h"
#include "imaging/parallel.h"
#include "imaging/progress.h"
#include "imaging/resample.h"
#include "imaging/runtime.h"
#include "imaging/speculative.h"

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
constexpr int kSmallestSizeMargin = 5;
constexpr TColor kPreviewPen = 0xFFBE80;
constexpr int kPreviewPenY = 200;
const char* const kMaxCaption = "MAX";
// The states 1 .. 8 draws on from one state, so that the eight draws of four
// probes need no chain of steps.
constexpr RandomJumpTable<8> kJumps;
// The square fetched ahead is that of the stroke this many strokes on, so
// that its rows have the time of several strokes to arrive.
constexpr int kStrokesAhead = 8;
// From this many pixels on, the place search reads a bit table rather than
// the two pictures; from the second on, the pictures no longer stay in the
// caches and squares are fetched ahead.
constexpr int64_t kBitsFromPixels = int64_t{1} << 14;
constexpr int64_t kFetchFromPixels = int64_t{1} << 20;
// The square sums' wide loops need rows of at least this many pixels.
constexpr int kWideMinWidth = 16;
#if defined(__SSE2__)
#define QUILL_RANDOM_STROKES_WIDE 1
constexpr bool kWideLoops = true;
#else
#define QUILL_RANDOM_STROKES_WIDE 0
constexpr bool kWideLoops = false;
#endif

// A place the search looked at.
struct Probe {
  int x, y;
};

// One stroke of a window: the generator and stroke count before it, its
// place and the range of its probes, and its judgement. Each on lines of its
// own: the calling thread draws one while the pool's threads judge the ones
// before it.
struct alignas(64) Attempt {
  uint32_t seed_before;
  int j_before;
  bool opening_before;
  int s_before;
  int64_t q_before;
  bool opening;  // the opening's rule for this stroke
  int j;         // the count after it
  int x, y;
  size_t probes_first, probes_end;
  bool kept;
  int C[3];
};

// From this many pixels on, with more than one thread, strokes go in
// windows: a photograph of 900 x 600 is painted a fifth sooner in them
// than by one thread, one of 640 x 427 a tenth, one of 500 x 333 no sooner.
constexpr int64_t kWindowFromPixels = int64_t{1} << 19;
// The window of strokes judged at once on the pool, in strokes.
constexpr int kMinWindow = 4;
constexpr int kMaxWindow = 1024;
// The changes of brush one window may hold: a change after a window's first
// stroke ends the window, so it holds at most its first stroke's change and
// the one it carries to the next.
constexpr int kMaxChanges = 2;
// The places drawn ahead for the next window: at most this many, in so many
// pieces once the window is drawn.
constexpr size_t kMostPlacesAhead = size_t{1} << 18;
constexpr int kPlacePieces = 32;
// The darkening's ranges of rows, on pictures of this many pixels or more.
constexpr int kDarkenRows = 64;
constexpr int64_t kDarkenSharedFrom = int64_t{1} << 18;
// Kept strokes drawn at once are shared out in bands of this many rows.
constexpr int kKeepRows = 8;
// Strokes drawn at once are shared out whole, one a thread at a time, from
// this many on, holding this many pixels or more, and under so many pixels
// a stroke on average (larger ones are shared out in bands).
constexpr int64_t kKeepWholeFrom = 4;
constexpr int64_t kKeepWholePixels = int64_t{1} << 11;
constexpr int64_t kKeepWholeEach = int64_t{1} << 14;
// How far past a square's sides, in pixels, the wide loops that keep a
// stroke and bring the difference table up to date read its rows.
constexpr int kBlockReach = 32;
// The odd-brush strokes at the border whose trials may wait to be built.
constexpr size_t kMostPending = 32;
constexpr int64_t kKeepHereBelow = int64_t{1} << 16;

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

// One channel of blended ink: the painting's value d mixed with the stroke
// colour c by the ink's weight v (0..255).
inline int BlendInk(int d, int v, int c) { return (d * v + c * (255 - v)) >> 8; }

// The new error of one ink pixel: source sp against the painting dp as the
// stroke of colour C would leave it.
inline int64_t InkError(const uint8_t* sp, const uint8_t* dp, const InkPixel& p, const int C[3]) {
  if (!p.blended) return std::abs(sp[0] - dp[0]) + std::abs(sp[1] - dp[1]) + std::abs(sp[2] - dp[2]);
  int64_t e = 0;
  for (int c = 0; c < 3; ++c) e += std::abs(sp[c] - BlendInk(dp[c], p.v, C[c]));
  return e;
}

// How many of a set of rectangles cover each cell of 64 x 64 pixels of a
// picture, each rectangle taken as far as it lies on the picture: a place
// on the picture, or a rectangle holding one, that meets a rectangle of the
// set lies in a cell it covers, so one that lies in none is known to meet
// none of them without a look at each.
class CoveredCells {
 public:
  void Start(int W, int H) {
    W_ = W;
    H_ = H;
    per_row_ = (W >> kShift) + 1;
    count_.assign(static_cast<size_t>(per_row_) * static_cast<size_t>((H >> kShift) + 1), 0);
  }
  // By +1 when r joins the set, -1 when it leaves.
  void Add(const TRect& r, int By) {
    int cx0, cy0, cx1, cy1;
    if (!Cells(r, cx0, cy0, cx1, cy1)) return;
    for (int cy = cy0; cy <= cy1; ++cy)
      for (int cx = cx0; cx <= cx1; ++cx) count_[At(cx, cy)] += By;
  }
  bool MayMeet(const TRect& r) const {
    int cx0, cy0, cx1, cy1;
    if (!Cells(r, cx0, cy0, cx1, cy1)) return false;
    for (int cy = cy0; cy <= cy1; ++cy)
      for (int cx = cx0; cx <= cx1; ++cx)
        if (count_[At(cx, cy)] != 0) return true;
    return false;
  }
  bool MayHold(int x, int y) const { return count_[At(x >> kShift, y >> kShift)] != 0; }
  // Empties the set.
  void Clear() { std::fill(count_.begin(), count_.end(), 0); }

 private:
  static constexpr int kShift = 6;
  size_t At(int cx, int cy) const {
    return static_cast<size_t>(cy) * static_cast<size_t>(per_row_) + static_cast<size_t>(cx);
  }
  bool Cells(const TRect& r, int& cx0, int& cy0, int& cx1, int& cy1) const {
    if (r.Left >= r.Right || r.Top >= r.Bottom) return false;
    cx0 = std::clamp(r.Left, 0, W_ - 1) >> kShift;
    cx1 = std::clamp(r.Right - 1, 0, W_ - 1) >> kShift;
    cy0 = std::clamp(r.Top, 0, H_ - 1) >> kShift;
    cy1 = std::clamp(r.Bottom - 1, 0, H_ - 1) >> kShift;
    return true;
  }
  int W_ = 0, H_ = 0, per_row_ = 0;
  std::vector<int> count_;
};

// The widest blocks the difference table is brought up to date in (the
// tests' choice).
int g_difference_blocks = 0;

// Bits of one word of the difference table set to those of Bits under Mask.
// The pool's threads drawing the next window's places read the table while
// the applying changes it (what they read in cells it changes is read again
// later), so a word is read and written whole, each as one step. Shared:
// other threads set other bits of the same word at the same time (strokes
// side by side on one row), so each half of the change is one atomic step.
inline void PutBits(uint64_t* Word, uint64_t Mask, uint64_t Bits, bool Shared) {
  if (!Shared) {
    __atomic_store_n(Word, (__atomic_load_n(Word, __ATOMIC_RELAXED) & ~Mask) | (Bits & Mask), __ATOMIC_RELAXED);
    return;
  }
  __atomic_fetch_or(Word, Bits & Mask, __ATOMIC_RELAXED);
  __atomic_fetch_and(Word, Bits | ~Mask, __ATOMIC_RELAXED);
}

#if QUILL_RANDOM_STROKES_WIDE && defined(__x86_64__) && defined(__GNUC__)
const bool kShuffles = CpuHasSsse3();
// The same bits as RedDiffers16 below for the 16 pixels at s and d: their
// red bytes (2, 5, 8, ... of the 48) gathered into one block each first.
__attribute__((target("ssse3"))) inline __m128i Reds16(const uint8_t* p) {
  __m128i l[3];
  Load16Pixels(p, l);
  return Channel16<2>(l);
}
__attribute__((target("ssse3"))) uint32_t RedDiffers16ByShuffles(const uint8_t* s, const uint8_t* d, int Q) {
  const __m128i rs = Reds16(s), rd = Reds16(d);
  const __m128i diff = _mm_or_si128(_mm_subs_epu8(rs, rd), _mm_subs_epu8(rd, rs));
  const __m128i q = _mm_set1_epi8(static_cast<char>(Q));
  return static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_max_epu8(diff, q), diff)));
}
// The bits of columns x0 .. x1 - 1 of a row of W pixels (W at least Block)
// brought up to date, each word's in whole blocks of Block pixels, whose
// bits Differ(at) gives for the block from column at: a block that would
// pass the row's end is the row's last Block pixels, its bits moved down to
// where they belong. Each of the loops below is flattened, so that this
// and Differ are written out in it, with the instructions it may use.
template <int Block, class Bits>
__attribute__((always_inline)) inline void MarkRowInBlocks(int x0, int x1, int W, uint64_t* bits, bool Shared,
                                                           const Bits& Differ) {
  constexpr uint64_t kBlockBits = (uint64_t{1} << Block) - 1;
  for (int w = x0 / 64; w <= (x1 - 1) / 64; ++w) {
    const int lo = std::max(x0, w * 64), hi = std::min(x1, w * 64 + 64);
    uint64_t word = 0;
    for (int k = lo; k < hi; k += Block) {
      const int at = std::min(k, W - Block);
      word |= ((static_cast<uint64_t>(Differ(at)) >> (k - at)) & kBlockBits) << (k - w * 64);
    }
    const uint64_t mask = (hi - lo == 64 ? ~uint64_t{0} : (uint64_t{1} << (hi - lo)) - 1) << (lo - w * 64);
    PutBits(bits + w, mask, word, Shared);
  }
}
// The same in blocks of sixteen (Q 0 .. 255), one call a row, so that the
// shuffles are not a call a block.
__attribute__((target("ssse3"), flatten)) void MarkRowByShuffles(const uint8_t* s, const uint8_t* d, int x0, int x1, int W,
                                                        int Q, uint64_t* bits, bool Shared) {
  MarkRowInBlocks<16>(x0, x1, W, bits, Shared, [&](int at) {
    const size_t o = static_cast<size_t>(at) * 3;
    return RedDiffers16ByShuffles(s + o, d + o, Q);
  });
}
const bool kRowBits32 = CpuHasAvx2() && CpuHasBmi2();
// Which of the 32 pixels at s and d differ in red by Q or more: every byte's
// difference compared, the red bytes' answers (2, 5, 8, ... of the 96)
// picked out of the masks.
__attribute__((target("avx2,bmi2"))) inline uint32_t RedDiffers32(const uint8_t* s, const uint8_t* d, int Q) {
  const __m256i q = _mm256_set1_epi8(static_cast<char>(Q));
  uint32_t m[3];
  for (int i = 0; i < 3; ++i) {
    const __m256i vs = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + 32 * i));
    const __m256i vd = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + 32 * i));
    const __m256i diff = _mm256_or_si256(_mm256_subs_epu8(vs, vd), _mm256_subs_epu8(vd, vs));
    m[i] = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_max_epu8(diff, q), diff)));
  }
  // Bytes 2, 5, ..., 62 of the first 64 (21 pixels), then bytes 1, 4, ...,
  // 31 of the last 32 (11).
  const uint64_t first = m[0] | (static_cast<uint64_t>(m[1]) << 32);
  return static_cast<uint32_t>(_pext_u64(first, 0x4924924924924924ull)) |
         (static_cast<uint32_t>(_pext_u32(m[2], 0x92492492u)) << 21);
}
// MarkRowByShuffles in blocks of 32 pixels, for rows of at least 32.
__attribute__((target("avx2,bmi2"), flatten)) void MarkRowBy32(const uint8_t* s, const uint8_t* d, int x0, int x1, int W, int Q,
                                                     uint64_t* bits, bool Shared) {
  MarkRowInBlocks<32>(x0, x1, W, bits, Shared, [&](int at) {
    const size_t o = static_cast<size_t>(at) * 3;
    return RedDiffers32(s + o, d + o, Q);
  });
}
#else
constexpr bool kShuffles = false;
inline uint32_t RedDiffers16ByShuffles(const uint8_t*, const uint8_t*, int) { return 0; }
inline void MarkRowByShuffles(const uint8_t*, const uint8_t*, int, int, int, int, uint64_t*, bool) {}
constexpr bool kRowBits32 = false;
inline void MarkRowBy32(const uint8_t*, const uint8_t*, int, int, int, int, uint64_t*, bool) {}
#endif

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

  // The place search reads only whether the painting's red differs from the
  // source's by Q or more; that answer is kept as one bit per pixel, brought
  // up to date wherever a stroke is drawn, so that the many random probes of
  // a search touch a small table instead of two large pictures.
  std::vector<uint64_t> differs;
  size_t words_per_row = 0;
  bool use_bits = false;  // small pictures are read directly

  // The sums of the strokes judged without a trial picture, for a brush
  // whose trial is its square one to one (even sides) or shifted by one
  // pixel right and down (odd sides), on pictures wide enough.
  SquareSums sums;
  // The sums the strokes are judged again and kept by: sums, or from a
  // window's change of brush until the window's judgements have ended (some
  // may still be reading them), the new brush's own, made ahead.
  SquareSums* current = &sums;
  bool wide = false;  // the sums may judge this brush on this picture
  // The odd-brush strokes judged, in order, since the trial was last built:
  // the trial is built from them when a stroke needs what it holds (a kept
  // one at the border). A stroke inside the picture builds the whole trial,
  // so it starts the list again; a kept one (kept_inside) left its trial as
  // the painting's square. No stroke changes what the listed ones read
  // before the trial is built: a kept stroke inside starts a new list, a
  // kept one at the border builds the trial first.
  struct PendingTrial {
    int x, y, C[3];
    bool kept_inside;
  };
  std::vector<PendingTrial> pending;
  bool PendingKeptInside() const { return !pending.empty() && pending.front().kept_inside; }
  void StartPending(int x, int y, const int C[3], bool kept_inside) {
    pending.assign(1, PendingTrial{x, y, {C[0], C[1], C[2]}, kept_inside});
  }

  Painter(Bitmap& s, Bitmap& d) : src(s), dst(d) {}

  bool Differs(int x, int y) const {
    if (!use_bits)
      return std::abs(srows[y][static_cast<size_t>(x) * 3 + 2] - drows[y][static_cast<size_t>(x) * 3 + 2]) >= plan.Q;
    // (A whole word at a time: see PutBits.)
    const uint64_t word =
        __atomic_load_n(&differs[static_cast<size_t>(y) * words_per_row + static_cast<size_t>(x) / 64], __ATOMIC_RELAXED);
    return (word >> (x % 64)) & 1u;
  }
  // Brings the bits of columns x0 .. x1 - 1 of row y up to date, a word at
  // a time.
  // Shared: other threads bring other columns of the row up to date at the
  // same time.
  void MarkDifferences(int x0, int x1, int y, bool Shared = false) {
    if (kShuffles && W >= 16 && plan.Q > 0 && plan.Q <= 255 && g_difference_blocks != 1) {
      if (x0 >= x1) return;
      uint64_t* bits = differs.data() + static_cast<size_t>(y) * words_per_row;
      if (kRowBits32 && W >= 32 && g_difference_blocks != 16)
        MarkRowBy32(srows[y], drows[y], x0, x1, W, plan.Q, bits, Shared);
      else
        MarkRowByShuffles(srows[y], drows[y], x0, x1, W, plan.Q, bits, Shared);
      return;
    }
    const uint8_t* sp = srows[y] + 2;
    const uint8_t* dp = drows[y] + 2;
    uint64_t* bits = differs.data() + static_cast<size_t>(y) * words_per_row;
    for (int x = x0; x < x1;) {
      const int w = x / 64, end = std::min(x1, (w + 1) * 64);
      uint64_t word = 0;
      int k = x;
#if QUILL_RANDOM_STROKES_WIDE
      if (g_difference_blocks != 1)
        for (; k + 16 <= end; k += 16) word |= uint64_t{RedDiffers16(sp - 2, dp - 2, k)} << (k % 64);
#endif
      for (; k < end; ++k) {
        const uint64_t differ = std::abs(sp[static_cast<size_t>(k) * 3] - dp[static_cast<size_t>(k) * 3]) >= plan.Q;
        word |= differ << (k % 64);
      }
      const uint64_t mask = (end - x == 64 ? ~uint64_t{0} : (uint64_t{1} << (end - x)) - 1) << (x % 64);
      PutBits(bits + w, mask, word, Shared);
      x = end;
    }
  }
#if QUILL_RANDOM_STROKES_WIDE
  // One bit per pixel for the 16 pixels from column k of two rows: whether
  // their red bytes differ by Q or more.
  uint32_t RedDiffers16(const uint8_t* s, const uint8_t* d, int k) const {
    if (plan.Q <= 0) return 0xFFFF;
    if (plan.Q > 255) return 0;
    const size_t at = static_cast<size_t>(k) * 3;
    if (kShuffles) return RedDiffers16ByShuffles(s + at, d + at, plan.Q);
    // Bits 0, 3, 6 and 9 of a 12-bit number, packed.
    static const struct Every3rd {
      uint8_t of[4096];
      Every3rd() {
        for (int v = 0; v < 4096; ++v)
          of[v] = static_cast<uint8_t>((v & 1) | ((v >> 2) & 2) | ((v >> 4) & 4) | ((v >> 6) & 8));
      }
    } every3rd;
    const __m128i q = _mm_set1_epi8(static_cast<char>(plan.Q));
    uint64_t bytes = 0;
    for (int i = 0; i < 3; ++i) {
      const size_t o = at + 16 * static_cast<size_t>(i);
      const __m128i vs = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + o));
      const __m128i vd = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + o));
      const __m128i diff = _mm_or_si128(_mm_subs_epu8(vs, vd), _mm_subs_epu8(vd, vs));
      const __m128i at_least = _mm_cmpeq_epi8(_mm_max_epu8(diff, q), diff);
      bytes |= static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(at_least))) << (16 * i);
    }
    // The red bytes are bytes 2, 5, 8, ...
    bytes >>= 2;
    uint32_t out = 0;
    for (int c = 0; c < 4; ++c) out |= static_cast<uint32_t>(every3rd.of[(bytes >> (12 * c)) & 4095]) << (4 * c);
    return out;
  }
#endif
  void MarkAllDifferences() {
    use_bits = static_cast<int64_t>(W) * H >= kBitsFromPixels;
    if (!use_bits) return;
    words_per_row = (static_cast<size_t>(W) + 63) / 64;
    differs.assign(words_per_row * static_cast<size_t>(H), 0);
    for (int y = 0; y < H; ++y) MarkDifferences(0, W, y);
  }
  // After a stroke drawn over the square at (x0, y0) of w x h pixels.
  // Only its picture rows r0 .. r1 - 1 when given (its cells are then
  // stamped by the caller); Shared as for MarkDifferences.
  void MarkSquare(int x0, int y0, int w, int h, int r0 = 0, int r1 = INT_MAX, bool Shared = false) {
    if (r0 == 0 && r1 == INT_MAX) StampCells(TRect{x0, y0, x0 + w, y0 + h});
    if (!use_bits) return;
    const int X0 = std::max(0, x0), X1 = std::min(W, x0 + w);
    const int Y0 = std::max({0, y0, r0}), Y1 = std::min({H, y0 + h, r1});
    for (int Y = Y0; Y < Y1; ++Y) MarkDifferences(X0, X1, Y, Shared);
  }

  // Where the search kStrokesAhead strokes on will most likely end (each
  // search's first probe that still differs, from the generator as it
  // stands, the painting taken as it is now), worked out on a copy of the
  // generator's state, and that square's rows fetched meanwhile. Only a hint
  // to the processor: the generator and every value read are untouched.
  void FetchNext(bool opening) const {
    uint32_t seed = RandomSeed;
    int x, y;
    for (int ahead = 0; ahead < kStrokesAhead; ++ahead) {
      if (opening) seed = seed * kRandomMultiplier + 1;
      Search<false>(seed, x, y);
    }
    const int y0 = std::max(y - hh, 0), y1 = std::min(y - hh + brush.Height(), H);
    const size_t left = static_cast<size_t>(std::max(x - hw, 0)) * 3;
    const size_t right = static_cast<size_t>(std::min(x - hw + brush.Width(), W)) * 3;
    for (int r = y0; r < y1; ++r)
      for (size_t o = left; o < right; o += 64) {
        __builtin_prefetch(srows[r] + o);
        __builtin_prefetch(drows[r] + o);
      }
  }

  // The place search from the generator's state seed: probes of two draws
  // (x, then y) until one differs, the probe after the last allowed try
  // taken as it comes. Leaves seed after the chosen probe's draws.
  // Record: every probe is added to probes, the chosen one last.
  // first: the probes the search has already made.
  template <bool Record = false>
  void Search(uint32_t& seed, int& x, int& y, std::vector<Probe>* probes = nullptr, int first = 0) const {
    const uint64_t w = static_cast<uint32_t>(W), h = static_cast<uint32_t>(H);
    for (int n = first;;) {
      uint32_t sx[4], sy[4];
      for (int i = 0; i < 4; ++i) {
        sx[i] = kJumps.Step[2 * i].Apply(seed);
        sy[i] = kJumps.Step[2 * i + 1].Apply(seed);
      }
      for (int i = 0; i < 4; ++i, ++n) {
        const int px = static_cast<int>((w * sx[i]) >> 32), py = static_cast<int>((h * sy[i]) >> 32);
        if (Record) probes->push_back(Probe{px, py});
        if (n == kPlaceTries || Differs(px, py)) {
          x = px;
          y = py;
          seed = sy[i];
          return;
        }
      }
      seed = sy[3];
    }
  }

  // Which places may have changed whether they differ: the picture in cells
  // of 64 x 64 pixels, each stamped with the number of the window that last
  // drew a stroke there. Stamped on the calling thread only (strokes kept in
  // bands on the pool are stamped where they are handed out).
  static constexpr int kCellShift = 6;
  std::vector<uint32_t> cell_stamp;
  int cells_per_row = 0;
  uint32_t window_number = 0;  // the window under way (0: none yet)
  void StartCells() {
    cells_per_row = (W >> kCellShift) + 1;
    cell_stamp.assign(static_cast<size_t>(cells_per_row) * static_cast<size_t>((H >> kCellShift) + 1), 0);
  }
  void StampCells(const TRect& r) {
    if (cell_stamp.empty()) return;
    const int X0 = std::max(r.Left, 0), X1 = std::min(r.Right, W), Y0 = std::max(r.Top, 0), Y1 = std::min(r.Bottom, H);
    if (X0 >= X1 || Y0 >= Y1) return;
    for (int cy = Y0 >> kCellShift; cy <= (Y1 - 1) >> kCellShift; ++cy)
      for (int cx = X0 >> kCellShift; cx <= (X1 - 1) >> kCellShift; ++cx)
        cell_stamp[static_cast<size_t>(cy) * static_cast<size_t>(cells_per_row) + static_cast<size_t>(cx)] =
            window_number;
  }
  // Whether a stroke was marked in the cell of (x, y) in window Since or later.
  bool MarkedSince(int x, int y, uint32_t Since) const {
    return cell_stamp[static_cast<size_t>(y >> kCellShift) * static_cast<size_t>(cells_per_row) +
                      static_cast<size_t>(x >> kCellShift)] >= Since;
  }

  // Whether a search that made these probes, the chosen one last, would
  // make them again on the painting as it is now; Since: the window whose
  // draws made them, where only places marked since can have changed.
  bool ProbesHold(const Probe* probes, size_t count, uint32_t Since) const {
    for (size_t n = 0; n < count; ++n)
      if (static_cast<int>(n) != kPlaceTries && MarkedSince(probes[n].x, probes[n].y, Since) &&
          Differs(probes[n].x, probes[n].y) != (n + 1 == count))
        return false;
    return true;
  }

  // The places the next window's searches will probe, drawn ahead on the
  // pool while a window's strokes are judged: entry i is the probe a search
  // makes from state[i] (its x from the state after, its y from the one
  // after that), with whether the painting differed there as the window
  // began (made_in). The states are step draws apart: 1 when searches may
  // start after either draw of a pair (the opening's one draw a stroke, the
  // custom brush's one draw a brush), else 2. A search takes its probes from
  // here, reading the painting again only in cells marked since; it finds
  // its place in the table by the generator's state, and searches as ever
  // where the table does not reach.
  struct PlaceTable {
    std::vector<uint32_t> state;  // size + 2 states
    std::vector<Probe> at;
    std::vector<uint8_t> differs;
    size_t size = 0;
    size_t step = 1;
    size_t next = 0;  // the entry the last search left the generator at
    uint32_t made_in = 0;
    bool ready = false;
  };
  PlaceTable table;
  // What the next table is drawn from: its first state, entries and step.
  struct PlacesAhead {
    uint32_t first = 0;
    size_t entries = 0, step = 1;
  };
  // Entries [Begin, End) of the table of Ahead, from their own jump of the
  // generator; the two states after the last entry come with the last
  // range. The arrays hold Ahead.entries + 2.
  void FillTable(const PlacesAhead& Ahead, size_t Begin, size_t End) {
    const uint64_t w = static_cast<uint32_t>(W), h = static_cast<uint32_t>(H);
    const size_t step = Ahead.step;
    uint32_t st = RandomJumpOf(Begin * step).Apply(Ahead.first);
    // A run of places first, their words of the bit table fetched meanwhile,
    // then whether they differ.
    constexpr size_t kRun = 64;
    for (size_t r = Begin; r < End; r += kRun) {
      const size_t e = std::min(End, r + kRun);
      for (size_t i = r; i < e; ++i) {
        const uint32_t sx = st * kRandomMultiplier + 1, sy = sx * kRandomMultiplier + 1;
        const int px = static_cast<int>((w * sx) >> 32), py = static_cast<int>((h * sy) >> 32);
        table.state[i] = st;
        table.at[i] = Probe{px, py};
        if (use_bits)
          __builtin_prefetch(differs.data() + static_cast<size_t>(py) * words_per_row + static_cast<size_t>(px) / 64);
        st = step == 1 ? sx : sy;
      }
      for (size_t i = r; i < e; ++i) table.differs[i] = Differs(table.at[i].x, table.at[i].y);
    }
    if (End == Ahead.entries) {
      table.state[End] = st;
      table.state[End + 1] = RandomJumpOf(step).Apply(st);
    }
  }
  // The place search of Search<true>, its probes taken from the table
  // where it holds them.
  void SearchByTable(uint32_t& seed, int& x, int& y, std::vector<Probe>& probes) {
    size_t i = table.next;
    // Between two searches a stroke draws at most two more numbers.
    const size_t pair = 2 / table.step, reach = pair + 1;
    size_t k = 0;
    while (k < reach && !(i + k < table.size && table.state[i + k] == seed)) ++k;
    if (!table.ready || k == reach) {
      Search<true>(seed, x, y, &probes);
      return;
    }
    i += k;
    const uint32_t since = table.made_in;
    for (int n = 0;; ++n, i += pair) {
      if (i >= table.size) {
        // Past the table: the rest as ever, from the state reached.
        seed = table.state[i];
        table.next = table.size;
        Search<true>(seed, x, y, &probes, n);
        return;
      }
      const Probe p = table.at[i];
      probes.push_back(p);
      const bool differ = MarkedSince(p.x, p.y, since) ? Differs(p.x, p.y) : table.differs[i] != 0;
      if (n == kPlaceTries || differ) {
        x = p.x;
        y = p.y;
        seed = table.state[i + pair];
        table.next = i + pair;
        return;
      }
    }
  }
  // What judging the stroke at (x, y) reads of the painting (the odd
  // brushes' trial reaches one pixel up and left), and what keeping it
  // changes.
  TRect ReadArea(int x, int y) const {
    return TRect{x - hw - 1, y - hh - 1, x - hw + brush.Width(), y - hh + brush.Height()};
  }
  TRect WriteArea(int x, int y) const {
    return TRect{x - hw, y - hh, x - hw + brush.Width(), y - hh + brush.Height()};
  }

  // Reads the brush's ink pixels, after every change of the brush; made:
  // the sums of this brush when they were made ahead, taken over at once or,
  // with later, by TakeOverSums.
  void TakeBrush(SquareSums* made = nullptr, bool later = false) {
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
    // A new brush comes with a trial of its own.
    pending.clear();
    BuildSpans(made, later);
  }

  // The brush's ink handed to the sums, where they can judge it.
  void BuildSpans(SquareSums* made, bool later) {
    const int bw = brush.Width(), bh = brush.Height();
    const bool odd_shift = trial.Width() == bw && trial.Height() == bh && 2 * hw + 1 == bw && 2 * hh + 1 == bh;
    wide = kWideLoops && W >= kWideMinWidth && H >= 3 && (square_is_trial || odd_shift);
    if (!wide) return;
    if (made && later) {
      current = made;
      return;
    }
    if (made) {
      std::swap(sums, *made);
      return;
    }
    std::vector<StampInk> stamp;
    stamp.reserve(ink.size());
    for (const InkPixel& p : ink) stamp.push_back(StampInk{p.a, p.b, p.v});
    sums.Take(stamp, bw, bh);
  }
  // The sums of a brush taken later become the painter's own.
  void TakeOverSums() {
    if (current == &sums) return;
    std::swap(sums, *current);
    current = &sums;
  }
  // The sums of a brush made ahead take its ink, as TakeBrush reads it.
  static void TakeInk(const Bitmap& b, SquareSums& into) {
    std::vector<StampInk> stamp;
    for (int y = 0; y < b.Height(); ++y) {
      const uint8_t* row = b.ScanLine(y);
      for (int x = 0; x < b.Width(); ++x) {
        const int v = row[static_cast<size_t>(x) * 3 + 2];
        if (v < kInkBelow) stamp.push_back(StampInk{x, y, v});
      }
    }
    into.Take(stamp, b.Width(), b.Height());
  }

  // Whether the stroke at (x, y) would bring the painting closer to the
  // source, and its colour, read from the two pictures only (the sums count
  // only the picture's interior at its border). The trial a stroke of an odd brush would build
  // holds, under every pixel the error counts, the painting's pixel one up
  // and one to the left (or the square's first row and column), so it is
  // read from the painting directly.
  bool JudgeWide(int x, int y, bool opening, int C[3]) const { return JudgeWith(*current, hw, hh, x, y, opening, C); }
  // The same with the sums of a brush of half sides hw2 x hh2.
  bool JudgeWith(const SquareSums& by, int hw2, int hh2, int x, int y, bool opening, int C[3]) const {
    const int x0 = x - hw2, y0 = y - hh2;
    uint32_t before = 0;
    by.ColourAndBefore(x0, y0, C, before);
    int64_t e0 = static_cast<int64_t>(before) + (opening ? kOpeningError : static_cast<int64_t>(T4 - 255) * hw2);
    if (e0 < 0) e0 = 0;
    // The errors of a brush of at most 499 x 499 pixels stay far below 32 bits.
    const int64_t L = (e0 >> 10) * plan.F;
    return by.After(x0, y0, C, static_cast<uint32_t>(L)) < L;
  }

  // What the stroke judged at (x, y) leaves: a kept stroke is drawn; an odd
  // brush's trial is brought to what the stroke left in it.
  void ApplyWide(int x, int y, bool kept, const int C[3]) {
    const int x0 = x - hw, y0 = y - hh;
    const bool inside = SquareInside(x, y);
    if (square_is_trial) {
      if (!kept) return;
      current->Keep(x0, y0, C);
      MarkSquare(x0, y0, brush.Width(), brush.Height());
      return;
    }
    if (inside) {
      // Inside the picture the trial is the shifted square, mixed: a kept
      // stroke is the sums' kept stroke.
      if (kept) {
        current->Keep(x0, y0, C);
        MarkSquare(x0, y0, brush.Width(), brush.Height());
      }
      StartPending(x, y, C, kept);
      return;
    }
    // At the border the trial keeps, where its source lies off the picture,
    // what earlier strokes left: it is built for every stroke, in order,
    // once a kept one needs it (or the list is long).
    if (!kept) {
      pending.push_back(PendingTrial{x, y, {C[0], C[1], C[2]}, false});
      if (pending.size() >= kMostPending) BuildPendingTrial();
      return;
    }
    BuildPendingTrial();
    BuildTrial(x, y, C);
    DrawTrial(x, y);
    MarkSquare(x0, y0, trial.Width(), trial.Height());
  }

  // A kept stroke of an even brush, or of an odd one inside the picture,
  // on its picture rows r0 .. r1 - 1 only: strokes whose squares do not
  // meet are kept this way at the same time, each range of rows by one
  // thread. above: for an odd brush whose square r0 cuts, row r0 - 1 as it
  // was before the stroke, its square's columns. Shared: other strokes
  // beside it are kept at the same time by other threads.
  void KeepRowsOf(int x, int y, const int C[3], int r0, int r1, const uint8_t* above, bool Shared = false) {
    const int x0 = x - hw, y0 = y - hh;
    current->KeepRows(x0, y0, C, r0, r1, above);
    MarkSquare(x0, y0, brush.Width(), brush.Height(), r0, r1, Shared);
  }
  // A kept stroke of an odd brush inside the picture that is kept later:
  // the trial it leaves is the square it leaves.
  void KeptLater(int x, int y, const int C[3]) { StartPending(x, y, C, true); }

  // The trial as a trial stroke makes it: the painting's square copied in,
  // the ink blended with the stroke colour.
  void BuildTrial(int x, int y, const int C[3]) {
    CopyIntoTrial(x, y);
    if (wide) {
      current->MixTrial(trial, C);
      return;
    }
    for (const InkPixel& p : ink) {
      if (!p.blended) continue;
      uint8_t* t = trial.ScanLine(p.b) + static_cast<size_t>(p.a) * 3;
      for (int c = 0; c < 3; ++c) t[c] = static_cast<uint8_t>(BlendInk(t[c], p.v, C[c]));
    }
  }
  void BuildPendingTrial() {
    for (const PendingTrial& p : pending) {
      if (!p.kept_inside) {
        BuildTrial(p.x, p.y, p.C);
        continue;
      }
      const int x0 = p.x - hw, y0 = p.y - hh;
      for (int b = 0; b < trial.Height(); ++b) {
        const uint8_t* from = drows[y0 + b] + static_cast<size_t>(x0) * 3;
        std::copy(from, from + static_cast<size_t>(trial.Width()) * 3, trial.ScanLine(b));
      }
    }
    pending.clear();
  }

  // One stroke for an even brush whose square lies strictly inside the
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
      e1 += InkError(sp, dp, p, C);
      if (e1 > L) return;
    }
    if (e1 >= L) return;
    for (const InkPixel& p : ink) {
      if (!p.blended) continue;
      uint8_t* dp = dbase + p.offset;
      for (int c = 0; c < 3; ++c) dp[c] = static_cast<uint8_t>(BlendInk(dp[c], p.v, C[c]));
    }
    MarkSquare(x - hw, y - hh, brush.Width(), brush.Height());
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
      e1 += InkError(sp, dp, p, C);
      if (e1 > L) return;
    }
    if (e1 >= L) return;
    for (const InkPixel& p : ink) {
      const int X = x0 + p.a, Y = y0 + p.b;
      if (!p.blended || X < 0 || Y < 0 || X >= W || Y >= H) continue;
      uint8_t* dp = drows[Y] + static_cast<size_t>(X) * 3;
      for (int c = 0; c < 3; ++c) dp[c] = static_cast<uint8_t>(BlendInk(dp[c], p.v, C[c]));
    }
    MarkSquare(x0, y0, brush.Width(), brush.Height());
  }

  // One stroke with the trial picture, for brushes with an odd side: the
  // trial is the painting's square stretched by one pixel, and where its
  // source lies off the picture it keeps what it held, so it is kept exactly
  // as the canvas would leave it. Mean colour and old error in one pass; the
  // blend and the new error in another (the blend is finished even when the
  // error has passed its limit, as the trial keeps it).
  void TrialStroke(int x, int y, bool opening) {
    BuildPendingTrial();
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
        for (int c = 0; c < 3; ++c) t[c] = static_cast<uint8_t>(BlendInk(t[c], p.v, C[c]));
      if (over) continue;
      const int X = x0 + p.a, Y = y0 + p.b;
      if (!inside && !StrictlyInside(X, Y)) continue;
      const uint8_t* sp = srows[Y] + static_cast<size_t>(X) * 3;
      e1 += std::abs(sp[0] - t[0]) + std::abs(sp[1] - t[1]) + std::abs(sp[2] - t[2]);
      over = e1 > L;
    }
    if (!over && e1 < L) {
      DrawTrial(x, y);
      MarkSquare(x0, y0, trial.Width(), trial.Height());
    }
  }

  // A place where the painting still differs in red.
  void Place(int& x, int& y) const { Search<false>(RandomSeed, x, y); }

  // The picture the last new brush was made from: the work picture takes
  // it when the run ends (the custom brush as it is, a sheet cell keeping
  // the work picture's canvas settings), rather than at every new brush.
  const Bitmap* brush_picture = nullptr;
  void LeaveBrushPicture() {
    if (!brush_picture) return;
    Bitmap& picture = Form1.BrushImage;
    if (brush_picture == &Repository.CustomBrush) {
      picture = Builtin(Repository.CustomBrush);
      return;
    }
    const CanvasState keep = picture.CanvasSettings();
    picture = *brush_picture;
    picture.CanvasSettings() = keep;
  }

  // The picture a brush is made from: the custom brush (u = -1) or the
  // sheet's cell u, each cell cut from the sheet once per run.
  const Bitmap& BrushPicture(int u) {
    if (u < 0) return Builtin(Repository.CustomBrush);
    Bitmap& cell = cells[static_cast<size_t>(u)];
    if (cell.Empty()) {
      cell.SetSize(kSheetCell, kSheetCell);
      CopySheetCell(Builtin(Repository.Form1ImageList2), cell, kSheetCell, kSheetCell, u % kSheetColumns,
                    u / kSheetColumns);
    }
    return cell;
  }
  // A brush of b's size from picture turned by angle, into b and t. What
  // it makes depends only on those, b's pixel format and the two bitmaps'
  // canvas settings: a new brush can be made ahead in copies.
  static void MakeBrush(const Bitmap& picture, int angle, Bitmap& b, Bitmap& t) {
    ResizeBilinear(picture, b);
    TurnBrushQuietly(b, t, angle);
    // The turned picture's middle, squeezed by one pixel: the brush's last
    // column and row keep their unturned pixels.
    const int tw = t.Width(), th = t.Height(), bw = b.Width(), bh = b.Height();
    b.GetCanvas().CopyRect(Rect(0, 0, bw - 1, bh - 1), t,
                           Rect((tw - bw) >> 1, (th - bh) >> 1, (tw + bw) >> 1, (th + bh) >> 1));
    t.SetSize(bw, bh);
  }
  // The brushes a window of strokes changes to, in order, made on the pool
  // side by side (as NewBrush would make each) while the strokes before
  // their changes are judged, with their sums (where they can judge the
  // brush: wide), by which the strokes after each change are judged once
  // it is made. A brush depends only on its picture, angle and size and on
  // the pixel format and canvas settings of the bitmaps it is made in,
  // which no brush changes: each is made from copies of the window's
  // current brush and trial rather than waiting for the one before it.
  // Each is made by the first thread that takes it (the pool's, where it
  // can: the calling thread's applying is what the window waits for), or
  // by a judge that needs it; the applying may change the brush and trial
  // while it is made, so it has them copied before it writes to either.
  enum Stage { kIdle, kCopying, kCopyingHere, kCopied, kMaking, kMade };
  struct BrushAhead {
    bool ready = false, wide = false;
    int size = 0, u = 0, angle = 0;
    Bitmap brush, trial;
    SquareSums sums;
    // kMade also when making it failed: then it is not ready.
    std::atomic<int> stage{kIdle};
  };
  std::array<BrushAhead, kMaxChanges> ahead;
  void CopyForBrush(BrushAhead& next) const {
    next.brush = brush;
    next.trial = trial;
  }
  // Makes brush c unless another thread has begun it; false when it had.
  bool TryMakeBrushAhead(int c) {
    BrushAhead& next = ahead[static_cast<size_t>(c)];
    int stage = next.stage.load(std::memory_order_acquire);
    const bool copy = stage == kIdle && next.stage.compare_exchange_strong(stage, kCopying, std::memory_order_acq_rel);
    if (!copy && !(stage == kCopied && next.stage.compare_exchange_strong(stage, kMaking, std::memory_order_acq_rel)))
      return false;
    try {
      if (copy) {
        CopyForBrush(next);
        next.stage.store(kMaking, std::memory_order_release);
      }
      MakeBrushAhead(c);
    } catch (...) {
      next.stage.store(kMade, std::memory_order_release);
      throw;
    }
    next.stage.store(kMade, std::memory_order_release);
    return true;
  }
  // Brush c, made here unless another thread has begun it.
  const BrushAhead& BrushAheadMade(int c) {
    const BrushAhead& next = ahead[static_cast<size_t>(c)];
    // (Copied here meanwhile by the applying, it waits to be begun again.)
    while (next.stage.load(std::memory_order_acquire) != kMade)
      if (!TryMakeBrushAhead(c)) std::this_thread::yield();
    return next;
  }
  // Before the applying changes the brush or the trial: brush c has its
  // copies of them, made here if no other thread has begun it.
  void CopiedForBrush(int c) {
    BrushAhead& next = ahead[static_cast<size_t>(c)];
    int stage = next.stage.load(std::memory_order_acquire);
    if (stage == kIdle && next.stage.compare_exchange_strong(stage, kCopyingHere, std::memory_order_acq_rel)) {
      CopyForBrush(next);
      next.stage.store(kCopied, std::memory_order_release);
      return;
    }
    while (next.stage.load(std::memory_order_acquire) == kCopying) std::this_thread::yield();
  }
  void MakeBrushAhead(int c) {
    BrushAhead& next = ahead[static_cast<size_t>(c)];
    next.brush.SetSize(next.size, next.size);
    MakeBrush(BrushPicture(next.u), next.angle, next.brush, next.trial);
    const int bw = next.brush.Width(), bh = next.brush.Height();
    next.wide = kWideLoops && W >= kWideMinWidth && H >= 3 && next.trial.Width() == bw && next.trial.Height() == bh;
    if (next.wide) TakeInk(next.brush, next.sums);
    next.ready = true;
  }

  // A new brush, turned at a random angle.
  void NewBrush(int s, int MaxSize, int MinSize) {
    // The cell (or -1 for the custom brush) and the angle; the work picture
    // would become a 24-bit 250 x 250 copy of the sheet's cell u.
    const int u = Form4.CheckBox5.Checked ? -1 : Random(kSheetStrokes);
    brush_picture = &BrushPicture(u);
    const int angle = Random(360);
    MakeBrush(*brush_picture, angle, brush, trial);
    TakeBrush();
    host().ProcessMessages();
    if (!Form4.Visible && !Form1.SuppressProgress) ShowProgress(MaxSize - s, MaxSize - MinSize, 2, 2);
  }

  // The stroke's colour: the mean source colour under the brush's ink, counting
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

  // The trial takes the destination's square (stretched,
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

  // The old error, source against painting under the ink: a stroke is kept
  // only when it brings the painting closer to the source.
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

  // A kept trial drawn on the painting at (x - hw, y - hh).
  void DrawTrial(int x, int y) {
    const int tw = trial.Width(), th = trial.Height();
    const int X0 = std::max(0, x - hw), X1 = std::min(W, x - hw + tw);
    const int Y0 = std::max(0, y - hh), Y1 = std::min(H, y - hh + th);
    for (int Y = Y0; Y < Y1; ++Y) {
      const uint8_t* t = trial.ScanLine(Y - (y - hh)) + static_cast<size_t>(X0 - (x - hw)) * 3;
      std::copy(t, t + static_cast<size_t>(X1 - X0) * 3, drows[Y] + static_cast<size_t>(X0) * 3);
    }
  }

  // After the strokes, the source's edges and the remaining difference
  // darken the painting (all but the last row and column).
  // Each pixel on its own, so ranges of rows side by side.
  void Darken(const Bitmap& edges) {
    if (T3 == 0) return;
    const bool small = static_cast<int64_t>(W) * H < kDarkenSharedFrom;
    ParallelFor(0, H - 1, small ? H : kDarkenRows, [&](int y0, int y1) {
      for (int y = y0; y < y1; ++y) {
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
    });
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

void UseDifferenceBlocks(int Pixels) { g_difference_blocks = Pixels; }

StrokeValues FrameStripStrokeValues(int StripWidth, bool Side) {
  const int third = StripWidth / 3;
  if (Side) return StrokeValues{std::min(third + 18, kSideStripSizeCap), 150, 55, 0, 230};
  return StrokeValues{std::min(third + 20, kTopStripSizeCap), 150, 40, 0, 190};
}

namespace {

// A stroke's place lies on the picture, so each of the outer lines is
// covered by the strokes of one side of it only, down to the finest, and
// the edge layer's strokes thin out there the same way: with the strongest
// darkening, the strictest tolerance or no strokes at all they came out
// lighter than the painting inside, two to four lines deep. They take the
// painting just inside them. The frame's strips, whose sides lie inside
// the picture and which have no edge layer, keep theirs but the outermost.
constexpr int kThinBorderLines = 4;

// The outer lines the finished painting takes from just inside them: the
// thin ones, whose mirror redraws the outermost too (from lines no
// narrower mirror changes), or only the outermost on a frame's strip and
// on a picture under 3 pixels on a side, where the other side's may still
// mirror.
int BorderLinesToMirror(const Bitmap& Painting) {
  if (Form1.SuppressProgress) return 1;
  return std::max(1, LinesThatMirror(Painting, kThinBorderLines));
}

}  // namespace

void ApplyRandomStrokes(Bitmap& Source, Bitmap& Destination, int T1, int T2, int T5, int T3, int T4) {
  // A frames preview while the parameters window is open shows the
  // plain strip colour.
  if (Form4.Visible && Form1.SuppressProgress) return;
  // An empty source has no place to paint.
  if (Source.Empty()) return;
  ShowProgress(0, 10, 1, 2);
  EnhanceDetail(Source, kDetail);
  // The plan from the sliders: stroke sizes from the largest down, and the
  // number of strokes each size gets. Only this effect opens with a run of
  // large unturned strokes; a fixed seed.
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

  // The page, in the paper colour (or the frame's fill colour).
  Source.SetPixelFormat(PixelFormat::pf24bit);
  Destination.SetPixelFormat(PixelFormat::pf24bit);
  const TColor page = Form4.EffectIndex == kEffectIndex ? Form4.ColorDialog1Color : Form4.FrameFillColor;
  Destination.CanvasSettings().Pen.Color = clWhite;
  Destination.CanvasSettings().Brush.Color = page;
  Destination.SetSize(Source.Width(), Source.Height());
  Destination.GetCanvas().FillRect(Rect(0, 0, Destination.Width(), Destination.Height()));
  P.W = Source.Width();
  P.H = Source.Height();

  // The edge layer (none while the frame is painted).
  Bitmap edges;
  edges.CanvasSettings().Pen.Color = clWhite;
  edges.SetSize(P.W, P.H);
  if (!Form1.SuppressProgress) DrawEdgeStrokes(Source, edges, kEdgeThreshold, kEdgeLength, kEdgeStrength);
  P.srows.Take(Source);
  P.drows.Take(Destination);
  P.sums.Bind(Source, Destination);
  P.stride = Source.Stride();
  P.MarkAllDifferences();
  // Smaller pictures stay in the caches: fetching ahead would only cost.
  const bool fetch_ahead = static_cast<int64_t>(P.W) * P.H >= kFetchFromPixels;

  // The opening brush: the sheet's first cell stretched to the largest
  // size, unturned. The work picture is given the cell's size first, so the
  // brush does not depend on what an earlier run left in it.
  P.brush.SetSize(MaxSize, MaxSize);
  Bitmap& picture = Form1.BrushImage;
  picture.SetPixelFormat(PixelFormat::pf24bit);
  picture.SetSize(kSheetCell, kSheetCell);
  CopySheetCell(Builtin(Repository.Form1ImageList2), picture, kSheetCell, kSheetCell, 0, 0);
  P.brush.GetCanvas().StretchDraw(Rect(0, 0, MaxSize, MaxSize), picture);
  P.trial.SetSize(MaxSize, MaxSize);
  P.TakeBrush();

  // The strokes, size after size, until the smallest is reached.
  int j = 1;
  CanvasState& pen = Form4.Image2.CanvasSettings();
  pen.PenPos = Point(0, kPreviewPenY);
  pen.Pen.Color = kPreviewPen;

  const std::thread::id calling_thread = std::this_thread::get_id();
  // With more than one thread the strokes go in windows: drawn here in order
  // against the painting as it stands, judged on the pool, kept or refused
  // here in order, each as soon as it is judged while the pool judges the
  // later ones (which may then read what a kept stroke is writing: those are
  // judged again). A stroke whose square a stroke kept before it in the window
  // touched is judged again; one whose search looked at a place such a stroke
  // changed is drawn again, with the generator as it was, in the next window.
  // A change of brush has its size, cell and angle drawn in order and its
  // brush made on the pool while strokes before it are judged; the strokes
  // after it are judged by it. A change after a window's first stroke ends the
  // window and opens the next one (below), so that its brush is made before
  // any stroke waits for it; the change itself, its messages and progress come
  // in order, where one thread has them, and a stop they raise ends the
  // window. A stop seen runs here alone, as it always did.
  // Smaller pictures (the live preview's) are painted sooner by one thread
  // than the windows' hand-overs would allow.
  const bool speculate = P.wide && ThreadCount() > 1 && static_cast<int64_t>(P.W) * P.H >= kWindowFromPixels;
  WindowSize window(kMinWindow, kMaxWindow);
  std::vector<Attempt> attempts(speculate ? kMaxWindow : 0);
  std::vector<Probe> probes;
  ChangeLog kept;
  // The cells the squares of the strokes this window kept cover, so that
  // most squares are known to meet none of them without a look at each.
  CoveredCells kept_cells;
  std::vector<int> waiting, meeting;
  // The groups of waiting strokes drawn side by side (see keep_strokes).
  std::vector<int> group_of, group_order, group_start;
  std::vector<TRect> waiting_areas;
  // The cells the waiting strokes' squares cover: most strokes' squares and
  // probes lie in none, and need no look at the waiting strokes one by one.
  CoveredCells waiting_cells;
  // Copies of the rows above the bands (odd brushes): the first band of
  // each stroke that has one and where its rows start.
  std::vector<int> above_first;
  std::vector<size_t> above_at;
  std::vector<uint8_t> above_rows;
  for (Painter::BrushAhead& next : P.ahead) next.sums.Bind(Source, Destination);
  if (speculate) {
    P.StartCells();
    waiting_cells.Start(P.W, P.H);
    kept_cells.Start(P.W, P.H);
    P.table.state.resize(kMostPlacesAhead + 2);
    P.table.at.resize(kMostPlacesAhead + 2);
    P.table.differs.resize(kMostPlacesAhead + 2);
  }

  // A stroke that changes the brush after the first of its window ends the
  // window before it: drawn there, its brush is made while the window is
  // judged, and it opens the next window, whose judges need not wait for
  // the brush. Its search is checked against what the window before kept.
  bool carried = false;
  Attempt carried_attempt{};
  std::vector<Probe> carried_probes;
  while (carried || s >= MinSize + kSmallestSizeMargin) {
    if (speculate) {
      int drawn = 0, repaired = 0;
      ++P.window_number;
      probes.clear();
      kept.Clear();
      kept_cells.Clear();
      // The strokes of this window that change the brush, in order.
      int changes = 0;
      // What the pool's threads read of the window as they judge: the
      // strokes, the changes and how many of each are drawn so far. On a
      // line of its own, which the calling thread writes only at a change
      // and at the end of each stroke it draws.
      struct alignas(64) Seen {
        Attempt* attempts;
        std::thread::id calling_thread;
        std::array<int, kMaxChanges> change_at{};
        std::atomic<int> changes{0}, drawn{0};
        // The brush stroke k is judged by: 0 the current one, c + 1 the
        // window's change c.
        int BrushOf(int k) const {
          const int seen = changes.load(std::memory_order_acquire);
          int c = 0;
          while (c < seen && change_at[static_cast<size_t>(c)] <= k) ++c;
          return c;
        }
      } seen;
      seen.attempts = attempts.data();
      seen.calling_thread = calling_thread;
      std::array<int, kMaxChanges>& change_at = seen.change_at;
      std::atomic<int>& changes_seen = seen.changes;
      std::atomic<int>& drawn_seen = seen.drawn;
      // This window opens with the stroke carried from the one before, and
      // ends before the one it carries to the next.
      const bool opens_carried = carried;
      bool carries = false;
      carried = false;
      if (opens_carried) {
        attempts[0] = carried_attempt;
        attempts[0].probes_first = 0;
        attempts[0].probes_end = carried_probes.size();
        probes = carried_probes;
        change_at[0] = 0;
        changes = 1;
      }
      changes_seen.store(changes, std::memory_order_relaxed);
      // Kept strokes of an even brush, and of an odd one inside the
      // picture, wait while their squares do not meet a later stroke's
      // square or probes, and are then drawn at once on the pool (bands of
      // rows side by side where there are enough); those a later stroke
      // meets are drawn before it is looked at again, the others go on
      // waiting. The squares of waiting strokes never meet, so they may be
      // drawn in any order.
      auto wait = [&](int k, const TRect& area) {
        waiting.push_back(k);
        waiting_areas.push_back(area);
        waiting_cells.Add(area, 1);
      };
      waiting.clear();
      waiting_areas.clear();
      auto keep_strokes = [&](const std::vector<int>& strokes, const std::vector<TRect>& areas) {
        if (strokes.empty()) return;
        int top = P.H, bottom = 0;
        int64_t pixels = 0;
        for (const TRect& r : areas) {
          top = std::min(top, std::max(r.Top, 0));
          bottom = std::max(bottom, std::min(r.Bottom, P.H));
          pixels += static_cast<int64_t>(r.Width()) * r.Height();
        }
        // A few small strokes are drawn sooner here than handed over, and
        // while the pool judges beside the applying they are drawn here
        // whole.
        const bool inline_only = ParallelForRunsInline();
        const bool here = pixels < kKeepHereBelow || inline_only;
        for (const TRect& r : areas) P.StampCells(r);
        // Many strokes none of which is large (most windows leave a dozen
        // to a few dozen of some hundreds of pixels waiting at their end):
        // each is drawn whole by one thread, rather than all of them here
        // or every band going through all of them. Their squares do not
        // meet and each writes only its own, but the wide loops read whole
        // blocks of a row past a square's sides (their bytes there are left
        // as they were), so strokes that close on one row are drawn one
        // after the other by one thread, in any order: each group of them,
        // linked stroke to stroke, goes to one thread. A block read past a
        // square's right side at the picture's right border goes on into
        // the next row's first pixels. Rows of two may share words of the
        // difference table.
        auto close = [&](const TRect& a, const TRect& b) {
          auto wraps = [&](const TRect& r, const TRect& next) {
            return r.Right + kBlockReach > P.W && next.Left < r.Right + kBlockReach - P.W && r.Top + 1 < next.Bottom &&
                   next.Top < r.Bottom + 1;
          };
          return (a.Top < b.Bottom && b.Top < a.Bottom && a.Left - kBlockReach < b.Right &&
                  b.Left - kBlockReach < a.Right) ||
                 wraps(a, b) || wraps(b, a);
        };
        // The groups, in group_order from group_start[g] to group_start[g + 1].
        auto make_groups = [&] {
          const size_t n = areas.size();
          group_of.resize(n);
          for (size_t i = 0; i < n; ++i) group_of[i] = static_cast<int>(i);
          auto root = [&](int i) {
            while (group_of[static_cast<size_t>(i)] != i)
              i = group_of[static_cast<size_t>(i)] = group_of[static_cast<size_t>(group_of[static_cast<size_t>(i)])];
            return i;
          };
          for (size_t i = 0; i < n; ++i)
            for (size_t k = i + 1; k < n; ++k)
              if (close(areas[i], areas[k])) {
                const int a = root(static_cast<int>(i)), b = root(static_cast<int>(k));
                if (a != b) group_of[static_cast<size_t>(std::max(a, b))] = std::min(a, b);
              }
          group_order.clear();
          group_start.clear();
          for (size_t i = 0; i < n; ++i) group_of[i] = root(static_cast<int>(i));
          for (size_t i = 0; i < n; ++i) {
            if (group_of[i] != static_cast<int>(i)) continue;
            group_start.push_back(static_cast<int>(group_order.size()));
            for (size_t k = i; k < n; ++k)
              if (group_of[k] == static_cast<int>(i)) group_order.push_back(static_cast<int>(k));
          }
          group_start.push_back(static_cast<int>(n));
          return static_cast<int>(group_start.size()) - 1;
        };
        if (!inline_only && static_cast<int64_t>(strokes.size()) >= kKeepWholeFrom &&
            pixels >= kKeepWholePixels && pixels < kKeepWholeEach * static_cast<int64_t>(strokes.size())) {
          const int groups = make_groups();
          if (groups > 1) {
            ParallelFor(0, groups, 1, [&](int g0, int g1) {
              for (int i = group_start[static_cast<size_t>(g0)]; i < group_start[static_cast<size_t>(g1)]; ++i) {
                const int stroke = strokes[static_cast<size_t>(group_order[static_cast<size_t>(i)])];
                const Attempt& a = attempts[static_cast<size_t>(stroke)];
                P.KeepRowsOf(a.x, a.y, a.C, 0, P.H, nullptr, true);
              }
            });
            return;
          }
        }
        // An odd brush's rows read the rows above them: where a band cuts a
        // square, the row above the band is copied first (band m starts at
        // top + m kKeepRows), so that no band reads what another writes.
        const int side = P.brush.Width();
        const size_t row_bytes = static_cast<size_t>(side) * 3;
        above_first.assign(strokes.size(), 0);
        above_at.assign(strokes.size(), 0);
        above_rows.clear();
        if (!here && !P.square_is_trial) {
          for (size_t i = 0; i < strokes.size(); ++i) {
            const Attempt& a = attempts[static_cast<size_t>(strokes[i])];
            const int x0 = a.x - P.hw, y0 = a.y - P.hh;
            const int first = std::max(1, (y0 - top) / kKeepRows + 1);
            above_first[i] = first;
            above_at[i] = above_rows.size();
            for (int m = first;; ++m) {
              const int r0 = top + m * kKeepRows;
              if (r0 >= y0 + side || r0 >= bottom) break;
              if (r0 <= y0) continue;
              const size_t at = above_rows.size();
              above_rows.resize(at + row_bytes);
              const int X0 = std::max(x0, 0), X1 = std::min(x0 + side, P.W);
              if (X0 < X1)
                std::memcpy(above_rows.data() + at + static_cast<size_t>(X0 - x0) * 3,
                            P.drows[r0 - 1] + static_cast<size_t>(X0) * 3, static_cast<size_t>(X1 - X0) * 3);
            }
          }
        }
        ParallelFor(top, bottom, here ? P.H : kKeepRows, [&](int r0, int r1) {
          const int m = (r0 - top) / kKeepRows;
          for (size_t i = 0; i < strokes.size(); ++i) {
            const Attempt& a = attempts[static_cast<size_t>(strokes[i])];
            const int y0 = a.y - P.hh;
            const uint8_t* above = nullptr;
            if (!here && !P.square_is_trial && r0 > y0 && r0 < y0 + side && m >= above_first[i])
              above = above_rows.data() + above_at[i] + static_cast<size_t>(m - above_first[i]) * row_bytes;
            P.KeepRowsOf(a.x, a.y, a.C, r0, r1, above);
          }
        });
      };
      auto keep_waiting = [&] {
        for (const TRect& w : waiting_areas) waiting_cells.Add(w, -1);
        keep_strokes(waiting, waiting_areas);
        waiting.clear();
        waiting_areas.clear();
      };
      std::vector<TRect> meeting_areas;
      auto keep_meeting = [&](const TRect& read, const Probe* pr, size_t count) {
        bool may = waiting_cells.MayMeet(read);
        for (size_t n = 0; n < count && !may; ++n) may = waiting_cells.MayHold(pr[n].x, pr[n].y);
        if (!may) return;
        meeting.clear();
        meeting_areas.clear();
        size_t still = 0;
        for (size_t i = 0; i < waiting.size(); ++i) {
          const TRect w = waiting_areas[i];
          bool meets = w.Left < read.Right && read.Left < w.Right && w.Top < read.Bottom && read.Top < w.Bottom;
          for (size_t n = 0; n < count && !meets; ++n)
            meets = pr[n].x >= w.Left && pr[n].x < w.Right && pr[n].y >= w.Top && pr[n].y < w.Bottom;
          if (meets) {
            meeting.push_back(waiting[i]);
            meeting_areas.push_back(w);
            waiting_cells.Add(w, -1);
          } else {
            waiting[still] = waiting[i];
            waiting_areas[still++] = w;
          }
        }
        waiting.resize(still);
        waiting_areas.resize(still);
        keep_strokes(meeting, meeting_areas);
      };
      auto restore = [&](const Attempt& a) {
        RandomSeed = a.seed_before;
        j = a.j_before;
        opening = a.opening_before;
        s = a.s_before;
        q = a.q_before;
      };
      auto brush_of = [&](int k) { return seen.BrushOf(k); };
      for (size_t c = opens_carried ? 1 : 0; c < P.ahead.size(); ++c)
        P.ahead[c].stage.store(Painter::kIdle, std::memory_order_relaxed);
      // The next window's places, from where this window's draws end: as
      // many as this window's searches took (each probe two draws, a stroke
      // at most three more), for twice the strokes when the window may
      // double.
      Painter::PlacesAhead places;
      auto places_ahead = [&] {
        const size_t strokes = static_cast<size_t>(std::max(drawn, 1));
        places.first = RandomSeed;
        places.step = opening || Form4.CheckBox5.Checked ? 1 : 2;
        const size_t used = (2 * probes.size() + 3 * strokes) / places.step;
        const size_t grow = drawn == window.Size() && window.Size() < kMaxWindow ? 2 : 1;
        places.entries = std::min(kMostPlacesAhead, used * grow + used / 8 + 64);
      };
      auto draw = [&](int k) {
        if (k == 0 && opens_carried) {
          if (Form2.StopRequested) {
            restore(attempts[0]);
            return false;
          }
          ++drawn;
          return true;
        }
        if (Form2.StopRequested || s < MinSize + kSmallestSizeMargin) return false;
        Attempt& a = attempts[static_cast<size_t>(k)];
        a.seed_before = RandomSeed;
        a.j_before = j;
        a.opening_before = opening;
        a.s_before = s;
        a.q_before = q;
        int next = j;
        if (opening) {
          if (Random(100) < kOpeningOdds) ++next;
        } else {
          ++next;
        }
        const bool changing = next >= q || next % kBrushPeriod == 0;
        j = next;
        a.probes_first = probes.size();
        P.SearchByTable(RandomSeed, a.x, a.y, probes);
        a.probes_end = probes.size();
        if (changing) {
          // The quota of this size is used up: the next, smaller size;
          // and every so many strokes a new brush (always after a
          // smaller size).
          if (j >= q) {
            s = NextStrokeSize(s);
            q = StrokeQuota(B, s);
            j = 0;
          }
          opening = false;
          Painter::BrushAhead& made = P.ahead[static_cast<size_t>(changes)];
          made.u = Form4.CheckBox5.Checked ? -1 : Random(kSheetStrokes);
          made.angle = Random(360);
          // The sheet's cell is cut here, once, so that brushes made side
          // by side never cut the same one at once.
          P.BrushPicture(made.u);
          made.size = s;
          made.ready = false;
          change_at[static_cast<size_t>(changes++)] = k;
          changes_seen.store(changes, std::memory_order_release);
        }
        a.opening = opening;
        a.j = j;
        if (changing && k > 0) {
          carries = true;
          return false;
        }
        ++drawn;
        return true;
      };
      // Set where a change of brush is applied: its brush's sums are taken
      // over once the window's judgements have ended.
      int taken = -1;
      const int applied = RunWindowApplyingAsJudged(
          window.Size(),
          [&](int k) {
            const bool more = draw(k);
            places_ahead();
            drawn_seen.store(drawn, std::memory_order_release);
            return more;
          },
          [&P, &seen](int k) {
            // The pool's threads take the brushes the calling thread left.
            if (std::this_thread::get_id() != seen.calling_thread)
              for (int c = 0, n = seen.changes.load(std::memory_order_acquire); c < n; ++c) P.TryMakeBrushAhead(c);
            Attempt& a = seen.attempts[k];
            // The squares lie at random places on a picture far larger than
            // the caches: the next attempt's rows are asked for now.
            if (k + 1 < seen.drawn.load(std::memory_order_acquire) && seen.BrushOf(k + 1) == 0) {
              const Attempt& next = seen.attempts[k + 1];
              P.sums.Prefetch(next.x - P.hw, next.y - P.hh);
            }
            if (const int c = seen.BrushOf(k)) {
              // By the new brush, once it is made.
              const Painter::BrushAhead& by = P.BrushAheadMade(c - 1);
              if (!by.ready) return;  // making it failed: nothing is applied
              a.kept = P.JudgeWith(by.sums, by.size >> 1, by.size >> 1, a.x, a.y, a.opening, a.C);
              return;
            }
            a.kept = P.JudgeWide(a.x, a.y, a.opening, a.C);
          },
          [&](int k) {
            // The brushes being made ahead have their copies of the brush
            // and trial before the applying changes either.
            if (k == 0)
              for (int c = 0; c < changes; ++c) P.CopiedForBrush(c);
            Attempt& a = attempts[static_cast<size_t>(k)];
            // A stop raised by this window's messages ends it here, as the
            // next iteration would have.
            if (Form2.StopRequested) {
              restore(a);
              return false;
            }
            const int c = brush_of(k);
            const bool change = c > 0 && change_at[static_cast<size_t>(c - 1)] == k;
            if (change) keep_waiting();
            const TRect read = P.ReadArea(a.x, a.y);
            // What the waiting strokes change must be in the painting before
            // this stroke's search or square is looked at again.
            if (!waiting.empty()) keep_meeting(read, probes.data() + a.probes_first, a.probes_end - a.probes_first);
            const bool drawn_before = k == 0 && opens_carried;
            if ((drawn_before || kept.Count() > 0) &&
                !P.ProbesHold(probes.data() + a.probes_first, a.probes_end - a.probes_first,
                              drawn_before ? P.window_number - 1 : P.window_number)) {
              restore(a);
              return false;
            }
            if (change) {
              // The new brush, as NewBrush takes it.
              Painter::BrushAhead& next = P.ahead[static_cast<size_t>(c - 1)];
              P.brush_picture = &P.BrushPicture(next.u);
              P.brush = std::move(next.brush);
              P.trial = std::move(next.trial);
              taken = c - 1;
              P.TakeBrush(next.wide ? &next.sums : nullptr, true);
              host().ProcessMessages();
              if (!Form4.Visible && !Form1.SuppressProgress) ShowProgress(MaxSize - next.size, MaxSize - MinSize, 2, 2);
            }
            // (Read by the brush that judges it, which may have just changed.)
            const TRect judged = P.ReadArea(a.x, a.y);
            if (kept_cells.MayMeet(judged) && kept.Touches(judged, 0)) {
              a.kept = P.JudgeWide(a.x, a.y, a.opening, a.C);
              ++repaired;
            }
            const bool inside = P.SquareInside(a.x, a.y);
            if (a.kept && (P.square_is_trial || inside)) {
              wait(k, P.WriteArea(a.x, a.y));
              if (!P.square_is_trial) P.KeptLater(a.x, a.y, a.C);
            } else {
              // At the border an odd brush's trial is built from the one
              // before it: a stroke kept later must be in the painting.
              if (!P.square_is_trial && !inside && P.PendingKeptInside()) keep_waiting();
              P.ApplyWide(a.x, a.y, a.kept, a.C);
            }
            if (a.kept) {
              const TRect area = P.WriteArea(a.x, a.y);
              kept.Add(area);
              kept_cells.Add(area, 1);
            }
            if (a.j % kPumpPeriod == 0) {
              keep_waiting();
              host().ProcessMessages();
              if (Form4.Visible && a.j % kPreviewPeriod == 0) ShowPreviewProgress(Destination, -1);
            }
            return true;
          },
          kMaxChanges + kPlacePieces, [&](int r) {
            if (r >= kMaxChanges) {
              // A piece of the next window's places.
              const size_t n = places.entries, piece = static_cast<size_t>(r - kMaxChanges);
              P.FillTable(places, n * piece / kPlacePieces, n * (piece + 1) / kPlacePieces);
              return;
            }
            // The window's brushes, one a range, each handed to its strokes'
            // judges as soon as it is made (a failed one unready).
            const int c = r;
            if (c >= changes || (c == 0 && opens_carried)) return;
            // The calling thread goes on to apply: the pool's threads make
            // the brush as they start to judge, or the judges that need it.
            if (std::this_thread::get_id() == calling_thread) return;
            P.TryMakeBrushAhead(c);
          });
      if (taken >= 0) {
        P.TakeOverSums();
        P.ahead[static_cast<size_t>(taken)].ready = false;
      }
      keep_waiting();
      // The next window's places were drawn from the state this window's
      // draws ended at, on the painting as this window began.
      P.table.size = places.entries;
      P.table.step = places.step;
      P.table.next = 0;
      P.table.made_in = P.window_number;
      P.table.ready = drawn > 0;
      // A window ended by the stroke it carries counts as full.
      const int full = carries && applied == drawn ? window.Size() : drawn;
      window.After(full, applied == drawn ? full : applied, repaired);
      if (carries && applied == drawn && !Form2.StopRequested) {
        // The carried stroke and its brush open the next window.
        P.BrushAheadMade(changes - 1);
        const Attempt& a = attempts[static_cast<size_t>(drawn)];
        carried_attempt = a;
        carried_probes.assign(probes.begin() + static_cast<std::ptrdiff_t>(a.probes_first),
                              probes.begin() + static_cast<std::ptrdiff_t>(a.probes_end));
        Painter::BrushAhead& from = P.ahead[static_cast<size_t>(changes - 1)];
        Painter::BrushAhead& to = P.ahead[0];
        if (&from != &to) {
          to.brush = std::move(from.brush);
          to.trial = std::move(from.trial);
          std::swap(to.sums, from.sums);
          to.size = from.size;
          to.u = from.u;
          to.angle = from.angle;
          to.ready = from.ready;
          to.wide = from.wide;
        }
        to.stage.store(Painter::kMade, std::memory_order_relaxed);
        carried = true;
      } else if (carries) {
        // Not applied: the generator goes back to before it.
        if (applied == drawn) restore(attempts[static_cast<size_t>(drawn)]);
      }
      if (drawn > 0) continue;
      P.table.ready = false;
    }
    // During the opening a stroke counts only one time in six or so, so its
    // large strokes go on for longer.
    if (opening) {
      if (Random(100) < kOpeningOdds) ++j;
    } else {
      ++j;
    }
    if (Form2.StopRequested) {
      P.LeaveBrushPicture();
      ShowProgress(101, 100, 1, 1);
      return;
    }
    int x, y;
    P.Place(x, y);
    // The quota of this size is used up: the next, smaller size.
    if (j >= q) {
      opening = false;
      s = NextStrokeSize(s);
      q = StrokeQuota(B, s);
      P.brush.SetSize(s, s);
      P.trial.SetSize(s, s);
      P.TakeBrush();
      j = 0;
    }
    // Every so many strokes a new brush.
    if (j % kBrushPeriod == 0) {
      opening = false;
      P.NewBrush(s, MaxSize, MinSize);
    }
    // The stroke, by the loop that fits the brush and the place.
    if (fetch_ahead) P.FetchNext(opening);
    const bool inside = P.SquareInside(x, y);
    if (P.wide) {
      int C[3];
      const bool kept = P.JudgeWide(x, y, opening, C);
      P.ApplyWide(x, y, kept, C);
    } else if (!P.square_is_trial) {
      P.TrialStroke(x, y, opening);
    } else if (inside) {
      P.FastStroke(x, y, opening);
    } else {
      P.FastStrokeAtEdge(x, y, opening);
    }
    if (j % kPumpPeriod == 0) {
      host().ProcessMessages();
      if (Form4.Visible && j % kPreviewPeriod == 0) ShowPreviewProgress(Destination, -1);
    }
  }

  P.LeaveBrushPicture();
  ShowProgress(MaxSize, MaxSize, 2, 2);
  P.Darken(edges);
  // An odd brush's trial is stretched from the square one pixel smaller, so
  // at the top and left border its first row and column come from outside
  // the picture and keep what an earlier stroke elsewhere left in the trial
  // (stray colour along row 0 and column 0); the darkening leaves the last
  // row and column out. The outer lines take the painting just inside them.
  MirrorBorderFromInside(Destination, BorderLinesToMirror(Destination));
  Form1.Busy = false;
}

void ApplyRandomStrokesOnCopy(const Bitmap& Source, Bitmap& Destination, int T1, int T2, int T5, int T3, int T4) {
  Bitmap copy = Source;
  ApplyRandomStrokes(copy, Destination, T1, T2, T5, T3, T4);
}

}  // namespace quill
