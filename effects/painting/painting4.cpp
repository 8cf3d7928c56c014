#include "effects/painting/painting4.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include "effects/drawing/angled_rect.h"
#include "effects/painting/brush_stamps.h"
#include "effects/painting/pixel_rows.h"
#include "imaging/canvas.h"
#include "imaging/parallel.h"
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

// The side-by-side judge marks, for each analysis pixel, the first candidate
// to paint it in the attempt, as the attempt's first number plus the
// candidate's index (a mark below the first number is an earlier attempt's:
// nothing painted yet), and in the top bit whether pen pixels are left there.
constexpr uint32_t kMarkNumber = 0x7fffffffu;
constexpr uint32_t kLeftMark = 0x80000000u;

// Candidate i, the attempt's first number being base, meets pixel x of a
// row of marks f: the trial as the attempt began (0), the painting copied
// back (1), or a pixel to look up among the pen pixels left (2).
inline int Source(const uint32_t* f, int x, uint32_t base, int i) {
  const uint32_t v = f[x];
  if ((v & kMarkNumber) - base >= static_cast<uint32_t>(i)) return 0;  // wraps below base
  return v & kLeftMark ? 2 : 1;
}

// Row o of n pixels as candidate i meets it: from d where an earlier
// candidate painted the pixel, else from t; true when a pixel of the row is
// to be looked up (the caller then overwrites those).
bool MeetRowPlain(uint8_t* o, const uint8_t* t, const uint8_t* d, const uint32_t* f, int n, uint32_t base, int i) {
  bool lookUp = false;
  for (int x = 0; x < n; ++x, o += 3, t += 3, d += 3) {
    const int source = Source(f, x, base, i);
    const uint8_t* from = source == 0 ? t : d;
    lookUp = lookUp || source == 2;
    o[0] = from[0];
    o[1] = from[1];
    o[2] = from[2];
  }
  return lookUp;
}

#ifdef QUILL_HAVE_AVX2_PATH
// Eight pixels at a time: each pixel's choice spread over its three bytes.
__attribute__((target("avx2"))) bool MeetRowAvx2(uint8_t* o, const uint8_t* t, const uint8_t* d,
                                                 const uint32_t* f, int n, uint32_t base, int i) {
  const __m256i first = _mm256_set1_epi32(static_cast<int32_t>(base));
  const __m256i last = _mm256_set1_epi32(i - 1);
  const __m256i number = _mm256_set1_epi32(static_cast<int32_t>(kMarkNumber));
  const __m128i spread0 = _mm_setr_epi8(0, 0, 0, 2, 2, 2, 4, 4, 4, 6, 6, 6, 8, 8, 8, 10);
  const __m128i spread1 = _mm_setr_epi8(10, 10, 12, 12, 12, 14, 14, 14, -1, -1, -1, -1, -1, -1, -1, -1);
  __m256i lookUp = _mm256_setzero_si256();
  int x = 0;
  for (; x + 8 <= n; x += 8, o += 24, t += 24, d += 24) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(f + x));
    const __m256i k = _mm256_sub_epi32(_mm256_and_si256(v, number), first);
    // k <= i - 1 unsigned: painted by an earlier candidate of this attempt.
    const __m256i before = _mm256_cmpeq_epi32(_mm256_min_epu32(k, last), k);
    lookUp = _mm256_or_si256(lookUp, _mm256_and_si256(before, v));
    // Eight 32-bit choices as eight 16-bit ones, in order.
    const __m256i packed = _mm256_permute4x64_epi64(_mm256_packs_epi32(before, before), 0x08);
    const __m128i choice = _mm256_castsi256_si128(packed);
    const __m128i a = _mm_blendv_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(t)),
                                      _mm_loadu_si128(reinterpret_cast<const __m128i*>(d)),
                                      _mm_shuffle_epi8(choice, spread0));
    const __m128i b = _mm_blendv_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(t + 16)),
                                      _mm_loadl_epi64(reinterpret_cast<const __m128i*>(d + 16)),
                                      _mm_shuffle_epi8(choice, spread1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o), a);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(o + 16), b);
  }
  const bool tail = MeetRowPlain(o, t, d, f + x, n - x, base, i);
  // The top bit of a lane painted before: a pen pixel to look up.
  return tail || _mm256_movemask_ps(_mm256_castsi256_ps(lookUp)) != 0;
}
#endif

bool MeetRow(uint8_t* o, const uint8_t* t, const uint8_t* d, const uint32_t* f, int n, uint32_t base, int i) {
#ifdef QUILL_HAVE_AVX2_PATH
  // The first candidate meets the trial alone (and i - 1 would wrap).
  if (kAvx2 && i > 0) return MeetRowAvx2(o, t, d, f, n, base, i);
#endif
  return MeetRowPlain(o, t, d, f, n, base, i);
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

  // What the candidates of one attempt share.
  struct AttemptPlan {
    int Count = 0;  // candidates 0..Count
    int Samples = 1;
    bool WideFirst = false;
    int Q = 2;
  };

  AttemptPlan PlanAttempt(int k) const {
    AttemptPlan a;
    a.Count = k <= n_ / 4 ? slot4_ + 1 : 7 * slot4_ + 1;
    a.Samples = 8 * k / n_ + 1;
    a.WideFirst = k < n_ / 4 && rt::Form1.EraseBackground;
    a.Q = k < 3 * n_ / 10 ? 2 : k < 5 * n_ / 10 ? 16 : k < 7 * n_ / 10 ? 3 : k < 8 * n_ / 10 ? 12 : 5;
    return a;
  }

  // A candidate's numbers, drawn from the generator in their order: the
  // centre (the worst of a few samples), the size, the colour under the
  // centre and the angle. None of them depends on a gain.
  Candidate DrawCandidate(int k, const AttemptPlan& a) {
    const int W = dst_.Width(), H = dst_.Height();
    Candidate cand;
    cand.X = rt::Random(W - 2) + 2;
    cand.Y = rt::Random(H - 2) + 2;
    int bestE = 0;
    for (int s = 0; s < a.Samples && bestE <= kSampleGoodEnough; ++s) {
      const int px = rt::Random(W - 2) + 2, py = rt::Random(H - 2) + 2;
      const uint8_t* p = src_.ScanLine(py) + static_cast<size_t>(px) * 3;
      const uint8_t* b = dst_.ScanLine(py) + static_cast<size_t>(px) * 3;
      const int e = static_cast<int>(ColourError(p[2] - b[2], p[1] - b[1], p[0] - b[0]));
      if (e > bestE) {
        bestE = e;
        cand.X = px;
        cand.Y = py;
      }
    }
    if (a.WideFirst) cand.Width = std::min(std::max(3 * maxSize_, std::max(src_.Width(), src_.Height()) / 10),
                                           kWidestFirstStroke);
    else cand.Width = rt::Random(maxSize_ * (n_ - k)) / n_ + minSize_;
    cand.Height = rt::Random(cand.Width) + cand.Width / a.Q + 1;
    const uint8_t* cp = src_.ScanLine(cand.Y) + static_cast<size_t>(cand.X) * 3;
    cand.Color = RGB(cp[2], cp[1], cp[0]);
    cand.Angle = rt::Random(360);
    return cand;
  }

  // The box, cut to the analysis picture.
  void ClipBox(Candidate& c) const {
    c.Left = std::max(c.Left, 0);
    c.Top = std::max(c.Top, 0);
    c.Right = std::min(c.Right, dst_.Width() - 1);
    c.Bottom = std::min(c.Bottom, dst_.Height() - 1);
  }

  // The winner so far, by the rule of the serial judge.
  static bool Beats(int64_t gain, int64_t covered, int64_t best) {
    return gain / covered > kAcceptPerPixel && gain > best;
  }

  // Every candidate's numbers are drawn first, with the stop looked at and
  // the messages pumped after each as before; then the candidates are
  // judged, one after the other on the trial or side by side, and the
  // winner is the first of the best gains.
  bool Attempt(int k) {
    const AttemptPlan a = PlanAttempt(k);
    const int count = a.Count + 1;
    if (judged_.size() < static_cast<size_t>(count)) judged_.resize(static_cast<size_t>(count));
    int64_t pixels = 0;
    for (int i = 0; i < count; ++i) {
      if (StopNow()) return false;
      Judged& j = judged_[static_cast<size_t>(i)];
      j.Cand = DrawCandidate(k, a);
      Place(j);
      pixels += static_cast<int64_t>(std::max(j.Cand.Right - j.Cand.Left + 1, 0)) *
                std::max(j.Cand.Bottom - j.Cand.Top + 1, 0);
      rt::host().ProcessMessages();
    }
    if (!errorsMeasured_) MeasureErrors();
    const int64_t ranges =
        CanJudgeSideBySide() ? std::min<int64_t>(pixels / kPixelsPerRange, 4 * ThreadCount()) : 1;
    if (ranges <= 1 || !JudgeSideBySide(count, static_cast<int>(ranges))) JudgeInOrder(count);
    bool kept = false;
    int64_t best = 0;
    Candidate winner;
    for (int i = 0; i < count; ++i) {
      const Judged& j = judged_[static_cast<size_t>(i)];
      if (Beats(j.Gain, j.Covered, best)) {
        best = j.Gain;
        winner = j.Cand;
        kept = true;
      }
    }
    if (kept) Commit(winner);
    return true;
  }

  // Each candidate drawn on the trial, summed, and the painting copied back.
  void JudgeInOrder(int count) {
    for (int i = 0; i < count; ++i) {
      Judged& j = judged_[static_cast<size_t>(i)];
      const Candidate& c = j.Cand;
      DrawMoved(trial_, j, 0, 0);
      const size_t first = static_cast<size_t>(c.Left) * 3;
      // The analysis pictures' rows end first; the trial is the canvas's size.
      const int readable = std::min({src_.Width(), dst_.Width(), trial_.Width()}) - c.Left;
      j.Gain = Gain(
          c, [&](int y) { return trial_.ScanLine(y) + first; }, readable, j.Covered);
      RestoreTrial(c);
    }
  }

  // E0 - E1 over the trial pixels of the candidate's colour inside its box;
  // `covered` receives 1 + those pixels. TrialRow(y) is the trial's row y
  // from the box's left column on, `readable` pixels long. Both sums are
  // taken in one pass row by row: E1 only grows, so stopping its sum once
  // the candidate can no longer beat the best gain (as a column-wise pass
  // may) decides nothing the full sums do not, and one cache-friendly pass
  // costs less.
  template <typename TrialRow>
  int64_t Gain(const Candidate& c, TrialRow trialRow, int readable, int64_t& covered) const {
    const int cr = GetRValue(c.Color), cg = GetGValue(c.Color), cb = GetBValue(c.Color);
    RowSums sums;
    const size_t first = static_cast<size_t>(c.Left) * 3;
    readable = std::min({readable, src_.Width() - c.Left, dst_.Width() - c.Left});
    const size_t W = static_cast<size_t>(dst_.Width());
    for (int y = c.Top; y <= c.Bottom; ++y)
      GainRow(trialRow(y), src_.ScanLine(y) + first, errors_.data() + y * W + c.Left, c.Right - c.Left + 1,
              readable, cb, cg, cr, sums);
    covered = 1 + sums.n;
    return sums.e0 - sums.e1;
  }

  // ---- Judging an attempt's candidates side by side ----
  //
  // The serial judge draws each candidate on the trial bitmap, sums it and
  // copies the painting back over the candidate's box and a one-pixel border
  // above and to the left. The pen may leave pixels outside that (a rounded
  // corner one pixel beyond the box): the trial a candidate is judged on is
  // the trial of the attempt's start, with the painting copied back over the
  // restored rectangles of the candidates before it and their leftover pen
  // pixels on top, in order. Every candidate is judged here on its own copy
  // of exactly that, a thread's buffer holding the box, and the trial is
  // left as the serial judge leaves it. Pixels of the trial outside the
  // analysis picture are never read before they are painted anew, so pen
  // pixels there are not kept.

  // A pen pixel a candidate leaves outside its restored rectangle, and the
  // first later candidate that paints over it again (kNoKill: none).
  static constexpr int kNoKill = 0x7fffffff;
  struct LeftPixel {
    int X = 0, Y = 0;
    int Kill = kNoKill;
  };
  // Every pen pixel left in the attempt, by analysis pixel and then by
  // candidate.
  struct LeftEntry {
    size_t At;
    int By;
    LeftPixel* Pixel;
    bool operator<(const LeftEntry& o) const { return At != o.At ? At < o.At : By < o.By; }
  };

  struct Judged {
    Candidate Cand;
    std::array<TPoint, 4> Corners;
    TRect Restored;  // right and bottom exclusive, on the analysis picture
    std::vector<LeftPixel> Left;
    std::vector<int> Later;  // scratch of FindLeftPixels
    int64_t Gain = 0, Covered = 1;
  };

  // Work bitmaps for the threads of one ParallelFor: a range takes one no
  // other range running at the same time holds, and gives it back.
  class Buffers {
   public:
    explicit Buffers(int count) : bitmaps_(static_cast<size_t>(count)), busy_(static_cast<size_t>(count)) {}
    Bitmap& Take() {
      for (;;)
        for (size_t i = 0; i < busy_.size(); ++i) {
          bool expected = false;
          if (busy_[i].compare_exchange_strong(expected, true)) return bitmaps_[i];
        }
    }
    void Give(Bitmap& b) { busy_[static_cast<size_t>(&b - bitmaps_.data())].store(false); }
    int Count() const { return static_cast<int>(bitmaps_.size()); }

   private:
    std::vector<Bitmap> bitmaps_;
    std::vector<std::atomic<bool>> busy_;
  };

  // At least w x h (24-bit), growing only: its pixels outside what a caller
  // writes are never read.
  static void Reserve(Bitmap& b, int w, int h) {
    if (b.Width() >= w && b.Height() >= h) return;
    b.SetSize(std::max(b.Width(), w), std::max(b.Height(), h));
  }

  // Side by side: pixels of the candidates' boxes per range of candidates,
  // so that a range's work outweighs handing it to another thread.
  static constexpr int64_t kPixelsPerRange = 32768;

  // The marks take four bytes for each analysis pixel: larger pictures are
  // judged in order.
  static constexpr int64_t kMostMarkedPixels = int64_t{1} << 25;

  bool CanJudgeSideBySide() const {
    return ThreadCount() > 1 && static_cast<int64_t>(dst_.Width()) * dst_.Height() <= kMostMarkedPixels &&
           src_.BytesPerPixel() == 3 && dst_.BytesPerPixel() == 3 &&
           trial_.BytesPerPixel() == 3 && trial_.Width() >= dst_.Width() &&
           trial_.Height() >= dst_.Height() && src_.Width() >= dst_.Width() && src_.Height() >= dst_.Height();
  }

  // The candidate's polygon on b, moved by (-dx, -dy), drawn as DrawAngledRect
  // draws it on the trial.
  void DrawMoved(Bitmap& b, const Judged& j, int dx, int dy) const {
    TPoint p[4];
    for (int i = 0; i < 4; ++i) p[i] = Point(j.Corners[i].X - dx, j.Corners[i].Y - dy);
    b.CanvasSettings().Pen = trial_.CanvasSettings().Pen;
    b.CanvasSettings().Brush = trial_.CanvasSettings().Brush;
    Canvas canvas = b.GetCanvas();
    canvas.Pen().Color = j.Cand.Color;
    canvas.Brush().Color = j.Cand.Color;
    canvas.Polygon(p, 4);
  }

  // The candidate's corners, its box cut to the analysis picture and the
  // rectangle the serial judge copies the painting back over.
  void Place(Judged& j) const {
    Candidate& c = j.Cand;
    j.Corners = AngledRectCorners(c.X, c.Y, c.Width, c.Height, c.Angle);
    AngledRectBox(c.X, c.Y, c.Width, c.Height, c.Angle, c.Left, c.Top, c.Right, c.Bottom);
    ClipBox(c);
    j.Restored = Rect(std::max(c.Left - 1, 0), std::max(c.Top - 1, 0), std::min(c.Right + 1, dst_.Width()),
                      std::min(c.Bottom + 1, dst_.Height()));
  }

  // The pen pixels candidate i leaves on the analysis picture outside its
  // restored rectangle: its polygon drawn on a strip of scratch painted
  // first in another colour, for every strip of its corners' box (widened
  // by the pen) outside that rectangle.
  void FindLeftPixels(int i, Bitmap& scratch) {
    Judged& j = judged_[static_cast<size_t>(i)];
    const Candidate& c = j.Cand;
    const int W = dst_.Width(), H = dst_.Height();
    j.Left.clear();
    const int pen = trial_.CanvasSettings().Pen.Width;
    const int m = pen <= 1 ? 0 : pen;
    int x0 = j.Corners[0].X, x1 = x0, y0 = j.Corners[0].Y, y1 = y0;
    for (const TPoint& p : j.Corners) {
      x0 = std::min(x0, p.X);
      x1 = std::max(x1, p.X);
      y0 = std::min(y0, p.Y);
      y1 = std::max(y1, p.Y);
    }
    // Right and bottom exclusive from here on.
    x0 = std::max(x0 - m, 0);
    y0 = std::max(y0 - m, 0);
    x1 = std::min(x1 + m + 1, W);
    y1 = std::min(y1 + m + 1, H);
    const TRect& r = j.Restored;
    const uint8_t cr = GetRValue(c.Color), cg = GetGValue(c.Color), cb = GetBValue(c.Color);
    auto Strip = [&](int sx0, int sy0, int sx1, int sy1) {
      if (sx0 >= sx1 || sy0 >= sy1) return;
      const int w = sx1 - sx0, h = sy1 - sy0;
      Reserve(scratch, w, h);
      for (int y = 0; y < h; ++y) {
        uint8_t* p = scratch.ScanLine(y);
        for (int x = 0; x < w; ++x, p += 3) {
          p[0] = static_cast<uint8_t>(~cb);
          p[1] = cg;
          p[2] = cr;
        }
      }
      DrawMoved(scratch, j, sx0, sy0);
      for (int y = 0; y < h; ++y) {
        const uint8_t* p = scratch.ScanLine(y);
        for (int x = 0; x < w; ++x, p += 3)
          if (p[0] == cb) j.Left.push_back(LeftPixel{sx0 + x, sy0 + y, kNoKill});
      }
    };
    const int my0 = std::max(y0, r.Top), my1 = std::min(y1, r.Bottom);
    if (my0 >= my1) {
      Strip(x0, y0, x1, y1);
    } else {
      Strip(x0, y0, x1, my0);
      Strip(x0, my1, x1, y1);
      Strip(x0, my0, std::min(x1, r.Left), my1);
      Strip(std::max(x0, r.Right), my0, x1, my1);
    }
    if (j.Left.empty()) return;
    // The first later candidate to copy the painting back over each, among
    // those whose rectangles meet the strips.
    std::vector<int>& later = j.Later;
    later.clear();
    for (int k = i + 1; k < activeCount_; ++k) {
      const TRect& o = judged_[static_cast<size_t>(k)].Restored;
      if (o.Left < x1 && o.Right > x0 && o.Top < y1 && o.Bottom > y0) later.push_back(k);
    }
    for (LeftPixel& q : j.Left) {
      q.Kill = kNoKill;
      for (int k : later) {
        const TRect& o = judged_[static_cast<size_t>(k)].Restored;
        if (q.X >= o.Left && q.X < o.Right && q.Y >= o.Top && q.Y < o.Bottom) {
          q.Kill = k;
          break;
        }
      }
    }
  }

  // Candidate i's pixel at (x, y), painted by an earlier candidate: a pen
  // pixel left, when the last of them before i, else the painting.
  void LeftOrPainted(int y, int x, int i, uint8_t* o) const {
    const size_t at = static_cast<size_t>(y) * dst_.Width() + x;
    // The last pen pixel left there before i, if nothing painted it since.
    auto e = std::lower_bound(left_.begin(), left_.end(), LeftEntry{at, i, nullptr});
    if (e != left_.begin() && (e - 1)->At == at && i <= (e - 1)->Pixel->Kill) {
      const TColor pen = judged_[static_cast<size_t>((e - 1)->By)].Cand.Color;
      o[0] = GetBValue(pen);
      o[1] = GetGValue(pen);
      o[2] = GetRValue(pen);
      return;
    }
    std::memcpy(o, dst_.ScanLine(y) + static_cast<size_t>(x) * 3, 3);
  }

  // Candidate i's gain on buffer b: the trial it would meet over its box,
  // then its polygon.
  void JudgeOne(int i, Bitmap& b) {
    Judged& j = judged_[static_cast<size_t>(i)];
    const Candidate& c = j.Cand;
    const int bw = c.Right - c.Left + 1, bh = c.Bottom - c.Top + 1;
    if (bw <= 0 || bh <= 0) {
      j.Gain = 0;
      j.Covered = 1;
      return;
    }
    Reserve(b, bw, bh);
    const size_t W = static_cast<size_t>(dst_.Width());
    const size_t first = static_cast<size_t>(c.Left) * 3;
    for (int y = c.Top; y <= c.Bottom; ++y) {
      uint8_t* o = b.ScanLine(y - c.Top);
      const uint8_t* t = trial_.ScanLine(y) + first;
      const uint8_t* d = dst_.ScanLine(y) + first;
      const uint32_t* f = marks_.data() + y * W + c.Left;
      if (!MeetRow(o, t, d, f, bw, base_, i)) continue;
      for (int x = 0; x < bw; ++x)
        if (Source(f, x, base_, i) == 2) LeftOrPainted(y, c.Left + x, i, o + static_cast<size_t>(x) * 3);
    }
    DrawMoved(b, j, c.Left, c.Top);
    j.Gain = Gain(
        c, [&](int y) { return b.ScanLine(y - c.Top); }, b.Width(), j.Covered);
  }

  // False, judging nothing, when the marks find no memory.
  bool JudgeSideBySide(int count, int ranges) {
    activeCount_ = count;
    const size_t W = static_cast<size_t>(dst_.Width());
    const size_t area = W * static_cast<size_t>(dst_.Height());
    // A fresh first number for the attempt; marks start over before they
    // could reach the top bit.
    if (marks_.size() != area || base_ > kMarkNumber - 2 * static_cast<uint32_t>(count)) {
      try {
        marks_.assign(area, 0);
      } catch (const std::bad_alloc&) {
        marks_ = std::vector<uint32_t>();
        return false;
      }
      base_ = 1;
    } else {
      base_ += static_cast<uint32_t>(count);
    }
    if (!buffers_ || buffers_->Count() != ThreadCount()) buffers_ = std::make_unique<Buffers>(ThreadCount());
    Buffers& buffers = *buffers_;
    const int grain = (count + ranges - 1) / ranges;
    const int chunks = (count + grain - 1) / grain;
    const int H = dst_.Height();
    const int bandRows = std::max(8, (H + ranges - 1) / ranges);
    const int bands = (H + bandRows - 1) / bandRows;
    // The pen pixels each candidate leaves, with the first later candidate
    // to copy the painting back over each; beside them, rows apart, each
    // pixel marked with the first candidate to copy the painting back over it.
    ParallelFor(0, chunks + bands, 1, [&](int c, int) {
      if (c < chunks) {
        Bitmap& scratch = buffers.Take();
        for (int i = c * grain; i < std::min(count, (c + 1) * grain); ++i) FindLeftPixels(i, scratch);
        buffers.Give(scratch);
        return;
      }
      const int top = (c - chunks) * bandRows, bottom = std::min(H, top + bandRows);
      for (int i = count - 1; i >= 0; --i) {
        const TRect& r = judged_[static_cast<size_t>(i)].Restored;
        const uint32_t mark = base_ + static_cast<uint32_t>(i);
        for (int y = std::max(r.Top, top); y < std::min(r.Bottom, bottom); ++y)
          std::fill(marks_.begin() + static_cast<ptrdiff_t>(y * W + r.Left),
                    marks_.begin() + static_cast<ptrdiff_t>(y * W + r.Right), mark);
      }
    });
    // The pen pixels left: each pixel's first candidate is the first to copy
    // the painting back over it or to leave a pen pixel on it, and each pen
    // pixel's end the first later candidate to do either.
    left_.clear();
    for (int i = 0; i < count; ++i)
      for (LeftPixel& q : judged_[static_cast<size_t>(i)].Left)
        left_.push_back(LeftEntry{static_cast<size_t>(q.Y) * W + q.X, i, &q});
    std::sort(left_.begin(), left_.end());
    for (size_t e = 0; e < left_.size(); ++e) {
      const LeftEntry& l = left_[e];
      if (e + 1 < left_.size() && left_[e + 1].At == l.At) l.Pixel->Kill = std::min(l.Pixel->Kill, left_[e + 1].By);
      const uint32_t v = marks_[l.At];
      const uint32_t mark = base_ + static_cast<uint32_t>(l.By);
      marks_[l.At] = kLeftMark | ((v & kMarkNumber) >= base_ ? std::min(v & kMarkNumber, mark) : mark);
    }
    ParallelFor(0, count, grain, [&](int first, int last) {
      Bitmap& b = buffers.Take();
      for (int i = first; i < last; ++i) JudgeOne(i, b);
      buffers.Give(b);
    });
    // The trial as the serial judge leaves it.
    for (int i = 0; i < count; ++i) CopyPixelRows(trial_, dst_, judged_[static_cast<size_t>(i)].Restored);
    for (int i = 0; i < count; ++i) {
      const Judged& j = judged_[static_cast<size_t>(i)];
      for (const LeftPixel& q : j.Left) {
        if (q.Kill != kNoKill) continue;
        uint8_t* p = trial_.ScanLine(q.Y) + static_cast<size_t>(q.X) * 3;
        p[0] = GetBValue(j.Cand.Color);
        p[1] = GetGValue(j.Cand.Color);
        p[2] = GetRValue(j.Cand.Color);
      }
    }
    const TColor last = judged_[static_cast<size_t>(count - 1)].Cand.Color;
    trial_.CanvasSettings().Pen.Color = last;
    trial_.CanvasSettings().Brush.Color = last;
    return true;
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
  std::vector<uint16_t> errors_;  // dst_'s size, row after row
  bool errorsMeasured_ = false;
  Bitmap trial_;
  Bitmap canvas_;
  std::vector<TAngledRect> records_;
  // The side-by-side judge's candidates, the marks of the analysis pixels,
  // the attempt's first number and the pen pixels left.
  std::vector<Judged> judged_;
  std::vector<uint32_t> marks_;
  uint32_t base_ = 0;
  int activeCount_ = 0;  // the attempt's candidates in judged_
  std::vector<LeftEntry> left_;
  std::unique_ptr<Buffers> buffers_;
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
