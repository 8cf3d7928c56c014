#include "effects/painting/painting10.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <type_traits>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "imaging/borders.h"
#include "imaging/builtin_pictures.h"
#include "imaging/canvas.h"
#include "imaging/colour.h"
#include "imaging/cpu_features.h"
#include "imaging/filters.h"
#include "imaging/parallel.h"
#include "imaging/progress.h"
#include "imaging/runtime.h"
#include "imaging/speculative.h"

namespace quill {

using namespace rt;

namespace {

constexpr uint32_t kPainting10Seed = 69006;
constexpr int kFlatLevel = 1700;     // at and above: every attempt paints a large flat stroke
constexpr int kSearchLevel = 1500;   // at and above: look for an unpainted spot
constexpr int kSearchTries = 250;
constexpr int kBatchLevel = 1570;    // at and below: more attempts per batch
constexpr int kBadError = 500;
constexpr int kLeastWeight = 5;
constexpr int kWeakAlpha = 15;
constexpr int kSharpenings = 3;
// The last rows and columns that the dabs reach with their fringes only.
constexpr int kFringeLines = 2;
constexpr float kQuarterTurn = 1.5707f;
std::atomic<int64_t> window_from_pixels{kPainting10WindowFromPixels};
// The source's planes are made in ranges of this many rows side by side.
constexpr int kRowsPerRange = 32;

struct Routine {
  int TimesTwoFactor;
  bool LimitFirstEnd;
};
constexpr Routine kFullSize{3, true};
constexpr Routine kPreview{2, false};

// floor(sqrt(n)) for n >= 0, -1 for negative n.
inline int IntSqrt(int n) {
  if (n < 0) return -1;
  int r = static_cast<int>(std::sqrt(static_cast<double>(n)));
  while (r * r > n) --r;
  while ((r + 1) * (r + 1) <= n) ++r;
  return r;
}

// How k is chosen for the loss (10 x e) div k of an error e.
enum LossKind { kFineLoss, kTinyLoss, kPlainLoss };

// The part of a stroke's dab rule that comes from the brush alone, for the
// brush window the stroke's dabs use: per brush pixel whether its alpha is
// strong enough, the dab colour and the strength; per window row the reach
// of the dab's circle. (The shade x the colour of every channel byte is kept
// beside it, with the stroke's rows.)
struct DabBrush {
  int width = 0;
  std::vector<uint8_t> valid, strength, c[3];
  std::vector<int> reach;  // floor(sqrt(Wd^2 - dy^2)), -1 for rows beyond Wd
};

inline uint8_t AbsDiff(uint8_t a, uint8_t b) { return a > b ? static_cast<uint8_t>(a - b) : static_cast<uint8_t>(b - a); }

// First half of the dab rule on n pixels of one row (Src as three planes,
// the brush window's row from DabBrush): the weight of every pixel, 0 where
// nothing is painted, into w; returns the number of bad pixels. The loss
// divides by K1 for errors below Lim, else by K2. Plain loops on 8- and
// 16-bit values (an error is at most 766, ten times that fits), so that the
// compiler can do several pixels at once.
template <int K1, int K2>
int RowWeights(const uint8_t* __restrict s0, const uint8_t* __restrict s1, const uint8_t* __restrict s2,
               const uint8_t* __restrict c0, const uint8_t* __restrict c1, const uint8_t* __restrict c2,
               const uint8_t* __restrict strength, const uint8_t* __restrict valid, int n, int Lim,
               uint8_t* __restrict w) {
  const uint16_t lim = static_cast<uint16_t>(std::clamp(Lim, 0, 65535));
  int bad = 0;
  constexpr int kChunk = 32768;  // the 16-bit count cannot overflow
  for (int start = 0; start < n; start += kChunk) {
    const int end = std::min(n, start + kChunk);
    uint16_t chunkBad = 0;
    for (int k = start; k < end; ++k) {
      const uint16_t e = static_cast<uint16_t>(static_cast<uint16_t>(AbsDiff(s2[k], c2[k])) + AbsDiff(s1[k], c1[k]) +
                                               AbsDiff(s0[k], c0[k]) + 1);
      chunkBad = static_cast<uint16_t>(chunkBad + (valid[k] & (e >= kBadError)));
      const uint16_t ten = static_cast<uint16_t>(10 * e);
      const uint16_t loss = e < lim ? static_cast<uint16_t>(ten / K1) : static_cast<uint16_t>(ten / K2);
      const uint16_t a = strength[k];
      uint16_t x = a > loss ? static_cast<uint16_t>(a - loss) : 0;
      x = x < kLeastWeight ? 0 : x;
      w[k] = static_cast<uint8_t>(valid[k] ? x : 0);
    }
    bad += chunkBad;
  }
  return bad;
}

// Second half of the dab rule on n pixels of a row: each channel byte mixed
// with its pixel's weight towards its shaded colour. A weight of 0 gives the
// old byte back, so every pixel takes the same mix; the sum stays below
// 65,281.
inline __attribute__((always_inline)) void PaintPixelsLoop(uint8_t* __restrict d, const uint8_t* __restrict w,
                                                           const uint16_t* __restrict shaded, int n) {
  for (int k = 0; k < n; ++k) {
    const uint32_t uw = w[k];
    for (int ch = 0; ch < 3; ++ch) {
      const int i = 3 * k + ch;
      d[i] = static_cast<uint8_t>(((256u - uw) * d[i] + ((uw * shaded[i]) >> 8)) >> 8);
    }
  }
}

#if defined(__x86_64__) && defined(__GNUC__)
#define QUILL_PAINTING10_AVX2
// The same loop where the processor has the wider instructions that take
// three-byte pixels apart; the results are the same integers.
__attribute__((target("avx2"))) void PaintPixelsAvx2(uint8_t* d, const uint8_t* w, const uint16_t* shaded, int n) {
  PaintPixelsLoop(d, w, shaded, n);
}
const bool kAvx2 = CpuHasAvx2();
#endif

void PaintPixels(uint8_t* d, const uint8_t* w, const uint16_t* shaded, int n) {
#ifdef QUILL_PAINTING10_AVX2
  if (kAvx2) {
    PaintPixelsAvx2(d, w, shaded, n);
    return;
  }
#endif
  PaintPixelsLoop(d, w, shaded, n);
}

// Memory for values that are written before they are read: it grows
// without keeping what it held or writing what it gains, so that the pages
// a run needs are first touched where they are written, on the pool's
// threads side by side, rather than zeroed, or copied on growing, by the
// calling thread. A run at 12 megapixels touches some hundred megabytes of
// it: large blocks come in huge pages, as pictures' bytes do.
template <class T>
class Scratch {
  static_assert(std::is_trivial<T>::value, "the values are never constructed");
  static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__, "blocks are aligned as operator new aligns");

 public:
  Scratch() = default;
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  ~Scratch() { Free(); }
  T* data() { return data_; }
  const T* data() const { return data_; }
  // Room for at least n values.
  void Grow(size_t n) {
    if (n <= size_) return;
    const size_t size = std::max(n, size_ + size_ / 2);
    Free();
    data_ = reinterpret_cast<T*>(AllocatePictureBytes(size * sizeof(T)));
    size_ = size;
  }

 private:
  void Free() {
    if (data_) FreePictureBytes(reinterpret_cast<uint8_t*>(data_), size_ * sizeof(T));
    data_ = nullptr;
    size_ = 0;
  }
  T* data_ = nullptr;
  size_t size_ = 0;
};

class Painter {
 public:
  Painter(const Bitmap& Src, Bitmap& Dst, const Bitmap& Brush, const Painting10Plan& plan, int P1, int P2,
          const Routine& routine)
      : src_(Src), dst_(Dst), brush_(Brush), plan_(plan), P1_(P1), P2_(P2), routine_(routine),
        W_(Src.Width()), H_(Src.Height()) {
    painted_.assign(static_cast<size_t>(W_) * H_ / 64 + 2, 0);
    // Src is only read from here on: keep its channels as planes.
    for (auto& plane : planes_) plane.Grow(static_cast<size_t>(W_) * H_);
    ParallelFor(0, H_, kRowsPerRange, [&](int first, int last) {
      for (int y = first; y < last; ++y) {
        const uint8_t* p = src_.ScanLine(y);
        const size_t row = static_cast<size_t>(y) * W_;
        for (int x = 0; x < W_; ++x, p += 3)
          for (int ch = 0; ch < 3; ++ch) planes_[ch].data()[row + x] = p[ch];
      }
    });
  }

  // The level loop; false on a stop. With more than one thread its attempts
  // run in windows; either way the loop reports, pumps and stops between
  // attempts exactly where one attempt at a time does.
  bool Run() {
    Next next = Begin();
    while (next == Next::kAttempt) next = Windowed() ? RunWindowAt() : RunAlone();
    PaintCommitted();
    return next == Next::kDone;
  }

 private:
  void Gradients(int x, int y, int& Gy, int& Gx) const {
    const uint8_t* up = src_.ScanLine(y - 1);
    const uint8_t* mid = src_.ScanLine(y);
    const uint8_t* down = src_.ScanLine(y + 1);
    const size_t l = static_cast<size_t>(x - 1) * 3, c = l + 3, r = c + 3;
    for (int ch = 0; ch < 3; ++ch) {
      const int vy = 3 * up[l + ch] + 10 * up[c + ch] + 3 * up[r + ch] - 3 * down[l + ch] - 10 * down[c + ch] -
                     3 * down[r + ch];
      const int vx = 3 * up[l + ch] - 3 * up[r + ch] + 10 * mid[l + ch] - 10 * mid[r + ch] + 3 * down[l + ch] -
                     3 * down[r + ch];
      if (ch == 0 || vy > Gy) Gy = vy;
      if (ch == 0 || vx > Gx) Gx = vx;
    }
  }

  // The point of an attempt: the first of up to `tries` random points whose
  // Dst pixel is pure white, else the last one. Only the search levels look,
  // and every stroke before them marked the pixels it weighted, so a pixel
  // is white exactly when it is not marked: the table alone answers. The
  // points are drawn a batch at a time so that their words of the table are
  // fetched together; the generator is then set back to just after the pair
  // that was taken, so the draws are the same as one pair at a time.
  // True when the point is such a white pixel.
  bool Point(int tries, int& x, int& y) const {
    constexpr int kBatch = 16;
    int xs[kBatch], ys[kBatch];
    uint32_t after[kBatch];
    // Random(W_ - 2) + 1 and Random(H_ - 2) + 1, worked out here.
    const uint64_t w = static_cast<uint32_t>(W_ - 2), h = static_cast<uint32_t>(H_ - 2);
    uint32_t seed = RandomSeed;
    for (int t = 0; t < tries; t += kBatch) {
      const int m = std::min(kBatch, tries - t);
      for (int i = 0; i < m; ++i) {
        seed = seed * kRandomMultiplier + 1u;
        xs[i] = static_cast<int>((w * seed) >> 32) + 1;
        seed = seed * kRandomMultiplier + 1u;
        ys[i] = static_cast<int>((h * seed) >> 32) + 1;
        after[i] = seed;
        __builtin_prefetch(&painted_[(static_cast<size_t>(ys[i]) * W_ + xs[i]) >> 6]);
      }
      RandomSeed = seed;
      for (int i = 0; i < m; ++i) {
        if (Painted(static_cast<size_t>(ys[i]) * W_ + xs[i])) continue;
        x = xs[i];
        y = ys[i];
        RandomSeed = after[i];
        return true;
      }
      x = xs[m - 1];
      y = ys[m - 1];
    }
    return false;
  }

  // A painted pixel is never white again: a weight of at least 5 leaves
  // every channel at 254 or less. The search levels keep one bit per pixel
  // for the pixels they weighted, so that the search looks up a small table
  // instead of the picture.
  bool Painted(size_t i) const { return (painted_[i >> 6] >> (i & 63)) & 1u; }

  // Marks the pixels i, i + 1, ... of the picture whose weight w is not 0.
  void MarkPainted(size_t i, const uint8_t* w, int n) { MarkBits(painted_.data(), i, w, n); }
  // Sets the bits i, i + 1, ... of words for the weights w that are not 0;
  // w may be read up to 15 bytes past its n, and the word after the last
  // bit may be written (with no bit set).
  static void MarkBits(uint64_t* words, size_t i, const uint8_t* w, int n) {
#if defined(__SSE2__)
    for (int k = 0; k < n; k += 16, i += 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(w + k));
      uint64_t bits = static_cast<uint64_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_setzero_si128())) ^ 0xFFFF);
      if (n - k < 16) bits &= (uint64_t{1} << (n - k)) - 1;
      const size_t shift = i & 63;
      words[i >> 6] |= bits << shift;
      if (shift > 48) words[(i >> 6) + 1] |= bits >> (64 - shift);
    }
#else
    for (int k = 0; k < n; ++k, ++i)
      if (w[k] != 0) words[i >> 6] |= uint64_t{1} << (i & 63);
#endif
  }

  struct Dab {
    int rx, ry, Wd, level, D, kind;
  };
  // Everything a stroke's dabs need, drawn in turn with the generator.
  struct StrokeSpec {
    Dab dab{};
    int limit = 0;
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0, S = 0;
    int colour[3] = {0, 0, 0}, bright[3] = {0, 0, 0};
  };
  // One attempt as drawn: its point and whether the search found it white,
  // whether it lays a stroke, the stroke, and the generator, the last
  // stroke's size and the "X 2" box after it.
  struct Planned {
    int x = 0, y = 0;
    bool white = false;
    bool stroke = false;
    bool timesTwo = false;
    StrokeSpec spec;
    uint32_t seedAfter = 0;
    int lastL = 0, lastW = 0;
    // Where the stroke's rows, weights, shaded table and marks go in the stores.
    size_t rowsAt = 0, weightsAt = 0, shadedAt = 0, marksAt = 0;
    // More than 0: this many attempts that lay no stroke, from the
    // generator at seedBefore (the rest of the entry unused).
    int run = 0;
    uint32_t seedBefore = 0;
    // The scan's bit of the generator before and after the entry; -1: off
    // the bits.
    int64_t scanAt = -1, scanAfter = -1;
  };
  // The columns and rows (inclusive) a stroke's dabs can reach, and the
  // words a row of its marks takes; empty when x0 > x1.
  struct Box {
    int x0 = 0, y0 = 0, x1 = -1, y1 = -1, words = 0;
    size_t Words() const { return x0 > x1 ? 0 : static_cast<size_t>(y1 - y0 + 1) * words + 1; }
  };
  // A row of weights a stroke paints, trimmed to its weighted pixels.
  struct Row {
    int y, x, n;
    size_t w, shaded;  // offsets from the stroke's weights and shaded table
  };
  // A stroke's dabs worked out from the source alone: the rows they paint,
  // in their order, and whether the stroke ended on too many bad pixels.
  // The three stores have room for the stroke's bounds (StrokeBounds).
  struct StrokeOut {
    Row* rows = nullptr;
    uint8_t* weights = nullptr;  // 16 bytes to spare past the last row for MarkPainted
    uint16_t* shaded = nullptr;
    size_t rowCount = 0, used = 0;
    int yFirst = 0, yLast = 0;  // the rows' extent
    bool broke = false;
    // At the search levels: the pixels the stroke weighted, a row of Box's
    // words for each of its rows, laid out as the words of painted_ from
    // the one holding the box's left column.
    uint64_t* marks = nullptr;
    Box box;
  };
  Box BoxOf(const StrokeSpec& s) const {
    Box b;
    if (s.S < 1) return b;
    b.x0 = std::max(0, std::min(s.x1, s.x2) - s.dab.rx);
    b.x1 = std::min(W_ - 1, std::max(s.x1, s.x2) + s.dab.rx - 1);
    b.y0 = std::max(0, std::min(s.y1, s.y2) - s.dab.ry);
    b.y1 = std::min(H_ - 1, std::max(s.y1, s.y2) + s.dab.ry - 1);
    if (b.x0 > b.x1 || b.y0 > b.y1) return Box{};
    b.words = (b.x1 - b.x0) / 64 + 2;
    return b;
  }
  // The most rows, weight bytes and shaded entries a stroke can take: every
  // dab row of every dab, each as wide as the dab window.
  static void StrokeBounds(const StrokeSpec& s, size_t& rows, size_t& weights, size_t& shaded) {
    const size_t dabRows = static_cast<size_t>(2 * s.dab.ry), dabCols = static_cast<size_t>(2 * s.dab.rx);
    const size_t dabs = static_cast<size_t>(std::max(s.S, 0));
    rows = dabs * dabRows;
    weights = dabs * dabRows * dabCols + 16;
    shaded = 3 * dabRows * dabCols;
  }
  StrokeOut OutAt(size_t rowsAt, size_t weightsAt, size_t shadedAt, size_t marksAt = 0) {
    StrokeOut o;
    Stores& st = stores_[current_];
    o.rows = st.rows.data() + rowsAt;
    o.weights = st.weights.data() + weightsAt;
    o.shaded = st.shaded.data() + shadedAt;
    o.marks = st.marks.data() + marksAt;
    return o;
  }
  // Makes room in the stores (they only grow, and what they held is lost:
  // the strokes of a window are laid once every one is drawn).
  void Reserve(size_t rows, size_t weights, size_t shaded, size_t marks = 0) {
    Stores& st = stores_[current_];
    st.rows.Grow(rows);
    st.weights.Grow(weights);
    st.shaded.Grow(shaded);
    st.marks.Grow(marks);
  }

  // The marks of a stroke laid for a window, beside the other strokes, so
  // that taking it only ORs whole words into painted_.
  void MarkStroke(StrokeOut& o) const {
    const Box& b = o.box;
    std::fill(o.marks, o.marks + b.Words(), uint64_t{0});
    for (size_t k = 0; k < o.rowCount; ++k) {
      const Row& r = o.rows[k];
      const size_t first = static_cast<size_t>(r.y) * W_ + b.x0, at = static_cast<size_t>(r.y) * W_ + r.x;
      MarkBits(o.marks + static_cast<size_t>(r.y - b.y0) * b.words, at - (first & ~size_t{63}), o.weights + r.w, r.n);
    }
  }

  // Where the level loop stands: at an attempt, stopped or at its end.
  enum class Next { kAttempt, kStopped, kDone };

  // Enters the level loop at its first level and goes to its first attempt.
  Next Begin() {
    reps_ = Painting10Repetitions(W_, H_);
    level_ = plan_.StartLevel;
    F_ = 0;
    i_ = 0;
    rep_ = 0;
    if (level_ < plan_.Lo) return Next::kDone;
    if (level_ <= kBatchLevel) F_ = Painting10BatchFactor(level_, plan_.Lo);
    return Enter();
  }

  // Goes from the start of repetition rep_ of level_ to the next attempt:
  // a stop looked at before the attempts of an even level, the progress
  // after each repetition (levels without attempts keep the last batch's
  // count for it).
  Next Enter() {
    for (;;) {
      if (rep_ >= reps_) {
        if (--level_ < plan_.Lo) return Next::kDone;
        rep_ = 0;
        if (level_ <= kBatchLevel) F_ = Painting10BatchFactor(level_, plan_.Lo);
      }
      if (level_ % 2 == 0) {
        if (Form2.StopRequested) return Next::kStopped;
        count_ = Painting10Attempts(F_, P1_) - 1;
        i_ = 0;
        return Next::kAttempt;
      }
      EndRepetition();
      ++rep_;
    }
  }

  // After the attempt at i_: a stroke that ended on too many bad pixels ends
  // the batch, any other attempt pumps the messages.
  Next After(bool broke) {
    if (!broke) {
      host().ProcessMessages();
      if (++i_ <= count_) return Next::kAttempt;
    }
    EndRepetition();
    ++rep_;
    return Enter();
  }

  void EndRepetition() {
    if ((level_ + i_) % (35 - level_ / 120) != 0) return;
    PaintCommitted();
    if (Form4.Visible) {
      ShowPreviewProgress(dst_, -1);
    } else {
      host().RefreshDrawing();
      host().ProcessMessages();
      ShowProgress(1850 - level_, 1850 - plan_.Lo, 1, 1);
    }
  }

  // At most this many attempts are left at this level from the attempt at i_.
  int64_t LeftAtLevel() const { return (reps_ - 1 - rep_) * (count_ + 1) + (count_ - i_) + 1; }

  // The attempt at the loop's place, its stroke painted row by row as it is
  // worked out.
  Next RunAlone() {
    Planned p;
    PlanAttempt(level_, p);
    if (!p.stroke) return After(false);
    size_t rows, weights, shaded;
    StrokeBounds(p.spec, rows, weights, shaded);
    Reserve(rows, weights, shaded);
    StrokeOut o = OutAt(0, 0, 0);
    LayStroke<true>(p.spec, o);
    return After(o.broke);
  }

  // A window of the attempts from the loop's place on: drawn in order, their
  // strokes worked out side by side (while the strokes taken from the last
  // window are painted), then taken in order with the loop's reports and
  // pumps between them, so that the generator, the last stroke's size and
  // the painting are as the attempts made one at a time leave them.
  //
  // A stroke's dabs read only the source and the brush. Only the search for
  // a white spot reads the painting: an attempt drawn ahead took the first
  // of its points unpainted before the strokes ahead of it in the window,
  // which is still its point unless one of those strokes painted it
  // (strokes only ever add painted pixels); then it and the attempts after
  // it are dropped and drawn again by the next window. A window also ends
  // with its level, at a stop, and at a change of the "X 2" box (read once
  // per stroke).
  Next RunWindowAt() {
    // The stores a window may fill.
    constexpr size_t kWindowBytes = size_t{16} << 20;
    const int level = level_;
    const int size = static_cast<int>(std::min<int64_t>(windowSize_.Size(), LeftAtLevel()));
    // The strokes taken from the last window keep their store until they
    // are painted, beside the laying of this one.
    painting_.swap(committed_);
    committed_.clear();
    current_ ^= 1;
    const uint32_t seed = RandomSeed;
    const int lastL = lastL_, lastW = lastW_;
    ScanFromTaken();
    if (window_.size() < static_cast<size_t>(size)) {
      window_.resize(static_cast<size_t>(size));
      outs_.resize(static_cast<size_t>(size));
    }
    size_t rows = 0, weights = 0, shaded = 0, marks = 0;
    int drawn = 0;
    int attempts = 0, taken = 0;
    auto draw = [&](int k) {
      if (attempts >= size || weights + 2 * shaded + sizeof(Row) * rows >= kWindowBytes) return false;
      Planned& p = window_[static_cast<size_t>(k)];
      p.seedBefore = RandomSeed;
      p.scanAt = drawAt_;
      p.run = level < kSearchLevel ? PlainRun(size - attempts) : 0;
      p.scanAfter = drawAt_;
      if (p.run > 0) {
        // A run of attempts that lay no stroke, taken as one.
        p.stroke = false;
        p.white = false;
        attempts += p.run;
        ++drawn;
        return true;
      }
      PlanAttempt(level, p);
      if (drawAt_ >= 0) {
        // A stroke of six draws keeps the attempts after it on the scan's bits.
        if (RandomSeed == kStrokeDraws.Apply(p.seedBefore)) drawAt_ += 2;
        else EndScan();
      }
      p.scanAfter = drawAt_;
      ++attempts;
      p.rowsAt = rows;
      p.weightsAt = weights;
      p.shadedAt = shaded;
      p.marksAt = marks;
      if (p.stroke) {
        size_t r, w, sh;
        StrokeBounds(p.spec, r, w, sh);
        rows += r;
        weights += w;
        shaded += sh;
        if (level >= kSearchLevel) marks += BoxOf(p.spec).Words();
        Reserve(rows, weights, shaded, marks);
      }
      ++drawn;
      return true;
    };
    auto judge = [&](int k) {
      const Planned& p = window_[static_cast<size_t>(k)];
      if (!p.stroke) return;
      StrokeOut& o = outs_[static_cast<size_t>(k)];
      o = OutAt(p.rowsAt, p.weightsAt, p.shadedAt, p.marksAt);
      LayStroke<false>(p.spec, o);
      if (level >= kSearchLevel) {
        o.box = BoxOf(p.spec);
        MarkStroke(o);
      }
    };
    Next next = Next::kAttempt;
    bool dropped = false;
    auto apply = [&](int k) {
      const Planned& p = window_[static_cast<size_t>(k)];
      if (next != Next::kAttempt || level_ != level) return false;
      if (p.run > 0) {
        // The loop may leave the level, or stop, within the run.
        uint32_t seed = p.seedBefore;
        for (int j = 0; j < p.run && next == Next::kAttempt && level_ == level; ++j) {
          seed = kPlainDraws.Apply(seed);
          RandomSeed = seed;
          takenAt_ = j + 1 == p.run ? p.scanAfter : (p.scanAt < 0 ? -1 : p.scanAt + j + 1);
          ++taken;
          next = After(false);
        }
        return true;
      }
      if (p.timesTwo != Form4.CheckBox8.Checked ||
          (p.white && Painted(static_cast<size_t>(p.y) * W_ + static_cast<size_t>(p.x)))) {
        dropped = true;
        return false;
      }
      RandomSeed = p.seedAfter;
      takenAt_ = p.scanAfter;
      lastL_ = p.lastL;
      lastW_ = p.lastW;
      bool broke = false;
      if (p.stroke) {
        const StrokeOut& o = outs_[static_cast<size_t>(k)];
        Commit(o, level);
        broke = o.broke;
      }
      ++taken;
      next = After(broke);
      return true;
    };
    // Beside the painting, the scan's bits the next window will want are
    // worked out: room for them is made now, what they are is known once
    // the window is drawn.
    const Bands aside = BandsOf(painting_);
    const int aheadRanges = level < kSearchLevel ? ThreadCount() : 0;
    if (aheadRanges > 0) {
      const int64_t words = (std::max<int64_t>(drawAt_, 0) + 2 * (size + windowSize_.Size())) / 64 + 2;
      if (scanBits_.size() < static_cast<size_t>(words)) scanBits_.resize(static_cast<size_t>(words));
    }
    const int applied = RunWindow(size, draw, judge, apply, aside.count + aheadRanges, [&](int r) {
      if (r < aside.count) PaintBand(painting_, aside, r);
      else ScanAhead(r - aside.count, aheadRanges);
    });
    if (drawn > 0 && aheadRanges > 0) scanCount_ = std::max(scanCount_, 64 * AheadWords().second);
    if (drawn == 0) PaintStrokes(painting_);
    painting_.clear();
    if (applied == 0) {
      RandomSeed = seed;
      lastL_ = lastL;
      lastW_ = lastW;
    }
    // Attempts left over at the end of a level, or at a stop, were no
    // misjudgement of the window's size.
    windowSize_.After(dropped ? attempts : taken, taken);
    return next;
  }

  // The three draws of an attempt below the search levels that lays no
  // stroke: its point and the threshold's.
  static constexpr RandomJump kPlainDraws = RandomJumpTable<3>().Step[2];

  // How many attempts from the generator as it stands, up to most, are
  // attempts below the search levels that lay no stroke (their draws depend
  // on the generator alone); the generator moves on past them. Counted from
  // the scan's bits where the generator is on them, else one by one, until
  // enough attempts lay no stroke that a scan from here should pay.
  int PlainRun(int most) {
    if (drawAt_ < 0) {
      const int n = PlainRunAlone(most);
      plainSinceScan_ += n;
      if (plainSinceScan_ >= kScanAfterPlain) StartScan();
      return n;
    }
    int n = 0;
    while (n < most) {
      // A stroke on the last bit leaves the drawing past the bits.
      while (drawAt_ >= scanCount_) FillScan();
      const int bit = static_cast<int>(drawAt_ & 63);
      const uint64_t word = scanBits_[static_cast<size_t>(drawAt_ >> 6)] >> bit;
      const int zeros = word == 0 ? 64 - bit : __builtin_ctzll(word);
      const int take = std::min(zeros, most - n);
      n += take;
      drawAt_ += take;
      if (word != 0 && take == zeros) {
        // The attempt at drawAt_ lays a stroke.
        RandomSeed = AfterBits(RandomSeed, n);
        return n;
      }
    }
    RandomSeed = AfterBits(RandomSeed, n);
    return n;
  }

  // Below the search levels whether an attempt lays a stroke hangs on its
  // first three draws (its point and the threshold's) and the source alone,
  // not on the level or the painting. The scan works that out ahead on the
  // pool for the attempts that start 0, 3, 6, ... draws after the generator
  // value scanBase_, one bit each (set: a stroke), so that drawing a window
  // only counts bits; a stroke of six draws (its strength, length and width
  // after those three) leaves the next attempt on the bits, one of seven (a
  // random slant besides) ends the scan.
  static constexpr RandomJump kStrokeDraws = RandomJumpTable<6>().Step[5];
  // The generator `bits` attempts of three draws on from seed.
  static uint32_t AfterBits(uint32_t seed, int64_t bits) {
    static constexpr RandomJumpTable<192> kDraws;
    for (; bits >= 64; bits -= 64) seed = kDraws.Step[191].Apply(seed);
    return bits > 0 ? kDraws.Step[3 * bits - 1].Apply(seed) : seed;
  }
  // A scan starts once this many attempts that lay no stroke were counted
  // one by one since the last one ended; its first fill works out
  // kScanFirst bits, every fill after it twice as many, up to kScanMost.
  static constexpr int64_t kScanAfterPlain = 256;
  static constexpr int64_t kScanFirst = 64;
  static constexpr int64_t kScanMost = int64_t{1} << 17;
  // A window that starts this many bits or more into the scan first drops
  // the bits before its place.
  static constexpr int64_t kScanDropBits = int64_t{1} << 14;

  void StartScan() {
    scanBase_ = RandomSeed;
    scanCount_ = 0;
    scanFill_ = kScanFirst;
    drawAt_ = 0;
  }
  void EndScan() {
    drawAt_ = -1;
    scanCount_ = 0;
    plainSinceScan_ = 0;
  }
  // Puts the drawing on the scan's bits at the attempt the taken ones lead
  // to, when the generator is where that bit starts; drops the bits before it.
  void ScanFromTaken() {
    drawAt_ = -1;
    if (scanCount_ == 0) return;
    if (takenAt_ < 0 || takenAt_ > scanCount_ + 2 ||
        RandomJumpOf(3 * static_cast<uint64_t>(takenAt_)).Apply(scanBase_) != RandomSeed) {
      EndScan();
      return;
    }
    drawAt_ = takenAt_;
    if (drawAt_ < kScanDropBits) return;
    const int64_t words = drawAt_ >> 6;
    scanBase_ = RandomJumpOf(192 * static_cast<uint64_t>(words)).Apply(scanBase_);
    scanBits_.erase(scanBits_.begin(), scanBits_.begin() + static_cast<ptrdiff_t>(words));
    scanCount_ -= 64 * words;
    drawAt_ -= 64 * words;
    takenAt_ = drawAt_;
  }
  // Works out the next scanFill_ bits side by side.
  void FillScan() {
    const int64_t first = scanCount_ >> 6, words = scanFill_ >> 6;
    if (scanBits_.size() < static_cast<size_t>(first + words)) scanBits_.resize(static_cast<size_t>(first + words));
    const int grain = std::max(1, static_cast<int>(words / (4 * ThreadCount())));
    ParallelFor(0, static_cast<int>(words), grain, [&](int from, int to) { ScanWords(first + from, first + to); });
    scanCount_ += scanFill_;
    scanFill_ = std::min(2 * scanFill_, kScanMost);
  }
  // The words of the bits a window's work aside works out for the next
  // window, as the drawing of the window leaves the scan: from the last
  // worked out to twice the window's size past the drawing's place (a
  // window takes at most two bits an attempt, and the next one is at most
  // twice as large), within the room made; none when the drawing is off
  // the bits.
  std::pair<int64_t, int64_t> AheadWords() const {
    if (drawAt_ < 0) return {0, 0};
    const int64_t first = scanCount_ >> 6;
    const int64_t last = std::min<int64_t>((drawAt_ + 2 * windowSize_.Size() + 63) >> 6,
                                           static_cast<int64_t>(scanBits_.size()));
    return {first, std::max(first, last)};
  }
  // Piece r of `pieces` of those words.
  void ScanAhead(int r, int pieces) {
    const auto [first, last] = AheadWords();
    const int64_t n = last - first;
    ScanWords(first + n * r / pieces, first + n * (r + 1) / pieces);
  }
  // Works out the words [first, last) of the bits, where there is room.
  void ScanWords(int64_t first, int64_t last) {
    if (first >= last) return;
    uint32_t seed = RandomJumpOf(192 * static_cast<uint64_t>(first)).Apply(scanBase_);
    for (int64_t w = first; w < last; ++w) scanBits_[static_cast<size_t>(w)] = ScanWord(seed);
  }
  // The bits of the 64 attempts from the generator value seed, which moves
  // on past them: their points first, fetched together, then their gradients.
  uint64_t ScanWord(uint32_t& seed) const {
    static constexpr RandomJumpTable<3> kJumps;
    const uint32_t w = static_cast<uint32_t>(W_ - 2), h = static_cast<uint32_t>(H_ - 2), t = static_cast<uint32_t>(P2_);
    int xs[64], ys[64], rs[64];
    for (int i = 0; i < 64; ++i) {
      const uint32_t s1 = kJumps.Step[0].Apply(seed), s2 = kJumps.Step[1].Apply(seed), s3 = kJumps.Step[2].Apply(seed);
      xs[i] = static_cast<int>((static_cast<uint64_t>(w) * s1) >> 32) + 1;
      ys[i] = static_cast<int>((static_cast<uint64_t>(h) * s2) >> 32) + 1;
      rs[i] = static_cast<int>((static_cast<uint64_t>(t) * s3) >> 32);
      const size_t at = static_cast<size_t>(xs[i] - 1) * 3;
      for (int dy = -1; dy <= 1; ++dy) __builtin_prefetch(src_.ScanLine(ys[i] + dy) + at);
      seed = s3;
    }
    uint64_t bits = 0;
    for (int i = 0; i < 64; ++i) {
      int Gy = 0, Gx = 0;
      Gradients(xs[i], ys[i], Gy, Gx);
      if (std::abs(Gx) + std::abs(Gy) >= plan_.AT - rs[i]) bits |= uint64_t{1} << i;
    }
    return bits;
  }

  // PlainRun one attempt after another: the same draws and choices as
  // PlanAttempt's, without keeping anything.
  int PlainRunAlone(int most) {
    constexpr int kAhead = 4;
    static constexpr RandomJumpTable<3 * kAhead + 2> kJumps;
    const uint32_t w = static_cast<uint32_t>(W_ - 2), h = static_cast<uint32_t>(H_ - 2), t = static_cast<uint32_t>(P2_);
    uint32_t seed = RandomSeed;
    int n = 0;
    for (; n < most; ++n) {
      {
        // The source around the point of the run's attempt a few ahead.
        const uint32_t sx = kJumps.Step[3 * kAhead].Apply(seed), sy = kJumps.Step[3 * kAhead + 1].Apply(seed);
        const int px = static_cast<int>((static_cast<uint64_t>(w) * sx) >> 32) + 1;
        const int py = static_cast<int>((static_cast<uint64_t>(h) * sy) >> 32) + 1;
        const size_t at = static_cast<size_t>(px - 1) * 3;
        for (int dy = -1; dy <= 1; ++dy) __builtin_prefetch(src_.ScanLine(py + dy) + at);
      }
      const uint32_t s1 = kJumps.Step[0].Apply(seed), s2 = kJumps.Step[1].Apply(seed), s3 = kJumps.Step[2].Apply(seed);
      const int x = static_cast<int>((static_cast<uint64_t>(w) * s1) >> 32) + 1;
      const int y = static_cast<int>((static_cast<uint64_t>(h) * s2) >> 32) + 1;
      const int r = static_cast<int>((static_cast<uint64_t>(t) * s3) >> 32);
      int Gy = 0, Gx = 0;
      Gradients(x, y, Gy, Gx);
      if (std::abs(Gx) + std::abs(Gy) >= plan_.AT - r) break;
      seed = s3;
    }
    RandomSeed = seed;
    return n;
  }

  // Most attempts below the search levels lay no stroke and make three
  // draws: the point and the threshold's. The source pixels around the point
  // of the attempt a few of those ahead are fetched now, so that their
  // gradients need not wait for memory; after a stroke the guess is wrong,
  // and only costs the fetch.
  void PrefetchAhead() const {
    constexpr int kAhead = 4;
    static constexpr RandomJumpTable<3 * kAhead + 2> kJumps;
    const uint32_t seed = RandomSeed;
    const uint32_t sx = kJumps.Step[3 * kAhead].Apply(seed), sy = kJumps.Step[3 * kAhead + 1].Apply(seed);
    const int x = static_cast<int>((static_cast<uint64_t>(static_cast<uint32_t>(W_ - 2)) * sx) >> 32) + 1;
    const int y = static_cast<int>((static_cast<uint64_t>(static_cast<uint32_t>(H_ - 2)) * sy) >> 32) + 1;
    const size_t at = static_cast<size_t>(x - 1) * 3;
    for (int dy = -1; dy <= 1; ++dy) __builtin_prefetch(src_.ScanLine(y + dy) + at);
  }

  // The draws of one attempt, as the attempt makes them; the generator and
  // the last stroke's size move on.
  void PlanAttempt(int level, Planned& p) {
    int x = 0, y = 0;
    if (level >= kSearchLevel) {
      p.white = Point(kSearchTries, x, y);
    } else {
      // One try is the point whatever its pixel. Whether that is white is
      // never asked below the search levels, where nothing marks painted
      // pixels any more (so no window's stroke can paint it ahead).
      PrefetchAhead();
      x = Random(W_ - 2) + 1;
      y = Random(H_ - 2) + 1;
      p.white = false;
    }
    p.x = x;
    p.y = y;
    int Gy = 0, Gx = 0;
    Gradients(x, y, Gy, Gx);
    const int g = std::abs(Gx) + std::abs(Gy);
    const int r = Random(P2_);
    p.stroke = g >= plan_.AT - r || level >= kFlatLevel;
    p.timesTwo = Form4.CheckBox8.Checked;
    if (p.stroke) PlanStroke(level, x, y, Gy, Gx, g, p.spec);
    p.seedAfter = RandomSeed;
    p.lastL = lastL_;
    p.lastW = lastW_;
  }

  void PlanStroke(int level, int x, int y, int Gy, int Gx, int g, StrokeSpec& s) {
    const int Bw = brush_.Width(), Bh = brush_.Height(), hw = Bw / 2, hh = Bh / 2;
    const int g2 = (g >> 7) + 1;
    const int D = std::min(5, Random(std::max(0, (lastL_ + lastW_) / 6 - g2 / 4)) + 1);
    const uint8_t* sp = src_.ScanLine(y) + static_cast<size_t>(x) * 3;
    for (int ch = 0; ch < 3; ++ch) {
      s.colour[ch] = sp[ch];
      s.bright[ch] = std::min(2 * sp[ch], 255);
    }
    double a;
    if (g2 <= 1) a = Random(628) / 100.0;
    else a = std::atan2(static_cast<float>(Gy), static_cast<float>(Gx)) + static_cast<double>(kQuarterTurn);
    int L = Random(g2 / 2 + level / 80) + 2;
    int Wd = Random(level / 65) + 1;
    if (level >= kFlatLevel) {
      L = std::max(20, std::min(Bw, (L * 180) / 100));
      Wd = std::max(20, std::min(Bh, (Wd * 220) / 100));
    }
    if (Form4.CheckBox8.Checked) {
      L *= routine_.TimesTwoFactor;
      Wd *= routine_.TimesTwoFactor;
    }
    const int ex = static_cast<int>(std::floor(L * std::cos(a)));
    const int ey = static_cast<int>(std::floor(L * std::sin(a)));
    s.x1 = x - ex;
    s.y1 = y - ey;
    s.x2 = x + ex;
    s.y2 = y + ey;
    if (routine_.LimitFirstEnd) {
      s.x1 = std::clamp(s.x1, 0, W_ - 1);
      s.y1 = std::clamp(s.y1, 0, H_ - 1);
    }
    if (Wd >= Bh) Wd = Bh - 1;
    const int reach = (Wd * 143) / 100;
    s.dab = Dab{std::min(hw, reach), std::min(hh, reach), Wd, level, D, ChooseLoss(level, Wd, L, g2)};
    s.limit = level > kFlatLevel ? 3 * Wd * L : Wd * L;
    const double dxs = s.x2 - s.x1, dys = s.y2 - s.y1;
    s.S = static_cast<int>(std::floor(std::sqrt(dxs * dxs + dys * dys)));
    lastL_ = L;
    lastW_ = Wd;
  }

  // Works out the dabs of a stroke from the source and the brush alone.
  // Painting at once, each row is painted as it is worked out (one thread);
  // else the rows are kept for Commit and nothing else is written.
  template <bool kPaintNow>
  void LayStroke(const StrokeSpec& s, StrokeOut& o) {
    // Each thread's own brush window, kept from stroke to stroke.
    static thread_local DabBrush brush;
    o.rowCount = 0;
    o.used = 0;
    int bad = 0;
    if (s.S >= 1) PrepareDabBrush(s, brush, o);
    for (int j = 1; j <= s.S; ++j) {
      const int cx = static_cast<int>((static_cast<int64_t>(s.x2) * j + static_cast<int64_t>(s.x1) * (s.S - j)) / s.S);
      const int cy = static_cast<int>((static_cast<int64_t>(s.y2) * j + static_cast<int64_t>(s.y1) * (s.S - j)) / s.S);
      PutDab<kPaintNow>(s, brush, o, cx, cy, bad);
      if (bad > s.limit) break;
    }
    o.broke = bad > s.limit;
  }

  // Takes a stroke of the window as laid: the search levels mark the pixels
  // it weighted at once, the painting waits for PaintCommitted.
  void Commit(const StrokeOut& o, int level) {
    if (level >= kSearchLevel && o.rowCount > 0) {
      const Box& b = o.box;
      for (int y = o.yFirst; y <= o.yLast; ++y) {
        const size_t first = (static_cast<size_t>(y) * W_ + b.x0) >> 6, last = (static_cast<size_t>(y) * W_ + b.x1) >> 6;
        const uint64_t* m = o.marks + static_cast<size_t>(y - b.y0) * b.words;
        for (size_t j = 0; j <= last - first; ++j) painted_[first + j] |= m[j];
      }
    }
    committed_.push_back(o);
  }

  // Paints strokes in bands of rows side by side: each band takes its rows
  // of every stroke in the strokes' order, so every pixel takes its dabs in
  // the order they were laid.
  void PaintStrokes(const std::vector<StrokeOut>& strokes) {
    const Bands bands = BandsOf(strokes);
    ParallelFor(0, bands.count, 1, [&](int first, int last) {
      for (int b = first; b < last; ++b) PaintBand(strokes, bands, b);
    });
  }
  // Paints the strokes taken since the last call: before anything shows or
  // reads the painting, and at the end.
  void PaintCommitted() {
    PaintStrokes(committed_);
    committed_.clear();
  }
  // The rows the strokes paint, cut into a few bands a thread: a handful
  // of strokes, all in a few rows, still share out. Strokes of fewer
  // weighted pixels than handing bands out is worth take one band.
  struct Bands {
    int y0 = 0, rows = 1, count = 0;
  };
  static Bands BandsOf(const std::vector<StrokeOut>& strokes) {
    constexpr size_t kLeastSharedPixels = size_t{1} << 15;
    int lo = 0, hi = -1;
    size_t pixels = 0;
    for (const StrokeOut& o : strokes) {
      if (o.rowCount == 0) continue;
      if (hi < lo) {
        lo = o.yFirst;
        hi = o.yLast;
      }
      lo = std::min(lo, o.yFirst);
      hi = std::max(hi, o.yLast);
      pixels += o.used;
    }
    if (hi < lo) return Bands{};
    const int rows = hi - lo + 1, count = pixels < kLeastSharedPixels ? 1 : std::min(rows, 4 * ThreadCount());
    return Bands{lo, (rows + count - 1) / count, count};
  }
  bool Windowed() const {
    return ThreadCount() > 1 && static_cast<int64_t>(W_) * H_ >= window_from_pixels.load(std::memory_order_relaxed);
  }
  void PaintBand(const std::vector<StrokeOut>& strokes, const Bands& bands, int band) const {
    const int y0 = bands.y0 + band * bands.rows, y1 = y0 + bands.rows;
    for (const StrokeOut& o : strokes) {
      if (o.rowCount == 0 || o.yLast < y0 || o.yFirst >= y1) continue;
      for (size_t k = 0; k < o.rowCount; ++k) {
        const Row& r = o.rows[k];
        if (r.y < y0 || r.y >= y1) continue;
        PaintPixels(dst_.ScanLine(r.y) + static_cast<size_t>(r.x) * 3, o.weights + r.w, o.shaded + r.shaded, r.n);
      }
    }
  }

  // Which k the dab rule divides by: 22 for fine strokes at the lowest
  // levels, 18 for tiny strokes on strong edges, else 18 or 12 by the error.
  int ChooseLoss(int level, int Wd, int L, int g2) const {
    if (level <= plan_.Lo + plan_.AS / 3 + 50 && Wd <= 25 && L <= 25 && g2 >= 10) return kFineLoss;
    if (Wd < 5 && L < 5 && g2 > 16) return kTinyLoss;
    return kPlainLoss;
  }

  // Works out the stroke's DabBrush over the window of rx x ry around the
  // brush centre.
  void PrepareDabBrush(const StrokeSpec& s, DabBrush& db, StrokeOut& o) const {
    const Dab& d = s.dab;
    const int hw = brush_.Width() / 2, hh = brush_.Height() / 2;
    const bool flat = d.level > kFlatLevel;
    db.width = 2 * d.rx;
    const size_t n = static_cast<size_t>(db.width) * (2 * d.ry);
    // The buffers only grow, so that no stroke pays for clearing them.
    if (db.valid.size() < n) {
      db.valid.resize(n);
      db.strength.resize(n);
      for (auto& c : db.c) c.resize(n);
    }
    db.reach.resize(static_cast<size_t>(2 * d.ry));
    for (int dy = -d.ry; dy < d.ry; ++dy) db.reach[static_cast<size_t>(dy + d.ry)] = IntSqrt(d.Wd * d.Wd - dy * dy);
    size_t i = 0;
    for (int dy = -d.ry; dy < d.ry; ++dy) {
      const uint8_t* b = brush_.ScanLine(hh + dy) + static_cast<size_t>(hw - d.rx) * 4;
      for (int dx = -d.rx; dx < d.rx; ++dx, b += 4, ++i) {
        const int beta = b[3];
        const uint32_t shade = 255u - b[2];
        db.valid[i] = beta >= kWeakAlpha;
        db.strength[i] = static_cast<uint8_t>(flat ? (10 * beta) / 15 : beta / d.D);
        for (int ch = 0; ch < 3; ++ch) {
          const int c = (s.colour[ch] * beta + s.bright[ch] * (256 - beta)) >> 8;
          db.c[ch][i] = static_cast<uint8_t>(c);
          o.shaded[3 * i + ch] = static_cast<uint16_t>(shade * static_cast<uint32_t>(c));
        }
      }
    }
  }

  // The index of the pixel of a row (counted as the dab rule counts bad
  // pixels, starting from bad) whose count passes the limit; the caller
  // knows that one does.
  static int CutPoint(const DabBrush& db, const uint8_t* s0, const uint8_t* s1, const uint8_t* s2, size_t at, int bad,
                      int limit) {
    int count = bad;
    for (int k = 0;; ++k) {
      const size_t j = at + static_cast<size_t>(k);
      const int e = std::abs(s2[k] - db.c[2][j]) + std::abs(s1[k] - db.c[1][j]) + std::abs(s0[k] - db.c[0][j]) + 1;
      if (db.valid[j] && e >= kBadError && ++count > limit) return k;
    }
  }

  template <bool kPaintNow>
  void PutDab(const StrokeSpec& s, const DabBrush& db, StrokeOut& o, int cx, int cy, int& bad_) {
    const Dab& d = s.dab;
    const int limit_ = s.limit;
    const int y0 = std::max(0, cy - d.ry), y1 = std::min(H_ - 1, cy + d.ry - 1);
    const int x0 = std::max(0, cx - d.rx), x1 = std::min(W_ - 1, cx + d.rx - 1);
    const bool perPixelBreak = d.level < kFlatLevel;
    const int lim = plan_.AS / 3 + 1;
    for (int yy = y0; yy <= y1; ++yy) {
      const int dy = yy - cy;
      // The columns within Wd of the centre on this row.
      const int reach = db.reach[static_cast<size_t>(dy + d.ry)];
      if (reach < 0) continue;
      const int from = std::max(x0, cx - reach), to = std::min(x1, cx + reach);
      int n = to - from + 1;
      if (n <= 0) continue;
      uint8_t* w = o.weights + o.used;
      const size_t at = static_cast<size_t>(dy + d.ry) * db.width + static_cast<size_t>(from - cx + d.rx);
      const size_t sAt = static_cast<size_t>(yy) * W_ + from;
      const uint8_t *s0 = planes_[0].data() + sAt, *s1 = planes_[1].data() + sAt, *s2 = planes_[2].data() + sAt;
      const uint8_t *c0 = db.c[0].data() + at, *c1 = db.c[1].data() + at, *c2 = db.c[2].data() + at;
      const uint8_t *strength = db.strength.data() + at, *valid = db.valid.data() + at;
      int bad;
      switch (d.kind) {
        case kFineLoss: bad = RowWeights<22, 22>(s0, s1, s2, c0, c1, c2, strength, valid, n, lim, w); break;
        case kTinyLoss: bad = RowWeights<18, 18>(s0, s1, s2, c0, c1, c2, strength, valid, n, lim, w); break;
        default: bad = RowWeights<18, 12>(s0, s1, s2, c0, c1, c2, strength, valid, n, lim, w); break;
      }
      bool cut = false;
      if (perPixelBreak && bad_ + bad > limit_) {
        // The stroke ends at the bad pixel that passes the limit, before it is painted.
        n = CutPoint(db, s0, s1, s2, at, bad_, limit_);
        cut = true;
      }
      // Only the part of the row between the first and the last weighted pixel changes.
      int first = 0;
      while (first < n && w[first] == 0) ++first;
      while (n > first && w[n - 1] == 0) --n;
      if (kPaintNow) {
        PaintPixels(dst_.ScanLine(yy) + static_cast<size_t>(from + first) * 3, w + first,
                    o.shaded + 3 * (at + first), n - first);
        if (d.level >= kSearchLevel) MarkPainted(static_cast<size_t>(yy) * W_ + from + first, w + first, n - first);
      } else if (n > first) {
        if (o.rowCount == 0) o.yFirst = o.yLast = yy;
        o.yFirst = std::min(o.yFirst, yy);
        o.yLast = std::max(o.yLast, yy);
        o.rows[o.rowCount++] =
            Row{yy, from + first, n - first, o.used + static_cast<size_t>(first), 3 * (at + static_cast<size_t>(first))};
        o.used += static_cast<size_t>(n);
      }
      if (cut) {
        bad_ = limit_ + 1;
        return;
      }
      bad_ += bad;
      if (bad_ > limit_) return;
    }
  }

  const Bitmap& src_;
  Bitmap& dst_;
  const Bitmap& brush_;
  const Painting10Plan& plan_;
  const int P1_, P2_;
  const Routine routine_;
  const int W_, H_;
  // The previous stroke's size; no stroke yet counts as 0 x 0.
  int lastL_ = 0, lastW_ = 0;
  Scratch<uint8_t> planes_[3];
  std::vector<uint64_t> painted_;
  // The level loop's place: the level, its batch factor, the repetition
  // and the attempt within its batch (of count_ + 1).
  int64_t reps_ = 1, rep_ = 0;
  int level_ = 0, F_ = 0, i_ = 0, count_ = 0;
  // The attempts of a window and the strokes worked out for them, and the
  // size of the next window.
  std::vector<Planned> window_;
  std::vector<StrokeOut> outs_;
  WindowSize windowSize_{8, 1 << 16};
  std::vector<StrokeOut> committed_;  // taken, not yet painted
  std::vector<StrokeOut> painting_;   // the last window's, painted beside this one's laying
  // The scan of the attempts that lay a stroke (PlainRun): the generator
  // value at its first bit, the bits, how many are worked out and how many
  // the next fill works out; the bit of the generator while a window draws
  // and as the taken attempts leave it (-1: off the bits); the attempts
  // counted one by one since a scan last ended.
  uint32_t scanBase_ = 0;
  std::vector<uint64_t> scanBits_;
  int64_t scanCount_ = 0, scanFill_ = 0, drawAt_ = -1, takenAt_ = -1, plainSinceScan_ = 0;
  // Two sets of stores: a window's, and the last window's until its strokes
  // are painted.
  struct Stores {
    Scratch<Row> rows;
    Scratch<uint8_t> weights;
    Scratch<uint16_t> shaded;
    Scratch<uint64_t> marks;
  };
  Stores stores_[2];
  int current_ = 0;
};

void RunPainting10(Bitmap& Src, Bitmap& Dst, int P0, int P1, int P2, int P3, int P4, const Routine& routine) {
  // A fixed seed and a white page of the source's size.
  RandomSeed = kPainting10Seed;
  Dst.SetPixelFormat(PixelFormat::pf24bit);
  Dst.SetSize(Src.Width(), Src.Height());
  Dst.Fill(clWhite);
  if (Form4.Visible) ClearPreviewToWhite();
  // The source's saturation and the brush's opacity from the sliders.
  ShowProgress(0, 100, 1, 1);
  const Painting10Plan plan = PlanPainting10(P0, P1, P2, P3, P4);
  AdjustSaturation(Src, plan.Saturation);
  Bitmap Brush = Builtin(Repository.PaintBrush3D);
  Brush.SetPixelFormat(PixelFormat::pf32bit);
  for (int y = 0; y < Brush.Height(); ++y) {
    uint8_t* p = Brush.ScanLine(y);
    for (int x = 0; x < Brush.Width(); ++x) p[4 * x + 3] = static_cast<uint8_t>(std::min(255, (p[4 * x + 3] * plan.AS) / 255));
  }
  // Strokes need a pixel on every side of their point.
  if (Src.Width() >= 3 && Src.Height() >= 3 && !Brush.Empty()) {
    Painter painter(Src, Dst, Brush, plan, P1, P2, routine);
    if (!painter.Run()) {
      ShowProgress(101, 100, 1, 1);
      return;
    }
  }
  for (int s = 0; s < kSharpenings; ++s) Sharpen3x3(Dst);
  // A dab covers one column and one row less to the right of its centre and
  // below it than to the left and above, and no point lies on the outer
  // lines: the last two rows and columns are painted mostly by the light
  // fringes of dabs, and the sharpenings leave the last one as it is. They
  // take the painting inside them.
  MirrorBorderFromInside(Dst, kFringeLines, BorderSides::RightAndBottom);
  // Points lie on the outer lines within one of the side, and a stroke there
  // runs on past it, so fewer dab centres cover these lines than the lines
  // inside them: with the finest strokes (the first slider low) or the
  // lightest shading they came out lighter than the painting inside.
  LevelBorderLines(Src, Dst, kLevelReachNarrow);
  ShowProgress(101, 100, 1, 1);
}

}  // namespace

Painting10Plan PlanPainting10(int P0, int P1, int P2, int P3, int P4) {
  return Painting10Plan{4 * P0, 1800 + std::min(P1 / 2, 50), P3 / 2 + 128, 10 * P2, ((P4 - 128) * 100) / 128};
}

int Painting10BatchFactor(int Level, int Lo) {
  if (Level > kBatchLevel) return 0;
  int F = (1600 - Level) / 40;
  if (Level <= Lo + 500) F *= 3;
  return F;
}

int Painting10Attempts(int F, int P1) { return (F * P1) / 40 + 1; }

int64_t Painting10Repetitions(int W, int H) {
  return std::max<int64_t>(1, (static_cast<int64_t>(W / 20) * (H / 20)) / 100);
}

void ApplyPainting10(Bitmap& Src, Bitmap& Dst, int P0, int P1, int P2, int P3, int P4) {
  RunPainting10(Src, Dst, P0, P1, P2, P3, P4, kFullSize);
}

int64_t SetPainting10WindowFromPixels(int64_t Pixels) { return window_from_pixels.exchange(Pixels); }

void ApplyPainting10Preview(Bitmap& Src, Bitmap& Dst, int P0, int P1, int P2, int P3, int P4) {
  RunPainting10(Src, Dst, P0, P1, P2, P3, P4, kPreview);
}

}  // namespace quill
