#include "effects/painting/painting11.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include "effects/drawing/edge_strokes.h"
#include "effects/painting/pixel_rows.h"
#include "imaging/canvas.h"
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
constexpr int kHalvingPeriod = 125;
constexpr int kBestScoreStart = -90000000;
constexpr int64_t kPumpAfterMs = 500;
constexpr int64_t kReportPeriodMs = 1500;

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
    return rt::Repository.Painting11Custom_brushes;
  }
  if (t == 1) {
    brushes = 29;
    return rt::Repository.Crosshatch_brushes;
  }
  if (t == 2) {
    brushes = 13;
    return rt::Repository.Pastel_Brushes;
  }
  brushes = 40;
  return rt::Repository.Default_Brushes;
}

void FadeAlpha256(Bitmap& bmp, int slot3) {
  const int keep = 255 - slot3;
  for (int y = 0; y < bmp.Height(); ++y) {
    uint8_t* p = bmp.ScanLine(y);
    for (int x = 0; x < bmp.Width(); ++x, p += 4) p[3] = static_cast<uint8_t>(p[3] * keep / 256);
  }
}

// The brush tips of one run, each cut from its sheet once: cutting a tip
// touches four times the pixels of the largest stamp made from it, at every
// step. The repository's brush picture receives the last tip used, as if it
// had been cut afresh at every step.
class TipCache {
 public:
  Bitmap& Tip(const Bitmap& sheet, TPoint cell) {
    last_ = Find(sheet, cell);
    if (last_ == entries_.size()) {
      entries_.push_back(Entry{&sheet, cell, Bitmap()});
      ExtractBrushTip(sheet, entries_.back().tip, kCell, kCell, cell.X, cell.Y);
    }
    return entries_[last_].tip;
  }
  void LeaveLastInRepository() const {
    if (last_ >= entries_.size()) return;
    const Entry& e = entries_[last_];
    ExtractBrushTip(*e.sheet, rt::Repository.BrushImage, kCell, kCell, e.cell.X, e.cell.Y);
  }

 private:
  struct Entry {
    const Bitmap* sheet;
    TPoint cell;
    Bitmap tip;
  };
  size_t Find(const Bitmap& sheet, TPoint cell) const {
    for (size_t i = 0; i < entries_.size(); ++i)
      if (entries_[i].sheet == &sheet && entries_[i].cell.X == cell.X && entries_[i].cell.Y == cell.Y) return i;
    return entries_.size();
  }
  std::vector<Entry> entries_;
  size_t last_ = static_cast<size_t>(-1);
};

// TintBrush on one row of n 32-bit pixels.
void TintRowPlain(uint8_t* p, int n, int r, int g, int b) {
  for (int x = 0; x < n; ++x, p += 4) {
    const int a = p[3];
    if (a == 0) continue;
    p[0] = static_cast<uint8_t>(b * a >> 8);
    p[1] = static_cast<uint8_t>(g * a >> 8);
    p[2] = static_cast<uint8_t>(r * a >> 8);
  }
}

#if defined(__x86_64__) && defined(__GNUC__)
#define QUILL_HAVE_AVX2_PATH 1

// Eight pixels at a time, the same products; pixels of alpha 0 kept as they are.
__attribute__((target("avx2"))) void TintRowAvx2(uint8_t* p, int n, int r, int g, int b) {
  const __m256i vr = _mm256_set1_epi32(r), vg = _mm256_set1_epi32(g), vb = _mm256_set1_epi32(b);
  const __m256i alphaByte = _mm256_set1_epi32(static_cast<int>(0xff000000u));
  const __m256i zero = _mm256_setzero_si256();
  int x = 0;
  for (; x + 8 <= n; x += 8, p += 32) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i a = _mm256_srli_epi32(v, 24);
    const __m256i tb = _mm256_srli_epi32(_mm256_mullo_epi32(vb, a), 8);
    const __m256i tg = _mm256_slli_epi32(_mm256_srli_epi32(_mm256_mullo_epi32(vg, a), 8), 8);
    const __m256i tr = _mm256_slli_epi32(_mm256_srli_epi32(_mm256_mullo_epi32(vr, a), 8), 16);
    const __m256i tinted =
        _mm256_or_si256(_mm256_or_si256(tb, tg), _mm256_or_si256(tr, _mm256_and_si256(v, alphaByte)));
    const __m256i clear = _mm256_cmpeq_epi32(a, zero);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), _mm256_blendv_epi8(tinted, v, clear));
  }
  TintRowPlain(p, n - x, r, g, b);
}

const bool kAvx2 = __builtin_cpu_supports("avx2");
#else
const bool kAvx2 = false;
#endif

void TintRow(uint8_t* p, int n, int r, int g, int b) {
#ifdef QUILL_HAVE_AVX2_PATH
  if (kAvx2) return TintRowAvx2(p, n, r, g, b);
#endif
  TintRowPlain(p, n, r, g, b);
}

#ifdef QUILL_HAVE_AVX2_PATH
// The sum of three squared channel differences per lane of a and b.
__attribute__((target("avx2"))) inline __m256i SquaredDistances(__m256i a, __m256i b) {
  const __m256i byte = _mm256_set1_epi32(0xff);
  const __m256i d0 = _mm256_sub_epi32(_mm256_and_si256(a, byte), _mm256_and_si256(b, byte));
  const __m256i d1 = _mm256_sub_epi32(_mm256_and_si256(_mm256_srli_epi32(a, 8), byte),
                                      _mm256_and_si256(_mm256_srli_epi32(b, 8), byte));
  const __m256i d2 = _mm256_sub_epi32(_mm256_srli_epi32(a, 16), _mm256_srli_epi32(b, 16));
  return _mm256_add_epi32(_mm256_add_epi32(_mm256_mullo_epi32(d0, d0), _mm256_mullo_epi32(d1, d1)),
                          _mm256_mullo_epi32(d2, d2));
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

// The gain of one row of a try: over n pixels, the stamp's alphas a drawn
// in colour (cb, cg, cr) over the painting's row b, against the source's
// row s, the rounded distance before minus after wherever the pixel
// changes. The tinted stamp, the trial patch and the blend are never
// written: their pixels are computed here as drawing them would give.
int64_t StampGainRowPlain(const uint8_t* s, const uint8_t* b, const uint8_t* a, int n, int cb, int cg, int cr,
                          const uint16_t* root) {
  int64_t sum = 0;
  for (int x = 0; x < n; ++x, s += 3, b += 3) {
    const int al = a[x];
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
// OverChannel per lane: the division by 255 of a product of two bytes plus
// 127 taken as (p + 1 + (p >> 8)) >> 8, equal for every such product.
__attribute__((target("avx2"))) inline __m256i OverLanes(__m256i c, __m256i a, __m256i inv, __m256i b) {
  const __m256i p = _mm256_add_epi32(_mm256_mullo_epi32(b, inv), _mm256_set1_epi32(127));
  const __m256i q = _mm256_srli_epi32(_mm256_add_epi32(_mm256_add_epi32(p, _mm256_set1_epi32(1)), _mm256_srli_epi32(p, 8)), 8);
  const __m256i t = _mm256_srli_epi32(_mm256_mullo_epi32(c, a), 8);
  return _mm256_min_epi32(_mm256_add_epi32(t, q), _mm256_set1_epi32(255));
}

// StampGainRowPlain eight pixels at a time while `readable` pixels (at least
// ten) remain in the painting's and the source's rows; the alphas may be
// read eight at a time to the row's end. Returns the pixels done.
__attribute__((target("avx2"))) int StampGainRowAvx2(const uint8_t* s, const uint8_t* b, const uint8_t* a, int n,
                                                     int readable, int cb, int cg, int cr, int64_t& sum) {
  const __m256i byte = _mm256_set1_epi32(0xff), full = _mm256_set1_epi32(255);
  const __m256i vb = _mm256_set1_epi32(cb), vg = _mm256_set1_epi32(cg), vr = _mm256_set1_epi32(cr);
  __m256i total = _mm256_setzero_si256();
  int x = 0;
  for (; n - x >= 8 && readable - x >= 10; x += 8, s += 24, b += 24, a += 8) {
    const __m256i al = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(a)));
    if (_mm256_testz_si256(al, al)) continue;  // nothing drawn on these eight
    const __m256i inv = _mm256_sub_epi32(full, al);
    const __m256i B = EightPixels24(b), S = EightPixels24(s);
    const __m256i A0 = OverLanes(vb, al, inv, _mm256_and_si256(B, byte));
    const __m256i A1 = OverLanes(vg, al, inv, _mm256_and_si256(_mm256_srli_epi32(B, 8), byte));
    const __m256i A2 = OverLanes(vr, al, inv, _mm256_srli_epi32(B, 16));
    const __m256i A = _mm256_or_si256(A0, _mm256_or_si256(_mm256_slli_epi32(A1, 8), _mm256_slli_epi32(A2, 16)));
    const __m256i same = _mm256_cmpeq_epi32(A, B);
    const __m256i gain = _mm256_sub_epi32(RoundedRootLanes(SquaredDistances(S, B)),
                                          RoundedRootLanes(SquaredDistances(S, A)));
    total = _mm256_add_epi32(total, _mm256_andnot_si256(same, gain));
  }
  // A lane gains at most 442 a block: rows are far too short to overflow.
  alignas(32) int32_t lanes[8];
  _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), total);
  for (int32_t l : lanes) sum += l;
  return x;
}
#endif

}  // namespace

void TintBrush(Bitmap& Bmp, TColor Colour) {
  const int r = GetRValue(Colour), g = GetGValue(Colour), b = GetBValue(Colour);
  for (int y = 0; y < Bmp.Height(); ++y) TintRow(Bmp.ScanLine(y), Bmp.Width(), r, g, b);
}

int64_t Painting11StampGain(const Bitmap& Src, const Bitmap& Dst, const std::vector<uint8_t>& Alphas, int W, int H,
                            TPoint At, TColor Colour, const TRect& R, bool Wide) {
  const int x0 = std::max({R.Left, 0, At.X}), x1 = std::min({R.Right, Dst.Width() - 1, At.X + W});
  const int y0 = std::max({R.Top, 0, At.Y}), y1 = std::min({R.Bottom, Dst.Height() - 1, At.Y + H});
  if (x0 >= x1 || y0 >= y1) return 0;
  const int cr = GetRValue(Colour), cg = GetGValue(Colour), cb = GetBValue(Colour);
  const int readable = std::min(Src.Width(), Dst.Width()) - x0;
  const uint16_t* root = RoundedRoots().data();
  int64_t sum = 0;
  for (int y = y0; y < y1; ++y) {
    const uint8_t* s = Src.ScanLine(y) + static_cast<size_t>(x0) * 3;
    const uint8_t* b = Dst.ScanLine(y) + static_cast<size_t>(x0) * 3;
    const uint8_t* a = Alphas.data() + static_cast<size_t>(y - At.Y) * W + (x0 - At.X);
    int done = 0;
#ifdef QUILL_HAVE_AVX2_PATH
    if (kAvx2 && Wide) done = StampGainRowAvx2(s, b, a, x1 - x0, readable, cb, cg, cr, sum);
#else
    (void)readable;
    (void)Wide;
#endif
    sum += StampGainRowPlain(s + static_cast<size_t>(done) * 3, b + static_cast<size_t>(done) * 3, a + done,
                             x1 - x0 - done, cb, cg, cr, root);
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
  std::vector<uint8_t> alphas;
  Bitmap stamp(kLargestStamp, kLargestStamp, PixelFormat::pf32bit);
  Bitmap stamp2(kLargestStamp, kLargestStamp, PixelFormat::pf32bit);
  Bitmap edges(W, H);
  DrawEdgeStrokes(Src, edges, 4, 180, 20);
  double R = plan.MaxSize;
  TipCache tips;
  int64_t since = rt::host().StopwatchMilliseconds();
  int64_t budget = 1200;
  for (int step = kSteps; step >= 0; --step) {
    int S0 = Painting11StrokeSize(step, R, plan, rt::Form4.EraseBkCheckBox.Checked);
    S0 = std::min(std::min(std::max(S0, plan.MinSize), W / 2), H / 2);
    const int t = rt::Random(6);
    int brushes = 0;
    const Bitmap& sheet = SheetOf(t, brushes);
    const TPoint cell = Painting11Cell(rt::Random(brushes + 1));
    Bitmap& tip = tips.Tip(sheet, cell);
    stamp.SetPixelFormat(PixelFormat::pf32bit);
    stamp.SetSize(S0, S0);
    ResizeBitmap32(tip, stamp);
    const int64_t minGain = static_cast<int64_t>(S0) * S0 / 5;
    FadeAlpha256(stamp, Slot3);
    const int angle = rt::Random(360);
    if (rt::Form1.PlgBltRotationOK) {
      RotateBitmapPlgBlt(stamp, static_cast<float>(angle), true, clNone);
    } else {
      RotateBitmapAlpha(stamp, stamp2, angle);
      stamp = stamp2;
    }
    // 24-bit pictures judge each try from the turned stamp's alphas.
    const bool rows24 = rowsOf24 && stamp.BytesPerPixel() == 4;
    if (rows24) {
      alphas.resize(static_cast<size_t>(stamp.Width()) * stamp.Height());
      uint8_t* out = alphas.data();
      for (int y = 0; y < stamp.Height(); ++y) {
        const uint8_t* p = stamp.ScanLine(y) + 3;
        for (int x = 0; x < stamp.Width(); ++x, p += 4) *out++ = *p;
      }
    }
    const int S = std::max(stamp.Width(), stamp.Height());
    const int h = S / 2;
    const int T = std::max(plan.Density * (256 - S) / 50, 0);
    TColor tinted = clNone;  // no tint on the freshly turned stamp yet
    for (int rep = 0; rep <= plan.Reps; ++rep) {
      for (int tr = 0; tr <= T; ++tr) {
        int X = 0, Y = 0;
        if (step >= kRandomCentreSteps) {
          X = rt::Random(W - 2) + 1;
          Y = rt::Random(H - 2) + 1;
        } else {
          // The first of the highest scores, a score being how little the
          // edge map shows at the point and how far the painting's 3 x 3
          // pixels around it are from the source's.
          const int count = (kSteps - step) / plan.SampleDivisor + 1;
          int best = kBestScoreStart;
          for (int c = 0; c < count; ++c) {
            const int x = rt::Random(W - 6) + 5, y = rt::Random(H - 6) + 5;
            int score = 3 * (255 - edges.ScanLine(y)[static_cast<size_t>(x) * 3 + 2]);
            for (int dy = -1; dy <= 1; ++dy) {
              const uint8_t* a = Src.ScanLine(y + dy) + static_cast<size_t>(x - 1) * 3;
              const uint8_t* b = Dst.ScanLine(y + dy) + static_cast<size_t>(x - 1) * 3;
              score += PixelDistance(a, b) + PixelDistance(a + 3, b + 3) + PixelDistance(a + 6, b + 6);
            }
            if (score > best) {
              best = score;
              X = x;
              Y = y;
            }
          }
        }
        const uint8_t* c = Src.ScanLine(Y) + static_cast<size_t>(X) * 3;
        const TColor colour = RGB(c[2], c[1], c[0]);
        const TRect square = Rect(X - h, Y - h, X + h, Y + h);
        if (rows24) {
          // The try is judged from the stamp's alphas, the colour and the
          // painting alone; only a kept try tints the stamp and draws it.
          if (Painting11StampGain(Src, Dst, alphas, stamp.Width(), stamp.Height(), TPoint{X - h, Y - h}, colour,
                                  square) >= minGain) {
            // The tint replaces every visible pixel's colour from its alpha
            // alone: the same colour again changes nothing.
            if (colour != tinted) TintBrush(stamp, colour);
            tinted = colour;
            Dst.GetCanvas().Draw(X - h, Y - h, stamp);
          }
        } else {
          if (colour != tinted) TintBrush(stamp, colour);
          tinted = colour;
          trial.GetCanvas().CopyRect(square, Dst, square);
          trial.GetCanvas().Draw(X - h, Y - h, stamp);
          const int64_t before = RegionDifference(Src, Dst, square);
          const int64_t after = RegionDifference(Src, trial, square);
          if (before - after >= minGain) Dst.GetCanvas().Draw(X - h, Y - h, stamp);
        }
        if (rt::Form2.StopRequested) {
          tips.LeaveLastInRepository();
          ShowProgress(1001, 1000, 2, 2);
          return;
        }
      }
      const int64_t now = rt::host().StopwatchMilliseconds();
      if (now - since > kPumpAfterMs) rt::host().ProcessMessages();
      if (now - since > kReportPeriodMs - budget) {
        since = now;
        budget = 0;
        if (rt::Form4.Visible) {
          ShowPreviewProgress(Dst, (kSteps - step) / 10);
          budget = 1000;
        } else if (rt::Form1.Busy && step < kSteps) {
          if (!rt::Form1.ManualBrushMode) {
            rt::Form1.Image2.GetCanvas().Draw(0, 0, Dst);
            rt::host().RefreshDrawing();
          }
          rt::host().ProcessMessages();
          ShowProgress(kSteps - step, kSteps, 2, 2);
        }
      }
    }
  }
  tips.LeaveLastInRepository();
  ShowProgress(1001, 1000, 1, 1);
}

}  // namespace quill
