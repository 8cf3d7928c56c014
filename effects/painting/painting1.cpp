#include "effects/painting/painting1.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <exception>

#if defined(__SSE2__)
#include <emmintrin.h>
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
  int operator()(int n) {
    seed = seed * kRandomMultiplier + 1u;
    return DrawFrom(seed, n);
  }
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

// The same pass with the neighbour search eight neighbours at a time: the
// colour distances two to a register, the eight draws below 3 worked out
// side by side from the state as it stands, and the choice of neighbour, in
// their order, as a run of conditional moves (which neighbour wins is a
// toss-up, so branches would be mispredicted half the time). The dab walk
// spends its time waiting from one dab to the next (where the walk goes
// depends on what the dab before it found), so the walk carries the colour
// it left where it goes on instead of reading it back, and the stop flag,
// which only a message pump or a progress report can raise, is looked at
// between the runs of dabs from one pump to the next.
bool WidePass(Bitmap& dst, int W, int H, const Sliders& t, int nudge_period, Walk& w) {
  const int64_t iterations = static_cast<int64_t>(W) * H;
  uint8_t* const base = dst.ScanLine(0);
  const ptrdiff_t stride = static_cast<ptrdiff_t>(dst.Stride());
  const int W2 = W - 2, H2 = H - 2;
  const int dabUpTo = t.T1 + 15, smearAbove = t.T1 / 5 + 5;
  ptrdiff_t offset[kNeighbours];
  for (int k = 0; k < kNeighbours; ++k) offset[k] = kNeighbourL[k] * 3 + kNeighbourM[k] * stride;
  // The jumps of the eight draws, two to a register (lanes 0 and 2).
  __m128i jumpA[kNeighbours / 2], jumpC[kNeighbours / 2];
  for (int k = 0; k < kNeighbours; k += 2) {
    jumpA[k / 2] = _mm_set_epi32(0, static_cast<int>(kJumps.Step[k + 1].A), 0, static_cast<int>(kJumps.Step[k].A));
    jumpC[k / 2] = _mm_set_epi32(0, static_cast<int>(kJumps.Step[k + 1].C), 0, static_cast<int>(kJumps.Step[k].C));
  }
  const __m128i pixelBytes = _mm_set_epi32(0, 0xFFFFFF, 0, 0xFFFFFF);
  const __m128i threes = _mm_set_epi32(0, 3, 0, 3);
  // A distance of 3 or less never wins: it is moved past any best.
  const __m128i atMost3 = _mm_set1_epi16(3), neverTaken = _mm_set1_epi16(0x4000);
  int best = w.best, x = w.x, y = w.y, dx = w.dx, dy = w.dy;
  uint32_t s = RandomSeed;
  int64_t nextNudge = 0;
  // The colour the last dab wrote where the walk goes on; negative when it
  // must be read (after a jump, a dab-less step or a pump).
  int32_t carried = -1;
  ptrdiff_t off = 0;
  uint8_t* p = base;
  for (int64_t j = 0; j <= iterations;) {
    const bool stop = Form2.StopRequested;
    // Up to the next pump, or the one dab after which the stop is seen.
    const int64_t last = stop ? j : std::min(iterations, (j / kPumpIterations + 1) * kPumpIterations - 1);
    for (; j <= last; ++j) {
      const int nx = x + dx, ny = y + dy;
      const bool walk = 3 < best && best < t.T1 && static_cast<unsigned>(nx - 1) < static_cast<unsigned>(W2) &&
                        static_cast<unsigned>(ny - 1) < static_cast<unsigned>(H2);
      uint32_t c;
      if (walk && carried >= 0) {
        x = nx;
        y = ny;
        p += off;
        c = static_cast<uint32_t>(carried);
      } else {
        if (walk) {
          x = nx;
          y = ny;
        } else {
          s = s * kRandomMultiplier + 1u;
          x = DrawFrom(s, W2) + 1;
          s = s * kRandomMultiplier + 1u;
          y = DrawFrom(s, H2) + 1;
        }
        p = base + y * stride + static_cast<ptrdiff_t>(x) * 3;
        c = static_cast<uint32_t>(p[0] | p[1] << 8 | p[2] << 16);
      }
      // The rows the walk may reach next, and the pixels 4, 8 and 16 steps on
      // along its last direction, fetched meanwhile (only hints to the
      // processor, which ignores one outside the picture). The walk never
      // turns back onto the colour it has just laid, so it drifts on the
      // whole along its way rather than round about where it is; fetching
      // ahead on that way saves a tenth of a pass at 12 megapixels, where
      // the picture does not fit in the caches.
      const uintptr_t at = reinterpret_cast<uintptr_t>(p);
      __builtin_prefetch(reinterpret_cast<const void*>(at - 2 * stride));
      __builtin_prefetch(reinterpret_cast<const void*>(at + 2 * stride));
      __builtin_prefetch(reinterpret_cast<const void*>(at + 4 * off));
      __builtin_prefetch(reinterpret_cast<const void*>(at + 8 * off));
      __builtin_prefetch(reinterpret_cast<const void*>(at + 16 * off));
      const __m128i centre = _mm_shuffle_epi32(_mm_cvtsi32_si128(static_cast<int>(c)), 0x44);
      if (j == nextNudge) {
        c = NudgedColour(c);
        nextNudge += nudge_period;
      }
      // Each neighbour's three bytes alone in its half; the right-hand
      // column is read from the byte before it, so no read passes the
      // picture's last pixel.
      const uint8_t* up = p - stride;
      const uint8_t* down = p + stride;
      const __m128i q0 = FourBytes(up - 3), q1 = FourBytes(p - 3), q2 = FourBytes(down - 3);
      const __m128i q3 = FourBytes(up), q4 = FourBytes(down);
      const __m128i q5 = _mm_srli_epi32(FourBytes(up + 2), 8), q6 = _mm_srli_epi32(FourBytes(p + 2), 8),
                    q7 = _mm_srli_epi32(FourBytes(down + 2), 8);
      const __m128i d01 = _mm_sad_epu8(_mm_and_si128(_mm_unpacklo_epi64(q0, q1), pixelBytes), centre);
      const __m128i d23 = _mm_sad_epu8(_mm_and_si128(_mm_unpacklo_epi64(q2, q3), pixelBytes), centre);
      const __m128i d45 = _mm_sad_epu8(_mm_and_si128(_mm_unpacklo_epi64(q4, q5), pixelBytes), centre);
      const __m128i d67 = _mm_sad_epu8(_mm_unpacklo_epi64(q6, q7), centre);
      // Draw k below 3 is the high half of 3 times state k.
      const __m128i state = _mm_shuffle_epi32(_mm_cvtsi32_si128(static_cast<int>(s)), 0);
      __m128i r[kNeighbours / 2];
      for (int h = 0; h < kNeighbours / 2; ++h) {
        const __m128i sk = _mm_add_epi32(_mm_mul_epu32(state, jumpA[h]), jumpC[h]);
        r[h] = _mm_srli_epi64(_mm_mul_epu32(sk, threes), 32);
      }
      s = kJumps.Step[kNeighbours - 1].Apply(s);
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
    const ptrdiff_t o = offset[k];                                                                        \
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
      carried = -1;
      if (best <= dabUpTo) {
        uint8_t* n = p + off;
        if (best > smearAbove) {
          const int lift = static_cast<int>(j & 7) / 5;
          const int cb = std::min(255, (static_cast<int>(c & 0xFF) + n[0]) / 2 + lift);
          const int cg = std::min(255, (static_cast<int>((c >> 8) & 0xFF) + n[1]) / 2 + lift);
          const int cr = std::min(255, (static_cast<int>(c >> 16) + n[2]) / 2 + lift);
          c = static_cast<uint32_t>(cb | cg << 8 | cr << 16);
          p[0] = static_cast<uint8_t>(cb);
          p[1] = static_cast<uint8_t>(cg);
          p[2] = static_cast<uint8_t>(cr);
        }
        n[0] = static_cast<uint8_t>(c);
        n[1] = static_cast<uint8_t>(c >> 8);
        n[2] = static_cast<uint8_t>(c >> 16);
        carried = static_cast<int32_t>(c);
      }
    }
    if (stop) {
      RandomSeed = s;
      w = Walk{best, x, y, dx, dy};
      return false;
    }
    if ((last + 1) % kPumpIterations == 0) {
      RandomSeed = s;
      host().ProcessMessages();
      s = RandomSeed;
      carried = -1;
    }
  }
  RandomSeed = s;
  w = Walk{best, x, y, dx, dy};
  return true;
}
#endif

// Whether the dab passes search the neighbours eight at a time where the
// processor allows it.
bool wideSearch = true;

// The dab passes: a walk over the picture that smears each pixel into its
// nearest neighbour in colour; false when stopped. best and dy run on from pass
// to pass.
bool DabPasses(Bitmap& dst, const Sliders& t) {
  const int W = dst.Width(), H = dst.Height();
  RowTable<> rows(dst);
  const int nudge_period = t.T5 / 2 - t.T1 / 2 + kNudgeBase;
  Walk walk;
  for (int i = 0; i <= t.T5; ++i) {
    if (Form4.Visible && t.T5 >= 1) ShowPreviewProgress(dst, -1);
    else ShowProgress((t.T5 + i) / 2, t.T5, 4, 4);
    host().ProcessMessages();
    walk.dx = kNoWalk;
#ifdef QUILL_WIDE_DAB_SEARCH
    const bool finished =
        wideSearch ? WidePass(dst, W, H, t, nudge_period, walk) : PlainPass(rows, W, H, t, nudge_period, walk);
#else
    const bool finished = PlainPass(rows, W, H, t, nudge_period, walk);
#endif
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
  ShowProgress(101, 100, 4, 4);
  Form1.Busy = false;
}

}  // namespace

void SetPainting1WideSearch(bool Wide) { wideSearch = Wide; }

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
    host().ShowMessage(kNotEnoughMemoryMsg);
    Form1.Image2Visible = true;
  }
}

}  // namespace quill
