#include "effects/painting/painting11.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include "effects/drawing/edge_strokes.h"
#include "imaging/builtin_pictures.h"
#include "imaging/canvas.h"
#include "imaging/cpu_features.h"
#include "imaging/parallel.h"
#include "imaging/prefetch.h"
#include "imaging/progress.h"
#include "imaging/resample.h"
#include "imaging/rotate.h"
#include "imaging/runtime.h"

namespace quill {

namespace {

constexpr int kLargestStamp = 512;
constexpr int kCell = 256;
constexpr int kCellsPerRow = 8;
constexpr int kSmallestSide = 7;
constexpr int kSteps = 1000;
constexpr int kFirstStepsByErase = 997;
constexpr int kRandomCentreSteps = 971;
constexpr int kLeastSearchedCentre = 5;  // the searched centres' least x and y
constexpr int kHalvingPeriod = 125;
constexpr int kBestScoreStart = -90000000;
constexpr int64_t kPumpAfterMs = 500;
constexpr int64_t kReportPeriodMs = 1500;
constexpr int kRowsAhead = 2;
constexpr int64_t kManyPixels = 1 << 20;  // from which few helpers look between the reps

// Rounded square roots of every sum of three squared channel differences.
const std::vector<uint16_t>& RoundedRoots() {
  static const std::vector<uint16_t> table = [] {
    std::vector<uint16_t> t(3 * 255 * 255 + 1);
    for (size_t i = 0; i < t.size(); ++i) t[i] = static_cast<uint16_t>(std::nearbyint(std::sqrt(double(i))));
    return t;
  }();
  return table;
}

const Bitmap& SheetOf(int t, int& brushes) {
  if (rt::Form4.UseCustomBrushAtlas) {
    brushes = rt::Form4.CustomBrushAtlasCount;
    return Builtin(rt::Repository.Painting11Custom_brushes);
  }
  if (t == 1) {
    brushes = 29;
    return Builtin(rt::Repository.Crosshatch_brushes);
  }
  if (t == 2) {
    brushes = 13;
    return Builtin(rt::Repository.Pastel_Brushes);
  }
  brushes = 40;
  return Builtin(rt::Repository.Default_Brushes);
}

// The brush tips of one run. A 32-bit sheet's tip is scaled straight from
// the sheet; a tip of another sheet is cut once and kept. The repository's
// brush picture receives the last tip used, as if it had been cut afresh at
// every step.
class TipCache {
 public:
  // The tip scaled to size x size and faded as Painting11FadeAlpha fades
  // it: kept while the size stays, up to kKeptSize (a size lasts for some
  // hundred steps, and the sheets hold 82 tips), else made in Scratch.
  // What it gives stays until the next call.
  const Bitmap& Faded(const Bitmap& sheet, TPoint cell, int size, int slot3, Bitmap& scratch) {
    if (size > kKeptSize) {
      // Scaling writes every pixel: a size kept needs no fill first.
      if (scratch.Width() != size || scratch.Height() != size) scratch.SetSize(size, size);
      Scale(sheet, cell, scratch);
      Painting11FadeAlpha(scratch, slot3);
      return scratch;
    }
    if (size != fadedSize_) Forget();
    fadedSize_ = size;
    for (const FadedTip& f : faded_)
      if (f.sheet == &sheet && f.cell.X == cell.X && f.cell.Y == cell.Y) return *f.tip;
    faded_.push_back(FadedTip{&sheet, cell, std::make_unique<Bitmap>(size, size, PixelFormat::pf32bit)});
    Bitmap& tip = *faded_.back().tip;
    Scale(sheet, cell, tip);
    Painting11FadeAlpha(tip, slot3);
    return tip;
  }
  // The faded tips kept are made anew from the next call on.
  void Forget() {
    faded_.clear();
    fadedSize_ = 0;
  }

  // The tip last used, for LeaveLastInRepository.
  void NoteUsed(const Bitmap& sheet, TPoint cell) {
    lastSheet_ = &sheet;
    lastCell_ = cell;
  }
  void Scale(const Bitmap& sheet, TPoint cell, Bitmap& scaled) {
    if (sheet.Format() == PixelFormat::pf32bit) return Painting11ScaleTip(sheet, cell, scaled);
    size_t i = 0;
    while (i < entries_.size() && !(entries_[i].sheet == &sheet && entries_[i].cell.X == cell.X &&
                                    entries_[i].cell.Y == cell.Y))
      ++i;
    if (i == entries_.size()) {
      entries_.push_back(Entry{&sheet, cell, Bitmap()});
      ExtractBrushTip(sheet, entries_.back().tip, kCell, kCell, cell.X, cell.Y);
    }
    ResizeBitmap32(entries_[i].tip, scaled);
  }
  void LeaveLastInRepository() const {
    if (lastSheet_)
      ExtractBrushTip(*lastSheet_, Builtin(rt::Repository.BrushImage), kCell, kCell, lastCell_.X, lastCell_.Y);
  }

 private:
  struct Entry {
    const Bitmap* sheet;
    TPoint cell;
    Bitmap tip;
  };
  struct FadedTip {
    const Bitmap* sheet;
    TPoint cell;
    std::unique_ptr<Bitmap> tip;
  };
  static constexpr int kKeptSize = 128;  // 64 KB a tip
  std::vector<Entry> entries_;
  std::vector<FadedTip> faded_;
  int fadedSize_ = 0;
  const Bitmap* lastSheet_ = nullptr;
  TPoint lastCell_{0, 0};
};

#if defined(__x86_64__) && defined(__GNUC__)
#define QUILL_HAVE_AVX2_PATH 1

const bool kAvx2 = CpuHasAvx2();
#else
const bool kAvx2 = false;
#endif

// Painting11FadeAlpha on one row of n 32-bit pixels.
void FadeRowPlain(uint8_t* p, int n, int keep) {
  for (int x = 0; x < n; ++x, p += 4) p[3] = static_cast<uint8_t>(p[3] * keep / 256);
}

#ifdef QUILL_HAVE_AVX2_PATH
// Eight pixels at a time, the same quotients: with keep at least 0 no
// product is negative, so dividing by 256 is a shift.
__attribute__((target("avx2"))) void FadeRowAvx2(uint8_t* p, int n, int keep) {
  const __m256i k = _mm256_set1_epi32(keep), colours = _mm256_set1_epi32(0x00ffffff);
  int x = 0;
  for (; x + 8 <= n; x += 8, p += 32) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i faded = _mm256_slli_epi32(_mm256_srli_epi32(_mm256_mullo_epi32(_mm256_srli_epi32(v, 24), k), 8), 24);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), _mm256_or_si256(_mm256_and_si256(v, colours), faded));
  }
  FadeRowPlain(p, n - x, keep);
}

// The rounded square roots of the table, per lane: single precision holds
// every sum exactly, and its correctly rounded root never comes within
// reach of a half (checked for every sum), so rounding it to the nearest
// gives the table's value.
__attribute__((target("avx2"))) inline __m256i RoundedRootLanes(__m256i v) {
  const __m256 root = _mm256_sqrt_ps(_mm256_cvtepi32_ps(v));
  return _mm256_cvttps_epi32(_mm256_round_ps(root, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC));
}

#endif

// A stamp tinted with colour c (blue, green, red) and drawn over a 24-bit
// pixel b through its alpha a gives, channel by channel, the canvas's
// "over" of the premultiplied c * a shr 8: min(255, c * a shr 8 + (b * (255
// - a) + 127) div 255). Alpha 0 gives b itself, alpha 255 the tint.
inline int OverChannel(int c, int a, int b) { return std::min(255, (c * a >> 8) + (b * (255 - a) + 127) / 255); }

// The gain of one row of a try: over n pixels, the stamp's 32-bit pixels st
// (only their alphas read) drawn in colour (cb, cg, cr) over the painting's
// row b, against the source's row s, the rounded distance before minus after
// wherever the pixel changes. The tinted stamp, the trial patch and the
// blend are never written: their pixels are computed here as drawing them
// would give.
int64_t StampGainRowPlain(const uint8_t* s, const uint8_t* b, const uint8_t* st, int n, int cb, int cg, int cr,
                          const uint16_t* root) {
  int64_t sum = 0;
  for (int x = 0; x < n; ++x, s += 3, b += 3) {
    const int al = st[static_cast<size_t>(x) * 4 + 3];
    if (al == 0) continue;
    const int a0 = OverChannel(cb, al, b[0]), a1 = OverChannel(cg, al, b[1]), a2 = OverChannel(cr, al, b[2]);
    if (a0 == b[0] && a1 == b[1] && a2 == b[2]) continue;
    const int b0 = s[0] - b[0], b1 = s[1] - b[1], b2 = s[2] - b[2];
    const int d0 = s[0] - a0, d1 = s[1] - a1, d2 = s[2] - a2;
    sum += static_cast<int>(root[static_cast<size_t>(b0 * b0 + b1 * b1 + b2 * b2)]) -
           root[static_cast<size_t>(d0 * d0 + d1 * d1 + d2 * d2)];
  }
  return sum;
}

#ifdef QUILL_HAVE_AVX2_PATH
// Eight 24-bit pixels from p (reading its 24 bytes alone) as 16-bit lanes
// blue, green, red, 0 a pixel: lo holds pixels 0, 1, 4 and 5, hi pixels 2,
// 3, 6 and 7, in that order.
__attribute__((target("avx2"))) inline void EightPixels24Wide(const uint8_t* p, __m256i& lo, __m256i& hi) {
  const __m256i v = _mm256_set_m128i(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 8)),
                                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
  lo = _mm256_shuffle_epi8(v, _mm256_setr_epi8(0, -1, 1, -1, 2, -1, -1, -1, 3, -1, 4, -1, 5, -1, -1, -1,  //
                                               4, -1, 5, -1, 6, -1, -1, -1, 7, -1, 8, -1, 9, -1, -1, -1));
  hi = _mm256_shuffle_epi8(v, _mm256_setr_epi8(6, -1, 7, -1, 8, -1, -1, -1, 9, -1, 10, -1, 11, -1, -1, -1,  //
                                               10, -1, 11, -1, 12, -1, -1, -1, 13, -1, 14, -1, 15, -1, -1, -1));
}

// OverChannel per 16-bit lane, every channel of four pixels at once: the
// division by 255 of a product of two bytes plus 127 taken as the high half
// of its product with 0x8081 shifted right 7 more, equal for every such
// product (and 0 for the empty fourth channel, whose colour is 0).
__attribute__((target("avx2"))) inline __m256i OverLanes16(__m256i c, __m256i a, __m256i b) {
  const __m256i inv = _mm256_sub_epi16(_mm256_set1_epi16(255), a);
  const __m256i p = _mm256_add_epi16(_mm256_mullo_epi16(b, inv), _mm256_set1_epi16(127));
  const __m256i q = _mm256_srli_epi16(_mm256_mulhi_epu16(p, _mm256_set1_epi16(static_cast<short>(0x8081))), 7);
  const __m256i t = _mm256_srli_epi16(_mm256_mullo_epi16(c, a), 8);
  return _mm256_min_epu16(_mm256_add_epi16(t, q), _mm256_set1_epi16(255));
}

// The sums of three squared channel differences of four pixels in each of
// lo and hi (laid out as EightPixels24Wide gives them), as eight 32-bit
// lanes in pixel order.
__attribute__((target("avx2"))) inline __m256i SquaredDistances16(__m256i slo, __m256i shi, __m256i lo, __m256i hi) {
  const __m256i dlo = _mm256_sub_epi16(slo, lo), dhi = _mm256_sub_epi16(shi, hi);
  return _mm256_hadd_epi32(_mm256_madd_epi16(dlo, dlo), _mm256_madd_epi16(dhi, dhi));
}

// The gain of eight pixels of the painting b and the source s under the
// stamp's eight 32-bit pixels, per lane.
__attribute__((target("avx2"))) inline __m256i StampGainBlock(const uint8_t* s, const uint8_t* b, __m256i stamp,
                                                              __m256i colour) {
  if (_mm256_testz_si256(stamp, _mm256_set1_epi32(static_cast<int>(0xff000000u))))
    return _mm256_setzero_si256();  // nothing drawn on these eight
  // Each pixel's alpha spread over its four 16-bit lanes, in the order of
  // EightPixels24Wide's halves.
  const __m256i alphaLo = _mm256_setr_epi8(3, -1, 3, -1, 3, -1, 3, -1, 7, -1, 7, -1, 7, -1, 7, -1,  //
                                           3, -1, 3, -1, 3, -1, 3, -1, 7, -1, 7, -1, 7, -1, 7, -1);
  const __m256i alphaHi = _mm256_setr_epi8(11, -1, 11, -1, 11, -1, 11, -1, 15, -1, 15, -1, 15, -1, 15, -1,  //
                                           11, -1, 11, -1, 11, -1, 11, -1, 15, -1, 15, -1, 15, -1, 15, -1);
  __m256i blo, bhi, slo, shi;
  EightPixels24Wide(b, blo, bhi);
  EightPixels24Wide(s, slo, shi);
  const __m256i alo = OverLanes16(colour, _mm256_shuffle_epi8(stamp, alphaLo), blo);
  const __m256i ahi = OverLanes16(colour, _mm256_shuffle_epi8(stamp, alphaHi), bhi);
  return _mm256_sub_epi32(RoundedRootLanes(SquaredDistances16(slo, shi, blo, bhi)),
                          RoundedRootLanes(SquaredDistances16(slo, shi, alo, ahi)));
}

// Painting11StampGain over rows y0..y1 - 1 and columns x0..x1 - 1, at least
// eight of them: eight pixels at a time, a row's last block ending at its
// end with the pixels it shares with the block before it left out (their
// alpha taken as 0). A pixel the stamp leaves as it is gains nothing either
// way, so none needs singling out.
__attribute__((target("avx2"))) int64_t StampGainAvx2(const Bitmap& Src, const Bitmap& Dst, const Bitmap& Stamp,
                                                      TPoint At, int x0, int x1, int y0, int y1, int cb, int cg,
                                                      int cr) {
  const __m256i colour = _mm256_setr_epi16(static_cast<short>(cb), static_cast<short>(cg), static_cast<short>(cr), 0,
                                           static_cast<short>(cb), static_cast<short>(cg), static_cast<short>(cr), 0,
                                           static_cast<short>(cb), static_cast<short>(cg), static_cast<short>(cr), 0,
                                           static_cast<short>(cb), static_cast<short>(cg), static_cast<short>(cr), 0);
  const int n = x1 - x0, tail = n % 8;
  // The last block's lanes not yet summed: the last `tail` of its eight.
  const __m256i tailLanes =
      _mm256_cmpgt_epi32(_mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7), _mm256_set1_epi32(7 - tail));
  __m256i total = _mm256_setzero_si256();
  for (int y = y0; y < y1; ++y) {
    const uint8_t* s = Src.ScanLine(y) + static_cast<size_t>(x0) * 3;
    const uint8_t* b = Dst.ScanLine(y) + static_cast<size_t>(x0) * 3;
    const uint8_t* st = Stamp.ScanLine(y - At.Y) + static_cast<size_t>(x0 - At.X) * 4;
    // The source's and the painting's rows two on, asked for meanwhile: in
    // a large picture each row of the square is a miss of the caches.
    if (y + kRowsAhead < y1) {
      FetchBytes(Src.ScanLine(y + kRowsAhead) + static_cast<size_t>(x0) * 3, static_cast<size_t>(n) * 3);
      FetchBytes(Dst.ScanLine(y + kRowsAhead) + static_cast<size_t>(x0) * 3, static_cast<size_t>(n) * 3);
    }
    int x = 0;
    for (; x + 8 <= n; x += 8)
      total = _mm256_add_epi32(total, StampGainBlock(s + x * 3, b + x * 3,
                                                     _mm256_loadu_si256(reinterpret_cast<const __m256i*>(st + x * 4)),
                                                     colour));
    if (tail) {
      const int last = n - 8;
      const __m256i stamp = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(st + last * 4));
      total = _mm256_add_epi32(total,
                               StampGainBlock(s + last * 3, b + last * 3, _mm256_and_si256(stamp, tailLanes), colour));
    }
  }
  // A lane gains at most 442 a block, and a stamp is at most 512 pixels
  // square: no lane comes near overflowing.
  alignas(32) int32_t lanes[8];
  _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), total);
  int64_t sum = 0;
  for (int32_t l : lanes) sum += l;
  return sum;
}
#endif

}  // namespace

void Painting11ScaleTip(const Bitmap& Sheet, TPoint Cell, Bitmap& Scaled) {
  // The tip as ExtractBrushTip cuts it: (kCell + 1) pixels square, the
  // sheet's pixels from the cell's corner on, clipped to the sheet, and
  // transparent black beyond.
  const int side = kCell + 1;
  const int y0 = std::max(0, kCell * Cell.Y), y1 = std::min(Sheet.Height() - 1, kCell * (Cell.Y + 1));
  const int x0 = std::max(0, kCell * Cell.X), x1 = std::min(Sheet.Width() - 1, kCell * (Cell.X + 1));
  const int rows = Sheet.Empty() ? 0 : std::min(y1 - y0 + 1, side);
  const int cols = Sheet.Empty() ? 0 : std::min(x1 - x0 + 1, side);
  const int dw = Scaled.Width(), dh = Scaled.Height();
  const std::vector<int> xs = NearestSamples(side, dw), ys = NearestSamples(side, dh);
  // The samples rise along a row, so the columns on the sheet come first.
  const int onSheet = static_cast<int>(std::lower_bound(xs.begin(), xs.end(), cols) - xs.begin());
  for (int y = 0; y < dh; ++y) {
    uint8_t* d = Scaled.ScanLine(y);
    const int ty = ys[static_cast<size_t>(y)];
    int x = 0;
    if (ty < rows) {
      const uint8_t* s = Sheet.ScanLine(y0 + ty) + static_cast<size_t>(x0) * 4;
      for (; x < onSheet; ++x)
        std::memcpy(d + static_cast<size_t>(x) * 4, s + static_cast<size_t>(xs[static_cast<size_t>(x)]) * 4, 4);
    }
    std::memset(d + static_cast<size_t>(x) * 4, 0, static_cast<size_t>(dw - x) * 4);
  }
}

void Painting11FadeAlpha(Bitmap& Stamp, int Slot3, bool Wide) {
  const int keep = 255 - Slot3;
  for (int y = 0; y < Stamp.Height(); ++y) {
    uint8_t* p = Stamp.ScanLine(y);
#ifdef QUILL_HAVE_AVX2_PATH
    if (kAvx2 && Wide && keep >= 0) {
      FadeRowAvx2(p, Stamp.Width(), keep);
      continue;
    }
#else
    (void)Wide;
#endif
    FadeRowPlain(p, Stamp.Width(), keep);
  }
}

// The effect draws its strokes tinted on the way (Canvas::DrawTinted, the
// same products); this tints a stamp itself.
void TintBrush(Bitmap& Bmp, TColor Colour) {
  const int r = GetRValue(Colour), g = GetGValue(Colour), b = GetBValue(Colour);
  for (int y = 0; y < Bmp.Height(); ++y) {
    uint8_t* p = Bmp.ScanLine(y);
    for (int x = 0; x < Bmp.Width(); ++x, p += 4) {
      const int a = p[3];
      if (a == 0) continue;
      p[0] = static_cast<uint8_t>(b * a >> 8);
      p[1] = static_cast<uint8_t>(g * a >> 8);
      p[2] = static_cast<uint8_t>(r * a >> 8);
    }
  }
}

int64_t Painting11StampGain(const Bitmap& Src, const Bitmap& Dst, const Bitmap& Stamp, TPoint At, TColor Colour,
                            const TRect& R, bool Wide) {
  const int W = Stamp.Width(), H = Stamp.Height();
  const int x0 = std::max({R.Left, 0, At.X}), x1 = std::min({R.Right, Dst.Width() - 1, At.X + W});
  const int y0 = std::max({R.Top, 0, At.Y}), y1 = std::min({R.Bottom, Dst.Height() - 1, At.Y + H});
  if (x0 >= x1 || y0 >= y1) return 0;
  const int cr = GetRValue(Colour), cg = GetGValue(Colour), cb = GetBValue(Colour);
#ifdef QUILL_HAVE_AVX2_PATH
  if (kAvx2 && Wide && x1 - x0 >= 8) return StampGainAvx2(Src, Dst, Stamp, At, x0, x1, y0, y1, cb, cg, cr);
#else
  (void)Wide;
#endif
  const uint16_t* root = RoundedRoots().data();
  int64_t sum = 0;
  for (int y = y0; y < y1; ++y) {
    const uint8_t* s = Src.ScanLine(y) + static_cast<size_t>(x0) * 3;
    const uint8_t* b = Dst.ScanLine(y) + static_cast<size_t>(x0) * 3;
    const uint8_t* a = Stamp.ScanLine(y - At.Y) + static_cast<size_t>(x0 - At.X) * 4;
    sum += StampGainRowPlain(s, b, a, x1 - x0, cb, cg, cr, root);
  }
  return sum;
}

int64_t RegionDifference(const Bitmap& B, const Bitmap& O, const TRect& R) {
  const std::vector<uint16_t>& root = RoundedRoots();
  const int x0 = std::max(R.Left, 0), x1 = std::min(R.Right, O.Width() - 1);
  const int y0 = std::max(R.Top, 0), y1 = std::min(R.Bottom, O.Height() - 1);
  const int bb = B.BytesPerPixel(), ob = O.BytesPerPixel();
  int64_t sum = 0;
  for (int y = y0; y < y1; ++y) {
    const uint8_t* p = B.ScanLine(y) + static_cast<size_t>(x0) * bb;
    const uint8_t* q = O.ScanLine(y) + static_cast<size_t>(x0) * ob;
    for (int x = x0; x < x1; ++x, p += bb, q += ob) {
      const int d0 = p[0] - q[0], d1 = p[1] - q[1], d2 = p[2] - q[2];
      sum += root[static_cast<size_t>(d0 * d0 + d1 * d1 + d2 * d2)];
    }
  }
  return sum;
}

Painting11Plan PlanPainting11(int Slot0, int Slot1, int Slot2, int Slot4, int Width, int Height) {
  Painting11Plan p;
  p.MinSize = std::min(2 * std::min(Slot0, Slot1) + 5, kLargestStamp);
  p.MaxSize = std::max(std::min(2 * Slot1 + 5, kLargestStamp), p.MinSize);
  p.Density = Slot2 / 10;
  p.SampleDivisor = 300 - Slot4;
  p.Reps = std::min(std::max(std::max(Width / 200, Height / 200), 0), 25);
  return p;
}

int Painting11StrokeSize(int step, double& R, const Painting11Plan& plan, bool eraseTicked) {
  if (step >= kFirstStepsByErase) {
    if (eraseTicked) return std::min(2 * plan.MaxSize, kLargestStamp);
    return static_cast<int>(std::nearbyint(R)) + plan.MinSize;
  }
  if (step % kHalvingPeriod == 0) R *= 0.5;
  return static_cast<int>(std::nearbyint(R)) + plan.MinSize;
}

TPoint Painting11Cell(int P) {
  const int index = std::max(P - 1, 0);
  return TPoint{index % kCellsPerRow, index / kCellsPerRow};
}

namespace {

// The sums of the 32-bit stamp's alphas over every rectangle from its top
// left corner: (width + 1) x (height + 1), the first row and column 0. A
// stamp of 512 pixels turned is at most 726 square, and 726 * 726 * 255
// fits 32 bits.
void SumAlphas(const Bitmap& stamp, std::vector<int32_t>& sums) {
  const int w = stamp.Width(), h = stamp.Height();
  const size_t row = static_cast<size_t>(w) + 1;
  sums.resize(row * (static_cast<size_t>(h) + 1));
  std::fill_n(sums.begin(), row, 0);
  for (int y = 0; y < h; ++y) {
    const uint8_t* a = stamp.ScanLine(y) + 3;
    const int32_t* above = sums.data() + static_cast<size_t>(y) * row;
    int32_t* sum = sums.data() + static_cast<size_t>(y + 1) * row;
    sum[0] = 0;
    int32_t run = 0;
    for (int x = 0; x < w; ++x, a += 4) {
      run += *a;
      sum[x + 1] = above[x + 1] + run;
    }
  }
}

// One step's stamp: the tip its three draws pick (sheet, cell and turn),
// scaled to the step's size, faded and turned. Never written once made:
// the painting and the copy of the outer lines draw it tinted on the way.
struct StepStamp {
  int Size = 0;
  uint32_t SeedBefore = 0, SeedAfter = 0;  // the generator around the draws
  uint32_t SeedTurn = 0;                   // before the turn's draw
  const Bitmap* Sheet = nullptr;
  TPoint Cell{0, 0};
  Bitmap Scaled;                // the tip scaled and faded, where the tips keep none
  Bitmap Stamp;                 // the tip turned
  const Bitmap* Tip = nullptr;  // the tip scaled and faded: Scaled or one the tips keep
  bool Made = false;

  StepStamp() {
    Scaled.SetPixelFormat(PixelFormat::pf32bit);
    Stamp.SetPixelFormat(PixelFormat::pf32bit);
    // The area the turn leaves uncovered is all zeros.
    Stamp.CanvasSettings().Brush.Color = clBlack;
  }

  // Made from the generator at `seed` in two halves, the tip and then its
  // turn, with no other tip made between them; reads only the sheets, so
  // it may be made beside the tries of the step before.
  void Make(int size, uint32_t seed, int slot3, TipCache& tips) {
    MakeTip(size, seed, slot3, tips);
    Turn();
  }

  void MakeTip(int size, uint32_t seed, int slot3, TipCache& tips) {
    Made = false;
    Size = size;
    SeedBefore = seed;
    int brushes = 0;
    Sheet = &SheetOf(rt::RandomOn(seed, 6), brushes);
    Cell = Painting11Cell(rt::RandomOn(seed, brushes + 1));
    Tip = &tips.Faded(*Sheet, Cell, size, slot3, Scaled);
    SeedTurn = seed;
  }

  void Turn() {
    uint32_t seed = SeedTurn;
    const int angle = rt::RandomOn(seed, 360);
    if (rt::Form1.PlgBltRotationOK) {
      // As RotateBitmapPlgBlt turns it with the background clNone.
      const PlgBltTurn turn = PlanPlgBltTurn(Size, Size, static_cast<float>(angle), true);
      Stamp.SetSize(turn.Width, turn.Height);
      PlgBlt(Stamp, turn.Corners, *Tip, 0, 0, Size, Size);
    } else {
      RotateBitmapAlpha(*Tip, Stamp, angle);
    }
    SeedAfter = seed;
    Made = true;
  }
};

// Runs Own on the calling thread and, beside it on the pool, Aside(0, done)
// to Aside(asides - 1, done), each once, on whichever thread takes it first:
// the calling thread takes what is left once Own is done, and done (an
// atomic bool) says from then on that Own is. Own's pictures stay in the
// calling thread's caches from one call to the next, where a range handed
// to the pool falls to any thread. MaxThreads as ParallelFor takes it.
template <class Own, class Asides>
void RunBeside(const Own& own, int asides, const Asides& aside, int maxThreads) {
  const std::thread::id caller = std::this_thread::get_id();
  std::atomic<int> next{0};
  std::atomic<bool> done{false};
  bool ran = false;  // read and written by the calling thread alone
  ParallelFor(
      0, asides + 1, 1,
      [&](int, int) {
        if (std::this_thread::get_id() == caller && !ran) {
          ran = true;
          own();
          done.store(true, std::memory_order_relaxed);
        }
        for (int j; (j = next.fetch_add(1)) < asides;) aside(j, done);
      },
      maxThreads);
  // Every range fell to the pool's threads.
  if (!ran) own();
}

// The step's stroke size, cut to the picture.
int StepSize(int step, double& R, const Painting11Plan& plan, int W, int H) {
  const int S0 = Painting11StrokeSize(step, R, plan, rt::Form4.EraseBkCheckBox.Checked);
  return std::min(std::min(std::max(S0, plan.MinSize), W / 2), H / 2);
}

// The search's score of (x, y), 1 .. W - 2 and 1 .. H - 2: how little the
// edge map shows at the point and how far the painting's 3 x 3 pixels
// around it are from the source's.
int SearchScore(const Bitmap& Src, const Bitmap& Painting, const Bitmap& Edges, int x, int y) {
  int score = 3 * (255 - Edges.ScanLine(y)[static_cast<size_t>(x) * 3 + 2]);
  for (int dy = -1; dy <= 1; ++dy) {
    const uint8_t* a = Src.ScanLine(y + dy) + static_cast<size_t>(x - 1) * 3;
    const uint8_t* b = Painting.ScanLine(y + dy) + static_cast<size_t>(x - 1) * 3;
    score += PixelDistance(a, b) + PixelDistance(a + 3, b + 3) + PixelDistance(a + 6, b + 6);
  }
  return score;
}

// The outer lines of every side, painted as the lines inside them are. The
// searched centres keep 5 lines off the top and left and 1 off the bottom
// and right (the first steps' random ones 1 off every side), so a line
// within a stroke's reach of a side lies under fewer tries than a line
// inside: with small strokes the page, or the drawing painted over, showed
// there as a pale rim up to 5 lines deep. A copy of the painting takes every
// kept stroke and, besides, the tries a search reaching past the limit of
// the centres would have made there: each candidate within a stroke's reach
// of the limit stands also for its mirror image past it, and when the best
// of those scores higher on the copy than every candidate, the stamp is
// tried there on the copy. A random centre's mirror images are tried as
// they are. Past the right and the bottom the mirror images lie outside the
// picture, where the search reads no score of their own (they take the last
// block's), so there each kept stroke's twin, its centre mirrored past the
// side, is tried as well. A try on the copy is tinted with the source under
// its centre (the nearest pixel of the picture) and kept for a gain in
// proportion to the part of its stamp that falls in the picture, the last
// row and column counted. At the end the outer lines take the copy's; the
// painting, and so every try and every pixel further in, stays as it was.
class SideLines {
 public:
  // Depth: the lines that the smallest stamps of the run (the last step's,
  // turned at most to a side of 1.42 times theirs) reach from fewer centres.
  SideLines(const Bitmap& Src, const Bitmap& Dst, const Bitmap& edges, int leastSize)
      : src_(Src), edges_(edges), copy_(Dst.Width() + 1, Dst.Height() + 1, Dst.Format()) {
    // One line more on the right and at the bottom, which nothing reads:
    // the judging of a try leaves out the last row and column of the
    // picture it is given, and those of the picture lie along the sides.
    const size_t row = static_cast<size_t>(Dst.Width()) * Dst.BytesPerPixel();
    for (int y = 0; y < Dst.Height(); ++y) std::memcpy(copy_.ScanLine(y), Dst.ScanLine(y), row);
    const int turned = leastSize + (leastSize * 5 + 11) / 12 + 2;
    const int half = turned / 2;
    near_ = 4 + turned - half;
    far_ = half + 1;
  }

  // What the painting's tries tell the copy is recorded as they are made
  // and played on the copy afterwards, while the painting goes on with its
  // next tries: the copy reads nothing of the painting's but the scores
  // recorded, and the painting nothing of the copy's, so the copy goes
  // through the same tries in the same order whichever thread plays them
  // and whenever. EndBatch hands what was recorded over to the playing,
  // which goes on from where it stopped; the two never run at once.

  // A step's stamp, before its tries, with its half side, least gain and
  // way of judging. It must stay as it is until the copy has begun with a
  // later stamp: see LetGo.
  void NewStamp(const Bitmap& stamp, int h, int64_t minGain, bool rows24) {
    const int i = static_cast<int>(stamps_.size());
    stamps_.push_back(&stamp);
    h_ = h;
    recorded_.push_back(Event{kNewStamp, i, h, static_cast<int>(minGain), rows24 ? 1 : 0});
  }

  // Plays here what is left before the copy begins with the last stamps
  // but `lag` handed over: those before are then free to be made anew.
  void LetGo(int lag) {
    while (stampsPlayed_ < static_cast<int64_t>(stamps_.size()) - lag) PlayOne();
  }

  void StartTry() {
    bestInsideScore_ = kBestScoreStart;
    recorded_.push_back(Event{kStartTry, 0, 0, 0, 0});
  }

  // A searched candidate (x, y) with its score on the painting.
  void Candidate(int x, int y, int score) {
    const int W = src_.Width(), H = src_.Height();
    if (x > near_ + h_ + kLeastSearchedCentre && x < W - 2 - h_ && y > near_ + h_ + kLeastSearchedCentre &&
        y < H - 2 - h_) {
      // Out of this step's mirrors' reach: scored on the painting. The
      // mirrored tries of earlier, larger steps may have left the copy
      // different from the painting a little further in; the copy's tries
      // near the sides are chosen against this score all the same.
      bestInsideScore_ = std::max(bestInsideScore_, score);
      return;
    }
    recorded_.push_back(Event{kCandidate, x, y, 0, 0});
  }

  // A stroke the painting kept at (X, Y) in `colour`; with `searched`, at a
  // searched centre.
  void Kept(int X, int Y, TColor colour, bool searched) {
    const int W = src_.Width(), H = src_.Height();
    // The copy is read only within reach of the sides (the candidates
    // scored on it and the squares tried on it), by this step's stamps and
    // the ones after them, whose half sides are at most 1.42 times this
    // one's and a line: a stroke further in is left out of it.
    const int reach = near_ + h_ * 3 / 2 + kLeastSearchedCentre + 4;
    if (X - h_ > reach && Y - h_ > reach && X + h_ < W - reach && Y + h_ < H - reach) return;
    recorded_.push_back(Event{kKept, X, Y, static_cast<int>(colour), searched ? 1 : 0});
  }

  // After a try at the random centre (X, Y).
  void TriedRandomCentre(int X, int Y) { recorded_.push_back(Event{kTriedRandomCentre, X, Y, 0, 0}); }

  // After a searched try.
  void TriedSearch() { recorded_.push_back(Event{kTriedSearch, 0, 0, bestInsideScore_, 0}); }

  // What was recorded since the last call is handed over to the playing.
  void EndBatch() {
    playing_.erase(playing_.begin(), playing_.begin() + static_cast<std::ptrdiff_t>(played_));
    played_ = 0;
    playing_.insert(playing_.end(), recorded_.begin(), recorded_.end());
    recorded_.clear();
  }
  bool HasEvents() const { return played_ < playing_.size(); }

  // Plays what was handed over on the copy, from where the last call
  // stopped, until nothing is left or Stop(), asked between two events,
  // says so; may run beside the painting's tries.
  template <class Stop>
  void Play(const Stop& stop) {
    while (played_ < playing_.size() && !stop()) PlayOne();
  }
  void Play() {
    while (played_ < playing_.size()) PlayOne();
  }

  // The outer lines of Dst take the copy's, once every try recorded has
  // been played.
  void Finish(Bitmap& Dst) {
    EndBatch();
    Play();
    const int W = Dst.Width(), H = Dst.Height(), bpp = Dst.BytesPerPixel();
    const int left = std::min(near_, W), right = std::max(W - far_, left);
    for (int y = 0; y < H; ++y) {
      const uint8_t* from = copy_.ScanLine(y);
      uint8_t* to = Dst.ScanLine(y);
      if (y < near_ || y >= H - far_) {
        std::memcpy(to, from, static_cast<size_t>(W) * bpp);
        continue;
      }
      std::memcpy(to, from, static_cast<size_t>(left) * bpp);
      std::memcpy(to + static_cast<size_t>(right) * bpp, from + static_cast<size_t>(right) * bpp,
                  static_cast<size_t>(W - right) * bpp);
    }
  }

 private:
  enum Kind { kNewStamp, kStartTry, kCandidate, kKept, kTriedRandomCentre, kTriedSearch };
  struct Event {
    int kind, a, b, c, d;
  };

  // The next event handed over, played on the copy.
  void PlayOne() {
    const Event& e = playing_[played_++];
    switch (e.kind) {
      case kNewStamp:
        Use(e.a, e.b, e.c, e.d != 0);
        ++stampsPlayed_;
        break;
      case kStartTry:
        best_ = bestInside_ = kBestScoreStart;
        break;
      case kCandidate:
        PlayCandidate(e.a, e.b);
        break;
      case kKept:
        PlayKept(e.a, e.b, static_cast<TColor>(e.c), e.d != 0);
        break;
      case kTriedRandomCentre:
        PlayRandomCentre(e.a, e.b);
        break;
      case kTriedSearch:
        bestInside_ = std::max(bestInside_, e.c);
        if (best_ > bestInside_) Try(bestX_, bestY_);
        break;
    }
  }

  // The stamp of the i-th step for the tries that follow, with the sums
  // of its alphas, from which a try past a side takes the part in the
  // picture.
  void Use(int i, int h, int minGain, bool rows24) {
    stamp_ = stamps_[static_cast<size_t>(i)];
    SumAlphas(*stamp_, sums_);
    playH_ = h;
    minGain_ = minGain;
    rows24_ = rows24;
  }

  // A candidate near a side: scored on the copy, since the painting there
  // lacks the strokes past the side and its own score would outbid every
  // mirror image, and standing also for its mirror images.
  void PlayCandidate(int x, int y) {
    const int W = src_.Width(), H = src_.Height(), h = playH_;
    bestInside_ = std::max(bestInside_, ScoreOnCopy(x, y));
    const int limit2 = 2 * kLeastSearchedCentre - 1;  // twice the mirror line
    const int xs[3] = {x, limit2 - x, 2 * W - 3 - x}, ys[3] = {y, limit2 - y, 2 * H - 3 - y};
    for (int j = 0; j < 3; ++j)
      for (int i = 0; i < 3; ++i) {
        if ((i == 0 && j == 0) || !Reaches(xs[i] - h, ys[j] - h, *stamp_)) continue;
        const int mirrored = ScoreOnCopy(std::clamp(xs[i], 1, W - 2), std::clamp(ys[j], 1, H - 2));
        if (mirrored > best_) {
          best_ = mirrored;
          bestX_ = xs[i];
          bestY_ = ys[j];
        }
      }
  }

  // A kept stroke drawn on the copy; at a searched centre, its twins past
  // the right and the bottom tried there.
  void PlayKept(int X, int Y, TColor colour, bool searched) {
    const int W = src_.Width(), H = src_.Height(), h = playH_;
    Draw(X - h, Y - h, colour);
    if (!searched) return;
    const int xs[2] = {X, 2 * W - 3 - X}, ys[2] = {Y, 2 * H - 3 - Y};
    for (int j = 0; j < 2; ++j)
      for (int i = 0; i < 2; ++i)
        if ((i || j) && Reaches(xs[i] - h, ys[j] - h, *stamp_)) Try(xs[i], ys[j]);
  }

  // A random centre's mirror images tried as they are.
  void PlayRandomCentre(int X, int Y) {
    const int W = src_.Width(), H = src_.Height(), h = playH_;
    const int xs[3] = {X, 1 - X, 2 * W - 3 - X}, ys[3] = {Y, 1 - Y, 2 * H - 3 - Y};
    for (int j = 0; j < 3; ++j)
      for (int i = 0; i < 3; ++i)
        if ((i || j) && Reaches(xs[i] - h, ys[j] - h, *stamp_)) Try(xs[i], ys[j]);
  }

  // The stamp (always of 32 bits) drawn on the copy with its corner at
  // (x, y) in the colour, straight from its alphas.
  void Draw(int x, int y, TColor colour) { copy_.GetCanvas().DrawTinted(x, y, *stamp_, colour); }

  // The search's score of (x, y), 1 .. W - 2 and 1 .. H - 2, on the copy.
  int ScoreOnCopy(int x, int y) const { return SearchScore(src_, copy_, edges_, x, y); }

  // Whether the stamp with its corner at (x, y) covers any of the outer lines.
  bool Reaches(int x, int y, const Bitmap& stamp) const {
    const int W = src_.Width(), H = src_.Height(), w = stamp.Width(), h = stamp.Height();
    if (x + w <= 0 || y + h <= 0 || x >= W || y >= H) return false;
    return x < near_ || y < near_ || x + w > W - far_ || y + h > H - far_;
  }

  // The stamp tried on the copy centred (X, Y).
  void Try(int X, int Y) {
    const int W = src_.Width(), H = src_.Height(), h = playH_;
    const Bitmap& stamp = *stamp_;
    const uint8_t* c = src_.ScanLine(std::clamp(Y, 0, H - 1)) + static_cast<size_t>(std::clamp(X, 0, W - 1)) * 3;
    const TColor colour = RGB(c[2], c[1], c[0]);
    const TRect square = Rect(X - h, Y - h, X + h, Y + h);
    // The stamp's alphas in the picture, and in all.
    const int w = stamp.Width(), sh = stamp.Height();
    const int x0 = std::clamp(h - X, 0, w), x1 = std::clamp(W - X + h, x0, w);
    const int y0 = std::clamp(h - Y, 0, sh), y1 = std::clamp(H - Y + h, y0, sh);
    const auto sum = [&](int x, int y) { return int64_t{sums_[static_cast<size_t>(y) * (w + 1) + x]}; };
    const int64_t inside = sum(x1, y1) - sum(x0, y1) - sum(x1, y0) + sum(x0, y0), all = sum(w, sh);
    const int64_t least = all ? minGain_ * inside / all : 0;
    if (rows24_) {
      if (Painting11StampGain(src_, copy_, stamp, TPoint{X - h, Y - h}, colour, square) < least) return;
    } else {
      if (trial_.Empty()) trial_ = copy_;
      trial_.GetCanvas().CopyRect(square, copy_, square);
      trial_.GetCanvas().DrawTinted(X - h, Y - h, stamp, colour);
      if (RegionDifference(src_, copy_, square) - RegionDifference(src_, trial_, square) < least) return;
    }
    Draw(X - h, Y - h, colour);
  }

  const Bitmap& src_;
  const Bitmap& edges_;
  Bitmap copy_, trial_;  // the trial only for pictures not of 24 bits
  int near_ = 0, far_ = 0;  // the depth on the top and left, on the bottom and right
  // The recording: the step's half side, the best score of a try's
  // candidates out of this step's mirrors' reach, the events.
  int h_ = 0;
  int bestInsideScore_ = kBestScoreStart;
  std::vector<Event> recorded_, playing_;
  size_t played_ = 0;  // the events of playing_ played so far
  // Every step's stamp, and how many of them the copy has begun with.
  std::vector<const Bitmap*> stamps_;
  int64_t stampsPlayed_ = 0;
  // The playing: the stamp and its sums, its half side, least gain and judging.
  const Bitmap* stamp_ = nullptr;
  std::vector<int32_t> sums_;  // SumAlphas
  int playH_ = 0;
  int64_t minGain_ = 0;
  bool rows24_ = false;
  int best_ = kBestScoreStart, bestX_ = 0, bestY_ = 0;  // the best mirror image of a try's candidates
  int bestInside_ = kBestScoreStart;                      // the best of its candidates, on the copy
};

}  // namespace

void ApplyPainting11(const Bitmap& Src, Bitmap& Dst, int Slot0, int Slot1, int Slot2, int Slot3, int Slot4) {
  rt::RandomSeed = static_cast<uint32_t>(rt::host().ClockMilliseconds() % 1000);
  const int W = Dst.Width(), H = Dst.Height();
  const Painting11Plan plan = PlanPainting11(Slot0, Slot1, Slot2, Slot4, W, H);
  if (W < kSmallestSide || H < kSmallestSide || Src.Width() < W || Src.Height() < H) {
    // Too small for the candidate draws: the source, finished.
    if (!Src.Empty()) Dst = Src;
    ShowProgress(1001, 1000, 1, 1);
    return;
  }
  ShowProgress(0, 1000, 1, 1);
  const TColor bg = rt::Form4.ColorDialog1Color;
  Dst.CanvasSettings().Brush.Color = bg;
  if (rt::Form1.EraseBackground || rt::Form4.Visible) Dst.Fill(bg);
  // 24-bit pictures (as the callers give) are compared row by row; others
  // on a trial of the picture's size.
  const bool rowsOf24 = Src.BytesPerPixel() == 3 && Dst.BytesPerPixel() == 3;
  Bitmap trial;
  if (!rowsOf24) trial.SetSize(W, H);
  // Each step's stamp is made while the step before tries its places (the
  // generator's draws between them do not depend on the painting, so where
  // the next step's draws start is known), unless messages were pumped in
  // between: it is made anew then, as it is with one thread. Four stamps
  // take turns, each keeping its memory while the size stays: the step's,
  // the next step's made ahead, and the two before, with which the copy of
  // the outer lines may still be playing.
  constexpr int kStampsInTurn = 4;
  StepStamp stamps[kStampsInTurn];
  int current = 0;
  bool pumped = true;
  Bitmap edges(W, H);
  DrawEdgeStrokes(Src, edges, 4, 180, 20);
  double R = plan.MaxSize;
  double leastR = R;
  int leastSize = 0;
  for (int step = kSteps; step >= 0; --step) leastSize = StepSize(step, leastR, plan, W, H);
  SideLines sides(Src, Dst, edges, leastSize);
  TipCache tips;
  int64_t since = rt::host().StopwatchMilliseconds();
  int64_t budget = 1200;
  for (int step = kSteps; step >= 0; --step, current = (current + 1) % kStampsInTurn) {
    const int S0 = StepSize(step, R, plan, W, H);
    // The stamp made ahead in this step takes the place of the one three
    // steps before: the copy must have left it.
    sides.LetGo(kStampsInTurn - 3);
    StepStamp& made = stamps[current];
    // What a pump may have changed is read afresh: the sheets' tips too.
    if (pumped) tips.Forget();
    if (pumped || !made.Made || made.Size != S0 || made.SeedBefore != rt::RandomSeed)
      made.Make(S0, rt::RandomSeed, Slot3, tips);
    made.Made = false;
    pumped = false;
    rt::RandomSeed = made.SeedAfter;
    tips.NoteUsed(*made.Sheet, made.Cell);
    const Bitmap& stamp = made.Stamp;
    const int64_t minGain = static_cast<int64_t>(S0) * S0 / 5;
    // 24-bit pictures judge each try from the turned stamp's alphas.
    const bool rows24 = rowsOf24 && stamp.BytesPerPixel() == 4;
    const int S = std::max(stamp.Width(), stamp.Height());
    const int h = S / 2;
    const int T = std::max(plan.Density * (256 - S) / 50, 0);
    const int count = (kSteps - step) / plan.SampleDivisor + 1;
    sides.NewStamp(stamp, h, minGain, rows24);
    // The next step's stamp made ahead: where its draws start, its size,
    // and whether its turn is still to come.
    uint32_t nextSeed = 0;
    int nextSize = 0;
    bool turnAhead = false;
    for (int rep = 0; rep <= plan.Reps; ++rep) {
      bool stopped = false;
      const auto tries = [&] {
        for (int tr = 0; tr <= T; ++tr) {
          int X = 0, Y = 0;
          sides.StartTry();
          if (step >= kRandomCentreSteps) {
            X = rt::Random(W - 2) + 1;
            Y = rt::Random(H - 2) + 1;
          } else {
            // The first of the highest scores, a score being how little the
            // edge map shows at the point and how far the painting's 3 x 3
            // pixels around it are from the source's.
            int best = kBestScoreStart;
            for (int c = 0; c < count; ++c) {
              const int x = rt::Random(W - 6) + kLeastSearchedCentre, y = rt::Random(H - 6) + kLeastSearchedCentre;
              const int score = SearchScore(Src, Dst, edges, x, y);
              if (score > best) {
                best = score;
                X = x;
                Y = y;
              }
              sides.Candidate(x, y, score);
            }
          }
          const uint8_t* c = Src.ScanLine(Y) + static_cast<size_t>(X) * 3;
          const TColor colour = RGB(c[2], c[1], c[0]);
          const TRect square = Rect(X - h, Y - h, X + h, Y + h);
          if (rows24) {
            // The try is judged from the stamp's alphas, the colour and the
            // painting alone; a kept try draws the stamp tinted on the way.
            if (Painting11StampGain(Src, Dst, stamp, TPoint{X - h, Y - h}, colour, square) >= minGain) {
              Dst.GetCanvas().DrawTinted(X - h, Y - h, stamp, colour);
              sides.Kept(X, Y, colour, step < kRandomCentreSteps);
            }
          } else {
            trial.GetCanvas().CopyRect(square, Dst, square);
            trial.GetCanvas().DrawTinted(X - h, Y - h, stamp, colour);
            const int64_t before = RegionDifference(Src, Dst, square);
            const int64_t after = RegionDifference(Src, trial, square);
            if (before - after >= minGain) {
              Dst.GetCanvas().DrawTinted(X - h, Y - h, stamp, colour);
              sides.Kept(X, Y, colour, step < kRandomCentreSteps);
            }
          }
          if (step >= kRandomCentreSteps)
            sides.TriedRandomCentre(X, Y);
          else
            sides.TriedSearch();
          if (rt::Form2.StopRequested) {
            stopped = true;
            return;
          }
        }
      };
      // Beside these tries, on the pool: the copy's tries recorded before,
      // played for as long as these tries take and then left where they
      // stand for the next rep (so the tries never wait for the copy),
      // and the next step's stamp, its tip beside the first rep and its
      // turn beside the second (both beside the first of a single rep). A
      // large picture's jobs let only as many helpers look for the next
      // as they have asides: between the pool's jobs each helper looks for
      // the next for a while, and with a job for every rep of some
      // hundreds of microseconds every helper looking would keep the
      // processors busy for little. A small picture's reps take tens of
      // microseconds, and there a helper woken comes late.
      enum Aside { kPlay, kTip, kTurn, kWhole };
      Aside asides[2];
      int besides = 0;
      if (sides.HasEvents()) asides[besides++] = kPlay;
      if (ThreadCount() > 1 && rep == 0 && step > 0) {
        // Where the next step's draws start: after every try's, two a try
        // or two for each sample of the search.
        const int perTry = step >= kRandomCentreSteps ? 2 : 2 * count;
        const uint64_t draws = static_cast<uint64_t>(plan.Reps + 1) * static_cast<uint64_t>(T + 1) * perTry;
        nextSeed = rt::RandomJumpOf(draws).Apply(rt::RandomSeed);
        double nextR = R;
        nextSize = StepSize(step - 1, nextR, plan, W, H);
        asides[besides++] = plan.Reps == 0 ? kWhole : kTip;
        turnAhead = plan.Reps > 0;
      } else if (turnAhead && rep == 1) {
        // After a pump the next step makes its stamp anew: no turn ahead.
        if (!pumped) asides[besides++] = kTurn;
        turnAhead = false;
      }
      StepStamp& next = stamps[(current + 1) % kStampsInTurn];
      const auto aside = [&](int j, const std::atomic<bool>& triesDone) {
        switch (asides[j]) {
          case kPlay:
            sides.Play([&] { return triesDone.load(std::memory_order_relaxed); });
            break;
          case kTip:
            next.MakeTip(nextSize, nextSeed, Slot3, tips);
            break;
          case kTurn:
            next.Turn();
            break;
          case kWhole:
            next.Make(nextSize, nextSeed, Slot3, tips);
            break;
        }
      };
      if (ThreadCount() > 1 && besides > 0) {
        const bool large = static_cast<int64_t>(W) * H >= kManyPixels;
        RunBeside(tries, besides, aside, large ? besides + 1 : 0);
      } else {
        tries();
        sides.Play();
      }
      sides.EndBatch();
      if (stopped) {
        sides.Finish(Dst);
        tips.LeaveLastInRepository();
        ShowProgress(1001, 1000, 2, 2);
        return;
      }
      const int64_t now = rt::host().StopwatchMilliseconds();
      if (now - since > kPumpAfterMs) {
        rt::host().ProcessMessages();
        pumped = true;
      }
      if (now - since > kReportPeriodMs - budget) {
        since = now;
        budget = 0;
        if (rt::Form4.Visible) {
          ShowPreviewProgress(Dst, (kSteps - step) / 10);
          pumped = true;
          budget = 1000;
        } else if (rt::Form1.Busy && step < kSteps) {
          if (!rt::Form1.ManualBrushMode) {
            rt::Form1.Image2.GetCanvas().Draw(0, 0, Dst);
            rt::host().RefreshDrawing();
          }
          rt::host().ProcessMessages();
          ShowProgress(kSteps - step, kSteps, 2, 2);
          pumped = true;
        }
      }
    }
  }
  sides.Finish(Dst);
  tips.LeaveLastInRepository();
  ShowProgress(1001, 1000, 1, 1);
}

}  // namespace quill
