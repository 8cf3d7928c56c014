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

// The smallest rectangle holding both (right and bottom exclusive).
TRect Union(const TRect& a, const TRect& b) {
  return Rect(std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right),
              std::max(a.Bottom, b.Bottom));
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

// DifferenceGain's sum over one row, eight pixels at a time while `readable`
// pixels (at least ten) remain in all three rows; returns the pixels done.
__attribute__((target("avx2"))) int DifferenceRowAvx2(const uint8_t* s, const uint8_t* b, const uint8_t* a, int n,
                                                      int readable, int64_t& sum) {
  __m256i total = _mm256_setzero_si256();
  int x = 0;
  for (; n - x >= 8 && readable - x >= 10; x += 8, s += 24, b += 24, a += 24) {
    const __m256i S = EightPixels24(s), B = EightPixels24(b), A = EightPixels24(a);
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

// RegionDifference(S, B, R) - RegionDifference(S, A', R), A' being B with
// the picture A laid on it with its corner at `at`, for A covering R within
// B; summed only where A and B differ (elsewhere both terms agree).
int64_t DifferenceGain(const Bitmap& S, const Bitmap& B, const Bitmap& A, TPoint at, const TRect& R) {
  const std::vector<uint16_t>& root = RoundedRoots();
  const int x0 = std::max(R.Left, 0), x1 = std::min(R.Right, B.Width() - 1);
  const int y0 = std::max(R.Top, 0), y1 = std::min(R.Bottom, B.Height() - 1);
  int64_t sum = 0;
  // Pixels readable from x0 on in the three rows.
  const int readable = std::min({S.Width() - x0, B.Width() - x0, A.Width() - (x0 - at.X)});
  for (int y = y0; y < y1; ++y) {
    const uint8_t* s = S.ScanLine(y) + static_cast<size_t>(x0) * 3;
    const uint8_t* b = B.ScanLine(y) + static_cast<size_t>(x0) * 3;
    const uint8_t* a = A.ScanLine(y - at.Y) + static_cast<size_t>(x0 - at.X) * 3;
    int x = x0;
#ifdef QUILL_HAVE_AVX2_PATH
    if (kAvx2) {
      const int done = DifferenceRowAvx2(s, b, a, x1 - x0, readable, sum);
      x += done;
      s += static_cast<size_t>(done) * 3;
      b += static_cast<size_t>(done) * 3;
      a += static_cast<size_t>(done) * 3;
    }
#else
    (void)readable;
#endif
    for (; x < x1; ++x, s += 3, b += 3, a += 3) {
      if (a[0] == b[0] && a[1] == b[1] && a[2] == b[2]) continue;
      const int b0 = s[0] - b[0], b1 = s[1] - b[1], b2 = s[2] - b[2];
      const int a0 = s[0] - a[0], a1 = s[1] - a[1], a2 = s[2] - a[2];
      sum += static_cast<int>(root[static_cast<size_t>(b0 * b0 + b1 * b1 + b2 * b2)]) -
             root[static_cast<size_t>(a0 * a0 + a1 * a1 + a2 * a2)];
    }
  }
  return sum;
}

}  // namespace

int PixelDistance(const uint8_t* A, const uint8_t* B) {
  return std::abs(A[2] - B[2]) + std::abs(A[1] - B[1]) + std::abs(A[0] - B[0]);
}

void TintBrush(Bitmap& Bmp, TColor Colour) {
  const int r = GetRValue(Colour), g = GetGValue(Colour), b = GetBValue(Colour);
  for (int y = 0; y < Bmp.Height(); ++y) TintRow(Bmp.ScanLine(y), Bmp.Width(), r, g, b);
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
  // 24-bit pictures (as the callers give) are compared and copied row by
  // row, on a trial patch; others on a trial of the picture's size.
  const bool rows24 = Src.BytesPerPixel() == 3 && Dst.BytesPerPixel() == 3;
  Bitmap trial, patch;
  if (!rows24) trial.SetSize(W, H);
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
          const int points = (kSteps - step) / plan.SampleDivisor + 1;
          int best = kBestScoreStart;
          for (int c = 0; c < points; ++c) {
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
        // The tint replaces every visible pixel's colour from its alpha
        // alone: the same colour again changes nothing.
        if (colour != tinted) TintBrush(stamp, colour);
        tinted = colour;
        const TRect square = Rect(X - h, Y - h, X + h, Y + h);
        const TRect covered = Rect(X - h, Y - h, X - h + stamp.Width(), Y - h + stamp.Height());
        if (rows24) {
          // The trial is only the part of the painting the square and the
          // stamp cover: small rows stay in the cache, and drawing the stamp
          // on it gives the pixels drawing it on the painting would.
          const TRect u = Union(square, covered);
          if (patch.Width() != u.Right - u.Left || patch.Height() != u.Bottom - u.Top)
            patch.SetSize(u.Right - u.Left, u.Bottom - u.Top);
          CopyPixelBlock(patch, 0, 0, Dst, u);
          patch.GetCanvas().Draw(X - h - u.Left, Y - h - u.Top, stamp);
          if (DifferenceGain(Src, Dst, patch, TPoint{u.Left, u.Top}, square) >= minGain)
            CopyPixelBlock(Dst, covered.Left, covered.Top, patch,
                           Rect(covered.Left - u.Left, covered.Top - u.Top, covered.Right - u.Left,
                                covered.Bottom - u.Top));
        } else {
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
