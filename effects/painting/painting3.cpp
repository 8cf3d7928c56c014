#include "effects/painting/painting3.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define QUILL_MERGE_WIDE 1
#else
#define QUILL_MERGE_WIDE 0
#endif

#include "effects/painting/pixel_rows.h"
#include "imaging/borders.h"
#include "imaging/builtin_pictures.h"
#include "imaging/cpu_features.h"
#include "imaging/colour.h"
#include "imaging/filters.h"
#include "imaging/finishing.h"
#include "imaging/median.h"
#include "imaging/parallel.h"
#include "imaging/progress.h"
#include "imaging/runtime.h"

namespace quill {

using namespace rt;

namespace {

constexpr uint32_t kPainting3Seed = 1969;
constexpr int kSaturation = 15;
constexpr int kDetail = 25;
// The merge limit is T1 plus a brightness allowance (sum div 30) - 25: from
// -25 for black to 0 for white.
constexpr int kDarkAllowance = 25;
constexpr int kSharpenings = 3;
// The rows and columns along the bottom and right that the detail
// enhancement and the sharpenings leave unlike the painting inside them.
constexpr int kDarkBorderLines = 3;
// The merge passes' rows on the pool: row pairs a range, and row pairs a
// band between the pumps of a pass that pumps.
constexpr int kMergePairsPerRange = 8;
constexpr int kMergePairsPerBand = 64;

struct Painting3Sliders {
  int T1, T5, T3;
};

// Dst := Src's picture; Dst keeps its own pen, brush and font.
void CopyPicture(const Bitmap& Src, Bitmap& Dst) {
  const CanvasState settings = Dst.CanvasSettings();
  Dst = Src;
  Dst.CanvasSettings() = settings;
}

// Pumps unless previewing; true when the run is to stop.
bool PumpAndStop() {
  if (!Form4.Visible) host().ProcessMessages();
  if (!Form2.StopRequested) return false;
  host().SetBusyCursor(false);
  return true;
}

// The brightness offset, over every pixel (row 0 and column 0 left out
// stood as a darker line along the top and left).
void ShiftBrightness(Bitmap& Bmp, int shift) {
  for (int y = 0; y < Bmp.Height(); ++y) {
    uint8_t* p = Bmp.ScanLine(y);
    for (size_t i = 0; i < static_cast<size_t>(Bmp.Width()) * 3; ++i) {
      const int v = p[i] + shift;
      p[i] = static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
    }
  }
}

// The rounded mean of N channel values: sum div N, plus one when the
// remainder is above N div 2; at most 255. N is a block's 2, 3 or 4
// members, each a constant the compiler divides by with shifts and a
// multiplication (the divisions by a variable took a tenth of a pass).
template <int N>
inline uint8_t BlockMean(int sum) {
  int v = sum / N;
  if (sum % N > N / 2) ++v;
  return static_cast<uint8_t>(v > 255 ? 255 : v);
}

#if QUILL_MERGE_WIDE
// Eight blocks at once: 16 pixels (48 bytes) of each row, taken apart into
// channel planes, each channel of a block's four pixels in a 16-bit lane.
struct MergeShuffles {
  __m128i together[3][3];  // [16-byte store][channel]: that store's bytes of the channel's plane
  MergeShuffles() {
    alignas(16) int8_t m[16];
    for (int k = 0; k < 3; ++k)
      for (int c = 0; c < 3; ++c) {
        for (int b = 0; b < 16; ++b) m[b] = (16 * k + b) % 3 == c ? static_cast<int8_t>((16 * k + b) / 3) : -128;
        together[k][c] = _mm_load_si128(reinterpret_cast<const __m128i*>(m));
      }
  }
};

// The 16 pixels from p as three planes of 16 bytes (B, G, R).
__attribute__((target("ssse3"))) inline void TakeApart(const uint8_t* p, __m128i plane[3]) {
  __m128i l[3];
  Load16Pixels(p, l);
  plane[0] = Channel16<0>(l);
  plane[1] = Channel16<1>(l);
  plane[2] = Channel16<2>(l);
}

__attribute__((target("ssse3"))) inline void PutTogether(const MergeShuffles& sh, const __m128i plane[3], uint8_t* p) {
  for (int k = 0; k < 3; ++k) {
    const __m128i v = _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(plane[0], sh.together[k][0]),
                                                _mm_shuffle_epi8(plane[1], sh.together[k][1])),
                                   _mm_shuffle_epi8(plane[2], sh.together[k][2]));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 16 * k), v);
  }
}

// The blocks of MergeRowPair, eight at a time from the pixel at `top` and
// `bottom`; the same sums, joins and rounded means lane by lane.
__attribute__((target("ssse3"))) void MergeEightBlocks(const MergeShuffles& sh, uint8_t* top, uint8_t* bottom,
                                                     int Allowance) {
  __m128i up[3], down[3];
  TakeApart(top, up);
  TakeApart(bottom, down);
  const __m128i low = _mm_set1_epi16(0x00FF);
  // [member][channel]: A (top left), B (top right), C (bottom left), D.
  __m128i px[4][3];
  for (int c = 0; c < 3; ++c) {
    px[0][c] = _mm_and_si128(up[c], low);
    px[1][c] = _mm_srli_epi16(up[c], 8);
    px[2][c] = _mm_and_si128(down[c], low);
    px[3][c] = _mm_srli_epi16(down[c], 8);
  }
  // (B + G + R) div 30 for sums up to 765: the product by 2185 shifted by 16.
  const __m128i limit =
      _mm_add_epi16(_mm_mulhi_epu16(_mm_add_epi16(_mm_add_epi16(px[0][0], px[0][1]), px[0][2]), _mm_set1_epi16(2185)),
                    _mm_set1_epi16(static_cast<int16_t>(Allowance)));
  __m128i joined[4];
  joined[0] = _mm_set1_epi16(-1);
  __m128i sum[3] = {px[0][0], px[0][1], px[0][2]};
  __m128i n = _mm_set1_epi16(1);
  for (int q = 1; q < 4; ++q) {
    const __m128i dr = _mm_slli_epi16(_mm_abs_epi16(_mm_sub_epi16(px[q][2], px[0][2])), 1);
    const __m128i dg = _mm_abs_epi16(_mm_sub_epi16(px[q][1], px[0][1]));
    const __m128i db = _mm_abs_epi16(_mm_sub_epi16(px[q][0], px[0][0]));
    const __m128i d = _mm_max_epi16(_mm_max_epi16(dr, dg), db);
    joined[q] = _mm_cmplt_epi16(d, limit);
    for (int c = 0; c < 3; ++c) sum[c] = _mm_add_epi16(sum[c], _mm_and_si128(joined[q], px[q][c]));
    n = _mm_sub_epi16(n, joined[q]);
  }
  const __m128i two = _mm_set1_epi16(2), three = _mm_set1_epi16(3), four = _mm_set1_epi16(4);
  const __m128i is3 = _mm_cmpeq_epi16(n, three), is4 = _mm_cmpeq_epi16(n, four);
  // Half of n, rounded down: 1, 1 and 2.
  const __m128i half = _mm_add_epi16(_mm_set1_epi16(1), _mm_and_si128(is4, _mm_set1_epi16(1)));
  const __m128i merged = _mm_cmpgt_epi16(n, _mm_set1_epi16(1));
  joined[0] = merged;
  __m128i mean[3];
  for (int c = 0; c < 3; ++c) {
    const __m128i s2 = _mm_srli_epi16(sum[c], 1);
    // sum div 3 for sums up to 1020: the product by 43691 shifted by 17.
    const __m128i s3 = _mm_srli_epi16(_mm_mulhi_epu16(sum[c], _mm_set1_epi16(static_cast<int16_t>(43691))), 1);
    const __m128i s4 = _mm_srli_epi16(sum[c], 2);
    const __m128i qt = _mm_or_si128(_mm_or_si128(_mm_and_si128(is3, s3), _mm_and_si128(is4, s4)),
                                    _mm_andnot_si128(_mm_or_si128(is3, is4), s2));
    const __m128i times = _mm_mullo_epi16(qt, _mm_or_si128(_mm_or_si128(_mm_and_si128(is3, three), _mm_and_si128(is4, four)),
                                                            _mm_andnot_si128(_mm_or_si128(is3, is4), two)));
    const __m128i rem = _mm_sub_epi16(sum[c], times);
    const __m128i v = _mm_sub_epi16(qt, _mm_cmpgt_epi16(rem, half));
    mean[c] = _mm_min_epi16(v, _mm_set1_epi16(255));
  }
  // Each joined member takes the mean; a block of one keeps its pixels.
  for (int q = 0; q < 4; ++q)
    for (int c = 0; c < 3; ++c)
      px[q][c] = _mm_or_si128(_mm_and_si128(joined[q], mean[c]), _mm_andnot_si128(joined[q], px[q][c]));
  for (int c = 0; c < 3; ++c) {
    up[c] = _mm_or_si128(px[0][c], _mm_slli_epi16(px[1][c], 8));
    down[c] = _mm_or_si128(px[2][c], _mm_slli_epi16(px[3][c], 8));
  }
  PutTogether(sh, up, top);
  PutTogether(sh, down, bottom);
}

const bool kMergeWide = CpuHasSsse3();
#else
constexpr bool kMergeWide = false;
#endif

// One row pair of a merge pass: the blocks of rows `top` and `bottom`.
void MergeRowPair(uint8_t* top, uint8_t* bottom, int W, int Offset, int Allowance) {
  int i = 0;
#if QUILL_MERGE_WIDE
  if (kMergeWide) {
    static const MergeShuffles shuffles;
    for (; i + 8 <= W / 2 - 1; i += 8) {
      const size_t o = static_cast<size_t>(2 * i + Offset) * 3;
      MergeEightBlocks(shuffles, top + o, bottom + o, Allowance);
    }
  }
#endif
  for (; i <= W / 2 - 2; ++i) {
    const size_t o = static_cast<size_t>(2 * i + Offset) * 3;
    uint8_t* px[4] = {top + o, top + o + 3, bottom + o, bottom + o + 3};  // A, B, C, D
    const uint8_t* a = px[0];
    const int limit = (a[0] + a[1] + a[2]) / 30 + Allowance;
    int sum[3] = {a[0], a[1], a[2]};
    int n = 1;
    bool joined[4] = {true, false, false, false};
    for (int q = 1; q < 4; ++q) {
      const uint8_t* p = px[q];
      int d = 2 * std::abs(p[2] - a[2]);
      const int dg = std::abs(p[1] - a[1]), db = std::abs(p[0] - a[0]);
      if (dg > d) d = dg;
      if (db > d) d = db;
      if (d < limit) {
        joined[q] = true;
        sum[0] += p[0];
        sum[1] += p[1];
        sum[2] += p[2];
        ++n;
      }
    }
    if (n < 2) continue;
    uint8_t m[3];
    for (int c = 0; c < 3; ++c)
      m[c] = n == 2 ? BlockMean<2>(sum[c]) : (n == 3 ? BlockMean<3>(sum[c]) : BlockMean<4>(sum[c]));
    for (int q = 0; q < 4; ++q) {
      if (!joined[q]) continue;
      px[q][0] = m[0];
      px[q][1] = m[1];
      px[q][2] = m[2];
    }
  }
}

}  // namespace

void MergeBlockPass(Bitmap& Bmp, int Offset, int Allowance, bool PumpPerRowPair) {
  const int W = Bmp.Width(), H = Bmp.Height();
  // The blocks of a pass do not overlap and each reads only its own four
  // pixels, so their rows are shared out on the pool.
  const auto mergeRows = [&](int first, int last) {
    for (int k = first; k < last; ++k) MergeRowPair(Bmp.ScanLine(2 * k + Offset), Bmp.ScanLine(2 * k + Offset + 1), W, Offset, Allowance);
  };
  const int pairs = H / 2 - 1;
  if (!PumpPerRowPair) {
    ParallelFor(0, pairs, kMergePairsPerRange, mergeRows);
    return;
  }
  // Each band of rows pumps once for each of its row pairs before it is merged.
  for (int k = 0; k < pairs; k += kMergePairsPerBand) {
    const int end = std::min(pairs, k + kMergePairsPerBand);
    for (int i = k; i < end; ++i) host().ProcessMessages();
    ParallelFor(k, end, kMergePairsPerRange, mergeRows);
  }
}

void ApplyPainting3(Bitmap& Source, Bitmap& Destination, int Pass, int Passes) {
  const Painting3Sliders t{Form4.TrackBar1.Position(), Form4.TrackBar5.Position(), Form4.TrackBar3.Position()};
  // A fixed seed and a white page of the source's size.
  RandomSeed = kPainting3Seed;
  host().SetBusyCursor(true);
  Destination.SetPixelFormat(PixelFormat::pf24bit);
  Destination.SetSize(Source.Width(), Source.Height());
  Destination.Fill(clWhite);
  // The source softened, more colourful and more detailed becomes the
  // first state of the painting.
  SoftenBlur(Source);
  AdjustSaturation(Source, kSaturation);
  if (PumpAndStop()) return;
  EnhanceDetail(Source, kDetail);
  if (PumpAndStop()) return;
  CopyPicture(Source, Destination);
  host().SetBusyCursor(false);
  // Block merging, pass after pass, the blocks shifted by one every other
  // pass.
  for (int p = 0; p <= t.T5; ++p) {
    if (!Form4.Visible) {
      ShowProgress(p, t.T5, Pass, Passes);
      host().ProcessMessages();
      if (Form2.StopRequested) return;
    }
    MergeBlockPass(Destination, p % 2, t.T1 - kDarkAllowance, false);
  }
  // Brightness, then the finishing chosen in the parameters window around
  // the sharpening.
  ShiftBrightness(Destination, t.T3 - 127);
  if (Form4.CheckBox2.Checked) SoftenBlur(Destination);
  for (int i = 0; i < kSharpenings; ++i) Sharpen3x3(Destination);
  // The detail enhancement sees white past the bottom and right of the
  // source, and the sharpenings leave the last row and column as they were:
  // the last three rows and columns came out darker or lighter than the
  // painting inside them (the last one alone taken from the inside left a
  // dark line next to it), and take the painting inside them.
  MirrorBorderFromInside(Destination, kDarkBorderLines, BorderSides::RightAndBottom);
  if (Form4.CheckBox3.Checked)
    ApplyPaperTexture(Destination, Builtin(Form1.Image4), TextureStrengthOf(Form4.TextureList.ItemIndex));
}

void ApplyPainting3Stages(const Bitmap& Source, Bitmap& Destination) {
  const bool fullSize = !IsPreviewRun() && !IsRetouchRun();
  const int passes = fullSize ? 2 : 1;
  Bitmap A = Source;
  A.SetPixelFormat(PixelFormat::pf24bit);
  // The median reads the unblurred copy and writes over the blurred one,
  // which only a stopped median leaves as it is.
  Bitmap B = A;
  BoxBlur3x3(B);
  MedianFilterHist(A, B, Form4.TrackBar2.Position() + 1, 1, passes);
  Sharpen3x3(B);
  ApplyPainting3(B, Destination, passes, passes);
  // The median sees white past the bottom and right, so the lines within
  // half its window of those sides come out paler, the more the larger the
  // window: at the second slider's most (a window of 11) lines three to five
  // stood 9 to 20 levels paler than the painting inside them, and the copy
  // of the lines inside brought them out to the border. The outer four lines
  // of every side take the level of the painting just inside them, less the
  // photograph's own step there.
  if (!Form2.StopRequested) LevelBorderLines(A, Destination, kLevelReachBroad);
}

}  // namespace quill
