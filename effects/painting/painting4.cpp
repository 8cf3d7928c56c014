#include "effects/painting/painting4.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <climits>
#include <cstring>
#include <vector>
#include <cmath>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include "effects/drawing/angled_rect.h"
#include "effects/painting/brush_stamps.h"
#include "effects/painting/pixel_rows.h"
#include "imaging/canvas.h"
#include "imaging/cpu_features.h"
#include "imaging/parallel.h"
#include "imaging/polygon_coverage.h"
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
// Attempts whose candidates add up to fewer pixels than this (counting a
// square of its width plus height for each, some 5 instructions a pixel)
// are judged on the calling thread alone: handing a job to the pool costs
// some 20 microseconds, about what sharing out a tenth of a millisecond of
// work saves.
constexpr int64_t kPixelsToShare = int64_t{1} << 17;
// Analysis pictures from this many pixels on have the trial walked through
// an attempt's candidates in bands of rows side by side: on pictures far
// larger than the caches each candidate's rows are a wait on memory, while
// on small ones (the preview's) walking the candidates once a band costs
// more than the walk itself. Their attempts are drawn ahead too: on small
// pictures a stroke changes the painting where nearly every next attempt
// samples it.
constexpr int64_t kLargeAnalysisPixels = int64_t{1} << 19;
int64_t largeFrom = kLargeAnalysisPixels;
// An attempt's jobs on the pool use at most this many threads, the calling
// thread included. Each attempt hands out two jobs of a hundred
// microseconds or so with tens of microseconds of serial work between
// them, through which every helper of a job looks for the next one: with
// more threads the jobs were hardly shorter (a megapixel took the same
// time with 8 threads as with 15), and the looking was most of the
// process's processor time.
constexpr int kAttemptThreads = 8;
// The threads an attempt's jobs run on, which their ranges are cut for.
int AttemptThreads() { return std::min(ThreadCount(), kAttemptThreads); }
// A shared-out attempt's candidates are judged on no more threads than have
// this many each (and on two at least). The attempts of few candidates are
// the first passes' wide strokes, on the small analysis pictures of the
// large divisors: 32 of them judged on 7 threads took as long as on 2, and
// the other 5 only looked for blocks, and then for the next job.
constexpr int kCandidatesPerThread = 16;
int JudgingThreads(int Count) {
  return std::min(AttemptThreads(), std::max(2, Count / kCandidatesPerThread));
}

inline int64_t ColourError(int r, int g, int b) { return (r * r + g * g + b * b) / 3; }

// A candidate's sums over its box: the pixels it covers (those its
// rectangle paints, and those of the trial that already hold its colour),
// their count, and over them the painting's colour errors e (read from the
// rows of measured errors) and the colour's errors against the source.
struct RowSums {
  int64_t n = 0, e0 = 0, e1 = 0;
};

// The rows of one box: row y's source, errors and covered pixels start at
// these plus y times their strides.
struct BoxRows {
  const uint8_t* s;
  const uint16_t* e;
  const uint8_t* m;
  size_t sStride, eStride, mStride;
  int rows, count;
  // Pixels that may be read from each row's start in the source and the
  // errors (at least count); the covered pixels' rows may be read sixteen
  // bytes at a time to the box's end.
  int readable;
};

// The covered pixels (m nonzero) of one row, count pixels from the box's
// left column: their number and errors before (e) go into sums.
void CoveredRowPlain(const uint16_t* e, const uint8_t* m, int count, RowSums& sums) {
  for (int x = 0; x < count; ++x) {
    if (m[x] == 0) continue;
    ++sums.n;
    sums.e0 += e[x];
  }
}

void CoveredBoxPlain(const BoxRows& b, RowSums& sums) {
  for (int y = 0; y < b.rows; ++y) CoveredRowPlain(b.e + y * b.eStride, b.m + y * b.mStride, b.count, sums);
}

// The colour's errors over the covered pixels of one row: s the source;
// (cb, cg, cr) the colour.
int64_t ColourRowPlain(const uint8_t* s, const uint8_t* m, int count, int cb, int cg, int cr) {
  int64_t e1 = 0;
  for (int x = 0; x < count; ++x, s += 3)
    if (m[x] != 0) e1 += ColourError(s[2] - cr, s[1] - cg, s[0] - cb);
  return e1;
}

// Adds the colour's errors over the box's covered pixels to sums.e1, row
// by row, and gives up (false) once sums.e0 - sums.e1 is below `need`: they
// only grow, so the gain can no longer be what a winner needs. True with
// the whole sum.
bool ColourBoxPlain(const BoxRows& b, int cb, int cg, int cr, int64_t need, RowSums& sums) {
  for (int y = 0; y < b.rows; ++y) {
    sums.e1 += ColourRowPlain(b.s + y * b.sStride, b.m + y * b.mStride, b.count, cb, cg, cr);
    if (sums.e0 - sums.e1 < need) return false;
  }
  return true;
}

// The pixels of row p (count pixels, at most 64) that hold the colour, a
// bit each from the lowest.
uint64_t HeldBitsPlain(const uint8_t* p, int count, int cb, int cg, int cr) {
  uint64_t bits = 0;
  for (int x = 0; x < count; ++x, p += 3)
    if (p[0] == cb && p[1] == cg && p[2] == cr) bits |= uint64_t{1} << x;
  return bits;
}

// Whether a pixel of row p (count pixels) holds the colour where m marks
// nothing.
bool MayHoldPlain(const uint8_t* p, const uint8_t* m, int count, int cb, int cg, int cr) {
  for (int x = 0; x < count; ++x, p += 3)
    if (m[x] == 0 && p[0] == cb && p[1] == cg && p[2] == cr) return true;
  return false;
}

// The same over a run of count pixels a candidate covers whole, one row:
// the errors e summed; the colour's errors over the source s; whether a
// pixel of p holds the colour.
int64_t ErrorRunPlain(const uint16_t* e, int count) {
  int64_t sum = 0;
  for (int x = 0; x < count; ++x) sum += e[x];
  return sum;
}

int64_t ColourRunPlain(const uint8_t* s, int count, int cb, int cg, int cr) {
  int64_t e1 = 0;
  for (int x = 0; x < count; ++x, s += 3) e1 += ColourError(s[2] - cr, s[1] - cg, s[0] - cb);
  return e1;
}

// The colour errors of count pixels of the source s against the painting p.
void ErrorRowPlain(const uint8_t* s, const uint8_t* p, uint16_t* e, int count) {
  for (int x = 0; x < count; ++x, s += 3, p += 3)
    e[x] = static_cast<uint16_t>(ColourError(s[2] - p[2], s[1] - p[1], s[0] - p[0]));
}

bool HoldsColourPlain(const uint8_t* p, int count, int cb, int cg, int cr) {
  for (int x = 0; x < count; ++x, p += 3)
    if (p[0] == cb && p[1] == cg && p[2] == cr) return true;
  return false;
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

// 32-bit lanes added up as unsigned (a row's colour errors stay below 2^32).
__attribute__((target("avx2"))) inline uint32_t LaneSum32(__m256i v) {
  __m128i s = _mm_add_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
  s = _mm_add_epi32(s, _mm_shuffle_epi32(s, 0x4e));
  s = _mm_add_epi32(s, _mm_shuffle_epi32(s, 0xb1));
  return static_cast<uint32_t>(_mm_cvtsi128_si32(s));
}

// Sixteen pixels of CoveredBoxAvx2: the marks m and errors e of the lanes
// set in `lanes`, the errors' low and high bytes summed byte by byte into
// 64-bit lanes, n counting two bits a covered pixel.
__attribute__((target("avx2"))) inline void CoveredBlock16(const uint16_t* e, const uint8_t* m, __m256i lanes,
                                                           __m256i& lo, __m256i& hi, int64_t& n) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i marks = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(m)));
  const __m256i covered = _mm256_andnot_si256(_mm256_cmpeq_epi16(marks, zero), lanes);
  const __m256i before = _mm256_and_si256(covered, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(e)));
  lo = _mm256_add_epi64(lo, _mm256_sad_epu8(_mm256_and_si256(before, _mm256_set1_epi16(0xff)), zero));
  hi = _mm256_add_epi64(hi, _mm256_sad_epu8(_mm256_srli_epi16(before, 8), zero));
  n += __builtin_popcount(static_cast<unsigned>(_mm256_movemask_epi8(covered)));
}

// As CoveredBoxPlain, sixteen pixels at a time where sixteen errors can be
// read, the lanes past the count masked in a row's last block.
__attribute__((target("avx2"))) void CoveredBoxAvx2(const BoxRows& b, RowSums& sums) {
  const __m256i zero = _mm256_setzero_si256();
  // Whole blocks a row, then a last block cut to the count when its errors
  // can be read, else the rest pixel by pixel.
  const int whole = b.count / 16;
  const int rest = b.count - 16 * whole;
  const bool lastBlock = rest > 0 && b.readable - 16 * whole >= 16;
  const __m256i lastLanes = _mm256_cmpgt_epi16(
      _mm256_set1_epi16(static_cast<int16_t>(rest)),
      _mm256_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15));
  __m256i lo = zero, hi = zero;
  int64_t n = 0;
  const __m256i all = _mm256_cmpeq_epi16(zero, zero);
  const uint16_t* er = b.e;
  const uint8_t* mr = b.m;
  for (int y = 0; y < b.rows; ++y, er += b.eStride, mr += b.mStride) {
    const uint16_t* e = er;
    const uint8_t* m = mr;
    for (int k = 0; k < whole; ++k, e += 16, m += 16) CoveredBlock16(e, m, all, lo, hi, n);
    if (lastBlock) CoveredBlock16(e, m, lastLanes, lo, hi, n);
    else if (rest > 0) CoveredRowPlain(e, m, rest, sums);
  }
  alignas(32) int64_t l[4], h[4];
  _mm256_store_si256(reinterpret_cast<__m256i*>(l), lo);
  _mm256_store_si256(reinterpret_cast<__m256i*>(h), hi);
  sums.n += n / 2;  // two bits a covered lane
  sums.e0 += l[0] + l[1] + l[2] + l[3] + 256 * (h[0] + h[1] + h[2] + h[3]);
}

// As ColourBoxPlain, eight pixels at a time where ten pixels can be read
// (a block reads 28 bytes), the lanes past the count masked in a row's last
// block; blocks with no covered pixel are passed over.
__attribute__((target("avx2"))) bool ColourBoxAvx2(const BoxRows& b, int cb, int cg, int cr, int64_t need,
                                                   RowSums& sums) {
  const __m256i colour = _mm256_set1_epi32(cb | cg << 8 | cr << 16);
  const __m256i zero = _mm256_setzero_si256();
  // Blocks a row read whole, the last of them cut to the count; the pixels
  // after them one by one.
  const int readable = std::min(b.count + 7, b.readable - 2) / 8;
  const int blocks = std::min((b.count + 7) / 8, std::max(readable, 0));
  const int rest = b.count - 8 * blocks;
  const __m256i lastLanes =
      _mm256_cmpgt_epi32(_mm256_set1_epi32(b.count - 8 * (blocks - 1)), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
  const uint8_t* sr = b.s;
  const uint8_t* mr = b.m;
  for (int y = 0; y < b.rows; ++y, sr += b.sStride, mr += b.mStride) {
    const uint8_t* s = sr;
    const uint8_t* m = mr;
    __m256i row = zero;
    for (int k = 0; k < blocks; ++k, s += 24, m += 8) {
      const __m256i marks = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(m)));
      __m256i covered = _mm256_xor_si256(_mm256_cmpeq_epi32(marks, zero), _mm256_cmpeq_epi32(zero, zero));
      if (k == blocks - 1) covered = _mm256_and_si256(covered, lastLanes);
      if (_mm256_testz_si256(covered, covered)) continue;
      row = _mm256_add_epi32(row, _mm256_and_si256(covered, LaneErrors(EightPixels24(s), colour)));
    }
    sums.e1 += LaneSum32(row);
    if (rest > 0) sums.e1 += ColourRowPlain(s, m, rest, cb, cg, cr);
    if (sums.e0 - sums.e1 < need) return false;
  }
  return true;
}

// HeldBitsPlain eight pixels at a time while ten remain readable
// (`readable` from p, at least count).
__attribute__((target("avx2"))) uint64_t HeldBitsAvx2(const uint8_t* p, int count, int readable, int cb, int cg,
                                                     int cr) {
  const __m256i colour = _mm256_set1_epi32(cb | cg << 8 | cr << 16);
  uint64_t bits = 0;
  int x = 0;
  for (; x < count && readable - x >= 10; x += 8)
    bits |= static_cast<uint64_t>(static_cast<unsigned>(
                _mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(EightPixels24(p + 3 * x), colour)))))
            << x;
  if (x < count) bits |= HeldBitsPlain(p + 3 * x, count - x, cb, cg, cr) << x;
  // The lanes past the count.
  return count >= 64 ? bits : bits & ((uint64_t{1} << count) - 1);
}

// MayHoldPlain over `rows` rows of a box, eight pixels at a time while ten
// remain readable.
__attribute__((target("avx2"))) bool MayHoldBoxAvx2(const uint8_t* p, size_t pStride, const uint8_t* m,
                                                    size_t mStride, int rows, int count, int readable, int cb, int cg,
                                                    int cr) {
  const __m256i colour = _mm256_set1_epi32(cb | cg << 8 | cr << 16);
  const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  const __m256i zero = _mm256_setzero_si256();
  for (int y = 0; y < rows; ++y, p += pStride, m += mStride) {
    int x = 0;
    for (; x < count && readable - x >= 10; x += 8) {
      const __m256i free = _mm256_and_si256(
          _mm256_cmpeq_epi32(_mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(m + x))), zero),
          _mm256_cmpgt_epi32(_mm256_set1_epi32(count - x), lane));
      if (!_mm256_testz_si256(free, _mm256_cmpeq_epi32(EightPixels24(p + 3 * x), colour))) return true;
    }
    if (x < count && MayHoldPlain(p + 3 * x, m + x, count - x, cb, cg, cr)) return true;
  }
  return false;
}

// ErrorRunPlain sixteen errors at a time; the errors may be read to the
// end of the sixteen after the last (the rows of errors are padded).
// Sixteen 16-bit errors, their low and high bytes summed byte by byte into
// 64-bit lanes.
__attribute__((target("avx2"))) inline void AddErrors16(__m256i v, __m256i& lo, __m256i& hi) {
  const __m256i zero = _mm256_setzero_si256();
  lo = _mm256_add_epi64(lo, _mm256_sad_epu8(_mm256_and_si256(v, _mm256_set1_epi16(0xff)), zero));
  hi = _mm256_add_epi64(hi, _mm256_sad_epu8(_mm256_srli_epi16(v, 8), zero));
}

__attribute__((target("avx2"))) int64_t ErrorRunAvx2(const uint16_t* e, int count) {
  __m256i lo = _mm256_setzero_si256(), hi = lo;
  int x = 0;
  for (; x + 16 <= count; x += 16) AddErrors16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(e + x)), lo, hi);
  if (x < count) {
    const __m256i lanes = _mm256_cmpgt_epi16(_mm256_set1_epi16(static_cast<int16_t>(count - x)),
                                             _mm256_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15));
    AddErrors16(_mm256_and_si256(lanes, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(e + x))), lo, hi);
  }
  alignas(32) int64_t l[4], h[4];
  _mm256_store_si256(reinterpret_cast<__m256i*>(l), lo);
  _mm256_store_si256(reinterpret_cast<__m256i*>(h), hi);
  return l[0] + l[1] + l[2] + l[3] + 256 * (h[0] + h[1] + h[2] + h[3]);
}

// ColourRunPlain eight pixels at a time while ten can be read (`readable`
// from s, at least count), the lanes past the count masked.
__attribute__((target("avx2"))) int64_t ColourRunAvx2(const uint8_t* s, int count, int readable, int cb, int cg,
                                                      int cr) {
  const __m256i colour = _mm256_set1_epi32(cb | cg << 8 | cr << 16);
  __m256i row = _mm256_setzero_si256();
  int x = 0;
  for (; x < count && readable - x >= 10; x += 8) {
    __m256i errors = LaneErrors(EightPixels24(s + 3 * x), colour);
    if (count - x < 8)
      errors = _mm256_and_si256(errors, _mm256_cmpgt_epi32(_mm256_set1_epi32(count - x),
                                                           _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7)));
    row = _mm256_add_epi32(row, errors);
  }
  int64_t e1 = LaneSum32(row);
  if (x < count) e1 += ColourRunPlain(s + 3 * x, count - x, cb, cg, cr);
  return e1;
}

// ErrorRowPlain eight pixels at a time while ten of both rows can be read
// (`readable` from s and p).
__attribute__((target("avx2"))) void ErrorRowAvx2(const uint8_t* s, const uint8_t* p, uint16_t* e, int count,
                                                  int readable) {
  int x = 0;
  for (; count - x >= 8 && readable - x >= 10; x += 8) {
    const __m256i errors = LaneErrors(EightPixels24(s + 3 * x), EightPixels24(p + 3 * x));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(e + x),
                     _mm_packus_epi32(_mm256_castsi256_si128(errors), _mm256_extracti128_si256(errors, 1)));
  }
  if (x < count) ErrorRowPlain(s + 3 * x, p + 3 * x, e + x, count - x);
}

// HoldsColourPlain eight pixels at a time while ten remain readable.
__attribute__((target("avx2"))) bool HoldsColourAvx2(const uint8_t* p, int count, int readable, int cb, int cg,
                                                     int cr) {
  const __m256i colour = _mm256_set1_epi32(cb | cg << 8 | cr << 16);
  const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  int x = 0;
  for (; x < count && readable - x >= 10; x += 8) {
    const __m256i inside = _mm256_cmpgt_epi32(_mm256_set1_epi32(count - x), lane);
    if (!_mm256_testz_si256(inside, _mm256_cmpeq_epi32(EightPixels24(p + 3 * x), colour))) return true;
  }
  return x < count && HoldsColourPlain(p + 3 * x, count - x, cb, cg, cr);
}

const bool kAvx2 = CpuHasAvx2();
#else
const bool kAvx2 = false;
#endif

bool wideRows = true;
bool paintEach = false;
bool sharedLastFirst = false;

void CoveredBox(const BoxRows& b, RowSums& sums) {
#ifdef QUILL_HAVE_AVX2_PATH
  if (kAvx2 && wideRows) return CoveredBoxAvx2(b, sums);
#endif
  CoveredBoxPlain(b, sums);
}

bool ColourBox(const BoxRows& b, int cb, int cg, int cr, int64_t need, RowSums& sums) {
#ifdef QUILL_HAVE_AVX2_PATH
  if (kAvx2 && wideRows) return ColourBoxAvx2(b, cb, cg, cr, need, sums);
#endif
  return ColourBoxPlain(b, cb, cg, cr, need, sums);
}

bool MayHoldBox(const uint8_t* p, size_t pStride, const uint8_t* m, size_t mStride, int rows, int count,
                int readable, int cb, int cg, int cr) {
#ifdef QUILL_HAVE_AVX2_PATH
  if (kAvx2 && wideRows) return MayHoldBoxAvx2(p, pStride, m, mStride, rows, count, readable, cb, cg, cr);
#else
  (void)readable;
#endif
  for (int y = 0; y < rows; ++y)
    if (MayHoldPlain(p + y * pStride, m + y * mStride, count, cb, cg, cr)) return true;
  return false;
}

int64_t ErrorRun(const uint16_t* e, int count) {
#ifdef QUILL_HAVE_AVX2_PATH
  if (kAvx2 && wideRows) return ErrorRunAvx2(e, count);
#endif
  return ErrorRunPlain(e, count);
}

int64_t ColourRun(const uint8_t* s, int count, int readable, int cb, int cg, int cr) {
#ifdef QUILL_HAVE_AVX2_PATH
  if (kAvx2 && wideRows) return ColourRunAvx2(s, count, readable, cb, cg, cr);
#else
  (void)readable;
#endif
  return ColourRunPlain(s, count, cb, cg, cr);
}

void ErrorRow(const uint8_t* s, const uint8_t* p, uint16_t* e, int count, int readable) {
#ifdef QUILL_HAVE_AVX2_PATH
  if (kAvx2 && wideRows) return ErrorRowAvx2(s, p, e, count, readable);
#else
  (void)readable;
#endif
  ErrorRowPlain(s, p, e, count);
}

bool HoldsColour(const uint8_t* p, int count, int readable, int cb, int cg, int cr) {
#ifdef QUILL_HAVE_AVX2_PATH
  if (kAvx2 && wideRows) return HoldsColourAvx2(p, count, readable, cb, cg, cr);
#else
  (void)readable;
#endif
  return HoldsColourPlain(p, count, cb, cg, cr);
}

uint64_t HeldBits(const uint8_t* p, int count, int readable, int cb, int cg, int cr) {
#ifdef QUILL_HAVE_AVX2_PATH
  if (kAvx2 && wideRows) return HeldBitsAvx2(p, count, readable, cb, cg, cr);
#else
  (void)readable;
#endif
  return HeldBitsPlain(p, count, cb, cg, cr);
}

struct Candidate {
  int X = 0, Y = 0, Width = 0, Height = 0, Angle = 0;
  TColor Color = 0;
  int Left = 0, Top = 0, Right = 0, Bottom = 0;  // the box cut to the analysis picture
  TRect Box;  // as the rectangle's painting returns it, not cut
};

// The colours the pixels of each tile of 32 x 32 of an analysis picture
// may hold: for each colour noted in a tile, two bits of one of the tile's
// 128 words, hashed (bits that other colours set only cost a closer look).
// A candidate's colour is mostly held somewhere in the painting, by the
// strokes of that colour, and mostly not near the candidate: on a
// photograph of a megapixel one set of the painting's colours for the whole
// picture said "may" for 45 % of the candidates, the tiles of their boxes
// for 9 %, and with those of the trial for 55 % and 19 %, each a look at
// the box's pixels.
class TileColours {
 public:
  static constexpr int kTileShift = 5;
  static constexpr int kWordsShift = 7;

  // The tiles of a W x H picture, each to be emptied by ClearRows before
  // any is noted or looked at.
  void Resize(int W, int H) {
    across_ = (W + (1 << kTileShift) - 1) >> kTileShift;
    const int down = (H + (1 << kTileShift) - 1) >> kTileShift;
    words_.resize(static_cast<size_t>(across_) * down << kWordsShift);
  }
  // The rows of tiles [ty0, ty1) empty.
  void ClearRows(int ty0, int ty1) {
    const size_t row = static_cast<size_t>(across_) << kWordsShift;
    std::fill(words_.begin() + static_cast<std::ptrdiff_t>(row * ty0),
              words_.begin() + static_cast<std::ptrdiff_t>(row * ty1), 0);
  }

  // The pixels of b in [x0, x1) x [y0, y1) (inside the picture), noted by
  // one thread while no other notes or looks at these rows' tiles.
  void NotePixels(const Bitmap& b, int x0, int y0, int x1, int y1) {
    for (int y = y0; y < y1; ++y) {
      const uint8_t* p = b.ScanLine(y) + static_cast<size_t>(x0) * 3;
      uint64_t* row = words_.data() + (static_cast<size_t>(y >> kTileShift) * across_ << kWordsShift);
      TColor last = 0xffffffffu;  // no colour: the first pixel is noted
      for (int x = x0; x < x1; ++x, p += 3) {
        // Strokes leave runs of one colour; a run that goes on into the next
        // tile is noted there too.
        const TColor c = RGB(p[2], p[1], p[0]);
        if (c == last && (x & ((1 << kTileShift) - 1)) != 0) continue;
        last = c;
        const uint64_t h = Hash(c);
        row[(static_cast<size_t>(x >> kTileShift) << kWordsShift) + Word(h)] |= Bits(h);
      }
    }
  }

  // Colour c in every tile that meets [x0, x1] x [y0, y1] (inside the
  // picture); other threads may look and note at the same time.
  void NoteColour(TColor c, int x0, int y0, int x1, int y1) {
    const uint64_t h = Hash(c), bits = Bits(h);
    for (int ty = y0 >> kTileShift; ty <= y1 >> kTileShift; ++ty)
      for (int tx = x0 >> kTileShift; tx <= x1 >> kTileShift; ++tx) {
        uint64_t* w = &words_[((static_cast<size_t>(ty) * across_ + tx) << kWordsShift) + Word(h)];
        if ((__atomic_load_n(w, __ATOMIC_RELAXED) & bits) != bits) __atomic_fetch_or(w, bits, __ATOMIC_RELAXED);
      }
  }

  // Whether a tile that meets [x0, x1] x [y0, y1] (inside the picture) may
  // hold colour c.
  bool MayHold(TColor c, int x0, int y0, int x1, int y1) const {
    const uint64_t h = Hash(c), bits = Bits(h);
    for (int ty = y0 >> kTileShift; ty <= y1 >> kTileShift; ++ty)
      for (int tx = x0 >> kTileShift; tx <= x1 >> kTileShift; ++tx) {
        const uint64_t* w = &words_[((static_cast<size_t>(ty) * across_ + tx) << kWordsShift) + Word(h)];
        if ((__atomic_load_n(w, __ATOMIC_RELAXED) & bits) == bits) return true;
      }
    return false;
  }

 private:
  static uint64_t Hash(TColor c) { return static_cast<uint64_t>(c) * 0x9E3779B97F4A7C15ull; }
  static size_t Word(uint64_t h) { return static_cast<size_t>(h >> (64 - kWordsShift)); }
  static uint64_t Bits(uint64_t h) { return uint64_t{1} << (h >> 51 & 63) | uint64_t{1} << (h >> 45 & 63); }

  int across_ = 0;
  std::vector<uint64_t> words_;  // each tile's words together, the tiles row after row
};

// A small set of colours, hashed: the colours of one attempt's candidates.
class ColourSet {
 public:
  // Empties the set, with room for `count` colours.
  void Clear(int count) {
    size_t size = 16;
    while (size < 2 * static_cast<size_t>(count)) size *= 2;
    slots_.assign(size, kNone);
  }
  // Adds c; whether it was there already.
  bool Add(TColor c) {
    const size_t at = Find(c);
    const bool had = slots_[at] == c;
    slots_[at] = c;
    return had;
  }
  bool Holds(TColor c) const { return slots_[Find(c)] == c; }

 private:
  static constexpr TColor kNone = 0xffffffffu;  // no colour has its top byte set
  size_t Find(TColor c) const {
    const size_t mask = slots_.size() - 1;
    size_t at = (static_cast<uint32_t>(c) * 0x9E3779B1u) & mask;
    while (slots_[at] != kNone && slots_[at] != c) at = (at + 1) & mask;
    return at;
  }
  std::vector<TColor> slots_;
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
        if (!Attempt(k, l < attempts)) return false;
        Reports(k, l);
      }
      if (16 * k / n_ > refreshes) {
        ++refreshes;
        MakeStamp();
        const int w = dst_.Width();
        ParallelFor(0, dst_.Height(), std::max(1, (1 << 16) / std::max(w, 1)),
                    [&](int y0, int y1) { TakePainting(0, y0, w, y1); });
        ResizeBilinear(canvas_, dst_);
        errorsMeasured_ = false;
        seenStale_ = true;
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
    seenStale_ = true;
    SetSizes();
  }

  bool StopNow() {
    if (preview_ && !rt::Form4.Visible && !rt::Form1.ManualBrushMode) rt::Form2.StopRequested = true;
    return rt::Form2.StopRequested;
  }

  // ---- C. One stroke attempt; false on a stop ----

  // An attempt's candidates are drawn and picked from on the calling thread
  // and judged side by side (the trial walked on the calling thread after
  // the judging, or beside it; see JudgeAndWalk): what each side writes of a
  // candidate lies apart from what the other writes, in arrays of their
  // own, so that the calling thread reads what it wrote itself from its own
  // caches and the little it needs of the judging in a few cache lines.

  // What the calling thread notes of a candidate (bits of notes_).
  enum Note : uint8_t {
    kRepeated = 1,   // an earlier candidate of the attempt has its colour
    kMark = 2,       // looked at on the trial for its colour (see WalkTrial)
    kMarkWhole = 4,  // there over all of its box
  };
  // What judging a candidate finds (bits of found_).
  enum Found : uint8_t {
    kMayHold = 1,          // see MayHoldColour
    kPens = 2,             // see LeavePenPixels
    kPaintingMayHold = 4,  // as the tiles of its box said when it was judged
    kTrialMayHold = 8,
  };
  // The pixels a candidate covers, worked out by the thread that judges it.
  struct Judged {
    std::array<TPoint, 4> Corners;
    PolygonCoverage Covers;
    std::vector<TPoint> Pens;  // see LeavePenPixels
    // Its ErrorBound, kept for the sums after the walk: the errors do not
    // change within an attempt.
    int64_t Bound = 0;
  };
  // A candidate's gain and 1 + the pixels it covers.
  struct Outcome {
    int64_t Gain = 0, Covered = 1;
  };
  // The trial as a candidate's judging looks at it: where it may differ
  // from the painting, and its pixels.
  struct TrialView {
    const uint64_t* Differ;
    const uint8_t* Rows;  // see differRows_
    const uint8_t* Pixels;
    size_t Stride;
    int Width;
    const uint8_t* At(int x, int y) const {
      return Pixels + static_cast<size_t>(y) * Stride + static_cast<size_t>(x) * 3;
    }
  };
  // A candidate's pen pixels where the walk finds them in one cache line at
  // a place it knows: all of them when they are few (nearly always), else
  // their count, the pixels in Judged::Pens.
  struct alignas(64) PenSlot {
    static constexpr int kHeld = 7;
    int Count = 0;
    TPoint Held[kHeld];
    // The Count pixels, All being the candidate's Judged::Pens.
    const TPoint* Pixels(const std::vector<TPoint>& All) const { return Count <= kHeld ? Held : All.data(); }
  };

  // Every candidate's numbers are drawn first, the stop looked at and the
  // messages pumped after each as before (none of the numbers depends on a
  // gain, and the painting does not change during an attempt). Then the
  // candidates are judged as the trial would judge them one after another
  // (each painted on it, summed and the painting copied back over its box):
  // the pixels each rectangle paints are worked out side by side; in order,
  // each candidate's box is looked at on the trial for the pixels that
  // already hold its colour, and the trial is left as painting the
  // rectangle and copying the painting back would leave it; then the sums,
  // which read only the source, the errors and those pixels, are taken
  // (side by side where the attempt is shared out), each only as far as the
  // candidate may still win; the winner is the first of the best gains, as
  // before.
  bool Attempt(int k, bool nextInPass) {
    const int c = k <= n_ / 4 ? slot4_ + 1 : 7 * slot4_ + 1;
    const int W = dst_.Width(), H = dst_.Height();
    const PassDraws p = DrawsOf(k);
    const int count = c + 1;
    if (judged_.size() < static_cast<size_t>(count)) {
      judged_.resize(static_cast<size_t>(count));
      cands_.resize(static_cast<size_t>(count));
      notes_.resize(static_cast<size_t>(count));
      found_.resize(static_cast<size_t>(count));
      penSlots_.resize(static_cast<size_t>(count));
      outcomes_.resize(static_cast<size_t>(count));
      bandRows_.resize(static_cast<size_t>(count));
      bandsLeft_.resize(static_cast<size_t>(count));
    }
    int64_t pixels = 0;
    // The candidates drawn ahead as if the attempt before kept a stroke
    // stand for those drawn now from the same seed, each where none of its
    // samples read the painting where that stroke changed it: one that
    // does is drawn again, and those after it are taken while the
    // generator stands where they were drawn from. The stop is looked at
    // and the messages pumped after each candidate as if it were drawn now.
    const Ahead* drawn = ahead_.Drawn && ahead_.Seeds.size() == static_cast<size_t>(count) + 1 ? &ahead_ : nullptr;
    ahead_.Drawn = false;
    const TRect changed = changed_;
    changed_ = Rect(0, 0, 0, 0);
    const rt::RandomJump next = rt::RandomJumpOf(static_cast<uint64_t>(p.Count));
    bool fetched = false;  // the samples of the candidate drawn next asked for
    redrawn_.clear();
    for (int i = 0; i < count; ++i) {
      if (StopNow()) return false;
      const size_t at = static_cast<size_t>(i);
      Candidate& cand = cands_[at];
      if (drawn != nullptr && drawn->Seeds[at] == rt::RandomSeed &&
          std::none_of(drawn->Reads.begin() + (i == 0 ? 0 : drawn->ReadsEnd[at - 1]),
                       drawn->Reads.begin() + drawn->ReadsEnd[at], [&](const TPoint& r) {
                         return r.X >= changed.Left && r.X < changed.Right && r.Y >= changed.Top &&
                                r.Y < changed.Bottom;
                       })) {
        cand = drawn->Cands[at];  // its box worked out as it was drawn ahead
        rt::RandomSeed = drawn->Seeds[at + 1];
        fetched = false;
      } else {
        if (!fetched) FetchSamples(p, rt::RandomSeed);
        // The samples of the next candidate, as they are unless this one's
        // stop early, are asked for ahead.
        FetchSamples(p, next.Apply(rt::RandomSeed));
        fetched = true;
        uint32_t seed = rt::RandomSeed;
        DrawCandidate(p, seed, cand, nullptr);
        rt::RandomSeed = seed;
        redrawn_.push_back(i);
      }
      pixels += static_cast<int64_t>(cand.Width + cand.Height) * (cand.Width + cand.Height);
      rt::host().ProcessMessages();
    }
    for (const int i : redrawn_) SetBox(cands_[static_cast<size_t>(i)], W, H);
    if (!errorsMeasured_) MeasureErrors();
    const bool share = pixels >= kPixelsToShare;
    const int judging = JudgingThreads(count);
    const int grain = share ? std::max(1, count / (4 * judging)) : count;
    // Whether the trial the judging saw is kept (see JudgeAndWalk): any other
    // attempt changes the trial without it.
    bool walkedBeside = false;
    if (paintEach) {
      JudgeByPainting(count, W, H);
    } else {
      const int stamp = stamp_.Pending ? 1 : 0;
      if (!share) {
        // The last kept stroke's stamp goes first, then one after another
        // each candidate summed only as far as it may still beat the best
        // before it.
        MakeStamp();
        int64_t best = 0;
        for (int i = 0; i < count; ++i) {
          const Candidate& c = cands_[static_cast<size_t>(i)];
          Judged& j = judged_[static_cast<size_t>(i)];
          Outcome& o = outcomes_[static_cast<size_t>(i)];
          const int64_t bound = ErrorBound(c);
          j.Corners = AngledRectCorners(c.X, c.Y, c.Width, c.Height, c.Angle);
          if (bound <= best && !MayLeavePens(c, PolygonCoverage::AreaOf(j.Corners, c.Box, W, H)) &&
              !PaintingMayHold(c) && !TrialMayHold(c)) {
            // Nothing to mark or leave on the trial, and not the winner.
            RestoreTrial(c);
            o = Outcome{0, 1};
            continue;
          }
          Cover(j, c, W, H, false);
          MarkHeldColour(c, j);
          RestoreTrial(c);
          LeavePenPixels(c, j);
          if (Sum(c, j, best + 1, bound, o) && o.Gain / o.Covered > kAcceptPerPixel && o.Gain > best) best = o.Gain;
        }
      } else {
        // Side by side, beside the last kept stroke's stamp, each candidate
        // is summed only as far as it may still reach the largest gain,
        // acceptable and whole, that any candidate had so far: one that
        // cannot is not the winner whichever comes first, and the others'
        // sums are whole, so the winner is the same whatever the order the
        // candidates are summed in. A candidate whose box may hold its
        // colour, or whose colour an earlier candidate has (whose pen may
        // leave it on the trial), is summed once the trial's pixels of its
        // colour are known, after the others.
        NoteRepeatedColours(count);
        std::atomic<int64_t> reached{0};
        // On large pictures the next attempt of the pass is drawn ahead too,
        // beside these sums, as the generator will be if this one keeps a
        // stroke (one draw more, the brush): the strokes are small against
        // the picture, and mostly none of its samples reads where this
        // attempt's stroke changes the painting. Some 95 % of the attempts
        // keep one, so the draws as if it kept none are not made: on
        // photographs they were taken for 3.5 % of the attempts at 12
        // megapixels and 0.1 % at one, and beside the walk they took longer
        // than the walk.
        const bool drawAhead = nextInPass && Large();
        const uint32_t seedAfter = rt::RandomSeed;
        if (WalkBesideJudging()) {
          JudgeAndWalk(count, grain, judging, stamp, reached);
          walkedBeside = true;
        } else {
          // The stamp and the draw ahead come first, a range each.
          const int asides = stamp + (drawAhead ? 1 : 0);
          const TrialView live = LiveTrial();
          ParallelFor(-asides * grain, count, grain, [&](int first, int last) {
            if (first < 0) {
              if ((-first - 1) / grain < stamp) {
                // The banded walk after this job blends the stamp's rows.
                if (BandedWalk()) PrepareStamp();
                else MakeStamp();
              }
              else DrawAhead(p, seedAfter * rt::kRandomMultiplier + 1u, count, ahead_);
              return;
            }
            JudgeShared(first, last, count, reached, live);
          }, judging);
          WalkTrial(count, reached);
        }
      }
      // Painting the candidates one after another would leave the trial's
      // pen and brush in the colour of the attempt's last one, whichever
      // thread judged it; the preview's resizing of the trial fills it with
      // that brush colour.
      CanvasState& pens = trial_.CanvasSettings();
      pens.Pen.Color = pens.Brush.Color = cands_[static_cast<size_t>(count - 1)].Color;
    }
    if (!walkedBeside) seenStale_ = true;
    bool kept = false;
    int64_t best = 0;
    Candidate winner;
    for (int i = 0; i < count; ++i) {
      const Outcome& o = outcomes_[static_cast<size_t>(i)];
      if (o.Gain / o.Covered > kAcceptPerPixel && o.Gain > best) {
        best = o.Gain;
        winner = cands_[static_cast<size_t>(i)];
        kept = true;
      }
    }
    if (kept) Commit(winner);
    return true;
  }

  // The candidates [first, last) of a shared-out attempt judged (those from
  // the last when the sums are taken last first), the trial looked at as
  // `seen` shows it: as it was when the attempt's judging began.
  void JudgeShared(int first, int last, int count, std::atomic<int64_t>& reached, const TrialView& seen) {
    const int W = dst_.Width(), H = dst_.Height();
    // Each thread works a candidate's pixels out in its own scratch, which
    // stays in its caches from one candidate to the next; only those summed
    // after the walk keep them.
    static thread_local Judged scratch;
    Judged& j = scratch;
    for (int i = first; i < last; ++i) {
      const size_t at = static_cast<size_t>(sharedLastFirst ? count - 1 - i : i);
      const Candidate& c = cands_[at];
      const bool painting = PaintingMayHold(c), trial = TrialMayHold(c);
      const int64_t bound = ErrorBound(c);
      j.Corners = AngledRectCorners(c.X, c.Y, c.Width, c.Height, c.Angle);
      if (bound < reached.load(std::memory_order_relaxed) && !painting && !trial && !(notes_[at] & kRepeated) &&
          !MayLeavePens(c, PolygonCoverage::AreaOf(j.Corners, c.Box, W, H))) {
        // Its pixels are not needed: nothing to mark or leave on the trial,
        // and not the winner.
        penSlots_[at].Count = 0;
        found_[at] = 0;
        outcomes_[at] = Outcome{0, 1};
        bandRows_[at] = WalkRows(c, H);
        continue;
      }
      Cover(j, c, W, H, true);
      HoldPens(j, penSlots_[at]);
      // The rows its steps of the walk touch, worked out here, where its
      // pens are at hand: the box, the row copied back above it, and the
      // pens.
      std::pair<int, int> rows = WalkRows(c, H);
      for (const TPoint& pen : j.Pens) {
        rows.first = std::min(rows.first, pen.Y);
        rows.second = std::max(rows.second, pen.Y + 1);
      }
      bandRows_[at] = rows;
      if (j.Pens.size() > PenSlot::kHeld) judged_[at].Pens = j.Pens;
      const bool mayHold = MayHoldColour(c, j, painting, trial, seen);
      // The trial will hold the colour of the pens: noted now, while the
      // colour's bits are at hand. The tiles only ever say "may", so a
      // candidate judged after this that takes the bits for its own is only
      // looked at more closely.
      if (!j.Pens.empty()) NoteColour(trialTiles_, c.Color, j.Covers.area);
      found_[at] = static_cast<uint8_t>((mayHold ? kMayHold : 0) | (j.Pens.empty() ? 0 : kPens) |
                                        (painting ? kPaintingMayHold : 0) | (trial ? kTrialMayHold : 0));
      if (!mayHold && !(notes_[at] & kRepeated)) {
        SumBeside(c, j, bound, reached, outcomes_[at]);
      } else {
        // Looked at on the trial for its colour, and summed, after the walk:
        // its pixels as a mask.
        PolygonCoverage& kept = judged_[at].Covers;
        kept = j.Covers;
        if (kept.runsOnly) kept.MaskFromRuns();
        judged_[at].Bound = bound;
      }
    }
  }

  // Whether a shared-out attempt's trial is walked while its candidates are
  // judged (see JudgeAndWalk): on pictures below the large ones' size,
  // where the walk would otherwise run alone on the calling thread after
  // the judging, with the pool's helpers looking for work through it.
  bool WalkBesideJudging() const {
    return ThreadCount() > 1 && !Large() && trial_.BytesPerPixel() == 3 && dst_.BytesPerPixel() == 3;
  }

  // A candidate whose sums wait for the walk (it may hold its colour, or
  // its judging was repeated), summed once the walk has reached it.
  bool SummedAfterWalk(size_t at) const { return (found_[at] & kMayHold) || (notes_[at] & kRepeated); }
  void SumAfterWalk(size_t at, std::atomic<int64_t>& reached) {
    if (SummedAfterWalk(at)) SumBeside(cands_[at], judged_[at], judged_[at].Bound, reached, outcomes_[at]);
  }

  // The judging and the walk of a shared-out attempt as one job: the
  // candidates are judged in blocks of `grain`, taken in order, and a thread
  // that has judged a block walks the trial on through the candidates whose
  // blocks are judged, in order, unless another thread is walking, summing
  // each that is summed after its step. The walk thus goes on beside the
  // judging, a piece at a time on whichever thread, instead of after it on
  // the calling thread alone. The judging reads the trial through the copy
  // made at the job's start (the walk changes the trial itself), so it sees
  // what it would see after the whole judging, before the walk.
  // No thread ever waits for a block: a block whose judging throws (its
  // scratch or pens may fail to grow) is never marked judged, so the walk
  // stops before it, the other threads judge on and leave, and the pool
  // hands the exception on once they have.
  void JudgeAndWalk(int count, int grain, int threads, int stamp, std::atomic<int64_t>& reached) {
    CopySeenTrial();
    const int blocks = (count + grain - 1) / grain;
    blockJudged_.assign(static_cast<size_t>(blocks), 0);
    std::atomic<int> next{0};
    std::atomic<bool> walking{false};
    std::atomic<int> walked{0};  // the candidates walked, by the thread that holds `walking`
    const TrialView seen = SeenTrial();
    const int H = dst_.Height();
    // Whether the block that judges candidate i is judged.
    const auto judged = [&](int i) {
      const size_t b = static_cast<size_t>((sharedLastFirst ? count - 1 - i : i) / grain);
      return __atomic_load_n(&blockJudged_[b], __ATOMIC_SEQ_CST) != 0;
    };
    // Walks on as far as the candidates are judged, unless another thread
    // walks: that one looks again once it lets the walk go, so a block
    // judged meanwhile is walked all the same.
    const auto walkOn = [&] {
      while (walked.load(std::memory_order_relaxed) < count && !walking.exchange(true)) {
        int i = walked.load(std::memory_order_relaxed);
        for (; i < count && judged(i); ++i) {
          const size_t at = static_cast<size_t>(i);
          NoteWalk(at);
          WalkStep(at, 0, H);
          if (found_[at] & kPens) NotePensForSeenTrial(at);
          if (!sharedLastFirst) SumAfterWalk(at, reached);
        }
        walked.store(i, std::memory_order_relaxed);
        walking.store(false);
        if (i >= count || !judged(i)) return;
      }
    };
    penColours_.Clear(count);
    seenPens_.clear();
    // As the other jobs of an attempt, on at most `threads` threads, the
    // helpers beyond them asleep after it.
    ParallelFor(-stamp, threads, 1, [&](int worker, int) {
      if (worker < 0) {
        MakeStamp();
        return;
      }
      for (;;) {
        const int b = next.fetch_add(1, std::memory_order_relaxed);
        if (b >= blocks) return;
        JudgeShared(b * grain, std::min(count, (b + 1) * grain), count, reached, seen);
        __atomic_store_n(&blockJudged_[static_cast<size_t>(b)], uint8_t{1}, __ATOMIC_SEQ_CST);
        walkOn();
      }
    }, threads);
    // Taken last first (for the tests), the sums after the walk wait for the
    // whole job.
    if (sharedLastFirst)
      for (int i = count - 1; i >= 0; --i) SumAfterWalk(static_cast<size_t>(i), reached);
    // The pens the walk left on the trial, onto the copy, in their order.
    for (const auto& [at, colour] : seenPens_) {
      uint8_t* t = &seenPixels_[at];
      t[0] = GetBValue(colour);
      t[1] = GetGValue(colour);
      t[2] = GetRValue(colour);
    }
  }

  // The copy of the trial that a JudgeAndWalk's judging reads: the marks of
  // where it differs copied whole (they are small below the large pictures'
  // size), its pixels only where they changed since the last copy, unless
  // something else changed the trial since (seenStale_). Pixels are copied
  // as far as the judging reads them: the analysis picture's rows, and
  // their pixels to its width and the sixteen the wide loops may read past
  // it.
  size_t SeenRowBytes() const {
    return std::min(trial_.Stride(), static_cast<size_t>(dst_.Width() + 16) * 3);
  }
  void CopySeenTrial() {
    seenDiffer_ = differ_;
    seenDifferRows_ = differRows_;
    if (!seenStale_) return;
    const int H = std::min(dst_.Height(), trial_.Height());
    seenPixels_.resize(trial_.Stride() * static_cast<size_t>(H) + 32);
    const size_t bytes = SeenRowBytes();
    for (int y = 0; y < H; ++y)
      std::memcpy(&seenPixels_[static_cast<size_t>(y) * trial_.Stride()], trial_.ScanLine(y), bytes);
    seenStale_ = false;
  }
  // The pens candidate `at` left on the trial, noted for the copy: its
  // judging may still be read by other threads while the walk goes on. The
  // copy could take them from the trial after the job instead (nothing else
  // in the job writes the trial's bytes), but the walk has their lines at
  // hand, where the calling thread would read every pen candidate's slot
  // and the trial's pixels again from the caches of the threads that wrote
  // them: the preview took 1 to 2 % longer that way.
  void NotePensForSeenTrial(size_t at) {
    const PenSlot& slot = penSlots_[at];
    const TPoint* pens = slot.Pixels(judged_[at].Pens);
    for (int k = 0; k < slot.Count; ++k)
      seenPens_.emplace_back(static_cast<size_t>(pens[k].Y) * trial_.Stride() + static_cast<size_t>(pens[k].X) * 3,
                             cands_[at].Color);
  }
  // The trial's pixels in r onto the copy, where it is kept.
  void OntoSeenTrial(const TRect& r) {
    if (seenStale_) return;
    const int y0 = std::max(r.Top, 0), y1 = std::min({r.Bottom, dst_.Height(), trial_.Height()});
    const size_t rowBytes = SeenRowBytes();
    const size_t x0 = static_cast<size_t>(std::max(r.Left, 0)) * 3;
    const size_t x1 = std::min(static_cast<size_t>(std::max(r.Right, 0)) * 3, rowBytes);
    if (x0 >= x1) return;
    for (int y = y0; y < y1; ++y)
      std::memcpy(&seenPixels_[static_cast<size_t>(y) * trial_.Stride() + x0], trial_.ScanLine(y) + x0, x1 - x0);
  }

  // Whether the analysis pictures are large enough to walk the trial in
  // bands and draw attempts ahead (with one thread, walking it whole and
  // drawing only what is needed are the same work less).
  bool Large() const {
    return ThreadCount() > 1 && static_cast<int64_t>(dst_.Width()) * dst_.Height() >= largeFrom;
  }
  // Whether a shared-out attempt's trial is walked in bands of rows (see
  // WalkTrial) after its judging.
  bool BandedWalk() const { return trial_.BytesPerPixel() == 3 && dst_.BytesPerPixel() == 3 && Large(); }

  // The trial as the candidates of a shared-out attempt leave it one after
  // another: each looked at for the pixels that hold its colour where it
  // needs that, the painting copied back over its box and its pen pixels
  // left. Which candidates look, and how, is settled first in order (a
  // candidate's pen pixels make the trial hold its colour for those after
  // it); then every step reads and writes only its own rows of the trial,
  // the marks and where the trial may differ, so bands of rows are walked
  // side by side, each through the candidates whose rows (bandRows_, from
  // their judging) meet it, in order. The candidates
  // summed after the walk are summed as soon as the walk is done with them:
  // in the bands, by the last band to walk each, since the sums read only
  // the marks the walk leaves in its own judging.
  static constexpr int kPensAhead = 8;
  void WalkTrial(int count, std::atomic<int64_t>& reached) {
    // What the trial may hold as the candidates before each one leave it:
    // as its judging found it, and the colours of the pens of those before
    // it.
    penColours_.Clear(count);
    for (int i = 0; i < count; ++i) NoteWalk(static_cast<size_t>(i));
    const int H = dst_.Height();
    // Taken last first (for the tests), the sums wait for the whole walk.
    const auto sumAfter = [&] {
      for (int i = 0; i < count; ++i) SumAfterWalk(static_cast<size_t>(sharedLastFirst ? count - 1 - i : i), reached);
    };
    if (!BandedWalk()) {
      for (int i = 0; i < count; ++i) WalkStep(static_cast<size_t>(i), 0, H);
      sumAfter();
      return;
    }
    // Bands of 64 rows or a multiple, so that two bands share no line of
    // differRows_ (see ForDiffering). Mostly a band meets a few of an
    // attempt's boxes; each lists its own, beside the others, from the rows
    // the judging noted.
    const int grain = (std::max(1, H / (4 * AttemptThreads())) + 63) / 64 * 64;
    const int bands = (H + grain - 1) / grain;
    bool sumsLeft = false;  // of candidates no band walks
    for (int i = 0; i < count; ++i) {
      const size_t at = static_cast<size_t>(i);
      const auto& [y0, y1] = bandRows_[at];
      const bool summed = !sharedLastFirst && SummedAfterWalk(at);
      bandsLeft_[at] = summed && y0 < y1 ? (y1 - 1) / grain - y0 / grain + 1 : 0;
      sumsLeft = sumsLeft || (summed && y0 >= y1);
    }
    // The last kept stroke's stamp, prepared beside the judging, is blended
    // beside the bands, in pieces of its rows taken first: the stamps of the
    // first divisors' wide strokes, of up to hundreds of thousands of
    // pixels, made whole in one range of the judging held up its job.
    // The walk reads nothing of the stroke canvas.
    const int pieces = StampPieces();
    const int pieceRows = pieces > 0 ? (stamp_.Ready.Rows() + pieces - 1) / pieces : 0;
    ParallelFor(-pieces, bands, 1, [&](int first, int last) {
      static thread_local std::vector<int> met;
      for (int b = first; b < last; ++b) {
        if (b < 0) {
          const int piece = b + pieces;
          stamp_.Ready.BlendRows(canvas_, piece * pieceRows, (piece + 1) * pieceRows);
          continue;
        }
        const int y0 = b * grain, y1 = std::min(H, y0 + grain);
        met.clear();
        for (int i = 0; i < count; ++i) {
          const auto& [r0, r1] = bandRows_[static_cast<size_t>(i)];
          if (r0 < y1 && r1 > y0) met.push_back(i);
        }
        const int end = static_cast<int>(met.size());
        for (int k = 0; k < end; ++k) {
          // The pens were found on other threads: asked for a few candidates
          // ahead, their lines come while these are walked.
          if (k + kPensAhead < end) {
            const size_t ahead = static_cast<size_t>(met[static_cast<size_t>(k + kPensAhead)]);
            if (found_[ahead] & kPens) __builtin_prefetch(&penSlots_[ahead]);
          }
          const size_t at = static_cast<size_t>(met[static_cast<size_t>(k)]);
          WalkStep(at, y0, y1);
          // The band that walks a candidate last sees every band's marks.
          if (!sharedLastFirst && SummedAfterWalk(at) && __atomic_sub_fetch(&bandsLeft_[at], 1, __ATOMIC_ACQ_REL) == 0)
            SumBeside(cands_[at], judged_[at], judged_[at].Bound, reached, outcomes_[at]);
        }
      }
    }, AttemptThreads());
    if (pieces > 0) stamp_.Pending = stamp_.Prepared = false;
    if (sharedLastFirst) {
      sumAfter();
    } else if (sumsLeft) {
      for (int i = 0; i < count; ++i) {
        const auto& [y0, y1] = bandRows_[static_cast<size_t>(i)];
        if (y0 >= y1) SumAfterWalk(static_cast<size_t>(i), reached);
      }
    }
  }

  // The rows of a candidate's box and the row copied back above it, cut to
  // the picture's H rows: what its steps of the walk touch but for its pens.
  static std::pair<int, int> WalkRows(const Candidate& c, int H) {
    return {std::max(c.Top - 1, 0), std::min(c.Bottom + 1, H)};
  }

  // How a candidate looks at the trial in the walk, noted in order (its
  // judging found it; the pens of those before it may leave its colour).
  void NoteWalk(size_t at) {
    const Candidate& c = cands_[at];
    const uint8_t found = found_[at];
    uint8_t& note = notes_[at];
    const bool penned = (note & kRepeated) && penColours_.Holds(c.Color);
    const bool whole = (found & kPaintingMayHold) != 0;
    const bool trial = (found & kTrialMayHold) || penned;
    const bool mark = ((found & kMayHold) || penned) && c.Left <= c.Right && c.Top <= c.Bottom && (whole || trial);
    note = static_cast<uint8_t>((note & kRepeated) | (mark ? kMark : 0) | (whole ? kMarkWhole : 0));
    if ((found & kPens) && !penned) penColours_.Add(c.Color);
  }

  // A candidate's steps of the walk on the rows [y0, y1).
  void WalkStep(size_t at, int y0, int y1) {
    const Candidate& c = cands_[at];
    const uint8_t note = notes_[at];
    if (note & kMark) MarkHeldRows(c, judged_[at], (note & kMarkWhole) != 0, y0, y1);
    RestoreTrial(c, y0, y1);
    if (found_[at] & kPens) LeavePens(c, penSlots_[at], judged_[at].Pens, y0, y1);
  }

  // What a pass's candidates are drawn with.
  struct PassDraws {
    int K, W, H, Samples, Q;
    bool WideFirst;
    int Count;  // draws of a candidate whose samples do not stop early
  };
  PassDraws DrawsOf(int k) const {
    PassDraws p;
    p.K = k;
    p.W = dst_.Width();
    p.H = dst_.Height();
    p.Samples = 8 * k / n_ + 1;
    p.WideFirst = k < n_ / 4 && rt::Form1.EraseBackground;
    p.Q = k < 3 * n_ / 10 ? 2 : k < 5 * n_ / 10 ? 16 : k < 7 * n_ / 10 ? 3 : k < 8 * n_ / 10 ? 12 : 5;
    // The centre, the samples, then width (unless the first strokes are
    // wide), height and angle.
    p.Count = 2 + 2 * p.Samples + (p.WideFirst ? 2 : 3);
    return p;
  }

  // One candidate's numbers drawn from `seed`, which is left after them;
  // where given, `reads` gets the painting's pixels its samples read. Reads
  // only the source and the painting.
  void DrawCandidate(const PassDraws& p, uint32_t& seed, Candidate& cand, std::vector<TPoint>* reads) const {
    cand = Candidate();
    cand.X = rt::RandomOn(seed, p.W - 2) + 2;
    cand.Y = rt::RandomOn(seed, p.H - 2) + 2;
    int bestE = 0;
    for (int s = 0; s < p.Samples && bestE <= kSampleGoodEnough; ++s) {
      const int px = rt::RandomOn(seed, p.W - 2) + 2, py = rt::RandomOn(seed, p.H - 2) + 2;
      const uint8_t* a = src_.ScanLine(py) + static_cast<size_t>(px) * 3;
      const uint8_t* b = dst_.ScanLine(py) + static_cast<size_t>(px) * 3;
      if (reads != nullptr) reads->push_back(TPoint{px, py});
      const int e = static_cast<int>(ColourError(a[2] - b[2], a[1] - b[1], a[0] - b[0]));
      if (e > bestE) {
        bestE = e;
        cand.X = px;
        cand.Y = py;
      }
    }
    if (p.WideFirst)
      cand.Width = std::min(std::max(3 * maxSize_, std::max(src_.Width(), src_.Height()) / 10), kWidestFirstStroke);
    else cand.Width = rt::RandomOn(seed, maxSize_ * (n_ - p.K)) / n_ + minSize_;
    cand.Height = rt::RandomOn(seed, cand.Width) + cand.Width / p.Q + 1;
    const uint8_t* cp = src_.ScanLine(cand.Y) + static_cast<size_t>(cand.X) * 3;
    cand.Color = RGB(cp[2], cp[1], cp[0]);
    cand.Angle = rt::RandomOn(seed, 360);
  }

  // The candidate's box, as its painting returns it and cut to the W x H
  // analysis picture. Worked out after the draws: inside them it would hold
  // up the next candidate's draws, which wait on the painting's pixels. The
  // boxes of the candidates drawn ahead are worked out there, on the pool.
  static void SetBox(Candidate& cand, int W, int H) {
    AngledRectBox(cand.X, cand.Y, cand.Width, cand.Height, cand.Angle, cand.Left, cand.Top, cand.Right, cand.Bottom);
    cand.Box = Rect(cand.Left, cand.Top, cand.Right + 1, cand.Bottom + 1);
    cand.Left = std::max(cand.Left, 0);
    cand.Top = std::max(cand.Top, 0);
    cand.Right = std::min(cand.Right, W - 1);
    cand.Bottom = std::min(cand.Bottom, H - 1);
  }

  // Asks for the source's and the painting's pixels at the samples of a
  // candidate whose draws start from `seed`: a candidate's samples read
  // pixels at random places of both pictures, each a wait on memory when
  // the pictures are large, and asked for together the waits overlap.
  void FetchSamples(const PassDraws& p, uint32_t seed) const {
    rt::RandomOn(seed, p.W - 2);
    rt::RandomOn(seed, p.H - 2);
    for (int s = 0; s < p.Samples; ++s) {
      const int px = rt::RandomOn(seed, p.W - 2) + 2, py = rt::RandomOn(seed, p.H - 2) + 2;
      __builtin_prefetch(src_.ScanLine(py) + static_cast<size_t>(px) * 3);
      __builtin_prefetch(dst_.ScanLine(py) + static_cast<size_t>(px) * 3);
    }
  }

  // The next attempt's candidates drawn ahead from `seed`, while this
  // attempt is judged (which changes neither the source nor the painting).
  struct Ahead {
    bool Drawn = false;
    std::vector<Candidate> Cands;
    std::vector<uint32_t> Seeds;  // before each candidate, then after the last
    std::vector<TPoint> Reads;    // the painting's pixels the samples read
    std::vector<size_t> ReadsEnd;  // where each candidate's reads end
  };
  void DrawAhead(const PassDraws& p, uint32_t seed, int count, Ahead& a) const {
    a.Cands.resize(static_cast<size_t>(count));
    a.Seeds.resize(static_cast<size_t>(count) + 1);
    a.ReadsEnd.resize(static_cast<size_t>(count));
    a.Reads.clear();
    const rt::RandomJump next = rt::RandomJumpOf(static_cast<uint64_t>(p.Count));
    for (int i = 0; i < count; ++i) {
      a.Seeds[static_cast<size_t>(i)] = seed;
      FetchSamples(p, next.Apply(seed));
      DrawCandidate(p, seed, a.Cands[static_cast<size_t>(i)], &a.Reads);
      a.ReadsEnd[static_cast<size_t>(i)] = a.Reads.size();
    }
    for (Candidate& c : a.Cands) SetBox(c, p.W, p.H);
    a.Seeds[static_cast<size_t>(count)] = seed;
    a.Drawn = true;
  }

  // A candidate judged side by side, summed only as far as it may still
  // reach `reached`, the largest acceptable gain so far, which its own
  // raises.
  void SumBeside(const Candidate& c, const Judged& j, int64_t bound, std::atomic<int64_t>& reached, Outcome& o) const {
    if (!Sum(c, j, reached.load(std::memory_order_relaxed), bound, o) || o.Gain / o.Covered <= kAcceptPerPixel) return;
    int64_t r = reached.load(std::memory_order_relaxed);
    while (o.Gain > r && !reached.compare_exchange_weak(r, o.Gain, std::memory_order_relaxed)) {
    }
  }

  // Which candidates have the colour of an earlier one in the attempt.
  void NoteRepeatedColours(int count) {
    seen_.Clear(count);
    for (int i = 0; i < count; ++i)
      notes_[static_cast<size_t>(i)] = seen_.Add(cands_[static_cast<size_t>(i)].Color) ? kRepeated : 0;
  }

  // The judging as its description goes, for the tests: each candidate
  // painted on the trial, the pixels of its box that then hold its colour
  // summed, and the painting copied back over the box. Painting leaves the
  // trial's pen and brush in the last candidate's colour.
  void JudgeByPainting(int count, int W, int H) {
    for (int i = 0; i < count; ++i) {
      Candidate& c = cands_[static_cast<size_t>(i)];
      DrawAngledRect(c.X, c.Y, c.Width, c.Height, c.Angle, trial_, c.Color, c.Left, c.Top, c.Right, c.Bottom);
      c.Left = std::max(c.Left, 0);
      c.Top = std::max(c.Top, 0);
      c.Right = std::min(c.Right, W - 1);
      c.Bottom = std::min(c.Bottom, H - 1);
      int64_t n = 1, before = 0, after = 0;
      for (int x = c.Left; x <= c.Right; ++x)
        for (int y = c.Top; y <= c.Bottom; ++y) {
          if (trial_.Pixel(x, y) != c.Color) continue;
          const uint8_t* s = src_.ScanLine(y) + 3 * x;
          const uint8_t* d = dst_.ScanLine(y) + 3 * x;
          ++n;
          before += ColourError(s[2] - d[2], s[1] - d[1], s[0] - d[0]);
          after += ColourError(s[2] - GetRValue(c.Color), s[1] - GetGValue(c.Color), s[0] - GetBValue(c.Color));
        }
      const TRect back = Rect(c.Left - 1, c.Top - 1, c.Right + 1, c.Bottom + 1);
      trial_.GetCanvas().CopyRect(back, dst_, back);
      outcomes_[static_cast<size_t>(i)] = Outcome{before - after, n};
    }
  }

  // The pixels the rectangle with the candidate's corners (in j) paints.
  // As runs where they can be (see Sum), else as a mask.
  static void Cover(Judged& j, const Candidate& c, int W, int H, bool runs) {
    if (!runs || !j.Covers.CoverRuns(j.Corners, c.Box, W, H)) j.Covers.Cover(j.Corners, c.Box, W, H);
    FindPenPixels(c, j);
  }

  // The pixels of the box the rectangle does not paint but the trial holds
  // in the candidate's colour count as covered too.
  void MarkHeldColour(const Candidate& c, Judged& j) {
    if (c.Left > c.Right || c.Top > c.Bottom) return;
    const bool painting = PaintingMayHold(c);
    if (!painting && !TrialMayHold(c)) return;
    MarkHeldRows(c, j, painting, c.Top, c.Bottom + 1);
  }

  // MarkHeldColour over the box's rows in [y0, y1), looking at all of each
  // row (`whole`, where the painting may hold the colour) or only where the
  // trial holds pixels of its own.
  void MarkHeldRows(const Candidate& c, Judged& j, bool whole, int y0, int y1) {
    y0 = std::max(y0, c.Top);
    y1 = std::min(y1, c.Bottom + 1);
    if (c.Left > c.Right || y0 >= y1) return;
    const int cr = GetRValue(c.Color), cg = GetGValue(c.Color), cb = GetBValue(c.Color);
    // The pixels of row y from x0 that `held` sets.
    const auto mark = [&](int y, int x0, uint64_t held) {
      for (; held != 0; held &= held - 1) {
        uint8_t* m = j.Covers.At(x0 + __builtin_ctzll(held), y);
        if (*m == 0) *m = 2;
      }
    };
    if (whole) {
      for (int y = y0; y < y1; ++y)
        for (int block = c.Left >> 6; block <= c.Right >> 6; ++block) {
          const int base = block * 64, a = std::max(c.Left, base), b = std::min(c.Right + 1, base + 64);
          const uint64_t span = BitsOf(0, b - a);
          const uint64_t own = differ_[DifferWord(base, y)] >> (a - base) & span;
          uint64_t held = 0;
          if (own != span) held |= ~own & HeldBits(PaintingAt(a, y), b - a, dst_.Width() - a, cb, cg, cr);
          if (own != 0) held |= own & HeldBits(TrialAt(a, y), b - a, trial_.Width() - a, cb, cg, cr);
          mark(y, a, held);
        }
      return;
    }
    // Where the trial stands for the painting it does not hold the colour.
    ForDiffering(c.Left, c.Right + 1, y0, y1, [&](int y, int a, int b, size_t w) {
      mark(y, a, differ_[w] >> (a & 63) & HeldBits(TrialAt(a, y), b - a, trial_.Width() - a, cb, cg, cr));
      return false;
    });
  }

  // Whether the trial may hold the candidate's colour in its box where the
  // rectangle does not paint when its turn comes, looked at before any
  // candidate of the attempt touches the trial: a pixel that the trial and
  // the painting both hold in another colour keeps another colour when the
  // painting is copied back over it, and can take this one only from the
  // pen of an earlier candidate of the same colour.
  // painting and trial: whether the painting, and the trial where it holds
  // pixels of its own, may hold the colour at all. The trial's own pixels
  // are the pens', the stamps' and those of the painting before a stroke
  // changed it, whose colours the painting's tiles still hold: where the
  // painting may hold the colour they are looked at too.
  bool MayHoldColour(const Candidate& c, const Judged& j, bool painting, bool trial, const TrialView& seen) const {
    if (c.Left > c.Right || c.Top > c.Bottom || (!painting && !trial)) return false;
    const int cr = GetRValue(c.Color), cg = GetGValue(c.Color), cb = GetBValue(c.Color);
    const PolygonCoverage& cover = j.Covers;
    if (painting) {
      if (cover.runsOnly) {
        // The pixels of the row outside the rectangle's run.
        const auto holds = [&](int y, int a, int b) {
          return a < b && HoldsColour(PaintingAt(a, y), b - a, dst_.Width() - a, cb, cg, cr);
        };
        for (int y = c.Top; y <= c.Bottom; ++y) {
          int first = 0, last = 0;
          cover.RunOf(y, c.Left, c.Right + 1, first, last);
          if (first >= last ? holds(y, c.Left, c.Right + 1) : holds(y, c.Left, first) || holds(y, last, c.Right + 1))
            return true;
        }
      } else if (MayHoldBox(PaintingAt(c.Left, c.Top), dst_.Stride(), cover.At(c.Left, c.Top),
                            static_cast<size_t>(cover.stride), c.Bottom - c.Top + 1, c.Right - c.Left + 1,
                            dst_.Width() - c.Left, cb, cg, cr)) {
        return true;
      }
    }
    return ForDiffering(seen.Differ, seen.Rows, c.Left, c.Right + 1, c.Top, c.Bottom + 1,
                        [&](int y, int a, int b, size_t w) {
      uint64_t held = seen.Differ[w] >> (a & 63) & HeldBits(seen.At(a, y), b - a, seen.Width - a, cb, cg, cr);
      for (; held != 0; held &= held - 1) {
        const int x = a + __builtin_ctzll(held);
        if (cover.runsOnly) {
          int first = 0, last = 0;
          cover.RunOf(y, x, x + 1, first, last);
          if (first >= last) return true;
        } else if (*cover.At(x, y) == 0) {
          return true;
        }
      }
      return false;
    });
  }

  const uint8_t* PaintingAt(int x, int y) const { return dst_.ScanLine(y) + static_cast<size_t>(x) * 3; }
  const uint8_t* TrialAt(int x, int y) const { return trial_.ScanLine(y) + static_cast<size_t>(x) * 3; }

  TrialView LiveTrial() const {
    return TrialView{differ_.data(), differRows_.data(), trial_.ScanLine(0), trial_.Stride(), trial_.Width()};
  }
  TrialView SeenTrial() const {
    return TrialView{seenDiffer_.data(), seenDifferRows_.data(), seenPixels_.data(), trial_.Stride(), trial_.Width()};
  }

  // E0 - E1 over the pixels the candidate covers inside its box, and 1 +
  // their count: the count and E0 first, then E1 row by row, stopped as
  // soon as the gain left is below `reach` or below what passes the
  // acceptance threshold (E1 only grows, so stopping decides nothing the
  // whole sums do not, as a column-wise pass may stop): false then, and the
  // candidate is left with no gain. `bound` is the candidate's ErrorBound:
  // E0 is not summed where the bound is below what the gain needs.
  bool Sum(const Candidate& c, const Judged& j, int64_t reach, int64_t bound, Outcome& o) const {
    if (j.Covers.runsOnly) return SumRuns(c, j.Covers, reach, bound, o);
    if (bound < reach) {
      o = Outcome{0, 1};
      return false;
    }
    RowSums sums;
    bool whole = true;
    if (c.Left <= c.Right && c.Top <= c.Bottom) {
      const size_t W = static_cast<size_t>(dst_.Width());
      BoxRows rows;
      rows.s = src_.ScanLine(c.Top) + static_cast<size_t>(c.Left) * 3;
      rows.e = errors_.data() + c.Top * W + c.Left;
      rows.m = j.Covers.At(c.Left, c.Top);
      rows.sStride = src_.Stride();
      rows.eStride = W;
      rows.mStride = static_cast<size_t>(j.Covers.stride);
      rows.rows = c.Bottom - c.Top + 1;
      rows.count = c.Right - c.Left + 1;
      rows.readable = std::min(src_.Width(), dst_.Width()) - c.Left;
      CoveredBox(rows, sums);
      const int64_t need = std::max(reach, (kAcceptPerPixel + 1) * (1 + sums.n));
      whole = sums.e0 >= need &&
              ColourBox(rows, GetBValue(c.Color), GetGValue(c.Color), GetRValue(c.Color), need, sums);
    } else {
      whole = false;  // no pixel: no gain
    }
    if (!whole) {
      o = Outcome{0, 1};
      return false;
    }
    o = Outcome{sums.e0 - sums.e1, 1 + sums.n};
    return true;
  }

  // Sum over the rows' runs of the rectangle's pixels, for a candidate that
  // covers none of the trial's pixels it does not paint: the errors before
  // and the count run by run, then the colour's errors row by row.
  bool SumRuns(const Candidate& c, const PolygonCoverage& cover, int64_t reach, int64_t bound, Outcome& o) const {
    o = Outcome{0, 1};
    if (c.Left > c.Right || c.Top > c.Bottom) return false;
    const size_t W = static_cast<size_t>(dst_.Width());
    int64_t n = 0;
    for (int y = c.Top; y <= c.Bottom; ++y) {
      int a = 0, b = 0;
      cover.RunOf(y, c.Left, c.Right + 1, a, b);
      if (a < b) n += b - a;
    }
    const int64_t need = std::max(reach, (kAcceptPerPixel + 1) * (1 + n));
    if (bound < need) return false;
    int64_t e0 = 0;
    for (int y = c.Top; y <= c.Bottom; ++y) {
      int a = 0, b = 0;
      cover.RunOf(y, c.Left, c.Right + 1, a, b);
      if (a < b) e0 += ErrorRun(errors_.data() + static_cast<size_t>(y) * W + static_cast<size_t>(a), b - a);
    }
    if (e0 < need) return false;
    const int cr = GetRValue(c.Color), cg = GetGValue(c.Color), cb = GetBValue(c.Color);
    const int readable = std::min(src_.Width(), dst_.Width());
    int64_t e1 = 0;
    for (int y = c.Top; y <= c.Bottom; ++y) {
      int a = 0, b = 0;
      cover.RunOf(y, c.Left, c.Right + 1, a, b);
      if (a < b) e1 += ColourRun(src_.ScanLine(y) + static_cast<size_t>(a) * 3, b - a, readable - a, cb, cg, cr);
      if (e0 - e1 < need) return false;
    }
    o = Outcome{e0 - e1, 1 + n};
    return true;
  }

  // The rectangle's pixels outside the part of the trial the painting is
  // copied back onto keep the candidate's colour; whether there were any.
  bool LeavePenPixels(const Candidate& c, const Judged& j) {
    if (j.Pens.empty()) return false;
    LeavePens(c, j.Pens.data(), j.Pens.size(), 0, dst_.Height());
    NoteColour(trialTiles_, c.Color, j.Covers.area);
    return true;
  }

  static void HoldPens(const Judged& j, PenSlot& slot) {
    slot.Count = static_cast<int>(j.Pens.size());
    if (slot.Count <= PenSlot::kHeld) std::copy(j.Pens.begin(), j.Pens.end(), slot.Held);
  }
  void LeavePens(const Candidate& c, const PenSlot& slot, const std::vector<TPoint>& all, int y0, int y1) {
    LeavePens(c, slot.Pixels(all), static_cast<size_t>(slot.Count), y0, y1);
  }

  // The pixels of LeavePenPixels on the rows [y0, y1), without noting their
  // colour.
  void LeavePens(const Candidate& c, const TPoint* pens, size_t count, int y0, int y1) {
    const uint8_t b = GetBValue(c.Color), g = GetGValue(c.Color), r = GetRValue(c.Color);
    for (size_t i = 0; i < count; ++i) {
      const TPoint& p = pens[i];
      if (p.Y < y0 || p.Y >= y1) continue;
      uint8_t* t = trial_.ScanLine(p.Y) + static_cast<size_t>(p.X) * 3;
      t[0] = b;
      t[1] = g;
      t[2] = r;
      const size_t w = DifferWord(p.X, p.Y);
      differ_[w] |= uint64_t{1} << (p.X & 63);
      differRows_[w] = 1;
    }
  }

  // Whether the rectangle's area (see PolygonCoverage) reaches out of the
  // part copied back: mostly it lies inside.
  static bool MayLeavePens(const Candidate& c, const TRect& a) {
    return a.Right > a.Left &&
           !(a.Left >= c.Left - 1 && a.Right <= c.Right + 1 && a.Top >= c.Top - 1 && a.Bottom <= c.Bottom + 1);
  }

  // Those pixels, found with the candidate's: the rows of its area above
  // and below the part copied back whole, the rows beside it only where the
  // area reaches out.
  static void FindPenPixels(const Candidate& c, Judged& j) {
    j.Pens.clear();
    const TRect& a = j.Covers.area;
    if (!MayLeavePens(c, a)) return;
    auto find = [&](int y, int x0, int x1) {
      if (x0 >= x1) return;
      if (j.Covers.runsOnly) {
        int first = 0, last = 0;
        j.Covers.RunOf(y, x0, x1, first, last);
        for (int x = first; x < last; ++x) j.Pens.push_back(TPoint{x, y});
        return;
      }
      const uint8_t* m = j.Covers.At(x0, y);
      for (int x = x0; x < x1; ++x)
        if (m[x - x0] != 0) j.Pens.push_back(TPoint{x, y});
    };
    const int top = std::max(a.Top, c.Top - 1), bottom = std::min(a.Bottom, c.Bottom + 1);
    for (int y = a.Top; y < std::min(top, a.Bottom); ++y) find(y, a.Left, a.Right);
    if (a.Left < c.Left - 1)
      for (int y = top; y < bottom; ++y) find(y, a.Left, std::min(c.Left - 1, a.Right));
    if (a.Right > c.Right + 1)
      for (int y = top; y < bottom; ++y) find(y, std::max(c.Right + 1, a.Left), a.Right);
    for (int y = std::max(bottom, a.Top); y < a.Bottom; ++y) find(y, a.Left, a.Right);
  }

  // The colour error of the analysis painting against the source at every
  // analysis pixel: what a candidate's error before sums over its pixels.
  // Measured anew whenever either picture changes as a whole, and over a
  // kept stroke's box (with room for the outline's pen and rounded corners).
  // The rows are measured, and the colours noted, in ranges side by side.
  void MeasureErrors() {
    const int W = dst_.Width(), H = dst_.Height();
    // Sixteen more: runs of errors are read sixteen at a time.
    errors_.resize(static_cast<size_t>(W) * H + 16);
    errorTilesAcross_ = (W >> kErrorTileShift) + 1;
    errorTiles_.resize(static_cast<size_t>(errorTilesAcross_) * static_cast<size_t>((H >> kErrorTileShift) + 1));
    NotePainting();
    // Bands of whole tiles, so that no two note colours in one tile.
    constexpr int kTile = 1 << TileColours::kTileShift;
    const int tiles = (H + kTile - 1) / kTile;
    // Some 2^16 pixels a range, but at least a range a thread: the preview's
    // pictures are a few such ranges in all, and measured on one thread they
    // took a tenth of a millisecond at every change of the painting.
    const int perThread = (tiles + AttemptThreads() - 1) / AttemptThreads();
    const int grain = std::max(1, std::min((1 << 16) / std::max(W * kTile, 1), perThread));
    ParallelFor(0, tiles, grain, [&](int t0, int t1) {
      const int y0 = t0 * kTile, y1 = std::min(H, t1 * kTile);
      MeasureErrors(0, y0, W, y1);
      paintTiles_.ClearRows(t0, t1);
      trialTiles_.ClearRows(t0, t1);
      NoteColours(paintTiles_, dst_, Rect(0, y0, W, y1));
      NoteColours(trialTiles_, trial_, Rect(0, y0, W, y1));
    });
    errorsMeasured_ = true;
  }

  // ---- What the trial and the painting hold ----

  // Whenever the painting changes as a whole: the trial may differ from it
  // anywhere, and the colours of both are to be noted afresh (the sets are
  // sized here, and emptied a band of tiles at a time as they are noted).
  void NotePainting() {
    const int W = dst_.Width(), H = dst_.Height();
    // Each block's rows padded to a multiple of 16, which say nothing
    // differs: the rows are looked at in groups of 16 that never reach into
    // the next block, or into rows another band of the walk writes.
    differHeight_ = (H + 15) / 16 * 16;
    const int blocks = (W + 63) / 64;
    const size_t words = static_cast<size_t>(blocks) * static_cast<size_t>(differHeight_);
    differ_.assign(words, 0);
    differRows_.assign(words, 0);
    for (int block = 0; block < blocks; ++block) {
      const size_t first = DifferWord(block * 64, 0);
      const uint64_t all = block == blocks - 1 && W % 64 != 0 ? BitsOf(0, W % 64) : ~uint64_t{0};
      std::fill_n(differ_.begin() + static_cast<std::ptrdiff_t>(first), H, all);
      std::fill_n(differRows_.begin() + static_cast<std::ptrdiff_t>(first), H, uint8_t{1});
    }
    paintTiles_.Resize(W, H);
    trialTiles_.Resize(W, H);
  }

  // The colours the painting may hold (paintTiles_), and those the trial
  // may hold where it differs from the painting (trialTiles_), tile by tile.
  // The pixels of b in r, cut to the analysis picture, by one thread alone
  // in these rows' tiles.
  void NoteColours(TileColours& set, const Bitmap& b, const TRect& r) {
    const int x0 = std::max(r.Left, 0), x1 = std::min({r.Right, dst_.Width(), b.Width()});
    const int y0 = std::max(r.Top, 0), y1 = std::min({r.Bottom, dst_.Height(), b.Height()});
    if (x0 < x1 && y0 < y1) set.NotePixels(b, x0, y0, x1, y1);
  }
  // Colour c in the tiles that meet r, cut to the analysis picture.
  void NoteColour(TileColours& set, TColor c, const TRect& r) {
    const int x0 = std::max(r.Left, 0), x1 = std::min(r.Right, dst_.Width());
    const int y0 = std::max(r.Top, 0), y1 = std::min(r.Bottom, dst_.Height());
    if (x0 < x1 && y0 < y1) set.NoteColour(c, x0, y0, x1 - 1, y1 - 1);
  }
  // Whether the painting, and the trial where it differs from it, may hold
  // the candidate's colour in its box.
  bool PaintingMayHold(const Candidate& c) const {
    return c.Left <= c.Right && c.Top <= c.Bottom && paintTiles_.MayHold(c.Color, c.Left, c.Top, c.Right, c.Bottom);
  }
  bool TrialMayHold(const Candidate& c) const {
    return c.Left <= c.Right && c.Top <= c.Bottom && trialTiles_.MayHold(c.Color, c.Left, c.Top, c.Right, c.Bottom);
  }

  // Bits [a, b) of a word, 0 <= a < b <= 64.
  static uint64_t BitsOf(int a, int b) { return (~uint64_t{0} >> (64 - (b - a))) << a; }
  // The word of differ_ that holds pixel (x, y).
  size_t DifferWord(int x, int y) const {
    return static_cast<size_t>(x >> 6) * static_cast<size_t>(differHeight_) + static_cast<size_t>(y);
  }
  // The rows [y, y + 16) of a block of 64 columns that differRows_ marks
  // (r its first row's byte, y a multiple of 16), a bit each.
  static unsigned MarkedRows16(const uint8_t* r) {
#if defined(__SSE2__)
    const __m128i rows = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r));
    return ~static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(rows, _mm_setzero_si128()))) & 0xffffu;
#else
    unsigned bits = 0;
    for (int i = 0; i < 16; ++i) bits |= (r[i] != 0 ? 1u : 0u) << i;
    return bits;
#endif
  }

  // Calls f(y, a, b, w) for each row y of [y0, y1) and each word w of
  // differ_ in which pixels of the row's columns [x0, x1) may differ, [a,
  // b) from the first of them to the last. Stops with true as soon as f
  // returns true; false otherwise.
  // Only the rows differRows_ marks are looked at: mostly a few of a box's.
  // They are read in groups of 16 from a multiple of 16: bands of the walk
  // start at multiples of 64, so a group holds rows of one band alone, and
  // a band reads no mark another band may be writing at the same time.
  template <typename F>
  bool ForDiffering(int x0, int x1, int y0, int y1, const F& f) const {
    return ForDiffering(differ_.data(), differRows_.data(), x0, x1, y0, y1, f);
  }
  // The same over the marks `differ` and `differRows` (those of the live
  // trial or of the copy that an attempt's judging reads).
  template <typename F>
  bool ForDiffering(const uint64_t* differ, const uint8_t* differRows, int x0, int x1, int y0, int y1,
                    const F& f) const {
    if (x0 >= x1 || y0 >= y1) return false;
    for (int block = x0 >> 6; block <= (x1 - 1) >> 6; ++block) {
      const int base = block * 64;
      const uint64_t columns = BitsOf(std::max(x0, base) - base, std::min(x1, base + 64) - base);
      const size_t first = DifferWord(base, 0);
      for (int top = y0 & ~15; top < y1; top += 16) {
        unsigned rows = MarkedRows16(&differRows[first + static_cast<size_t>(top)]);
        if (top < y0) rows &= ~0u << (y0 - top);
        if (y1 - top < 16) rows &= (1u << (y1 - top)) - 1;
        for (; rows != 0; rows &= rows - 1) {
          const int y = top + __builtin_ctz(rows);
          const size_t w = first + static_cast<size_t>(y);
          const uint64_t bits = differ[w] & columns;
          if (bits != 0 && f(y, base + __builtin_ctzll(bits), base + 64 - __builtin_clzll(bits), w)) return true;
        }
      }
    }
    return false;
  }

  // [x0, x1) x [y0, y1) cut to the analysis picture; false when empty.
  bool CutToPicture(int& x0, int& y0, int& x1, int& y1) const {
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, dst_.Width());
    y1 = std::min(y1, dst_.Height());
    return x0 < x1 && y0 < y1;
  }

  // The trial holds pixels of its own, which may differ from the
  // painting's, in the rectangle [x0, x1) x [y0, y1) of analysis pixels.
  void MayDiffer(int x0, int y0, int x1, int y1) {
    if (!CutToPicture(x0, y0, x1, y1)) return;
    for (int block = x0 >> 6; block <= (x1 - 1) >> 6; ++block) {
      const int base = block * 64;
      const uint64_t columns = BitsOf(std::max(x0, base) - base, std::min(x1, base + 64) - base);
      const size_t first = DifferWord(base, y0);
      for (int y = y0; y < y1; ++y) differ_[first + static_cast<size_t>(y - y0)] |= columns;
      std::memset(&differRows_[first], 1, static_cast<size_t>(y1 - y0));
    }
  }
  void MeasureErrors(int x0, int y0, int x1, int y1) {
    if (!CutToPicture(x0, y0, x1, y1)) return;
    const int readable = std::min(src_.Width(), dst_.Width()) - x0;
    for (int y = y0; y < y1; ++y)
      ErrorRow(src_.ScanLine(y) + static_cast<size_t>(x0) * 3, dst_.ScanLine(y) + static_cast<size_t>(x0) * 3,
               errors_.data() + static_cast<size_t>(y) * dst_.Width() + x0, x1 - x0, readable);
    SumErrorTiles(x0, y0, x1, y1);
  }

  // The errors of the tiles of 8 x 8 that meet [x0, x1) x [y0, y1) (inside
  // the picture) summed anew.
  static constexpr int kErrorTileShift = 3;
  void SumErrorTiles(int x0, int y0, int x1, int y1) {
    const int W = dst_.Width(), H = dst_.Height();
    const int tx0 = x0 >> kErrorTileShift, tx1 = ((x1 - 1) >> kErrorTileShift) + 1;
    const int xEnd = std::min(W, tx1 << kErrorTileShift);
    for (int ty = y0 >> kErrorTileShift; ty <= (y1 - 1) >> kErrorTileShift; ++ty) {
      uint32_t* t = errorTiles_.data() + static_cast<size_t>(ty) * static_cast<size_t>(errorTilesAcross_);
      std::fill(t + tx0, t + tx1, 0u);
      const int yEnd = std::min(H, (ty + 1) << kErrorTileShift);
      for (int y = ty << kErrorTileShift; y < yEnd; ++y) {
        const uint16_t* e = errors_.data() + static_cast<size_t>(y) * W;
        // A tile's row summed apart, then added: one add to the tile's sum
        // a row instead of a chain of them.
        for (int tx = tx0; tx < tx1; ++tx) {
          const int a = tx << kErrorTileShift, b = std::min(xEnd, a + (1 << kErrorTileShift));
          uint32_t sum = 0;
          for (int x = a; x < b; ++x) sum += e[x];
          t[tx] += sum;
        }
      }
    }
  }

  // At least the errors of the pixels in the candidate's box: those of the
  // tiles that meet it. A candidate whose bound is below the gain it needs
  // to win is not the winner, whatever its pixels.
  int64_t ErrorBound(const Candidate& c) const {
    if (c.Left > c.Right || c.Top > c.Bottom) return 0;
    int64_t sum = 0;
    const int tx0 = c.Left >> kErrorTileShift, tx1 = c.Right >> kErrorTileShift;
    for (int ty = c.Top >> kErrorTileShift; ty <= c.Bottom >> kErrorTileShift; ++ty) {
      const uint32_t* t = errorTiles_.data() + static_cast<size_t>(ty) * static_cast<size_t>(errorTilesAcross_);
      for (int tx = tx0; tx <= tx1; ++tx) sum += t[tx];
    }
    return sum;
  }

  // The trial bitmap gets back the analysis painting over the candidate's box
  // and a one-pixel border above and to the left (a rectangle copy: right
  // and bottom edges exclusive): from now on it stands for the painting's
  // pixels there, without a copy (see differ_); TakePainting copies them
  // where the painting is about to change.
  // Restores only the rows [rows0, rows1) where given.
  void RestoreTrial(const Candidate& c, int rows0 = 0, int rows1 = INT_MAX) {
    if (trial_.BytesPerPixel() != 3 || dst_.BytesPerPixel() != 3) {
      CopyPixelRows(trial_, dst_, Rect(c.Left - 1, c.Top - 1, c.Right + 1, c.Bottom + 1));
      return;
    }
    const int x0 = std::max(c.Left - 1, 0), x1 = std::min(c.Right + 1, dst_.Width());
    const int y0 = std::max({c.Top - 1, 0, rows0}), y1 = std::min({c.Bottom + 1, dst_.Height(), rows1});
    ForDiffering(x0, x1, y0, y1, [&](int, int a, int b, size_t w) {
      differ_[w] &= ~BitsOf(a & 63, ((b - 1) & 63) + 1);
      if (differ_[w] == 0) differRows_[w] = 0;
      return false;
    });
  }

  // The trial's bytes take the painting's in [x0, x1) x [y0, y1) (cut to the
  // analysis picture) wherever the trial stands for them: before the
  // painting changes there, the trial keeping what it held. Pixels in
  // `besides` are left as they are (the caller writes them).
  void TakePainting(int x0, int y0, int x1, int y1, const TRect& besides = TRect{0, 0, 0, 0}) {
    if (!errorsMeasured_ || trial_.BytesPerPixel() != 3 || dst_.BytesPerPixel() != 3) return;
    if (!CutToPicture(x0, y0, x1, y1)) return;
    for (int y = y0; y < y1; ++y) {
      if (y >= besides.Top && y < besides.Bottom && besides.Left < besides.Right) {
        TakePaintingRow(y, x0, std::min(x1, besides.Left));
        TakePaintingRow(y, std::max(x0, besides.Right), x1);
      } else {
        TakePaintingRow(y, x0, x1);
      }
    }
  }
  void TakePaintingRow(int y, int x0, int x1) {
    if (x0 >= x1) return;
    uint8_t* t = trial_.ScanLine(y);
    const uint8_t* p = dst_.ScanLine(y);
    for (int block = x0 >> 6; block <= (x1 - 1) >> 6; ++block) {
      const int base = block * 64;
      uint64_t stands =
          ~differ_[DifferWord(base, y)] & BitsOf(std::max(x0, base) - base, std::min(x1, base + 64) - base);
      while (stands != 0) {
        const int first = __builtin_ctzll(stands);
        const uint64_t from = ~(stands >> first);
        const int count = from == 0 ? 64 - first : __builtin_ctzll(from);
        const size_t at = static_cast<size_t>(base + first) * 3;
        std::memcpy(t + at, p + at, static_cast<size_t>(count) * 3);
        stands &= ~BitsOf(first, first + count);
      }
    }
  }

  // ---- D. Commit of the best candidate ----
  // The stroke canvas is copied onto the trial in bands of about this many
  // pixels (see Commit).
  static constexpr int64_t kCopyBandPixels = 1 << 16;
  void Commit(const Candidate& c) {
    const bool custom = rt::Form4.UseCustomBrushes;
    const int brush = custom ? rt::Random(static_cast<int>(rt::CustBrushForm.CustomBrushes.size())) : rt::Random(4);
    // The box the rectangle's painting returns, as the candidate's.
    const int l = c.Box.Left, t = c.Box.Top, r = c.Box.Right - 1, b = c.Box.Bottom - 1;
    const int m = 2 + dst_.CanvasSettings().Pen.Width;
    changed_ = Rect(l - m, t - m, r + m + 1, b + m + 1);
    const TRect copied = Rect(d_ * l, d_ * t, d_ * r + 1, d_ * b + 1);
    MakeStamp();
    // The painting's side (the trial taking the painting's pixels where it
    // is about to change, but where the canvas is copied onto the trial; the
    // stroke, its errors and the colours noted) and the trial's (the canvas
    // copied onto it, its colours noted) read and write apart from each
    // other: on large pictures, where each is a wait on rows of memory, they
    // are made side by side.
    const auto painting = [&] {
      TakePainting(l - m, t - m, r + m + 1, b + m + 1, copied);
      int bl = 0, bt = 0, br = 0, bb = 0;  // the box again
      DrawAngledRect(c.X, c.Y, c.Width, c.Height, c.Angle, dst_, c.Color, bl, bt, br, bb);
      if (errorsMeasured_) {
        MeasureErrors(l - m, t - m, r + m + 1, b + m + 1);
        NoteColour(paintTiles_, c.Color, changed_);
      }
    };
    // The trial's side over the rows [y0, y1) of the canvas's rectangle.
    const auto trial = [&](int y0, int y1) {
      const TRect rows = Rect(copied.Left, y0, copied.Right, y1);
      CopyPixelRows(trial_, canvas_, rows);
      if (errorsMeasured_) NoteColours(trialTiles_, trial_, rows);
    };
    if (BandedWalk() && canvas_.BytesPerPixel() == 3) {
      // The canvas's rectangle is the box d times over, so at the first
      // divisors d * d times its pixels: it is copied in bands of rows
      // beside the painting's side, each band whole rows of tiles of the
      // trial's colours, which each notes alone.
      constexpr int kTile = 1 << TileColours::kTileShift;
      const int top = copied.Top & ~(kTile - 1);
      const int64_t pixels = static_cast<int64_t>(copied.Right - copied.Left) * (copied.Bottom - copied.Top);
      const int wanted = static_cast<int>(std::min<int64_t>(AttemptThreads() - 1, pixels / kCopyBandPixels));
      const int rows = ((copied.Bottom - top + std::max(wanted, 1) - 1) / std::max(wanted, 1) + kTile - 1) & ~(kTile - 1);
      const int bands = (copied.Bottom - top + rows - 1) / rows;
      ParallelFor(-1, bands, 1, [&](int first, int last) {
        for (int band = first; band < last; ++band) {
          if (band < 0) painting();
          else trial(std::max(copied.Top, top + band * rows), std::min(copied.Bottom, top + (band + 1) * rows));
        }
      });
    } else {
      painting();
      trial(copied.Top, copied.Bottom);
    }
    if (errorsMeasured_) {
      MayDiffer(l - m, t - m, r + m + 1, b + m + 1);
      MayDiffer(copied.Left, copied.Top, copied.Right, copied.Bottom);
    }
    // The copy the next attempts' judging reads takes both rectangles the
    // commit wrote onto the trial, now marked as its own pixels: the
    // painting's pixels from before the stroke, and the stroke canvas (with
    // the stamps of earlier strokes, beyond the box above divisor 1). Both
    // may hold the colour of a later candidate whose box's painting no
    // longer does; a copy without them tells the judging that candidate's
    // box does not hold its colour, and its sum leaves out the pixels that
    // painting it would count. Such a candidate is seldom a contender for
    // the best gain, which is why the pictures so rarely show the difference.
    OntoSeenTrial(changed_);
    OntoSeenTrial(copied);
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
    // The stamp is made beside the next attempt's judging, which reads
    // neither the stroke canvas nor anything a stamp writes; whatever reads
    // the canvas first makes it.
    stamp_ = Stamp{true, custom, d_, c, brush, false, PreparedStamp()};
  }

  // A kept stroke's stamp on the stroke canvas, not made yet: perhaps
  // prepared (its brush scaled and turned), its rows still to blend.
  struct Stamp {
    bool Pending = false;
    bool Custom = false;
    int Divisor = 1;
    Candidate Cand;
    int Brush = 0;
    bool Prepared = false;
    PreparedStamp Ready;
  };

  void PrepareStamp() {
    if (!stamp_.Pending || stamp_.Prepared) return;
    const Candidate& c = stamp_.Cand;
    const double d = stamp_.Divisor;
    stamp_.Ready = stamp_.Custom ? PrepareCustomStamp(d * c.X, d * c.Y, d * c.Width, d * c.Height, c.Angle,
                                                      GetRValue(c.Color), GetGValue(c.Color), GetBValue(c.Color),
                                                      stamp_.Brush)
                                 : PrepareBuiltinStamp(d * c.X, d * c.Y, d * c.Width, d * c.Height, c.Angle,
                                                       GetRValue(c.Color), GetGValue(c.Color), GetBValue(c.Color),
                                                       stamp_.Brush);
    stamp_.Prepared = true;
  }

  void MakeStamp() {
    if (!stamp_.Pending) return;
    PrepareStamp();
    stamp_.Pending = stamp_.Prepared = false;
    stamp_.Ready.BlendRows(canvas_, 0, stamp_.Ready.Rows());
  }

  // A prepared stamp's rows are blended in this many pieces side by side
  // (see WalkTrial): one of some 16,000 pixels takes about as long as an
  // attempt's walk.
  static constexpr int64_t kStampPiecePixels = 1 << 14;
  int StampPieces() const {
    if (!stamp_.Pending || !stamp_.Prepared) return 0;
    const int64_t pieces = std::min<int64_t>(AttemptThreads(), stamp_.Ready.Pixels() / kStampPiecePixels);
    return static_cast<int>(std::min<int64_t>(std::max<int64_t>(pieces, 1), stamp_.Ready.Rows()));
  }

  // ---- E. Reports after each attempt ----
  void Reports(int k, int l) {
    if (preview_) {
      if (k % 10 == 0 && l % 10 == 0) {
        MakeStamp();
        ResizeBilinear(canvas_, rt::Form4.PreviewResult);
        ShowPreviewProgress(canvas_, k * 100 / n_);
      }
    } else if ((k + 2) % 15 == 0 && l == 0) {
      MakeStamp();
      ShowDrawing();
    }
    ShowProgress(k * 100 / n_, 100, 1, 1);
    rt::host().ProcessMessages();
  }

  void ShowDrawing() {
    // The 24-bit stroke canvas drawn at (0, 0): a copy, row by row.
    if (canvas_.BytesPerPixel() == 3) {
      const int w = canvas_.Width();
      ParallelFor(0, canvas_.Height(), std::max(1, (1 << 18) / std::max(w, 1)), [&](int first, int last) {
        CopyPixelRows(rt::Form1.Image2, canvas_, Rect(0, first, w, last));
      });
    } else {
      rt::Form1.Image2.GetCanvas().Draw(0, 0, canvas_);
    }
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
    MakeStamp();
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
    MakeStamp();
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
  std::vector<uint32_t> errorTiles_;  // their sums over tiles (see SumErrorTiles), row after row
  int errorTilesAcross_ = 0;
  // The candidates of the attempt: drawn, noted (Note), judged, found
  // (Found) and their outcomes.
  std::vector<Candidate> cands_;
  std::vector<uint8_t> notes_;
  std::vector<Judged> judged_;
  std::vector<uint8_t> found_;
  std::vector<PenSlot> penSlots_;
  std::vector<Outcome> outcomes_;
  ColourSet penColours_;  // of the shared-out candidates that left pen pixels on the trial
  std::vector<int> redrawn_;  // the attempt's candidates not taken from those drawn ahead
  // The rows each candidate's steps of the trial's walk touch (see
  // WalkTrial), and the bands yet to walk one summed in them.
  std::vector<std::pair<int, int>> bandRows_;
  std::vector<int> bandsLeft_;
  ColourSet seen_;        // the attempt's colours
  bool errorsMeasured_ = false;
  // Where the trial holds pixels of its own, which may differ from the
  // painting's: a bit a pixel, set where it does, clear where it stands for
  // the painting's pixel (whatever its bytes hold there); the columns in
  // words of 64, each word's rows one after another (see DifferWord).
  std::vector<uint64_t> differ_;
  int differHeight_ = 0;
  // Beside each word of differ_, whether it may not be 0 (a byte each, so
  // that bands of rows walked side by side never share one).
  std::vector<uint8_t> differRows_;
  TileColours paintTiles_, trialTiles_;  // see NoteColours
  // The copy of the trial a JudgeAndWalk's judging reads (see CopySeenTrial):
  // where it differs, and its pixels, row after row as the trial's.
  std::vector<uint64_t> seenDiffer_;
  std::vector<uint8_t> seenDifferRows_;
  std::vector<uint8_t> seenPixels_;
  bool seenStale_ = true;
  std::vector<std::pair<size_t, TColor>> seenPens_;  // the walk's pens, for the copy
  std::vector<uint8_t> blockJudged_;  // a JudgeAndWalk's blocks judged so far
  Bitmap trial_;
  Bitmap canvas_;
  std::vector<TAngledRect> records_;
  Stamp stamp_;
  // The next attempt drawn ahead as if this one keeps a stroke.
  Ahead ahead_;
  TRect changed_{0, 0, 0, 0};  // where the last kept stroke may have changed the painting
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

void SetPainting4WideSums(bool Wide) { wideRows = Wide; }

void SetPainting4JudgeByPainting(bool Paint) { paintEach = Paint; }

void SetPainting4SharedSumsLastFirst(bool LastFirst) { sharedLastFirst = LastFirst; }

void SetPainting4LargeFrom(int64_t Pixels) { largeFrom = Pixels < 0 ? kLargeAnalysisPixels : Pixels; }

int Painting4PassDivisor(int k, int N) { return std::max((100 - k * 100 / N) / 20, 1); }

void ApplyPainting4(Bitmap& Src, Bitmap& Dst, int Slot0, int Slot1, int Slot2, int /*Slot3*/, int Slot4,
                    int Divisor, bool Preview, TPoint PatchOrigin) {
  Painting4Run(Src, Dst, Slot0, Slot1, Slot2, Slot4, std::max(Divisor, 1), Preview, PatchOrigin).Run();
}

}  // namespace quill
