#include "effects/painting/painting10.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "imaging/canvas.h"
#include "imaging/colour.h"
#include "imaging/filters.h"
#include "imaging/progress.h"
#include "imaging/runtime.h"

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
constexpr float kQuarterTurn = 1.5707f;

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
// strong enough, the dab colour and the strength, and per channel byte the
// shade x the colour; per window row the reach of the dab's circle.
struct DabBrush {
  int width = 0;
  std::vector<uint8_t> valid, strength, c[3];
  std::vector<uint16_t> shaded;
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
const bool kAvx2 = __builtin_cpu_supports("avx2");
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

class Painter {
 public:
  Painter(const Bitmap& Src, Bitmap& Dst, const Bitmap& Brush, const Painting10Plan& plan, int P1, int P2,
          const Routine& routine)
      : src_(Src), dst_(Dst), brush_(Brush), plan_(plan), P1_(P1), P2_(P2), routine_(routine),
        W_(Src.Width()), H_(Src.Height()) {
    painted_.assign(static_cast<size_t>(W_) * H_ / 64 + 2, 0);
    // Src is only read from here on: keep its channels as planes.
    for (auto& plane : planes_) plane.resize(static_cast<size_t>(W_) * H_);
    for (int y = 0; y < H_; ++y) {
      const uint8_t* p = src_.ScanLine(y);
      const size_t row = static_cast<size_t>(y) * W_;
      for (int x = 0; x < W_; ++x, p += 3)
        for (int ch = 0; ch < 3; ++ch) planes_[ch][row + x] = p[ch];
    }
  }

  // The level loop; false on a stop.
  bool Run() {
    int F = 0, i = 0;
    const int64_t reps = Painting10Repetitions(W_, H_);
    for (int level = plan_.StartLevel; level >= plan_.Lo; --level) {
      if (level <= kBatchLevel) F = Painting10BatchFactor(level, plan_.Lo);
      for (int64_t rep = 0; rep < reps; ++rep) {
        if (level % 2 == 0) {
          if (Form2.StopRequested) return false;
          const int count = Painting10Attempts(F, P1_) - 1;
          for (i = 0; i <= count; ++i) {
            if (Attempt(level)) break;
            host().ProcessMessages();
          }
        }
        if ((level + i) % (35 - level / 120) == 0) {
          if (Form4.Visible) {
            ShowPreviewProgress(dst_, -1);
          } else {
            host().RefreshDrawing();
            host().ProcessMessages();
            ShowProgress(1850 - level, 1850 - plan_.Lo, 1, 1);
          }
        }
      }
    }
    return true;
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

  // One attempt; true when its stroke ended on too many bad pixels.
  // The point of an attempt: the first of up to `tries` random points whose
  // Dst pixel is pure white, else the last one. The points are drawn a batch
  // at a time so that their pixels are fetched together; the generator is
  // then set back to just after the pair that was taken, so the draws are
  // the same as one pair at a time.
  void Point(int tries, int& x, int& y) const {
    constexpr int kBatch = 16;
    int xs[kBatch], ys[kBatch];
    uint32_t after[kBatch];
    for (int t = 0; t < tries; t += kBatch) {
      const int m = std::min(kBatch, tries - t);
      for (int i = 0; i < m; ++i) {
        xs[i] = Random(W_ - 2) + 1;
        ys[i] = Random(H_ - 2) + 1;
        after[i] = RandomSeed;
      }
      for (int i = 0; i < m; ++i) {
        if (Painted(static_cast<size_t>(ys[i]) * W_ + xs[i])) continue;
        const uint8_t* p = dst_.ScanLine(ys[i]) + static_cast<size_t>(xs[i]) * 3;
        if (p[0] + p[1] + p[2] == 765) {
          x = xs[i];
          y = ys[i];
          RandomSeed = after[i];
          return;
        }
      }
      x = xs[m - 1];
      y = ys[m - 1];
    }
  }

  // A painted pixel is never white again: a weight of at least 5 leaves
  // every channel at 254 or less. The search levels keep one bit per pixel
  // for the pixels they weighted, so that the search looks up a small table
  // instead of the picture.
  bool Painted(size_t i) const { return (painted_[i >> 6] >> (i & 63)) & 1u; }

  // Marks the pixels i, i + 1, ... of the picture whose weight w is not 0;
  // w may be read up to 15 bytes past its n.
  void MarkPainted(size_t i, const uint8_t* w, int n) {
#if defined(__SSE2__)
    for (int k = 0; k < n; k += 16, i += 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(w + k));
      uint64_t bits = static_cast<uint64_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_setzero_si128())) ^ 0xFFFF);
      if (n - k < 16) bits &= (uint64_t{1} << (n - k)) - 1;
      const size_t shift = i & 63;
      painted_[i >> 6] |= bits << shift;
      if (shift > 48) painted_[(i >> 6) + 1] |= bits >> (64 - shift);
    }
#else
    for (int k = 0; k < n; ++k, ++i)
      if (w[k] != 0) painted_[i >> 6] |= uint64_t{1} << (i & 63);
#endif
  }

  bool Attempt(int level) {
    int x = 0, y = 0;
    Point(level >= kSearchLevel ? kSearchTries : 1, x, y);
    int Gy = 0, Gx = 0;
    Gradients(x, y, Gy, Gx);
    const int g = std::abs(Gx) + std::abs(Gy);
    const int r = Random(P2_);
    if (!(g >= plan_.AT - r || level >= kFlatLevel)) return false;
    return Stroke(level, x, y, Gy, Gx, g);
  }

  bool Stroke(int level, int x, int y, int Gy, int Gx, int g) {
    const int Bw = brush_.Width(), Bh = brush_.Height(), hw = Bw / 2, hh = Bh / 2;
    const int g2 = (g >> 7) + 1;
    const int D = std::min(5, Random(std::max(0, (lastL_ + lastW_) / 6 - g2 / 4)) + 1);
    const uint8_t* sp = src_.ScanLine(y) + static_cast<size_t>(x) * 3;
    for (int ch = 0; ch < 3; ++ch) {
      colour_[ch] = sp[ch];
      bright_[ch] = std::min(2 * sp[ch], 255);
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
    int x1 = x - ex, y1 = y - ey;
    const int x2 = x + ex, y2 = y + ey;
    if (routine_.LimitFirstEnd) {
      x1 = std::clamp(x1, 0, W_ - 1);
      y1 = std::clamp(y1, 0, H_ - 1);
    }
    if (Wd >= Bh) Wd = Bh - 1;
    const int reach = (Wd * 143) / 100;
    dab_ = Dab{std::min(hw, reach), std::min(hh, reach), Wd, level, D, ChooseLoss(level, Wd, L, g2)};
    bad_ = 0;
    limit_ = level > kFlatLevel ? 3 * Wd * L : Wd * L;
    const double dxs = x2 - x1, dys = y2 - y1;
    const int S = static_cast<int>(std::floor(std::sqrt(dxs * dxs + dys * dys)));
    if (S >= 1) PrepareDabBrush();
    for (int j = 1; j <= S; ++j) {
      const int cx = static_cast<int>((static_cast<int64_t>(x2) * j + static_cast<int64_t>(x1) * (S - j)) / S);
      const int cy = static_cast<int>((static_cast<int64_t>(y2) * j + static_cast<int64_t>(y1) * (S - j)) / S);
      PutDab(cx, cy);
      if (bad_ > limit_) break;
    }
    lastL_ = L;
    lastW_ = Wd;
    return bad_ > limit_;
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
  void PrepareDabBrush() {
    const Dab& d = dab_;
    const int hw = brush_.Width() / 2, hh = brush_.Height() / 2;
    const bool flat = d.level > kFlatLevel;
    DabBrush& db = dabBrush_;
    db.width = 2 * d.rx;
    const size_t n = static_cast<size_t>(db.width) * (2 * d.ry);
    // The buffers only grow, so that no stroke pays for clearing them.
    if (db.valid.size() < n) {
      db.valid.resize(n);
      db.strength.resize(n);
      for (auto& c : db.c) c.resize(n);
      db.shaded.resize(3 * n);
    }
    // Room for the 16-byte reads of MarkPainted past a row's end.
    if (weights_.size() < static_cast<size_t>(db.width) + 16) weights_.resize(static_cast<size_t>(db.width) + 16);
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
          const int c = (colour_[ch] * beta + bright_[ch] * (256 - beta)) >> 8;
          db.c[ch][i] = static_cast<uint8_t>(c);
          db.shaded[3 * i + ch] = static_cast<uint16_t>(shade * static_cast<uint32_t>(c));
        }
      }
    }
  }

  // The index of the pixel of a row (counted as the dab rule counts bad
  // pixels, starting from bad_) whose count passes the limit; the caller
  // knows that one does.
  int CutPoint(const uint8_t* s0, const uint8_t* s1, const uint8_t* s2, size_t at) const {
    const DabBrush& db = dabBrush_;
    int count = bad_;
    for (int k = 0;; ++k) {
      const size_t j = at + static_cast<size_t>(k);
      const int e = std::abs(s2[k] - db.c[2][j]) + std::abs(s1[k] - db.c[1][j]) + std::abs(s0[k] - db.c[0][j]) + 1;
      if (db.valid[j] && e >= kBadError && ++count > limit_) return k;
    }
  }

  void PutDab(int cx, int cy) {
    const Dab& d = dab_;
    const DabBrush& db = dabBrush_;
    const int y0 = std::max(0, cy - d.ry), y1 = std::min(H_ - 1, cy + d.ry - 1);
    const int x0 = std::max(0, cx - d.rx), x1 = std::min(W_ - 1, cx + d.rx - 1);
    const bool perPixelBreak = d.level < kFlatLevel;
    const int lim = plan_.AS / 3 + 1;
    uint8_t* w = weights_.data();
    for (int yy = y0; yy <= y1; ++yy) {
      const int dy = yy - cy;
      // The columns within Wd of the centre on this row.
      const int reach = db.reach[static_cast<size_t>(dy + d.ry)];
      if (reach < 0) continue;
      const int from = std::max(x0, cx - reach), to = std::min(x1, cx + reach);
      int n = to - from + 1;
      if (n <= 0) continue;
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
        n = CutPoint(s0, s1, s2, at);
        cut = true;
      }
      // Only the part of the row between the first and the last weighted pixel changes.
      int first = 0;
      while (first < n && w[first] == 0) ++first;
      while (n > first && w[n - 1] == 0) --n;
      PaintPixels(dst_.ScanLine(yy) + static_cast<size_t>(from + first) * 3, w + first,
                  db.shaded.data() + 3 * (at + first), n - first);
      if (d.level >= kSearchLevel) MarkPainted(static_cast<size_t>(yy) * W_ + from + first, w + first, n - first);
      if (cut) {
        bad_ = limit_ + 1;
        return;
      }
      bad_ += bad;
      if (bad_ > limit_) return;
    }
  }

  struct Dab {
    int rx, ry, Wd, level, D, kind;
  };
  const Bitmap& src_;
  Bitmap& dst_;
  const Bitmap& brush_;
  const Painting10Plan& plan_;
  const int P1_, P2_;
  const Routine routine_;
  const int W_, H_;
  // The previous stroke's size; no stroke yet counts as 0 x 0.
  int lastL_ = 0, lastW_ = 0;
  int colour_[3] = {0, 0, 0}, bright_[3] = {0, 0, 0};
  std::vector<uint8_t> planes_[3];
  std::vector<uint64_t> painted_;
  DabBrush dabBrush_;
  std::vector<uint8_t> weights_;
  Dab dab_{};
  int bad_ = 0, limit_ = 0;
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
  Bitmap Brush = Repository.PaintBrush3D;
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

void ApplyPainting10Preview(Bitmap& Src, Bitmap& Dst, int P0, int P1, int P2, int P3, int P4) {
  RunPainting10(Src, Dst, P0, P1, P2, P3, P4, kPreview);
}

}  // namespace quill
