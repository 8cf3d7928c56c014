#include "effects/painting/painting4.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include "effects/drawing/angled_rect.h"
#include "effects/painting/brush_stamps.h"
#include "effects/painting/pixel_rows.h"
#include "imaging/canvas.h"
#include "imaging/progress.h"
#include "imaging/resample.h"
#include "imaging/runtime.h"

namespace quill {

namespace rt {
std::vector<TAngledRect> RecordedStrokes;
}  // namespace rt

namespace {

constexpr uint32_t kPainting4Seed = 1969;
constexpr double kReferenceArea = 275217.0;
constexpr int64_t kAcceptPerPixel = 96;
constexpr int kSampleGoodEnough = 4800;
constexpr int kWidestFirstStroke = 512;
constexpr int kRecordChunk = 512;
constexpr int kSmallestAnalysisSide = 3;

inline int64_t ColourError(int r, int g, int b) { return (r * r + g * g + b * b) / 3; }

// A candidate's sums over one row of its box: the pixels of the trial row t
// that hold the candidate's colour (blue, green, red), their count, and over
// them the painting's colour errors e (read from the row of measured errors)
// and the colour's errors against the source s.
struct RowSums {
  int64_t n = 0, e0 = 0, e1 = 0;
};

void GainRowPlain(const uint8_t* t, const uint8_t* s, const uint16_t* e, int count, int cb, int cg, int cr,
                  RowSums& sums) {
  for (int x = 0; x < count; ++x, t += 3, s += 3) {
    if (t[0] != cb || t[1] != cg || t[2] != cr) continue;
    ++sums.n;
    sums.e0 += e[x];
    sums.e1 += ColourError(s[2] - cr, s[1] - cg, s[0] - cb);
  }
}

#if defined(__x86_64__) && defined(__GNUC__)
#define QUILL_HAVE_AVX2_PATH 1

// (r * r + g * g + b * b) div 3 per lane of the channel differences of a and b.
__attribute__((target("avx2"))) inline __m256i LaneErrors(__m256i a, __m256i b) {
  const __m256i byte = _mm256_set1_epi32(0xff);
  const __m256i d0 = _mm256_sub_epi32(_mm256_and_si256(a, byte), _mm256_and_si256(b, byte));
  const __m256i d1 = _mm256_sub_epi32(_mm256_and_si256(_mm256_srli_epi32(a, 8), byte),
                                      _mm256_and_si256(_mm256_srli_epi32(b, 8), byte));
  const __m256i d2 = _mm256_sub_epi32(_mm256_srli_epi32(a, 16), _mm256_srli_epi32(b, 16));
  const __m256i sum = _mm256_add_epi32(_mm256_add_epi32(_mm256_mullo_epi32(d2, d2), _mm256_mullo_epi32(d1, d1)),
                                       _mm256_mullo_epi32(d0, d0));
  // Sums up to 195075 are exact in single precision, and truncating the
  // product with the single-precision third gives the integer quotient for
  // every one of them (checked for all values).
  return _mm256_cvttps_epi32(_mm256_mul_ps(_mm256_cvtepi32_ps(sum), _mm256_set1_ps(1.0f / 3.0f)));
}

__attribute__((target("avx2"))) inline int64_t LaneSum(__m256i v) {
  alignas(32) int32_t lanes[8];
  _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), v);
  int64_t sum = 0;
  for (int32_t l : lanes) sum += l;
  return sum;
}

// As GainRowPlain; `readable` (at least count) pixels may be read from the
// rows, so blocks run past the count with the lanes beyond it masked.
__attribute__((target("avx2"))) void GainRowAvx2(const uint8_t* t, const uint8_t* s, const uint16_t* e, int count,
                                                 int readable, int cb, int cg, int cr, RowSums& sums) {
  // A lane gains at most 65025 per block of eight pixels: its sums are
  // moved to 64 bits before 32768 blocks could reach the sign bit.
  constexpr int kBlocksPerFlush = 16384;
  const __m256i colour = _mm256_set1_epi32(cb | cg << 8 | cr << 16);
  const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  int x = 0;
  // Ten readable pixels keep a block's 28-byte reads inside the rows.
  while (x < count && readable - x >= 10) {
    __m256i n = _mm256_setzero_si256(), e0 = n, e1 = n;
    for (int k = 0; k < kBlocksPerFlush && x < count && readable - x >= 10; ++k, x += 8, t += 24, s += 24, e += 8) {
      const __m256i inside = _mm256_cmpgt_epi32(_mm256_set1_epi32(count - x), lane);
      const __m256i covered = _mm256_and_si256(inside, _mm256_cmpeq_epi32(EightPixels24(t), colour));
      const __m256i before = _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(e)));
      n = _mm256_sub_epi32(n, covered);
      e0 = _mm256_add_epi32(e0, _mm256_and_si256(covered, before));
      e1 = _mm256_add_epi32(e1, _mm256_and_si256(covered, LaneErrors(EightPixels24(s), colour)));
    }
    sums.n += LaneSum(n);
    sums.e0 += LaneSum(e0);
    sums.e1 += LaneSum(e1);
  }
  if (x < count) GainRowPlain(t, s, e, count - x, cb, cg, cr, sums);
}

const bool kAvx2 = __builtin_cpu_supports("avx2");
#else
const bool kAvx2 = false;
#endif

void GainRow(const uint8_t* t, const uint8_t* s, const uint16_t* e, int count, int readable, int cb, int cg, int cr,
             RowSums& sums) {
#ifdef QUILL_HAVE_AVX2_PATH
  if (kAvx2) return GainRowAvx2(t, s, e, count, readable, cb, cg, cr, sums);
#else
  (void)readable;
#endif
  GainRowPlain(t, s, e, count, cb, cg, cr, sums);
}

struct Candidate {
  int X = 0, Y = 0, Width = 0, Height = 0, Angle = 0;
  TColor Color = 0;
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
};

class Painting4Run {
 public:
  Painting4Run(Bitmap& src, Bitmap& dst, int slot0, int slot1, int slot2, int slot4, int divisor, bool preview,
               TPoint origin)
      : src_(src), dst_(dst), slot0_(slot0), slot1_(slot1), slot2_(slot2), slot4_(slot4), d_(divisor),
        preview_(preview), origin_(origin) {}

  void Run() {
    Start();
    bool stopped = false;
    if (src_.Width() >= kSmallestAnalysisSide && src_.Height() >= kSmallestAnalysisSide) stopped = !Passes();
    else PaintTinySource();
    if (stopped) StopEnding();
    else End();
  }

 private:
  // ---- A. Start ----
  void Start() {
    rt::RandomSeed = kPainting4Seed;
    // Only a full-size run starts the SVG lines afresh, so they always match
    // the recorded strokes.
    if (!preview_ && rt::Form1.EraseBackground) rt::Form1.SVGMemo.clear();
    ShowProgress(0, 100, 1, 1);
    SetSizes();
    n_ = Painting4PassCount(d_, src_.Width(), src_.Height(), slot2_);
    const int cw = (src_.Width() + 1) * d_, ch = (src_.Height() + 1) * d_;
    if (!FitsPixelBudget(cw, ch)) throw OutOfMemoryError();
    trial_.SetSize(cw, ch);
    const TColor bg = rt::Form4.ColorDialog1Color;
    canvas_.CanvasSettings().Brush.Color = bg;
    canvas_.SetSize(cw, ch);
    if (rt::Form1.EraseBackground) {
      canvas_.GetCanvas().FillRect(Rect(0, 0, cw - 1, ch - 1));
    } else {
      // The part of the drawing this run stands for: the crop in the preview,
      // the patch for the retouch brush, the whole drawing at full size.
      TPoint at{0, 0};
      if (preview_) at = rt::IsRetouchRun() ? origin_ : TPoint{rt::Form4.PreviewLeft, rt::Form4.PreviewTop};
      canvas_.GetCanvas().Draw(-at.X, -at.Y, rt::Form1.Image2);
    }
    dst_.CanvasSettings().Brush.Color = bg;
    if (rt::Form1.EraseBackground) dst_.Fill(bg);
  }

  void SetSizes() {
    const Painting4Sizes s = Painting4StrokeSizes(slot0_, slot1_, d_);
    minSize_ = s.MinSize;
    maxSize_ = s.MaxSize;
  }

  // A picture too small for a stroke: the source at the drawing's size.
  void PaintTinySource() {
    if (!src_.Empty()) canvas_.GetCanvas().StretchDraw(Rect(0, 0, canvas_.Width(), canvas_.Height()), src_);
  }

  // ---- B. Passes; false on a stop ----
  bool Passes() {
    int refreshes = 1;
    for (int k = 0; k <= n_; ++k) {
      if (d_ > 1) ChangeDivisor(k);
      // A source whose size does not match the divisor may give analysis
      // pictures too small for a stroke: the run ends with what it has.
      if (dst_.Width() < kSmallestAnalysisSide || dst_.Height() < kSmallestAnalysisSide) return true;
      const int attempts = 15 * k / n_ + 1;
      for (int l = 0; l <= attempts; ++l) {
        if (!Attempt(k)) return false;
        Reports(k, l);
      }
      if (16 * k / n_ > refreshes) {
        ++refreshes;
        ResizeBilinear(canvas_, dst_);
        errorsMeasured_ = false;
      }
    }
    return true;
  }

  void ChangeDivisor(int k) {
    const int v = (100 - k * 100 / n_) / 20;
    if (v == d_) return;
    d_ = std::max(v, 1);
    const Bitmap& source = rt::Form1.Image1;
    const int w = preview_ ? rt::Form4.PreviewCropWidth : source.Width();
    const int h = preview_ ? rt::Form4.PreviewCropHeight : source.Height();
    src_.SetSize(w / d_, h / d_);
    ResizeBilinear(dst_, trial_);
    dst_.SetSize(src_.Width(), src_.Height());
    dst_.GetCanvas().StretchDraw(Rect(0, 0, dst_.Width(), dst_.Height()), trial_);
    if (!preview_) {
      ResizeBilinear(source, src_);
    } else {
      const int cw = trial_.Width(), ch = trial_.Height();
      trial_.SetSize(w, h);
      const int pl = rt::Form4.PreviewLeft, pt = rt::Form4.PreviewTop;
      trial_.GetCanvas().CopyRect(Rect(0, 0, w, h), source, Rect(pl, pt, pl + w, pt + h));
      ResizeBilinear(trial_, src_);
      trial_.SetSize(cw, ch);
    }
    errorsMeasured_ = false;
    SetSizes();
  }

  bool StopNow() {
    if (preview_ && !rt::Form4.Visible && !rt::Form1.ManualBrushMode) rt::Form2.StopRequested = true;
    return rt::Form2.StopRequested;
  }

  // ---- C. One stroke attempt; false on a stop ----
  bool Attempt(int k) {
    bool kept = false;
    int64_t best = 0;
    Candidate winner;
    const int c = k <= n_ / 4 ? slot4_ + 1 : 7 * slot4_ + 1;
    const int W = dst_.Width(), H = dst_.Height();
    const int samples = 8 * k / n_ + 1;
    const bool wideFirst = k < n_ / 4 && rt::Form1.EraseBackground;
    const int q = k < 3 * n_ / 10 ? 2 : k < 5 * n_ / 10 ? 16 : k < 7 * n_ / 10 ? 3 : k < 8 * n_ / 10 ? 12 : 5;
    for (int i = 0; i <= c; ++i) {
      if (StopNow()) return false;
      Candidate cand;
      cand.X = rt::Random(W - 2) + 2;
      cand.Y = rt::Random(H - 2) + 2;
      int bestE = 0;
      for (int s = 0; s < samples && bestE <= kSampleGoodEnough; ++s) {
        const int px = rt::Random(W - 2) + 2, py = rt::Random(H - 2) + 2;
        const uint8_t* a = src_.ScanLine(py) + static_cast<size_t>(px) * 3;
        const uint8_t* b = dst_.ScanLine(py) + static_cast<size_t>(px) * 3;
        const int e = static_cast<int>(ColourError(a[2] - b[2], a[1] - b[1], a[0] - b[0]));
        if (e > bestE) {
          bestE = e;
          cand.X = px;
          cand.Y = py;
        }
      }
      if (wideFirst) cand.Width = std::min(std::max(3 * maxSize_, std::max(src_.Width(), src_.Height()) / 10),
                                           kWidestFirstStroke);
      else cand.Width = rt::Random(maxSize_ * (n_ - k)) / n_ + minSize_;
      cand.Height = rt::Random(cand.Width) + cand.Width / q + 1;
      const uint8_t* cp = src_.ScanLine(cand.Y) + static_cast<size_t>(cand.X) * 3;
      cand.Color = RGB(cp[2], cp[1], cp[0]);
      cand.Angle = rt::Random(360);
      DrawAngledRect(cand.X, cand.Y, cand.Width, cand.Height, cand.Angle, trial_, cand.Color, cand.Left, cand.Top,
                     cand.Right, cand.Bottom);
      cand.Left = std::max(cand.Left, 0);
      cand.Top = std::max(cand.Top, 0);
      cand.Right = std::min(cand.Right, W - 1);
      cand.Bottom = std::min(cand.Bottom, H - 1);
      const int64_t gain = Gain(cand);
      RestoreTrial(cand);
      if (gain / coveredCount_ > kAcceptPerPixel && gain > best) {
        best = gain;
        winner = cand;
        kept = true;
      }
      rt::host().ProcessMessages();
    }
    if (kept) Commit(winner);
    return true;
  }

  // E0 - E1 over the trial pixels of the candidate's colour inside its box;
  // coveredCount_ holds 1 + those pixels. Both sums are taken in one pass
  // row by row: E1 only grows, so stopping its sum once the candidate can no
  // longer beat the best gain (as a column-wise pass may) decides nothing
  // the full sums do not, and one cache-friendly pass costs less.
  int64_t Gain(const Candidate& c) {
    const int cr = GetRValue(c.Color), cg = GetGValue(c.Color), cb = GetBValue(c.Color);
    if (!errorsMeasured_) MeasureErrors();
    RowSums sums;
    const size_t first = static_cast<size_t>(c.Left) * 3;
    // The analysis pictures' rows end first; the trial is the canvas's size.
    const int readable = std::min({src_.Width(), dst_.Width(), trial_.Width()}) - c.Left;
    const size_t W = static_cast<size_t>(dst_.Width());
    for (int y = c.Top; y <= c.Bottom; ++y)
      GainRow(trial_.ScanLine(y) + first, src_.ScanLine(y) + first, errors_.data() + y * W + c.Left,
              c.Right - c.Left + 1, readable, cb, cg, cr, sums);
    coveredCount_ = 1 + sums.n;
    return sums.e0 - sums.e1;
  }

  // The colour error of the analysis painting against the source at every
  // analysis pixel: what a candidate's error before sums over its pixels.
  // Measured anew whenever either picture changes as a whole, and over a
  // kept stroke's box (with room for the outline's pen and rounded corners).
  void MeasureErrors() {
    errors_.resize(static_cast<size_t>(dst_.Width()) * dst_.Height());
    MeasureErrors(0, 0, dst_.Width(), dst_.Height());
    errorsMeasured_ = true;
  }
  void MeasureErrors(int x0, int y0, int x1, int y1) {
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, dst_.Width());
    y1 = std::min(y1, dst_.Height());
    for (int y = y0; y < y1; ++y) {
      const uint8_t* s = src_.ScanLine(y) + static_cast<size_t>(x0) * 3;
      const uint8_t* p = dst_.ScanLine(y) + static_cast<size_t>(x0) * 3;
      uint16_t* e = errors_.data() + static_cast<size_t>(y) * dst_.Width() + x0;
      for (int x = x0; x < x1; ++x, s += 3, p += 3)
        *e++ = static_cast<uint16_t>(ColourError(s[2] - p[2], s[1] - p[1], s[0] - p[0]));
    }
  }

  // The trial bitmap gets back the analysis painting over the candidate's box
  // and a one-pixel border above and to the left (a rectangle copy: right
  // and bottom edges exclusive).
  void RestoreTrial(const Candidate& c) {
    CopyPixelRows(trial_, dst_, Rect(c.Left - 1, c.Top - 1, c.Right + 1, c.Bottom + 1));
  }

  // ---- D. Commit of the best candidate ----
  void Commit(const Candidate& c) {
    const bool custom = rt::Form4.UseCustomBrushes;
    const int brush = custom ? rt::Random(static_cast<int>(rt::CustBrushForm.CustomBrushes.size())) : rt::Random(4);
    int l = 0, t = 0, r = 0, b = 0;
    DrawAngledRect(c.X, c.Y, c.Width, c.Height, c.Angle, dst_, c.Color, l, t, r, b);
    if (errorsMeasured_) {
      const int m = 2 + dst_.CanvasSettings().Pen.Width;
      MeasureErrors(l - m, t - m, r + m + 1, b + m + 1);
    }
    CopyPixelRows(trial_, canvas_, Rect(d_ * l, d_ * t, d_ * r + 1, d_ * b + 1));
    if (records_.size() % kRecordChunk == 0) records_.reserve(records_.size() + kRecordChunk);
    TAngledRect rec;
    rec.X = c.X;
    rec.Y = c.Y;
    rec.Width = c.Width;
    rec.Height = c.Height;
    rec.Angle = c.Angle;
    rec.Color = static_cast<int32_t>(c.Color);
    rec.Left = c.Left;
    rec.Right = c.Right;
    rec.Top = c.Top;
    rec.Bottom = c.Bottom;
    rec.PassDivisor = d_;
    rec.Brush = brush;
    records_.push_back(rec);
    const double d = d_;
    if (custom) StampCustomBrush(d * c.X, d * c.Y, d * c.Width, d * c.Height, c.Angle, canvas_,
                                 GetRValue(c.Color), GetGValue(c.Color), GetBValue(c.Color), brush);
    else StampBuiltinBrush(d * c.X, d * c.Y, d * c.Width, d * c.Height, c.Angle, canvas_, GetRValue(c.Color),
                           GetGValue(c.Color), GetBValue(c.Color), brush);
  }

  // ---- E. Reports after each attempt ----
  void Reports(int k, int l) {
    if (preview_) {
      if (k % 10 == 0 && l % 10 == 0) {
        ResizeBilinear(canvas_, rt::Form4.PreviewResult);
        ShowPreviewProgress(canvas_, k * 100 / n_);
      }
    } else if ((k + 2) % 15 == 0 && l == 0) {
      ShowDrawing();
    }
    ShowProgress(k * 100 / n_, 100, 1, 1);
    rt::host().ProcessMessages();
  }

  void ShowDrawing() {
    // The 24-bit stroke canvas drawn at (0, 0): a copy, row by row.
    if (canvas_.BytesPerPixel() == 3)
      CopyPixelRows(rt::Form1.Image2, canvas_, Rect(0, 0, canvas_.Width(), canvas_.Height()));
    else
      rt::Form1.Image2.GetCanvas().Draw(0, 0, canvas_);
    rt::host().RefreshDrawing();
  }

  // The kept strokes go into the record and the SVG lines, together.
  void KeepRecords() {
    rt::Form4.Image13.Visible = true;
    for (const TAngledRect& r : records_) {
      const double p = r.PassDivisor;
      AppendSvgPolygon(r.X * p, r.Y * p, r.Width * p, r.Height * p, r.Angle, rt::Form1.Image2,
                       static_cast<TColor>(r.Color), static_cast<TColor>(r.Color));
    }
    rt::Form4.Image12.Visible = true;
    if (rt::Form1.EraseBackground) rt::RecordedStrokes = records_;
    else rt::RecordedStrokes.insert(rt::RecordedStrokes.end(), records_.begin(), records_.end());
  }

  // ---- F. End ----
  void End() {
    if (preview_) {
      // The preview's caller shows PreviewResult: give it the finished canvas,
      // not the one of the last periodic report.
      if (!rt::IsRetouchRun()) ResizeBilinear(canvas_, rt::Form4.PreviewResult);
      ShowPreviewProgress(canvas_, 100);
    } else {
      ShowDrawing();
    }
    if (rt::Form1.ManualBrushMode) dst_.GetCanvas().Draw(0, 0, canvas_);
    records_.shrink_to_fit();
    if (!preview_) KeepRecords();
    trial_.Clear();
    canvas_.Clear();
    rt::host().ProcessMessages();
  }

  void StopEnding() {
    trial_.Clear();
    canvas_.Clear();
    ShowProgress(101, 100, 1, 1);
    rt::Form1.Busy = false;
    records_.shrink_to_fit();
    if (!preview_) KeepRecords();
  }

  Bitmap& src_;
  Bitmap& dst_;
  const int slot0_, slot1_, slot2_, slot4_;
  int d_;
  const bool preview_;
  const TPoint origin_;
  int n_ = 1;
  int minSize_ = 1, maxSize_ = 2;
  int64_t coveredCount_ = 1;
  std::vector<uint16_t> errors_;  // dst_'s size, row after row
  bool errorsMeasured_ = false;
  Bitmap trial_;
  Bitmap canvas_;
  std::vector<TAngledRect> records_;
};

}  // namespace

Painting4Sizes Painting4StrokeSizes(int Slot0, int Slot1, int d) {
  Painting4Sizes s{Slot0 / d + 1, Slot1 / d + 1};
  if (s.MinSize > s.MaxSize) s.MaxSize = s.MinSize + 1;
  return s;
}

int Painting4PassCount(int d, int W0, int H0, int Slot2) {
  const int64_t P = static_cast<int64_t>(d) * d * W0 * H0;
  const double v = std::sqrt(static_cast<double>(P) / kReferenceArea) * 100.0 * (8 * Slot2 + 1);
  return static_cast<int>(static_cast<int64_t>(std::floor(v)) / 100) + 1;
}

int Painting4PassDivisor(int k, int N) { return std::max((100 - k * 100 / N) / 20, 1); }

void ApplyPainting4(Bitmap& Src, Bitmap& Dst, int Slot0, int Slot1, int Slot2, int /*Slot3*/, int Slot4,
                    int Divisor, bool Preview, TPoint PatchOrigin) {
  Painting4Run(Src, Dst, Slot0, Slot1, Slot2, Slot4, std::max(Divisor, 1), Preview, PatchOrigin).Run();
}

}  // namespace quill
