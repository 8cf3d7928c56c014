#include "effects/painting/painting2.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>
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

namespace quill {

using namespace rt;

namespace {

constexpr uint32_t kPainting2Seed = 1969;
constexpr int kTile = 40;
constexpr int kPasses = 501;
constexpr int kTrialPass = 15;
constexpr int kMediumBrushPass = 50;
constexpr int kSmallBrushPass = 400;
constexpr int kSmallBrushMultiplier = 8;
constexpr int kPumpEvery = 25;
constexpr int kLastPass = 500;
constexpr float kQuarterTurn = 1.5707f;
constexpr int kStampBlock = 16;
constexpr int kFieldRowsPerRange = 32;

// One cell of the direction field.
struct Direction {
  int strength = 0;
  float angle = 0.0f;
};

// The bend rule of a stroke walk: the bend changes when Random(100) is above
// Limit, by RandomFloat * D1 - D2.
struct BendRule {
  int Limit;
  double D1, D2;
};
constexpr BendRule kUnderpaintingBend{74, 0.003, 0.0015};
constexpr BendRule kTrialBend{80, 0.003, 0.0015};
constexpr BendRule kDirectBend{85, 0.002, 0.001};

inline uint8_t Clamp255(int v) { return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

// The run-time generator's numbers from a seed of its own: the same numbers
// as Random and RandomFloat, drawn on any thread.
struct Generator {
  uint32_t seed;
  int operator()(int n) {
    seed = seed * 134775813u + 1u;
    return static_cast<int>(static_cast<uint32_t>((static_cast<uint64_t>(static_cast<uint32_t>(n)) * seed) >> 32));
  }
  double Float() {
    seed = seed * 134775813u + 1u;
    return static_cast<double>(seed) * (1.0 / 4294967296.0);
  }
  // A draw whose number is not needed: the generator moves on all the same.
  void Skip() { seed = seed * 134775813u + 1u; }
};

// The run-time generator held in a local for loops of many draws, the state
// given back at the end.
class LocalRandom : public Generator {
 public:
  LocalRandom() : Generator{RandomSeed} {}
  ~LocalRandom() { RandomSeed = seed; }
  LocalRandom(const LocalRandom&) = delete;
  LocalRandom& operator=(const LocalRandom&) = delete;
};

// A 32-bit copy of a brush picture (its alpha kept).
Bitmap CopyBrush(const Bitmap& picture) {
  Bitmap b = picture;
  b.SetPixelFormat(PixelFormat::pf32bit);
  return b;
}

// A brush made ready for stamping: for every byte of a 24-bit brush row,
// 255 - alpha and alpha x the channel (a stroke's tint changes only the
// latter, in place). A stamp is then the same two-step mix
// on every byte; where alpha is 0 the mix gives the picture's byte back, so
// no pixel needs skipping, and each row only needs stamping from its first
// to its last pixel of some alpha (the speckled brushes have few).
struct StampMix {
  int width = 0, height = 0;
  std::vector<uint8_t> rest;
  std::vector<uint16_t> paint;
  std::vector<int> first, end;  // per row; first = end where the row has no alpha

  // Takes the colours and alpha of the 32-bit Brush as they are now.
  void Load(const Bitmap& Brush) {
    width = Brush.Width();
    height = Brush.Height();
    const size_t n = static_cast<size_t>(width) * height * 3;
    rest.resize(n);
    paint.resize(n);
    first.assign(static_cast<size_t>(height), 0);
    end.assign(static_cast<size_t>(height), 0);
    size_t i = 0;
    for (int by = 0; by < height; ++by) {
      const uint8_t* b = Brush.ScanLine(by);
      int& f = first[static_cast<size_t>(by)];
      int& e = end[static_cast<size_t>(by)];
      f = width;
      for (int bx = 0; bx < width; ++bx, b += 4) {
        const int a = b[3];
        if (a != 0) {
          f = std::min(f, bx);
          e = bx + 1;
        }
        for (int ch = 0; ch < 3; ++ch, ++i) {
          rest[i] = static_cast<uint8_t>(255 - a);
          paint[i] = static_cast<uint16_t>(a * b[ch]);
        }
      }
    }
  }
};

// Stamps the brush with its top-left corner at (px, py) onto P with opacity
// T, the brush's shape taken from Brush and its paint from Paint (laid out as
// Brush.paint). Both mixes stay within 255 x 255, so they run on 16-bit
// values.
inline __attribute__((always_inline)) void StampLoop(const StampMix& Brush, const uint16_t* Paint, Bitmap& P, int px,
                                                     int py, int T) {
  const int W = P.Width(), H = P.Height();
  const int bw = Brush.width, bh = Brush.height;
  const int by0 = std::max(0, -py), by1 = std::min(bh, H - py);
  const int bx0 = std::max(0, -px), bx1 = std::min(bw, W - px);
  if (bx1 <= bx0) return;
  const uint16_t keep = static_cast<uint16_t>(255 - T), t = static_cast<uint16_t>(T);
  for (int by = by0; by < by1; ++by) {
    int x0 = std::max(bx0, Brush.first[static_cast<size_t>(by)]);
    int x1 = std::min(bx1, Brush.end[static_cast<size_t>(by)]);
    if (x1 <= x0) continue;
    // Whole blocks of 16 pixels where the clipped row has room: the pixels
    // added have no alpha, and the loop then has no odd bytes left over.
    const int blocks = (x1 - x0 + kStampBlock - 1) / kStampBlock * kStampBlock;
    if (blocks >= bx1 - bx0) {
      x0 = bx0;
      x1 = bx1;
    } else {
      x1 = std::min(bx1, x0 + blocks);
      x0 = x1 - blocks;
    }
    const size_t bytes = static_cast<size_t>(x1 - x0) * 3;
    const size_t from = (static_cast<size_t>(by) * bw + x0) * 3;
    const uint8_t* rest = Brush.rest.data() + from;
    const uint16_t* paint = Paint + from;
    uint8_t* v = P.ScanLine(py + by) + static_cast<size_t>(px + x0) * 3;
    for (size_t i = 0; i < bytes; ++i) {
      const uint16_t old = v[i];
      const uint16_t m = static_cast<uint16_t>(static_cast<uint16_t>(rest[i] * old + paint[i]) / 255);
      v[i] = static_cast<uint8_t>(static_cast<uint16_t>(keep * old + t * m) / 255);
    }
  }
}

#if defined(__x86_64__) && defined(__GNUC__)
#define QUILL_PAINTING2_AVX2
// The same loop on the processor's wider instructions where it has them; the
// results are the same integers.
__attribute__((target("avx2"))) void StampAvx2(const StampMix& Brush, const uint16_t* Paint, Bitmap& P, int px, int py,
                                                int T) {
  StampLoop(Brush, Paint, P, px, py, T);
}
const bool kAvx2 = CpuHasAvx2();
#endif

void Stamp(const StampMix& Brush, const uint16_t* Paint, Bitmap& P, int px, int py, int T) {
#ifdef QUILL_PAINTING2_AVX2
  if (kAvx2) {
    StampAvx2(Brush, Paint, P, px, py, T);
    return;
  }
#endif
  StampLoop(Brush, Paint, P, px, py, T);
}

// The test box, clamped into the picture; also the rectangle a stroke
// touched. Both ends included where a sum is taken over it.
struct Box {
  int left, top, right, bottom;
};

// Walks a stroke of n + 1 stamps from (x0, y0), turning a by the bend c.
// Returns the rectangle of P the stamps cover (both ends included; empty,
// right < left, when none is inside P).
Box WalkStroke(const StampMix& Brush, Bitmap& P, int x0, int y0, float a, float c, int n, int T,
               const BendRule& rule) {
  int minX = x0, maxX = x0, minY = y0, maxY = y0;
  for (int i = 0; i <= n; ++i) {
    const double ad = a;
    const int px = x0 + static_cast<int>(std::floor(i * std::cos(ad)));
    const int py = y0 + static_cast<int>(std::floor(i * std::sin(ad)));
    if (Random(100) > rule.Limit) c = static_cast<float>(c + RandomFloat() * rule.D1 - rule.D2);
    a = static_cast<float>(static_cast<double>(a) + c);
    Stamp(Brush, Brush.paint.data(), P, px, py, T);
    minX = std::min(minX, px);
    maxX = std::max(maxX, px);
    minY = std::min(minY, py);
    maxY = std::max(maxY, py);
  }
  return Box{std::max(0, minX), std::max(0, minY), std::min(P.Width() - 1, maxX + Brush.width - 1),
             std::min(P.Height() - 1, maxY + Brush.height - 1)};
}

// The largest of the three channels' vertical and horizontal gradients at
// (x, y), as signed values.
inline void Gradients(const uint8_t* up, const uint8_t* mid, const uint8_t* down, int x, int& Gy, int& Gx) {
  const size_t l = static_cast<size_t>(x - 1) * 3, c = l + 3, r = c + 3;
  Gy = Gx = 0;
  for (int ch = 0; ch < 3; ++ch) {
    const int vy = 3 * up[l + ch] + 10 * up[c + ch] + 3 * up[r + ch] - 3 * down[l + ch] - 10 * down[c + ch] -
                   3 * down[r + ch];
    const int vx = 3 * up[l + ch] - 3 * up[r + ch] + 10 * mid[l + ch] - 10 * mid[r + ch] + 3 * down[l + ch] -
                   3 * down[r + ch];
    if (ch == 0 || vy > Gy) Gy = vy;
    if (ch == 0 || vx > Gx) Gx = vx;
  }
}

// The direction field of Src, cells [y * W + x]; Random(628) is drawn per
// flat cell in row order. The gradients and their angles are worked out on
// the pool; the draws follow in order.
std::vector<Direction> DirectionField(const Bitmap& Src) {
  const int W = Src.Width(), H = Src.Height();
  std::vector<Direction> field(static_cast<size_t>(W) * H);
  ParallelFor(1, H - 1, kFieldRowsPerRange, [&](int first, int last) {
    for (int y = first; y < last; ++y) {
      const uint8_t* up = Src.ScanLine(y - 1);
      const uint8_t* mid = Src.ScanLine(y);
      const uint8_t* down = Src.ScanLine(y + 1);
      Direction* row = field.data() + static_cast<size_t>(y) * W;
      for (int x = 1; x <= W - 2; ++x) {
        int Gy, Gx;
        Gradients(up, mid, down, x, Gy, Gx);
        Direction& d = row[x];
        d.strength = (std::abs(Gx) + std::abs(Gy)) / 32;
        if (d.strength >= 1)
          d.angle = static_cast<float>(
              std::atan2(static_cast<double>(static_cast<float>(Gy)), static_cast<double>(static_cast<float>(Gx))) +
              static_cast<double>(kQuarterTurn));
      }
    }
  });
  LocalRandom random;
  for (int y = 1; y <= H - 2; ++y) {
    Direction* row = field.data() + static_cast<size_t>(y) * W;
    for (int x = 1; x <= W - 2; ++x)
      if (row[x].strength < 1) row[x].angle = static_cast<float>(random(628) / 1000.0);
  }
  return field;
}

bool DrawingShown() { return Form1.Busy && !Form1.ManualBrushMode; }

// Frees nothing (the work bitmaps are locals); reports the stop.
void ReportStop() { ShowProgress(101, 100, 1, 1); }

// The underpainting's tint of the brush from the source colour s: every pixel its
// channel plus 15, or minus Random(10) when Random(bx + by) mod 3 is 0.
void TintUnderpaintingBrush(Bitmap& Brush, const uint8_t* s) {
  for (int by = 0; by < Brush.Height(); ++by) {
    uint8_t* b = Brush.ScanLine(by);
    for (int bx = 0; bx < Brush.Width(); ++bx, b += 4) {
      int d = 15;
      if (Random(bx + by) % 3 == 0) d = -Random(10);
      for (int ch = 0; ch < 3; ++ch) b[ch] = Clamp255(s[ch] + d);
    }
  }
}

// The underpainting: long bending strokes of the large brush on the half
// canvas; false on a stop.
bool Underpaint(const Bitmap& Src, Bitmap& Half, const std::vector<Direction>& field, int P4) {
  const int W = Src.Width(), H = Src.Height();
  const int HW = Half.Width(), HH = Half.Height();
  Bitmap Brush = CopyBrush(Builtin(Repository.PaintBrushSim));
  StampMix mix;
  const int Bw = Brush.Width(), Bh = Brush.Height();
  for (int gy = 0; gy <= HH / kTile; ++gy) {
    for (int gx = 0; gx <= HW / kTile; ++gx) {
      const int tx = kTile * gx, ty = kTile * gy;
      if (gx == 0 && gy % 4 == 0 && !Form4.Visible) {
        if (gy % 8 == 0 && DrawingShown()) {
          Form1.Image2.GetCanvas().StretchDraw(Rect(0, 0, W, H), Half);
          host().RefreshDrawing();
        }
        host().ProcessMessages();
      }
      if (Form2.StopRequested) return false;
      if (tx + Bw / 2 <= HW - 1 && ty + Bh / 2 <= HH - 1) {
        const uint8_t* s = Src.ScanLine(2 * (ty + Bh / 2)) + static_cast<size_t>(2 * (tx + Bw / 2)) * 3;
        TintUnderpaintingBrush(Brush, s);
      }
      const int ax = tx / 2 + Bw / 2, ay = ty / 2 + Bh / 2;
      float a;
      if (ax > 1 && ax < HW - 1 && ay > 1 && ay < HH - 1) a = field[static_cast<size_t>(ay) * W + ax].angle;
      else a = static_cast<float>(RandomFloat() * 6.28);
      const float c = static_cast<float>(RandomFloat() * 0.005 - 0.0025);
      const int T = Random(P4 / 10) + 15;
      const int n1 = Random((HW + HH) / 128);
      const int n = n1 + Random(20) + 10;
      mix.Load(Brush);
      WalkStroke(mix, Half, tx, ty, a, c, n, T, kUnderpaintingBend);
      host().ProcessMessages();
    }
  }
  return true;
}

// The test box, clamped into the picture.
Box TestBox(int x0, int y0, int ex, int ey, int Bw, int Bh, int M, int W, int H) {
  Box b{std::min(x0, x0 + ex) - Bw - M, std::min(y0, y0 + ey) - Bh - M, std::max(x0, x0 + ex) + Bw + M,
        std::max(y0, y0 + ey) + Bh + M};
  auto fit = [](int& v, int size) {
    if (v < 0) v = 0;
    if (v >= size) v = size - 1;
  };
  fit(b.left, W);
  fit(b.right, W);
  fit(b.top, H);
  fit(b.bottom, H);
  return b;
}

// Copies columns left..right - 1 of rows top..bottom - 1 from From to To.
void CopyBox(const Bitmap& From, Bitmap& To, const Box& b) {
  if (b.right <= b.left) return;
  const size_t bytes = static_cast<size_t>(b.right - b.left) * 3;
  for (int y = b.top; y < b.bottom; ++y)
    std::copy_n(From.ScanLine(y) + static_cast<size_t>(b.left) * 3, bytes, To.ScanLine(y) + static_cast<size_t>(b.left) * 3);
}

// The channel differences of P from Src summed over columns x0..x1 (both
// included) of row y.
inline int64_t RowError(const Bitmap& P, const Bitmap& Src, int y, int x0, int x1) {
  const uint8_t* p = P.ScanLine(y);
  const uint8_t* s = Src.ScanLine(y);
  size_t i = static_cast<size_t>(x0) * 3;
  const size_t to = static_cast<size_t>(x1 + 1) * 3;
  int64_t row = 0;
#if defined(__SSE2__)
  // Sixteen bytes at a time: the sums of absolute differences are the same integers.
  __m128i sum = _mm_setzero_si128();
  for (; i + 16 <= to; i += 16) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    sum = _mm_add_epi64(sum, _mm_sad_epu8(a, b));
  }
  if (i < to && to - static_cast<size_t>(x0) * 3 >= 16) {
    // The last bytes in one block ending at the row's end, the bytes already
    // summed made equal in both so that they add nothing.
    static const uint8_t kRamp[32] = {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255};
    const size_t j = to - 16;
    const __m128i done = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kRamp + 16 - (i - j)));
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + j));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + j));
    const __m128i a2 = _mm_or_si128(_mm_and_si128(done, b), _mm_andnot_si128(done, a));
    sum = _mm_add_epi64(sum, _mm_sad_epu8(a2, b));
    i = to;
  }
  row += _mm_cvtsi128_si64(sum) + _mm_cvtsi128_si64(_mm_unpackhi_epi64(sum, sum));
#endif
  for (; i < to; ++i) row += std::abs(p[i] - s[i]);
  return row;
}

// The channel differences summed over the box, both ends included, in 64
// bits (the same as 32-bit sums wherever those did not overflow); the error
// is 32 times that.
int64_t BoxError(const Bitmap& P, const Bitmap& Src, const Box& b) {
  int64_t sum = 0;
  for (int y = b.top; y <= b.bottom; ++y) sum += RowError(P, Src, y, b.left, b.right);
  return sum;
}

// The box sum of Trial from the box sum of Dst, where Trial was copied from
// Dst over the box (its last column and row left out, as box copies do) and
// then painted within Painted only: the two differ nowhere else.
int64_t TrialBoxError(const Bitmap& Trial, const Bitmap& Dst, const Bitmap& Src, const Box& b, const Box& Painted,
                      int64_t dstSum) {
  int64_t sum = dstSum;
  auto change = [&](int y, int x0, int x1) {
    sum += RowError(Trial, Src, y, x0, x1) - RowError(Dst, Src, y, x0, x1);
  };
  for (int y = b.top; y <= b.bottom; ++y) {
    if (y == b.bottom) {
      change(y, b.left, b.right);
      continue;
    }
    int x1 = b.left - 1;
    if (y >= Painted.top && y <= Painted.bottom) {
      const int x0 = std::max(b.left, Painted.left);
      x1 = std::min(b.right, Painted.right);
      if (x0 <= x1) change(y, x0, x1);
      else x1 = b.left - 1;
    }
    if (x1 < b.right) change(y, b.right, b.right);
  }
  return sum;
}

// A single stroke's colouring of the brush placed at (x0, y0): pixels whose
// target is inside the picture take the centre colour or the colour under
// them, plus 25 or minus Random(20). Written straight into the stamp's paint
// (alpha x colour, laid out as Brush.paint). The pixels outside, which the
// walk may carry into the picture, are coloured alike from the picture's
// pixel nearest to their target, their numbers drawn on a generator of
// their own, so that the run-time generator moves as before: they kept the
// paint of whatever stroke was laid before, anywhere in the picture, and
// laid its marks along the border (dark ones on an even sky).
void TintStrokeBrush(const StampMix& Brush, uint16_t* Paint, Generator& random, const Bitmap& Src, int x0, int y0,
                     const uint8_t* centre, int bias, int C) {
  const int W = Src.Width(), H = Src.Height();
  constexpr uint32_t kOutsideSalt = 0x9E3779B9u;
  Generator outside{random.seed ^ kOutsideSalt};
  auto tint = [&](Generator& draw, uint16_t* paint, uint16_t a, int bx, int by, const uint8_t* under) {
    int d = 25;
    if (draw(bx + by) % 3 == 0) d = -draw(20);
    const int r = draw(150);
    const uint8_t* base = r + bias < C ? centre : under;
    for (int ch = 0; ch < 3; ++ch) paint[ch] = static_cast<uint16_t>(a * Clamp255(base[ch] + d));
  };
  for (int by = 0; by < Brush.height; ++by) {
    const int ty = y0 + by;
    const bool rowInside = ty >= 0 && ty <= H - 1;
    const size_t row = static_cast<size_t>(by) * Brush.width * 3;
    const uint8_t* rest = Brush.rest.data() + row;
    uint16_t* paint = Paint + row;
    const uint8_t* srow = Src.ScanLine(std::clamp(ty, 0, H - 1));
    const int bx0 = rowInside ? std::max(0, -x0) : Brush.width, bx1 = rowInside ? std::min(Brush.width, W - x0) : 0;
    for (int bx = 0; bx < Brush.width; ++bx) {
      const size_t i = static_cast<size_t>(bx) * 3;
      const uint16_t a = static_cast<uint16_t>(255 - rest[i]);
      if (bx >= bx0 && bx < bx1) {
        // A pixel without alpha has no paint, whatever its colour: its draws
        // are made, their numbers not needed.
        if (a == 0) {
          if (random(bx + by) % 3 == 0) random.Skip();
          random.Skip();
          continue;
        }
        tint(random, paint + i, a, bx, by, srow + static_cast<size_t>(x0 + bx) * 3);
      } else if (a != 0) {
        tint(outside, paint + i, a, bx, by, srow + static_cast<size_t>(std::clamp(x0 + bx, 0, W - 1)) * 3);
      }
    }
  }
}

// Progress at the first attempt of pass k.
void PassProgress(int k, const Bitmap& Dst) {
  if (!(k < 5 || k % 5 == 0)) return;
  if (!Form4.Visible) {
    if ((k < 5 || k % 10 == 0) && DrawingShown()) {
      Form1.Image2.GetCanvas().Draw(0, 0, Dst);
      host().RefreshDrawing();
    }
    ShowProgress(k, kLastPass, 1, 1);
  } else if (k % 10 == 0) {
    ShowPreviewProgress(Dst, -1);
  }
  host().ProcessMessages();
}

// The brushes of the single strokes, in the order they take turns.
enum BrushIndex { kLargeBrush, kMediumBrush, kSmallBrush, kBrushes };

// One attempt of the single-stroke passes as its numbers make it, before the
// painting is looked at: whether it lays a stroke and, if so, where its
// stamps fall, with which opacity and paint, and the box it is judged in.
// None of it depends on the painting, only the judgement does.
struct Attempt {
  uint32_t seedAfter = 0;  // the generator once the attempt has drawn its numbers
  bool stroke = false;
  bool trial = false;  // judged on the trial copy, else stamped straight on the painting
  int brush = kLargeBrush;
  int T = 0;
  Box box{0, 0, 0, 0};      // the test box (trial strokes)
  Box painted{0, 0, 0, 0};  // what the stamps cover, both ends included
  std::vector<int> at;      // the stamps' corners, x and y by turns
  std::vector<uint16_t> paint;
  const uint16_t* paintData = nullptr;  // paint, or the source's brush when lent
};

// Draws the attempts of the single-stroke passes one after the other, with
// the generator and the tinted brush the attempts hand on to each other.
class AttemptSource {
 public:
  AttemptSource(const Bitmap& Src, const std::vector<Direction>& field, const Painting2Plan& plan, int P4,
                const StampMix (&brushes)[kBrushes], uint32_t seed)
      : src_(Src), field_(field), plan_(plan), P4_(P4), brushes_(brushes), random_{seed} {
    paint_ = brushes_[kLargeBrush].paint;
    E_ = Painting2Attempts(plan_.A, Src.Width(), Src.Height(), 0) - 1;
  }

  // Whether every attempt of the last pass has been drawn.
  bool Done() const { return k_ >= kPasses; }

  // Draws the next attempt into a (its vectors' room reused). With Lend, a
  // stroke's paint is the source's own brush, valid until the next draw.
  void Next(Attempt& a, bool Lend) {
    const int W = src_.Width(), H = src_.Height();
    if (l_ == 0) {
      if (k_ == kTrialPass) trial_ = true;
      if (k_ == kMediumBrushPass || k_ == kSmallBrushPass) {
        brush_ = k_ == kMediumBrushPass ? kMediumBrush : kSmallBrush;
        paint_ = brushes_[brush_].paint;
      }
    }
    const int k = k_;
    const StampMix& shape = brushes_[brush_];
    const int Bw = shape.width, Bh = shape.height;
    Generator& random = random_;
    const int x0 = random(W - 1) - Bw / 2;
    const int y0 = random(H - 1) - Bh / 2;
    const int cx = x0 + Bw / 2, cy = y0 + Bh / 2;
    const Direction& centre = field_[static_cast<size_t>(cy) * W + cx];
    bool stroke = random(290) >= plan_.S;
    if (stroke && k > 50 && centre.strength < random(k / 4)) stroke = false;
    a.stroke = stroke;
    a.trial = trial_;
    a.brush = brush_;
    if (stroke) {
      float angle;
      if (cx < W - 1 && cy < H - 1) angle = centre.angle;
      else angle = static_cast<float>(random.Float() * 6.28);
      const int bias = random(100) < 70 ? -50 : 100;
      TintStrokeBrush(shape, paint_.data(), random, src_, x0, y0, src_.ScanLine(cy) + static_cast<size_t>(cx) * 3,
                      bias, plan_.C);
      if (Lend) {
        a.paintData = paint_.data();
      } else {
        a.paint.assign(paint_.begin(), paint_.end());
        a.paintData = a.paint.data();
      }
      float c = static_cast<float>(random.Float() * 0.009 - 0.0045);
      const int L = std::min(random((500 - k) / plan_.LD), 150) + (2 * centre.strength) / plan_.LD;
      const int n = std::max(L, 10);
      if (trial_) {
        const int ex = static_cast<int>(std::floor(n * std::cos(static_cast<double>(angle))));
        const int ey = static_cast<int>(std::floor(n * std::sin(static_cast<double>(angle))));
        a.box = TestBox(x0, y0, ex, ey, Bw, Bh, plan_.M, W, H);
      }
      a.T = random(P4_ / 4 + k / 30) + P4_ / 25;
      // The walk: n + 1 stamps, the bend changing by the rule of the mode.
      const BendRule& rule = trial_ ? kTrialBend : kDirectBend;
      a.at.resize(2 * static_cast<size_t>(n + 1));
      int minX = x0, maxX = x0, minY = y0, maxY = y0;
      for (int i = 0; i <= n; ++i) {
        const double ad = angle;
        const int px = x0 + static_cast<int>(std::floor(i * std::cos(ad)));
        const int py = y0 + static_cast<int>(std::floor(i * std::sin(ad)));
        if (random(100) > rule.Limit) c = static_cast<float>(c + random.Float() * rule.D1 - rule.D2);
        angle = static_cast<float>(static_cast<double>(angle) + c);
        a.at[2 * static_cast<size_t>(i)] = px;
        a.at[2 * static_cast<size_t>(i) + 1] = py;
        minX = std::min(minX, px);
        maxX = std::max(maxX, px);
        minY = std::min(minY, py);
        maxY = std::max(maxY, py);
      }
      a.painted = Box{std::max(0, minX), std::max(0, minY), std::min(W - 1, maxX + Bw - 1),
                      std::min(H - 1, maxY + Bh - 1)};
    }
    a.seedAfter = random.seed;
    if (++l_ > E_) {
      l_ = 0;
      if (++k_ < kPasses) E_ = Painting2Attempts(plan_.A, W, H, k_) - 1;
    }
  }

 private:
  const Bitmap& src_;
  const std::vector<Direction>& field_;
  const Painting2Plan& plan_;
  const int P4_;
  const StampMix (&brushes_)[kBrushes];
  Generator random_;
  std::vector<uint16_t> paint_;  // the brush in use, as the last stroke left it
  int k_ = 0;
  int64_t l_ = 0, E_ = 0;
  int brush_ = kLargeBrush;
  bool trial_ = false;
};

// The attempts on their way from the source to the painting, in order. On
// pictures large enough, a thread of the pool draws them ahead (Produce)
// while the calling thread judges and stamps them; whichever thread finds
// the next attempt not drawn yet, and nobody drawing it, draws it itself, so
// the calling thread never waits on a thread that is not running.
class AttemptQueue {
 public:
  // Ahead: whether a thread may draw ahead (else every attempt is drawn as
  // it is wanted, its paint lent by the source).
  AttemptQueue(AttemptSource& source, bool Ahead) : source_(source), ahead_(Ahead), slots_(Ahead ? kSlots : 1) {}

  // Attempt j (drawn in order from 0), which stays valid until Release(j).
  const Attempt& Get(int64_t j) {
    if (produced_.load(std::memory_order_acquire) <= j) {
      std::lock_guard<std::mutex> lock(draw_);
      while (produced_.load(std::memory_order_relaxed) <= j) DrawOne();
    }
    return slots_[static_cast<size_t>(j % static_cast<int64_t>(slots_.size()))];
  }
  // The caller is done with attempt j (and every one before it).
  void Release(int64_t j) {
    consumed_.store(j + 1);
    if (waiting_.load() && produced_.load(std::memory_order_relaxed) - (j + 1) <= kSlots / 2) {
      std::lock_guard<std::mutex> lock(wait_);
      space_.notify_one();
    }
  }
  // No more attempts are wanted: a thread drawing ahead stops.
  void Finish() {
    {
      std::lock_guard<std::mutex> lock(wait_);
      finished_.store(true);
    }
    space_.notify_all();
  }
  // Draws ahead until Finish or the last attempt, waiting while the slots are
  // full.
  void Produce() {
    for (;;) {
      if (finished_.load()) return;
      if (produced_.load() - consumed_.load() >= kSlots) {
        std::unique_lock<std::mutex> lock(wait_);
        waiting_.store(true);
        space_.wait(lock, [&] { return finished_.load() || produced_.load() - consumed_.load() <= kSlots / 2; });
        waiting_.store(false);
        continue;
      }
      std::lock_guard<std::mutex> lock(draw_);
      for (int i = 0; i < kBatch && !source_.Done() && produced_.load() - consumed_.load() < kSlots; ++i) DrawOne();
      if (source_.Done()) return;
    }
  }

 private:
  static constexpr int64_t kSlots = 256;
  // A run has at least one attempt a pass, more than the slots hold, so the
  // thread drawing ahead fills them and waits before it could draw the last
  // attempt and go on to take the calling thread's range of the job.
  static_assert(kSlots < kPasses, "the thread drawing ahead must wait for the calling thread");
  static constexpr int kBatch = 8;

  // With draw_ held and a slot free.
  void DrawOne() {
    const int64_t j = produced_.load(std::memory_order_relaxed);
    source_.Next(slots_[static_cast<size_t>(j % static_cast<int64_t>(slots_.size()))], !ahead_);
    produced_.store(j + 1, std::memory_order_release);
  }

  AttemptSource& source_;
  const bool ahead_;
  std::vector<Attempt> slots_;
  std::mutex draw_, wait_;
  std::condition_variable space_;
  std::atomic<int64_t> produced_{0}, consumed_{0};
  std::atomic<bool> waiting_{false}, finished_{false};
};

// Stamps a drawn stroke onto P.
void StampStroke(const StampMix& shape, const Attempt& a, Bitmap& P) {
  const int* at = a.at.data();
  for (size_t i = 0; i < a.at.size(); i += 2) Stamp(shape, a.paintData, P, at[i], at[i + 1], a.T);
}

// Lays or tries one drawn stroke: straight on Dst before the trial passes,
// else on the trial copy, kept on Dst only where it brings the painting
// closer to the source.
void LayStroke(const StampMix& shape, const Attempt& a, const Bitmap& Src, Bitmap& Dst, Bitmap& Trial,
               const Painting2Plan& plan) {
  if (!a.trial) {
    StampStroke(shape, a, Dst);
    return;
  }
  const Box& box = a.box;
  CopyBox(Dst, Trial, box);
  const int64_t sum0 = BoxError(Dst, Src, box);
  StampStroke(shape, a, Trial);
  const Box& painted = a.painted;
  const int64_t E0 = 32 * sum0;
  const int64_t E1 = 32 * TrialBoxError(Trial, Dst, Src, box, painted, sum0);
  if (static_cast<double>(E0) > static_cast<double>(E1) * static_cast<double>(plan.F)) {
    // Within the box copy Trial differs from Dst only where the stroke painted.
    CopyBox(Trial, Dst, Box{std::max(box.left, painted.left), std::max(box.top, painted.top),
                            std::min(box.right, painted.right + 1), std::min(box.bottom, painted.bottom + 1)});
  }
}

// Pictures from which a thread of the pool draws the strokes ahead.
constexpr int64_t kDrawAheadPixels = 64 * 1024;

// The single strokes along the colour gradient, pass after pass, each tried
// on a copy; false on a stop.
bool PaintStrokes(const Bitmap& Src, Bitmap& Dst, const std::vector<Direction>& field, const Painting2Plan& plan,
                  int P4) {
  const int W = Src.Width(), H = Src.Height();
  Bitmap Trial = Dst;
  StampMix brushes[kBrushes];
  brushes[kLargeBrush].Load(CopyBrush(Builtin(Repository.PaintBrushSim)));
  brushes[kMediumBrush].Load(CopyBrush(Builtin(Repository.PaintBrushSim2)));
  brushes[kSmallBrush].Load(CopyBrush(Builtin(Repository.PaintBrushSim3)));
  AttemptSource source(Src, field, plan, P4, brushes, RandomSeed);
  const bool ahead = ThreadCount() >= 2 && static_cast<int64_t>(W) * H >= kDrawAheadPixels;
  AttemptQueue queue(source, ahead);
  // The passes in order on the calling thread: pumps, progress and the stop
  // as one thread has them, the generator set after every attempt as if it
  // had drawn it.
  auto paint = [&]() -> bool {
    int64_t j = 0;
    for (int k = 0; k < kPasses; ++k) {
      const int64_t E = Painting2Attempts(plan.A, W, H, k) - 1;
      for (int64_t l = 0; l <= E; ++l, ++j) {
        if (l % kPumpEvery == 0) host().ProcessMessages();
        const Attempt& a = queue.Get(j);
        RandomSeed = a.seedAfter;
        if (a.stroke) {
          LayStroke(brushes[a.brush], a, Src, Dst, Trial, plan);
          if (Form2.StopRequested) return false;
        }
        queue.Release(j);
        if (l == 0) PassProgress(k, Dst);
      }
    }
    return true;
  };
  if (!ahead) return paint();
  // Two ranges: the calling thread takes the passes, a pool thread (if one
  // comes) draws ahead; when both fall to the calling thread it runs the
  // passes alone and then finds nothing left to draw.
  const std::thread::id caller = std::this_thread::get_id();
  bool painted = false, ok = true;
  ParallelFor(0, 2, 1, [&](int, int) {
    if (std::this_thread::get_id() != caller) {
      queue.Produce();
      return;
    }
    if (painted) return;
    painted = true;
    struct FinishOnExit {
      AttemptQueue& q;
      ~FinishOnExit() { q.Finish(); }
    } finish{queue};
    ok = paint();
  });
  return ok;
}

}  // namespace

Painting2Plan PlanPainting2(int P0, int P1, int P2, int P3) {
  Painting2Plan p;
  p.M = P0 / 4;
  p.LD = 28 - P0 / 10;
  p.S = 255 - P1;
  p.A = P1 / 25 + 1;
  p.F = static_cast<float>(1.0 + P2 / 4000.0);
  p.C = P2 / 5 + 80;
  p.Q = ((P3 - 128) * 100) / 128;
  return p;
}

int64_t Painting2Attempts(int A, int W, int H, int k) {
  const int64_t m = k > kSmallBrushPass ? kSmallBrushMultiplier : 1;
  return (static_cast<int64_t>(A) * W * H / 40000) * m + 1;
}

void ApplyPainting2(const Bitmap& Src, Bitmap& Dst, int P0, int P1, int P2, int P3, int P4) {
  // A fixed seed: every run paints the same strokes.
  RandomSeed = kPainting2Seed;
  const Painting2Plan plan = PlanPainting2(P0, P1, P2, P3);
  const int W = Src.Width(), H = Src.Height();
  if (Form4.Visible) {
    ClearPreviewToWhite();
  } else {
    ShowProgress(0, 100, 1, 1);
  }
  // A white page, and the direction of the colour gradient everywhere.
  Dst.SetPixelFormat(PixelFormat::pf24bit);
  Dst.SetSize(W, H);
  Dst.Fill(clWhite);
  const std::vector<Direction> field = DirectionField(Src);
  // The underpainting on a half-size white page.
  {
    Bitmap Half(W / 2, H / 2);
    Half.Fill(clWhite);
    if (!Underpaint(Src, Half, field, P4)) {
      ReportStop();
      return;
    }
    // Stretched onto the page, and shown on the drawing at full size.
    if (!Half.Empty()) Dst.GetCanvas().StretchDraw(Rect(0, 0, W, H), Half);
    if (!Form4.Visible) {
      if (DrawingShown()) {
        Form1.Image2.GetCanvas().Draw(0, 0, Dst);
        host().RefreshDrawing();
      }
      host().ProcessMessages();
    }
  }
  if (!PaintStrokes(Src, Dst, field, plan, P4)) {
    ReportStop();
    return;
  }
  Sharpen3x3(Dst);
  AdjustSaturation(Dst, plan.Q);
  // A tried stroke is copied back without its box's last column and row, and
  // the box never reaches past the picture: the last column and row keep
  // only the strokes of the first passes, a light line at the right and
  // bottom. They take the painting just inside them.
  MirrorBorderFromInside(Dst, 1, BorderSides::RightAndBottom);
  // Stroke centres lie inside the picture and strokes there run on past its
  // sides, so the outer lines are reached by fewer strokes than the lines
  // inside them: with few strokes (the second slider low) or faint ones
  // (the fifth low) the underpainting and the white page show through
  // there, a pale band along the top and left.
  LevelBorderLines(Src, Dst, kLevelReachBroad);
  if (!Form4.Visible) ShowProgress(101, 100, 1, 1);
}

}  // namespace quill
