#include "effects/painting/painting1.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <exception>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include "effects/drawing/edge_strokes.h"
#include "effects/painting/brush_engine.h"
#include "effects/painting/paper_textures.h"
#include "imaging/borders.h"
#include "imaging/canvas.h"
#include "imaging/colour.h"
#include "imaging/filters.h"
#include "imaging/parallel.h"
#include "imaging/progress.h"
#include "imaging/runtime.h"

namespace quill {

using namespace rt;

namespace {

constexpr TColor kPreviewPen = 0xFFBE80;
constexpr int kPreviewPenY = 200;
// The edge-ink layer: made above this edge-intensity value.
constexpr int kInkFrom = 10;
constexpr int kEdgeThreshold = 15;
constexpr int kInkDetail = 35;
// The engine's call for the ink layer: brush 10, 101 strokes a cell, test
// range 100, pass 2 (the sheet cell in row 7).
constexpr int kInkBrush = 10;
constexpr int kInkStrokes = 100;
constexpr int kInkRange = 100;
constexpr int kInkPass = 2;
constexpr int kFirstBest = 10000;
constexpr int kNoWalk = -100;
constexpr int kNoNeighbour = 500;
constexpr int kPumpIterations = 100;
constexpr int kNudgeBase = 210;
constexpr int kSaturationNudge = 102;
constexpr int kSaturationLift = 12;
constexpr int kFinalDetail = 25;
constexpr int kInkDrawnBelow = 254;
// A drawing of this width or height is not drawn on the main picture between
// passes, only refreshed.
constexpr int kNotDrawnSide = 200;

inline int Clamp255(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

struct Sliders {
  int T1, T2, T5, T3, T4;
};

// The edge strokes find no edge on the outer line of the source and few on
// the next two (their neighbourhood runs past the border), so the engine
// inks the outer lines far less than the lines inside them: with the ink at
// full weight a pale band three lines deep along the top and left (the right
// and bottom take the painting inside them at the end). The outer lines of
// the ink take the ink of the lines inside them.
constexpr int kInkBorder = 4;

// The ink layer: the edge strokes of the source painted with the engine.
void MakeInkLayer(const Bitmap& Source, Bitmap& ink, const Sliders& t) {
  Bitmap edges;
  DrawEdgeStrokes(Source, edges, kEdgeThreshold, t.T2 / 20 + 180, t.T2 / 20 + 15);
  host().ProcessMessages();
  EnhanceDetail(edges, kInkDetail);
  ShowProgress(100, 100, 2, 4);
  host().ProcessMessages();
  StrokeEngine(edges, ink, kInkBrush, kInkStrokes, kInkRange, kInkPass);
  host().ProcessMessages();
  EnhanceDetail(ink, kInkDetail);
  host().ProcessMessages();
  MirrorBorderFromInside(ink, kInkBorder);
}

// A dab's colour now and then: saturation raised by 2 percent through the
// 0..240 model.
void NudgeSaturation(int& r, int& g, int& b) {
  uint16_t hue, lum, sat;
  ColorRGBToHLS(RGB(r, g, b), hue, lum, sat);
  const int s = std::min(kHLSMax, sat * kSaturationNudge / 100);
  const TColor c = ColorHLSToRGB(hue, lum, s);
  r = GetRValue(c);
  g = GetGValue(c);
  b = GetBValue(c);
}

// A draw below n from the generator's state s.
inline int DrawFrom(uint32_t s, int n) {
  return static_cast<int>(static_cast<uint32_t>((static_cast<uint64_t>(static_cast<uint32_t>(n)) * s) >> 32));
}

// The run-time generator's own step, held in a register between the points
// where other code can run (message pumps, progress, the stop return), where
// it is written back and read again: the same numbers in the same order as
// Random, without a call and a memory round trip per draw.
struct HeldRandom {
  uint32_t seed = RandomSeed;
  int operator()(int n) { return RandomOn(seed, n); }
  void Store() const { RandomSeed = seed; }
  void Load() { seed = RandomSeed; }
};

// The states 1 .. 8 draws on from one state: the eight neighbour draws of a
// dab come from one state without a chain of steps between them.
constexpr RandomJumpTable<8> kJumps;
constexpr int kNeighbours = 8;

// a where mask is all ones, b where it is zero.
inline int Select(int mask, int a, int b) { return (a & mask) | (b & ~mask); }
// The neighbours in the order they are drawn for: columns -1 .. 1, in each
// the rows -1 .. 1, the pixel itself left out.
constexpr int kNeighbourL[kNeighbours] = {-1, -1, -1, 0, 0, 1, 1, 1};
constexpr int kNeighbourM[kNeighbours] = {-1, 0, 1, -1, 1, -1, 0, 1};

// What the dab walk carries from dab to dab and from pass to pass.
struct Walk {
  int best = kFirstBest;
  int x = 0, y = 0, dx = kNoWalk, dy = 0;
};

// One pass of W x H + 1 dabs, one neighbour after the other; false when
// stopped.
bool PlainPass(RowTable<>& rows, int W, int H, const Sliders& t, int nudge_period, Walk& w) {
  const int64_t iterations = static_cast<int64_t>(W) * H;
  int best = w.best, x = w.x, y = w.y, dx = w.dx, dy = w.dy;
  HeldRandom random;
  // j mod the nudge period, and j + 1 mod the pump period, kept as
  // counters.
  int nudge_phase = 0, pump_phase = 1;
  bool finished = true;
  for (int64_t j = 0; j <= iterations; ++j) {
    // Walk on along the last direction, or jump.
    if (3 < best && best < t.T1) {
      x += dx;
      y += dy;
    } else {
      x = random(W - 2) + 1;
      y = random(H - 2) + 1;
    }
    if (x < 1 || x > W - 2 || y < 1 || y > H - 2) {
      x = random(W - 2) + 1;
      y = random(H - 2) + 1;
    }
    // The pixel's colour, its saturation nudged every so many dabs.
    const uint8_t* p = rows[y] + static_cast<size_t>(x) * 3;
    int cb = p[0], cg = p[1], cr = p[2];
    if (nudge_phase == 0) NudgeSaturation(cr, cg, cb);
    if (++nudge_phase == nudge_period) nudge_phase = 0;
    // The nearest neighbour in colour, a little at random. The eight
    // draws come from the state as it stands.
    const uint32_t s0 = random.seed;
    random.seed = kJumps.Step[kNeighbours - 1].Apply(s0);
    // The walk goes on by a pixel at most: the rows it may reach next are
    // fetched meanwhile (a hint to the processor; row 0 and row H - 1 are
    // the outermost it is asked for).
    __builtin_prefetch(rows[std::max(y - 2, 0)] + static_cast<size_t>(x) * 3);
    __builtin_prefetch(rows[std::min(y + 2, H - 1)] + static_cast<size_t>(x) * 3);
    best = kNoNeighbour;
    dx = kNoWalk;
    const uint8_t* up = rows[y - 1] + static_cast<size_t>(x) * 3;
    const uint8_t* mid = rows[y] + static_cast<size_t>(x) * 3;
    const uint8_t* down = rows[y + 1] + static_cast<size_t>(x) * 3;
    for (int k = 0; k < kNeighbours; ++k) {
      const int l = kNeighbourL[k], m = kNeighbourM[k];
      const uint8_t* q = (m < 0 ? up : (m > 0 ? down : mid)) + l * 3;
      const int d = std::abs(q[0] - p[0]) + std::abs(q[1] - p[1]) + std::abs(q[2] - p[2]);
      const int r = DrawFrom(kJumps.Step[k].Apply(s0), 3);
      // All ones where this neighbour is taken: a select without a branch,
      // as the comparison goes either way at random.
      const int take = -static_cast<int>((d <= best - r) & (d > 3));
      best = Select(take, d, best);
      dx = Select(take, l, dx);
      dy = Select(take, m, dy);
    }
    // The dab: smear the two pixels together, or carry the colour over.
    if (best <= t.T1 + 15) {
      uint8_t* n = rows[y + dy] + static_cast<size_t>(x + dx) * 3;
      if (best > t.T1 / 5 + 5) {
        const int lift = static_cast<int>(j & 7) / 5;
        cb = std::min(255, (cb + n[0]) / 2 + lift);
        cg = std::min(255, (cg + n[1]) / 2 + lift);
        cr = std::min(255, (cr + n[2]) / 2 + lift);
        uint8_t* o = rows[y] + static_cast<size_t>(x) * 3;
        o[0] = static_cast<uint8_t>(cb);
        o[1] = static_cast<uint8_t>(cg);
        o[2] = static_cast<uint8_t>(cr);
      }
      n[0] = static_cast<uint8_t>(cb);
      n[1] = static_cast<uint8_t>(cg);
      n[2] = static_cast<uint8_t>(cr);
    }
    if (Form2.StopRequested) {
      finished = false;
      break;
    }
    if (++pump_phase > kPumpIterations) {
      pump_phase = 1;
      random.Store();
      host().ProcessMessages();
      random.Load();
    }
  }
  random.Store();
  w = Walk{best, x, y, dx, dy};
  return finished;
}

#if defined(__SSE2__) && defined(__x86_64__) && defined(__GNUC__)
#define QUILL_WIDE_DAB_SEARCH 1

// A colour packed as blue | green << 8 | red << 16, its saturation nudged.
uint32_t NudgedColour(uint32_t c) {
  int b = static_cast<int>(c & 0xFF), g = static_cast<int>((c >> 8) & 0xFF), r = static_cast<int>(c >> 16);
  NudgeSaturation(r, g, b);
  return static_cast<uint32_t>(b | g << 8 | r << 16);
}

// The four bytes at q in the low lane.
inline __m128i FourBytes(const uint8_t* q) {
  int32_t v;
  std::memcpy(&v, q, sizeof v);
  return _mm_cvtsi32_si128(v);
}

// The neighbour search eight neighbours at a time: the colour distances two
// to a register, the eight draws below 3 worked out side by side from the
// state as it stands, and the choice of neighbour, in their order, as a run
// of conditional moves (which neighbour wins is a toss-up, so branches would
// be mispredicted half the time). No read covers a byte of the centre: the
// last dab has just written it, and a read that takes part of a store still
// on its way to memory waits until the store is done.
class WideSearch {
 public:
  explicit WideSearch(ptrdiff_t stride) : stride_(stride) {
    for (int k = 0; k < kNeighbours; ++k) offset_[k] = kNeighbourL[k] * 3 + kNeighbourM[k] * stride;
    for (int k = 0; k < kNeighbours; k += 2) {
      jumpA_[k / 2] = _mm_set_epi32(0, static_cast<int>(kJumps.Step[k + 1].A), 0, static_cast<int>(kJumps.Step[k].A));
      jumpC_[k / 2] = _mm_set_epi32(0, static_cast<int>(kJumps.Step[k + 1].C), 0, static_cast<int>(kJumps.Step[k].C));
    }
  }
  ptrdiff_t Offset(int k) const { return offset_[k]; }
  // The search around p, whose colour is c, with the draws that follow state
  // s: best, dx, dy and off (the step to the neighbour) as the search leaves
  // them (dy and off as they were when no neighbour is taken).
  void Run(const uint8_t* p, uint32_t c, uint32_t s, int& best, int& dx, int& dy, ptrdiff_t& off) const {
    const __m128i pixelBytes = _mm_set_epi32(0, 0xFFFFFF, 0, 0xFFFFFF);
    const __m128i threes = _mm_set_epi32(0, 3, 0, 3);
    // A distance of 3 or less never wins: it is moved past any best.
    const __m128i atMost3 = _mm_set1_epi16(3), neverTaken = _mm_set1_epi16(0x4000);
    const __m128i centre = _mm_shuffle_epi32(_mm_cvtsi32_si128(static_cast<int>(c)), 0x44);
    // Each neighbour's three bytes alone in its half; no read passes the
    // picture's last pixel (the rows beside the centre's have one more row
    // after them).
    const uint8_t* up = p - stride_;
    const uint8_t* down = p + stride_;
    const __m128i q0 = FourBytes(up - 3), q1 = _mm_srli_epi32(FourBytes(p - 4), 8), q2 = FourBytes(down - 3);
    const __m128i q3 = FourBytes(up), q4 = FourBytes(down);
    const __m128i q5 = _mm_srli_epi32(FourBytes(up + 2), 8), q6 = FourBytes(p + 3),
                  q7 = _mm_srli_epi32(FourBytes(down + 2), 8);
    const __m128i d01 = _mm_sad_epu8(_mm_and_si128(_mm_unpacklo_epi64(q0, q1), pixelBytes), centre);
    const __m128i d23 = _mm_sad_epu8(_mm_and_si128(_mm_unpacklo_epi64(q2, q3), pixelBytes), centre);
    const __m128i d45 = _mm_sad_epu8(_mm_and_si128(_mm_unpacklo_epi64(q4, q5), pixelBytes), centre);
    const __m128i d67 = _mm_sad_epu8(_mm_and_si128(_mm_unpacklo_epi64(q6, q7), pixelBytes), centre);
    // Draw k below 3 is the high half of 3 times state k.
    const __m128i state = _mm_shuffle_epi32(_mm_cvtsi32_si128(static_cast<int>(s)), 0);
    __m128i r[kNeighbours / 2];
    for (int h = 0; h < kNeighbours / 2; ++h) {
      const __m128i sk = _mm_add_epi32(_mm_mul_epu32(state, jumpA_[h]), jumpC_[h]);
      r[h] = _mm_srli_epi64(_mm_mul_epu32(sk, threes), 32);
    }
    const __m128i D = _mm_packs_epi32(_mm_packs_epi32(d01, d23), _mm_packs_epi32(d45, d67));
    const __m128i R = _mm_packs_epi32(_mm_packs_epi32(r[0], r[1]), _mm_packs_epi32(r[2], r[3]));
    // Neighbour k is taken where d + r <= best and d > 3.
    const __m128i E = _mm_or_si128(_mm_add_epi16(D, R), _mm_andnot_si128(_mm_cmpgt_epi16(D, atMost3), neverTaken));
    best = kNoNeighbour;
    dx = kNoWalk;
#define QUILL_TAKE_IF_NEARER(k)                                                                           \
  {                                                                                                       \
    const int e = _mm_extract_epi16(E, k), d = _mm_extract_epi16(D, k);                                   \
    const int l = kNeighbourL[k], m = kNeighbourM[k];                                                     \
    const ptrdiff_t o = offset_[k];                                                                       \
    asm("cmpl %[best], %[e]\n\t"                                                                          \
        "cmovle %[d], %[best]\n\t"                                                                        \
        "cmovle %[l], %[dx]\n\t"                                                                          \
        "cmovle %[m], %[dy]\n\t"                                                                          \
        "cmovle %[o], %[off]"                                                                             \
        : [best] "+&r"(best), [dx] "+&r"(dx), [dy] "+&r"(dy), [off] "+&r"(off)                            \
        : [e] "r"(e), [d] "r"(d), [l] "r"(l), [m] "r"(m), [o] "r"(o)                                      \
        : "cc");                                                                                          \
  }
    QUILL_TAKE_IF_NEARER(0)
    QUILL_TAKE_IF_NEARER(1)
    QUILL_TAKE_IF_NEARER(2)
    QUILL_TAKE_IF_NEARER(3)
    QUILL_TAKE_IF_NEARER(4)
    QUILL_TAKE_IF_NEARER(5)
    QUILL_TAKE_IF_NEARER(6)
    QUILL_TAKE_IF_NEARER(7)
#undef QUILL_TAKE_IF_NEARER
  }

 private:
  ptrdiff_t stride_;
  ptrdiff_t offset_[kNeighbours];
  // The jumps of the eight draws, two to a register (lanes 0 and 2).
  __m128i jumpA_[kNeighbours / 2], jumpC_[kNeighbours / 2];
};

// What one dab of the pass leaves: the walk's place, its colour and the
// generator, and the colour it carries to where it goes on.
struct DabState {
  int best, x, y, dx, dy;
  uint32_t s;
  int32_t carried;  // negative when it must be read
  ptrdiff_t off;
  uint8_t* p;
};

// The dab after a search: smear the two pixels together, or carry the colour
// over; none when the best distance is too far.
inline void LayDab(DabState& d, uint32_t c, int64_t j, int dabUpTo, int smearAbove) {
  d.carried = -1;
  if (d.best > dabUpTo) return;
  uint8_t* n = d.p + d.off;
  if (d.best > smearAbove) {
    const int lift = static_cast<int>(j & 7) / 5;
    const int cb = std::min(255, (static_cast<int>(c & 0xFF) + n[0]) / 2 + lift);
    const int cg = std::min(255, (static_cast<int>((c >> 8) & 0xFF) + n[1]) / 2 + lift);
    const int cr = std::min(255, (static_cast<int>(c >> 16) + n[2]) / 2 + lift);
    c = static_cast<uint32_t>(cb | cg << 8 | cr << 16);
    d.p[0] = static_cast<uint8_t>(cb);
    d.p[1] = static_cast<uint8_t>(cg);
    d.p[2] = static_cast<uint8_t>(cr);
  }
  n[0] = static_cast<uint8_t>(c);
  n[1] = static_cast<uint8_t>(c >> 8);
  n[2] = static_cast<uint8_t>(c >> 16);
  d.carried = static_cast<int32_t>(c);
}

// The start of a dab: walk on along the last direction, or jump; the colour
// of the pixel it lands on.
inline uint32_t StepOrJump(DabState& d, int T1, int W2, int H2, uint8_t* base, ptrdiff_t stride) {
  const int nx = d.x + d.dx, ny = d.y + d.dy;
  const bool walk = 3 < d.best && d.best < T1 && static_cast<unsigned>(nx - 1) < static_cast<unsigned>(W2) &&
                    static_cast<unsigned>(ny - 1) < static_cast<unsigned>(H2);
  if (walk && d.carried >= 0) {
    d.x = nx;
    d.y = ny;
    d.p += d.off;
    return static_cast<uint32_t>(d.carried);
  }
  if (walk) {
    d.x = nx;
    d.y = ny;
  } else {
    d.s = d.s * kRandomMultiplier + 1u;
    d.x = DrawFrom(d.s, W2) + 1;
    d.s = d.s * kRandomMultiplier + 1u;
    d.y = DrawFrom(d.s, H2) + 1;
  }
  d.p = base + d.y * stride + static_cast<ptrdiff_t>(d.x) * 3;
  return static_cast<uint32_t>(d.p[0] | d.p[1] << 8 | d.p[2] << 16);
}

// A pass of W x H + 1 dabs with the searches of the wide or the paired kind;
// false when stopped. The dab walk spends its time waiting from one dab to
// the next (where the walk goes depends on what the dab before it found), so
// the walk carries the colour it left where it goes on instead of reading it
// back, and the stop flag, which only a message pump or a progress report
// can raise, is looked at between the runs of dabs from one pump to the
// next. search(d, c, j, last, nextNudge) makes the search of dab j, whose
// colour is c, and its dab, and may lay dabs after it up to last; it returns
// the number of the next dab.
template <typename Searcher>
inline bool RunPass(Bitmap& dst, int W, int H, int T1, Walk& w, const Searcher& search) {
  const int64_t iterations = static_cast<int64_t>(W) * H;
  uint8_t* const base = dst.ScanLine(0);
  const ptrdiff_t stride = static_cast<ptrdiff_t>(dst.Stride());
  const int W2 = W - 2, H2 = H - 2;
  DabState d{w.best, w.x, w.y, w.dx, w.dy, RandomSeed, -1, 0, base};
  int64_t nextNudge = 0;
  for (int64_t j = 0; j <= iterations;) {
    const bool stop = Form2.StopRequested;
    // Up to the next pump, or the one dab after which the stop is seen.
    const int64_t last = stop ? j : std::min(iterations, (j / kPumpIterations + 1) * kPumpIterations - 1);
    while (j <= last) {
      const uint32_t c = StepOrJump(d, T1, W2, H2, base, stride);
      j = search(d, c, j, last, nextNudge);
    }
    if (stop) {
      RandomSeed = d.s;
      w = Walk{d.best, d.x, d.y, d.dx, d.dy};
      return false;
    }
    if ((last + 1) % kPumpIterations == 0) {
      RandomSeed = d.s;
      host().ProcessMessages();
      d.s = RandomSeed;
      d.carried = -1;
    }
  }
  RandomSeed = d.s;
  w = Walk{d.best, d.x, d.y, d.dx, d.dy};
  return true;
}

// The nudge of dab j, when it is one; true when it was.
inline bool NudgeIfDue(uint32_t& c, int64_t j, int64_t& nextNudge, int nudge_period) {
  if (j != nextNudge) return false;
  c = NudgedColour(c);
  nextNudge += nudge_period;
  return true;
}

// The rows the walk may reach next, and the pixels 4, 8 and 16 steps on along
// its last direction, fetched meanwhile (only hints to the processor, which
// ignores one outside the picture). The walk never turns back onto the colour
// it has just laid, so it drifts on the whole along its way rather than round
// about where it is; fetching ahead on that way saves a tenth of a pass at 12
// megapixels, where the picture does not fit in the caches. Rows are asked
// for rowsOut rows up and down (and the ones in between, by the caller).
// Always inline: GCC takes a function that only fetches for one without
// effect and drops its calls.
__attribute__((always_inline)) inline void FetchAhead(const uint8_t* p, ptrdiff_t off, ptrdiff_t stride, int rowsOut) {
  const uintptr_t at = reinterpret_cast<uintptr_t>(p);
  __builtin_prefetch(reinterpret_cast<const void*>(at - rowsOut * stride));
  __builtin_prefetch(reinterpret_cast<const void*>(at + rowsOut * stride));
  __builtin_prefetch(reinterpret_cast<const void*>(at + 4 * off));
  __builtin_prefetch(reinterpret_cast<const void*>(at + 8 * off));
  __builtin_prefetch(reinterpret_cast<const void*>(at + 16 * off));
}

// One dab after another, each with its own search.
struct WideDabs {
  const WideSearch& wide;
  ptrdiff_t stride;
  int dabUpTo, smearAbove, nudgePeriod;
  // What follows the search of dab j, whose colour is c: the generator past
  // its eight draws, the nudge when one is due (true then), and the dab.
  bool AfterSearch(DabState& d, uint32_t c, int64_t j, int64_t& nextNudge) const {
    d.s = kJumps.Step[kNeighbours - 1].Apply(d.s);
    const bool nudged = NudgeIfDue(c, j, nextNudge, nudgePeriod);
    LayDab(d, c, j, dabUpTo, smearAbove);
    return nudged;
  }
  // Dab j with a search of its own, without fetching ahead.
  int64_t Dab(DabState& d, uint32_t c, int64_t j, int64_t& nextNudge) const {
    wide.Run(d.p, c, d.s, d.best, d.dx, d.dy, d.off);
    AfterSearch(d, c, j, nextNudge);
    return j + 1;
  }
  int64_t operator()(DabState& d, uint32_t c, int64_t j, int64_t, int64_t& nextNudge) const {
    FetchAhead(d.p, d.off, stride, 2);
    return Dab(d, c, j, nextNudge);
  }
};

__attribute__((flatten)) bool WidePass(Bitmap& dst, int W, int H, const Sliders& t, int nudge_period, Walk& w) {
  const ptrdiff_t stride = static_cast<ptrdiff_t>(dst.Stride());
  const WideSearch wide(stride);
  return RunPass(dst, W, H, t.T1, w, WideDabs{wide, stride, t.T1 + 15, t.T1 / 5 + 5, nudge_period});
}

// The paired search, on processors with 512-bit vectors of 16-bit lanes.
// Along a walk nearly every dab only carries its colour on to the pixel the
// walk goes to, which then has that same colour: the next search then sees
// the same centre colour and, but for that pixel, the same neighbours. So the
// search of an inner pixel reads its 5 x 5 block once and searches, side by
// side with its own neighbours, the neighbours of each of the eight places
// the walk may go next, with the eight draws after its own; when its dab
// only carried the colour on (no smear, no nudge) and the walk goes on, the
// next search is already made. Lane 0 is the own search, lane 1 + n the next
// one from neighbour n.
#define QUILL_PAIRED_DAB_SEARCH 1
#define QUILL_PAIRED_TARGET __attribute__((target("avx2,avx512f,avx512bw,avx512vl")))
// GCC 12's 512-bit intrinsics start some results from an undefined vector,
// which its uninitialised-use warning takes for a fault.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

struct PairTables {
  // The lanes' neighbours at each step, as words of the block's distances:
  // rows -2, -1, +1 and +2 at 0, 8, 16 and 24 (one row a 128-bit lane),
  // columns -2 .. 2 in each; the centre row in the words the rows leave
  // over, columns -2 .. 0 at 5 .. 7 and 1 .. 2 at 13 .. 14, so that the whole
  // block is one vector (a permutation of one vector takes half the time of
  // one from two).
  alignas(64) int16_t neighbour[kNeighbours][32];
  // The draws' lanes at each step: the own search's draw k, the next one's 8 + k.
  alignas(32) int16_t draw[kNeighbours][16];
  // A taken neighbour's code, in the low six bits of its lane's best: k for
  // the own search, n * 8 + k for the next one from neighbour n.
  alignas(32) int16_t code[kNeighbours][16];
  // The best before any step: 500 (times 64), with a code no neighbour of
  // that lane has.
  alignas(32) int16_t first[16];
  // Bytes of the loaded rows that make each distance, one channel a table,
  // and the centre colour's channel under each byte (0x80: none).
  alignas(64) uint8_t rowChannel[3][64];
  alignas(64) uint8_t rowCentre[64];
  // The centre row's are the same bytes in both halves of a 256-bit
  // vector, each half making its words.
  alignas(32) uint8_t midChannel[3][32];
  alignas(32) uint8_t midCentre[32];

  static constexpr int Word(int col, int row) {
    return row == 2 ? (col < 3 ? 5 + col : 10 + col) : (row < 2 ? row : row - 1) * 8 + col;
  }
  constexpr PairTables()
      : neighbour(), draw(), code(), first(), rowChannel(), rowCentre(), midChannel(), midCentre() {
    for (int k = 0; k < kNeighbours; ++k) {
      for (int i = 0; i < 32; ++i) neighbour[k][i] = static_cast<int16_t>(Word(2, 2));
      neighbour[k][0] = static_cast<int16_t>(Word(2 + kNeighbourL[k], 2 + kNeighbourM[k]));
      for (int n = 0; n < kNeighbours; ++n)
        neighbour[k][1 + n] =
            static_cast<int16_t>(Word(2 + kNeighbourL[n] + kNeighbourL[k], 2 + kNeighbourM[n] + kNeighbourM[k]));
      for (int i = 0; i < 16; ++i) {
        draw[k][i] = static_cast<int16_t>(i == 0 ? k : kNeighbours + k);
        code[k][i] = static_cast<int16_t>(i == 0 ? k : (i <= kNeighbours ? (i - 1) * 8 + k : 0));
      }
    }
    for (int i = 0; i < 16; ++i)
      first[i] = static_cast<int16_t>(kNoNeighbour * 64 + (i == 0 ? 8 : (i <= kNeighbours ? (i % 8) * 8 : 0)));
    // Rows -2, -1 and +1 are read from the block's first byte, row +2 from
    // the byte before it (so that no read passes the picture's last byte);
    // the centre row as the eight bytes before the centre and the eight
    // after it.
    for (int lane = 0; lane < 4; ++lane) {
      const int from = lane == 3 ? 1 : 0;
      for (int b = 0; b < 16; ++b) {
        const int q = b - from;
        rowCentre[lane * 16 + b] = static_cast<uint8_t>(q >= 0 && q < 15 ? q % 3 : 0x80);
      }
      for (int ch = 0; ch < 3; ++ch)
        for (int wd = 0; wd < 8; ++wd) {
          rowChannel[ch][lane * 16 + 2 * wd] = static_cast<uint8_t>(wd < 5 ? from + wd * 3 + ch : 0x80);
          rowChannel[ch][lane * 16 + 2 * wd + 1] = 0x80;
        }
    }
    // The first byte of columns -2 .. 2 of the centre row (none for the
    // centre itself), and the word each makes: words 5 .. 7 of the first half
    // and 5 .. 6 of the second.
    const int midStart[5] = {2, 5, -1, 8, 11};
    for (int b = 0; b < 32; ++b) {
      const int q = b % 16;
      midCentre[b] = static_cast<uint8_t>(q >= 2 && q < 8 ? (q - 2) % 3 : (q >= 8 && q < 14 ? (q - 8) % 3 : 0x80));
    }
    for (int ch = 0; ch < 3; ++ch) {
      for (int b = 0; b < 32; ++b) midChannel[ch][b] = 0x80;
      for (int col = 0; col < 5; ++col) {
        const int word = Word(col, 2);
        if (midStart[col] >= 0) midChannel[ch][2 * word] = static_cast<uint8_t>(midStart[col] + ch);
      }
    }
  }
};
constexpr PairTables kPair;
// The tables of steps k and k + 4 side by side, one in each half of a 512-bit
// vector.
struct StepPairTables {
  alignas(64) int16_t neighbour[kNeighbours / 2][32];
  alignas(64) int16_t draw[kNeighbours / 2][32];
  alignas(64) int16_t code[kNeighbours / 2][32];
  constexpr StepPairTables() : neighbour(), draw(), code() {
    for (int j = 0; j < kNeighbours / 2; ++j)
      for (int i = 0; i < 32; ++i) {
        const int k = i < 16 ? j : j + kNeighbours / 2;
        neighbour[j][i] = kPair.neighbour[k][i % 16];
        draw[j][i] = kPair.draw[k][i % 16];
        code[j][i] = kPair.code[k][i % 16];
      }
  }
};
constexpr StepPairTables kStepPairs;
// The generator's states 1 .. 16 draws on, in lanes.
constexpr RandomJumpTable<16> kJumps16;
struct alignas(64) JumpLanes {
  uint32_t A[16], C[16];
  constexpr JumpLanes() : A(), C() {
    for (int i = 0; i < 16; ++i) {
      A[i] = kJumps16.Step[i].A;
      C[i] = kJumps16.Step[i].C;
    }
  }
};
constexpr JumpLanes kJumpLanes;

// kept where keep is all ones, taken where it is zero (keep is a comparison's
// result, whole words): a bitwise select, one simple instruction where a
// byte blend is three on recent processors.
QUILL_PAIRED_TARGET inline __m256i Select(__m256i taken, __m256i kept, __m256i keep) {
  return _mm256_ternarylogic_epi64(keep, kept, taken, 0xCA);
}
QUILL_PAIRED_TARGET inline __m256i Above(__m256i a, __m256i b) { return _mm256_cmpgt_epi16(a, b); }

// The search pair around the inner pixel p of colour c with the draws after
// state s: the lanes' bests times 64 with their codes (best 500 and a code
// not the lane's own where nothing is taken).
QUILL_PAIRED_TARGET inline __m256i SearchPair(const uint8_t* p, ptrdiff_t stride, uint32_t c, uint32_t s) {
  const __m128i r0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p - 6 - 2 * stride));
  const __m128i r1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p - 6 - stride));
  const __m128i r3 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p - 6 + stride));
  const __m128i r4 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p - 7 + 2 * stride));
  const __m512i rows = _mm512_inserti64x4(
      _mm512_castsi256_si512(_mm256_inserti128_si256(_mm256_castsi128_si256(r0), r1, 1)),
      _mm256_inserti128_si256(_mm256_castsi128_si256(r3), r4, 1), 1);
  const __m256i mid = _mm256_broadcastsi128_si256(_mm_castpd_si128(_mm_loadh_pd(
      _mm_castsi128_pd(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p - 8))), reinterpret_cast<const double*>(p + 3))));
  // The distances: the bytes' differences from the centre colour, a pixel's
  // three added into its word.
  const __m512i colour = _mm512_set1_epi32(static_cast<int>(c));
  const __m512i rowsC = _mm512_shuffle_epi8(colour, _mm512_load_si512(kPair.rowCentre));
  const __m256i midC = _mm256_shuffle_epi8(_mm512_castsi512_si256(colour), _mm256_load_si256(reinterpret_cast<const __m256i*>(kPair.midCentre)));
  const __m512i rowsAD = _mm512_sub_epi8(_mm512_max_epu8(rows, rowsC), _mm512_min_epu8(rows, rowsC));
  const __m256i midAD = _mm256_sub_epi8(_mm256_max_epu8(mid, midC), _mm256_min_epu8(mid, midC));
  const __m512i rowsD =
      _mm512_add_epi16(_mm512_add_epi16(_mm512_shuffle_epi8(rowsAD, _mm512_load_si512(kPair.rowChannel[0])),
                                        _mm512_shuffle_epi8(rowsAD, _mm512_load_si512(kPair.rowChannel[1]))),
                       _mm512_shuffle_epi8(rowsAD, _mm512_load_si512(kPair.rowChannel[2])));
  const __m256i midD = _mm256_add_epi16(
      _mm256_add_epi16(_mm256_shuffle_epi8(midAD, _mm256_load_si256(reinterpret_cast<const __m256i*>(kPair.midChannel[0]))),
                       _mm256_shuffle_epi8(midAD, _mm256_load_si256(reinterpret_cast<const __m256i*>(kPair.midChannel[1])))),
      _mm256_shuffle_epi8(midAD, _mm256_load_si256(reinterpret_cast<const __m256i*>(kPair.midChannel[2]))));
  // Times 64, at most 501, and 501 for a distance of 3 or less: past 500 a
  // neighbour is never taken (the best starts at 500), and so the values
  // and their codes stay within the lanes' signed comparison.
  const __m512i four = _mm512_set1_epi16(4), cap = _mm512_set1_epi16(kNoNeighbour - 3);
  const __m512i rowsV = _mm512_slli_epi16(_mm512_add_epi16(_mm512_min_epu16(_mm512_sub_epi16(rowsD, four), cap), four), 6);
  const __m256i midV = _mm256_slli_epi16(
      _mm256_add_epi16(_mm256_min_epu16(_mm256_sub_epi16(midD, _mm512_castsi512_si256(four)), _mm512_castsi512_si256(cap)),
                       _mm512_castsi512_si256(four)),
      6);
  // The centre row's words into the words the other rows leave over.
  const __m512i block = _mm512_mask_mov_epi16(rowsV, 0x60E0, _mm512_zextsi256_si512(midV));
  // The sixteen draws below 3, times 64: state k + 1 gives draw k, and a
  // draw is 1 from a third of the states on and 2 from two thirds on.
  const __m512i states = _mm512_add_epi32(_mm512_mullo_epi32(_mm512_set1_epi32(static_cast<int>(s)), _mm512_load_si512(kJumpLanes.A)),
                                          _mm512_load_si512(kJumpLanes.C));
  const __mmask16 third = _mm512_cmpge_epu32_mask(states, _mm512_set1_epi32(static_cast<int>(1431655766u)));
  const __mmask16 twoThirds = _mm512_cmpge_epu32_mask(states, _mm512_set1_epi32(static_cast<int>(2863311531u)));
  const __m512i sixtyFour = _mm512_set1_epi32(64);
  const __m256i draws = _mm512_cvtepi32_epi16(
      _mm512_add_epi32(_mm512_maskz_mov_epi32(third, sixtyFour), _mm512_maskz_mov_epi32(twoThirds, sixtyFour)));
  __m256i x[kNeighbours], e[kNeighbours];
  const __m512i draws512 = _mm512_castsi256_si512(draws);
  for (int j = 0; j < kNeighbours / 2; ++j) {
    const __m512i v = _mm512_permutexvar_epi16(_mm512_load_si512(kStepPairs.neighbour[j]), block);
    const __m512i ej = _mm512_add_epi16(v, _mm512_permutexvar_epi16(_mm512_load_si512(kStepPairs.draw[j]), draws512));
    const __m512i xj = _mm512_add_epi16(v, _mm512_load_si512(kStepPairs.code[j]));
    e[j] = _mm512_castsi512_si256(ej);
    e[j + 4] = _mm512_extracti64x4_epi64(ej, 1);
    x[j] = _mm512_castsi512_si256(xj);
    x[j + 4] = _mm512_extracti64x4_epi64(xj, 1);
  }
  // The steps one after the other, in every lane: x[k] is taken unless e[k]
  // is above the best so far. (Four steps worked out at once from the neighbours alone,
  // with a shorter chain from the best, took more time: the search is as
  // much a matter of how many instructions it takes as of its chain.)
  __m256i b = _mm256_load_si256(reinterpret_cast<const __m256i*>(kPair.first));
  for (int k = 0; k < kNeighbours; ++k) b = Select(x[k], b, Above(e[k], b));
  return b;
}

// The walk's state after a search that took neighbour k (none when k is not
// 0 .. 7) with best value best.
inline void TakeNeighbour(DabState& d, int k, int best, const WideSearch& wide) {
  if (static_cast<unsigned>(k) >= static_cast<unsigned>(kNeighbours)) {
    d.best = kNoNeighbour;
    d.dx = kNoWalk;
    return;
  }
  d.best = best;
  d.dx = kNeighbourL[k];
  d.dy = kNeighbourM[k];
  d.off = wide.Offset(k);
}

// Dabs two at a time where the search of the first one makes the second's.
struct PairedDabs {
  // The dabs' limits, and the search of a pixel near the edge.
  const WideDabs& one;
  int T1;
  // Inner pixels: two or more from every edge.
  unsigned innerW, innerH;
  QUILL_PAIRED_TARGET int64_t operator()(DabState& d, uint32_t c, int64_t j, int64_t last, int64_t& nextNudge) const {
    const ptrdiff_t stride = one.stride;
    FetchAhead(d.p, d.off, stride, 3);
    if (static_cast<unsigned>(d.x - 2) >= innerW || static_cast<unsigned>(d.y - 2) >= innerH)
      return one.Dab(d, c, j, nextNudge);
    // Farther rows for the next pair, two steps on.
    const uintptr_t at = reinterpret_cast<uintptr_t>(d.p);
    __builtin_prefetch(reinterpret_cast<const void*>(at - 4 * stride));
    __builtin_prefetch(reinterpret_cast<const void*>(at + 4 * stride));
    __builtin_prefetch(reinterpret_cast<const void*>(at - 6 * stride + 4 * d.off));
    __builtin_prefetch(reinterpret_cast<const void*>(at + 6 * stride + 4 * d.off));
    __builtin_prefetch(reinterpret_cast<const void*>(at - 10 * stride));
    __builtin_prefetch(reinterpret_cast<const void*>(at + 10 * stride));
    const __m256i all = SearchPair(d.p, stride, c, d.s);
    const __m128i lanes = _mm256_castsi256_si128(all);
    const uint64_t lo = static_cast<uint64_t>(_mm_cvtsi128_si64(lanes));
    const uint64_t hi = static_cast<uint64_t>(_mm_extract_epi64(lanes, 1));
    const uint32_t top = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm256_extracti128_si256(all, 1)));
    const uint32_t own = static_cast<uint32_t>(lo) & 0xFFFF;
    const int k = (own & 63) < 8 ? static_cast<int>(own & 7) : kNeighbours;
    TakeNeighbour(d, k, static_cast<int>(own >> 6), one.wide);
    const bool nudged = one.AfterSearch(d, c, j, nextNudge);
    // The next dab from the search already made, where the walk goes on and
    // nothing changed the colours it was made with (the walk goes on only
    // after a dab, and from an inner pixel stays inside the picture).
    if (nudged || d.best > one.smearAbove || j + 1 > last || d.best <= 3 || d.best >= T1) return j + 1;
    ++j;
    d.x += d.dx;
    d.y += d.dy;
    d.p += d.off;
    // Lane k + 1: lanes 1 .. 3 are in lo, 4 .. 7 in hi, 8 in top, selected
    // by conditional moves written out: which lane it is is a toss-up, and
    // GCC made branches of the plain selections, which cost a sixth of the
    // passes' time in mispredictions.
    const int lane = k + 1;
    uint64_t quarter = hi;
    asm("cmpl $4, %[lane]\n\t"
        "cmovl %[lo], %[quarter]"
        : [quarter] "+r"(quarter)
        : [lane] "r"(lane), [lo] "r"(lo)
        : "cc");
    uint32_t next = static_cast<uint32_t>(quarter >> ((lane & 3) * 16)) & 0xFFFF;
    asm("cmpl $8, %[lane]\n\t"
        "cmove %[top], %[next]"
        : [next] "+r"(next)
        : [lane] "r"(lane), [top] "r"(top & 0xFFFF)
        : "cc");
    TakeNeighbour(d, static_cast<int>((next >> 3) & 7) == k ? static_cast<int>(next & 7) : kNeighbours,
                  static_cast<int>(next >> 6), one.wide);
    one.AfterSearch(d, c, j, nextNudge);
    return j + 1;
  }
};

QUILL_PAIRED_TARGET __attribute__((flatten)) bool PairedPass(Bitmap& dst, int W, int H, const Sliders& t,
                                                             int nudge_period, Walk& w) {
  const ptrdiff_t stride = static_cast<ptrdiff_t>(dst.Stride());
  const WideSearch wide(stride);
  const WideDabs one{wide, stride, t.T1 + 15, t.T1 / 5 + 5, nudge_period};
  const PairedDabs dabs{one, t.T1, static_cast<unsigned>(std::max(0, W - 4)),
                        static_cast<unsigned>(std::max(0, H - 4))};
  return RunPass(dst, W, H, t.T1, w, dabs);
}
#pragma GCC diagnostic pop
#endif

// How the dab passes search, as far as the processor allows.
DabSearch dabSearch = DabSearch::Paired;

// One pass of dabs in the way chosen, as far as the processor allows.
bool DabPass(Bitmap& dst, int W, int H, const Sliders& t, int nudge_period, Walk& w) {
#ifdef QUILL_PAIRED_DAB_SEARCH
  static const bool paired = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                             __builtin_cpu_supports("avx512vl");
  if (dabSearch == DabSearch::Paired && paired) return PairedPass(dst, W, H, t, nudge_period, w);
#endif
#ifdef QUILL_WIDE_DAB_SEARCH
  if (dabSearch != DabSearch::Plain) return WidePass(dst, W, H, t, nudge_period, w);
#endif
  RowTable<> rows(dst);
  return PlainPass(rows, W, H, t, nudge_period, w);
}

// The dab passes: a walk over the picture that smears each pixel into its
// nearest neighbour in colour; false when stopped. best and dy run on from pass
// to pass.
bool DabPasses(Bitmap& dst, const Sliders& t) {
  const int W = dst.Width(), H = dst.Height();
  const int nudge_period = t.T5 / 2 - t.T1 / 2 + kNudgeBase;
  Walk walk;
  for (int i = 0; i <= t.T5; ++i) {
    if (Form4.Visible && t.T5 >= 1) ShowPreviewProgress(dst, -1);
    else ShowProgress((t.T5 + i) / 2, t.T5, 4, 4);
    host().ProcessMessages();
    walk.dx = kNoWalk;
    const bool finished = DabPass(dst, W, H, t, nudge_period, walk);
    if (!finished) return false;
    // The picture so far, on the drawing or in the preview.
    if (i > 2 && !Form1.ManualBrushMode) {
      if (!Form4.Visible || Form1.Busy) {
        if (Form1.Busy && W != kNotDrawnSide && H != kNotDrawnSide) Form1.Image2.GetCanvas().Draw(0, 0, dst);
        host().RefreshDrawing();
      } else {
        ShowPreviewProgress(dst, -1);
      }
      host().ProcessMessages();
    }
  }
  return true;
}

// The finishing passes work each pixel on its own: ranges of this many
// rows run side by side.
constexpr int kRowsPerRange = 32;

// Every channel pushed 12 percent away from the pixel's grey.
void LiftSaturation(Bitmap& dst) {
  ParallelFor(0, dst.Height(), kRowsPerRange, [&](int first, int last) {
    for (int y = first; y < last; ++y) {
      uint8_t* p = dst.ScanLine(y);
      for (int x = 0; x < dst.Width(); ++x, p += 3) {
        const int m = (p[0] + p[1] + p[2]) / 3;
        for (int c = 0; c < 3; ++c) p[c] = static_cast<uint8_t>(Clamp255(p[c] + (p[c] - m) * kSaturationLift / 100));
      }
    }
  });
}

// The ink multiplied in with weight T2 / 255.
void MultiplyInk(Bitmap& dst, const Bitmap& ink, int T2) {
  ParallelFor(0, dst.Height(), kRowsPerRange, [&](int first, int last) {
    for (int y = first; y < last; ++y) {
      uint8_t* p = dst.ScanLine(y);
      const uint8_t* k = ink.ScanLine(y);
      for (int x = 0; x < dst.Width(); ++x, p += 3, k += 3) {
        if (k[2] >= kInkDrawnBelow) continue;
        for (int c = 0; c < 3; ++c) {
          const int m = p[c] * k[c] / 255;
          p[c] = static_cast<uint8_t>((p[c] * (255 - T2) + m * T2) / 255);
        }
      }
    }
  });
}

// The watercolour paper's grain. Each channel of each pixel draws
// Random(1) twice, which is always 0: the offsets are 0 and the draws only
// advance the generator, which is done in one step at the end.
void AddPaperGrain(Bitmap& dst, int T4) {
  EnsurePaperTextures();
  const TextureTable& tex = WatercolorTexture;
  const int Mt = TextureMean(tex);
  ParallelFor(0, dst.Height(), kRowsPerRange, [&](int first, int last) {
    for (int y = first; y < last; ++y) {
      uint8_t* p = dst.ScanLine(y);
      const size_t ty = static_cast<size_t>(y % kTexturePeriodY);
      for (int x = 0; x < dst.Width(); ++x, p += 3) {
        const int d = ((Mt - tex[static_cast<size_t>(x % kTexturePeriodX)][ty]) * T4) / 255;
        p[0] = static_cast<uint8_t>(Clamp255(p[0] + d));
        p[1] = static_cast<uint8_t>(Clamp255(p[1] + d));
        p[2] = static_cast<uint8_t>(Clamp255(p[2] + d));
      }
    }
  });
  SkipRandom(static_cast<uint64_t>(dst.Width()) * static_cast<uint64_t>(dst.Height()) * 6);
}

void Paint(const Bitmap& Source, Bitmap& Destination) {
  const Sliders t{Form4.TrackBar1.Position(), Form4.TrackBar2.Position(), Form4.TrackBar5.Position(),
                  Form4.TrackBar3.Position(), Form4.TrackBar4.Position()};
  const int W = Source.Width(), H = Source.Height();
  // A white ink layer, inked only above the threshold of the ink slider.
  ShowProgress(0, 100, 1, 4);
  Bitmap ink;
  ink.CanvasSettings().Pen.Color = clWhite;
  ink.CanvasSettings().Brush.Color = clWhite;
  ink.SetSize(W, H);
  if (t.T2 > kInkFrom) MakeInkLayer(Source, ink, t);
  // The destination becomes a copy of the source.
  Destination.SetPixelFormat(PixelFormat::pf24bit);
  if (Destination.Width() != W || Destination.Height() != H) Destination.SetSize(W, H);
  Destination.GetCanvas().Draw(0, 0, Source);
  // The dab passes need a neighbour on every side of a pixel.
  if (W >= 3 && H >= 3 && !DabPasses(Destination, t)) {
    ShowProgress(101, 100, 4, 4);
    return;
  }
  // Brightness, saturation and detail, then the ink and the paper's grain.
  AdjustBrightness(Destination, (t.T3 - 127) / 3);
  LiftSaturation(Destination);
  EnhanceDetail(Destination, kFinalDetail);
  if (t.T2 > kInkFrom) MultiplyInk(Destination, ink, t.T2);
  AddPaperGrain(Destination, t.T4);
  // The detail enhancement sees white past the bottom and right and leaves
  // the last row and column alone (where the ink never reaches either): a
  // dark line inside a light one. Those lines take the painting inside them.
  MirrorBorderFromInside(Destination, kEnhanceDetailReach, BorderSides::RightAndBottom);
  // No dab is centred on the outer line: its pixels take a colour only as
  // a neighbour of the line inside them, so over many passes (the third
  // slider at its most) the outer lines keep more of the photograph as it
  // was than the lines inside them, which the dabs carry on darkening or
  // lightening: on photographs the outer three lines on the left stood 8 to
  // 18 levels off the painting inside them. The outer four lines take the
  // painting's level just inside them, less the photograph's own step there.
  LevelBorderLines(Source, Destination, kLevelReachBroad);
  ShowProgress(101, 100, 4, 4);
  Form1.Busy = false;
}

}  // namespace

void SetPainting1Search(DabSearch Search) { dabSearch = Search; }

void ApplyPainting(const Bitmap& Source, Bitmap& Destination) {
  CanvasState& pen = Form4.Image2.CanvasSettings();
  pen.PenPos = Point(0, kPreviewPenY);
  pen.Pen.Color = kPreviewPen;
  try {
    Paint(Source, Destination);
  } catch (const std::exception&) {
    // In practice the engine's match table or a work bitmap of a large picture.
    ShowProgress(101, 100, 4, 4);
    host().ProcessMessages();
    ReportNotEnoughMemory();
    Form1.Image2Visible = true;
  }
}

}  // namespace quill
