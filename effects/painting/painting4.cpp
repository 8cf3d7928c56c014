#include "effects/painting/painting4.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>
#include <cmath>
#include <cstdint>
#include <limits>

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
// Attempts whose candidates add up to fewer rows than this (the width plus
// the height of each) are judged on the calling thread alone: a candidate
// costs about its rows, and handing out a few hundred microseconds of work
// costs about what it saves, more where the cores are busy.
constexpr int64_t kRowsToShare = 16384;

inline int64_t ColourError(int r, int g, int b) { return (r * r + g * g + b * b) / 3; }

// The errors' running sums along a row start again every kErrorBlock pixels,
// so that a kept stroke's new errors are summed again over its own columns
// and one step a block for the rest of its rows.
constexpr int kErrorBlockShift = 6;
constexpr int kErrorBlock = 1 << kErrorBlockShift;

// The source's running sums keep its three channels in one 64-bit word,
// 21 bits apart: over a run of up to 8224 pixels none of the three carries
// into the next (a candidate's box is at most about a thousand wide).
constexpr int kChannelShift = 21;
constexpr uint64_t kChannelMask = (uint64_t{1} << kChannelShift) - 1;

inline uint64_t PackedChannels(const uint8_t* s) {
  return s[0] | uint64_t{s[1]} << kChannelShift | uint64_t{s[2]} << (2 * kChannelShift);
}
inline uint32_t SquaredLength(const uint8_t* s) {
  return static_cast<uint32_t>(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]);
}

// A run [X0, X1) of pixels of one row.
struct PixelRun {
  int X0, X1;
};

// The sums over the pixels of a candidate's box that the trial already holds
// in its colour: their count, the painting's errors there and the colour's.
struct HeldSums {
  int64_t n = 0, e0 = 0, e1 = 0;
};

// The colour's errors against count source pixels s (each exact, then
// summed).
int64_t ErrorsPlain(const uint8_t* s, int count, int cb, int cg, int cr) {
  int64_t sum = 0;
  for (int x = 0; x < count; ++x, s += 3) sum += ColourError(s[2] - cr, s[1] - cg, s[0] - cb);
  return sum;
}

// What the held pixels' search reads: the rows of the candidate's box
// (columns [Left, Right] of rows Top on) of the trial, the source and the
// errors, and the rectangle's runs of those rows, which it passes over.
struct HeldView {
  const uint8_t* t;
  const uint8_t* s;
  const uint16_t* e;
  size_t tStride, sStride, eStride;
  const int* first;  // the box's first row's
  const PixelRun* runs;
  int left, right, rows;  // right inclusive
  int trialWidth;         // pixels readable in each trial row
  int cb, cg, cr;
  // The painting's rows at the box (for the look before the trial is
  // touched) and the pixels readable in them.
  const uint8_t* d;
  size_t dStride;
  int dstWidth;
};

// Calls f(y, x0, x1) for the parts [x0, x1) of the box's rows the
// rectangle's runs leave.
template <class F>
inline bool AnyOutsideRuns(const HeldView& v, F f) {
  const int left = v.left, right = v.right + 1;
  for (int y = 0; y < v.rows; ++y) {
    int x = left;
    for (const PixelRun *r = v.runs + v.first[y], *end = v.runs + v.first[y + 1]; r != end; ++r) {
      const int a = std::max(r->X0, left), b = std::min(r->X1, right);
      if (a >= b) continue;
      if (x < a && f(y, x, a)) return true;
      x = b;
    }
    if (x < right && f(y, x, right)) return true;
  }
  return false;
}

// Whether a pixel of the box outside the rectangle holds the colour on the
// trial or on the painting.
bool MayHoldPlain(const HeldView& v) {
  const uint8_t cb = static_cast<uint8_t>(v.cb), cg = static_cast<uint8_t>(v.cg), cr = static_cast<uint8_t>(v.cr);
  return AnyOutsideRuns(v, [&](int y, int a, int b) {
    const uint8_t* t = v.t + y * v.tStride;
    const uint8_t* d = v.d + y * v.dStride;
    for (int x = a; x < b; ++x)
      if ((t[3 * x] == cb && t[3 * x + 1] == cg && t[3 * x + 2] == cr) ||
          (d[3 * x] == cb && d[3 * x + 1] == cg && d[3 * x + 2] == cr))
        return true;
    return false;
  });
}

inline void AddHeld(const HeldView& v, const uint8_t* s, const uint16_t* e, int x, HeldSums& sums) {
  const uint8_t* p = s + 3 * x;
  ++sums.n;
  sums.e0 += e[x];
  sums.e1 += ColourError(p[2] - v.cr, p[1] - v.cg, p[0] - v.cb);
}

// The pixels of columns [a, b) of one row that hold the colour.
inline void HeldSegmentPlain(const HeldView& v, const uint8_t* t, const uint8_t* s, const uint16_t* e, int a, int b,
                             HeldSums& sums) {
  for (int x = a; x < b; ++x)
    if (t[3 * x] == v.cb && t[3 * x + 1] == v.cg && t[3 * x + 2] == v.cr) AddHeld(v, s, e, x, sums);
}

void HeldBoxPlain(const HeldView& v, HeldSums& sums) {
  for (int y = 0; y < v.rows; ++y) {
    const uint8_t* t = v.t + y * v.tStride;
    const uint8_t* s = v.s + y * v.sStride;
    const uint16_t* e = v.e + y * v.eStride;
    int x = v.left;
    for (const PixelRun *r = v.runs + v.first[y], *end = v.runs + v.first[y + 1]; r != end; ++r) {
      const int a = std::max(r->X0, v.left), b = std::min(r->X1, v.right + 1);
      if (a >= b) continue;
      HeldSegmentPlain(v, t, s, e, x, a, sums);
      x = b;
    }
    HeldSegmentPlain(v, t, s, e, x, v.right + 1, sums);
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

// As ErrorsPlain, eight pixels at a time while ten remain readable from s
// (a block reads 28 bytes), the lanes past the count masked.
__attribute__((target("avx2"))) int64_t ErrorsAvx2(const uint8_t* s, int count, int readable, int cb, int cg,
                                                   int cr) {
  // A lane gains at most 65025 a block of eight pixels.
  constexpr int kBlocksPerFlush = 16384;
  const __m256i colour = _mm256_set1_epi32(cb | cg << 8 | cr << 16);
  const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  __m256i e1 = _mm256_setzero_si256();
  int64_t sum = 0;
  int x = 0, blocks = 0;
  for (; x < count && readable - x >= 10; x += 8, s += 24) {
    if (++blocks == kBlocksPerFlush) {
      sum += LaneSum(e1);
      e1 = _mm256_setzero_si256();
      blocks = 0;
    }
    const __m256i in = _mm256_cmpgt_epi32(_mm256_set1_epi32(count - x), lane);
    e1 = _mm256_add_epi32(e1, _mm256_and_si256(in, LaneErrors(EightPixels24(s), colour)));
  }
  sum += LaneSum(e1);
  if (x < count) sum += ErrorsPlain(s, count - x, cb, cg, cr);
  return sum;
}

// As HeldBoxPlain, eight trial pixels compared at a time while ten remain
// readable in the row.
__attribute__((target("avx2"))) void HeldBoxAvx2(const HeldView& v, HeldSums& out) {
  const __m256i colour = _mm256_set1_epi32(v.cb | v.cg << 8 | v.cr << 16);
  const int readable = v.trialWidth - 10, left = v.left, right = v.right + 1;
  HeldSums sums;
  // The pixels of columns [x, b) of the row at t, s and e.
  auto segment = [&](const uint8_t* t, const uint8_t* s, const uint16_t* e, int x, int b)
                     __attribute__((target("avx2"))) {
    for (; x < b && x <= readable; x += 8) {
      unsigned bits = static_cast<unsigned>(
          _mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(EightPixels24(t + 3 * x), colour))));
      if (bits == 0) continue;
      if (b - x < 8) bits &= (1u << (b - x)) - 1;  // the lanes past the segment
      for (; bits != 0; bits &= bits - 1) AddHeld(v, s, e, x + __builtin_ctz(bits), sums);
    }
    if (x < b) HeldSegmentPlain(v, t, s, e, x, b, sums);
  };
  const uint8_t* t = v.t;
  const uint8_t* s = v.s;
  const uint16_t* e = v.e;
  for (int y = 0; y < v.rows; ++y, t += v.tStride, s += v.sStride, e += v.eStride) {
    int x = left;
    for (const PixelRun *r = v.runs + v.first[y], *end = v.runs + v.first[y + 1]; r != end; ++r) {
      const int a = std::max(r->X0, left), b = std::min(r->X1, right);
      if (a >= b) continue;
      if (x < a) segment(t, s, e, x, a);
      x = b;
    }
    if (x < right) segment(t, s, e, x, right);
  }
  out.n += sums.n;
  out.e0 += sums.e0;
  out.e1 += sums.e1;
}

// As MayHoldPlain, eight pixels at a time while ten remain readable in both
// rows.
__attribute__((target("avx2"))) bool MayHoldAvx2(const HeldView& v) {
  const __m256i colour = _mm256_set1_epi32(v.cb | v.cg << 8 | v.cr << 16);
  const int readable = std::min(v.trialWidth, v.dstWidth) - 10, left = v.left, right = v.right + 1;
  const uint8_t cb = static_cast<uint8_t>(v.cb), cg = static_cast<uint8_t>(v.cg), cr = static_cast<uint8_t>(v.cr);
  const uint8_t* t = v.t;
  const uint8_t* d = v.d;
  auto segment = [&](int x, int b) __attribute__((target("avx2"))) {
    for (; x < b && x <= readable; x += 8) {
      const __m256i same = _mm256_or_si256(_mm256_cmpeq_epi32(EightPixels24(t + 3 * x), colour),
                                           _mm256_cmpeq_epi32(EightPixels24(d + 3 * x), colour));
      unsigned bits = static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(same)));
      if (b - x < 8) bits &= (1u << (b - x)) - 1;  // the lanes past the segment
      if (bits != 0) return true;
    }
    for (; x < b; ++x)
      if ((t[3 * x] == cb && t[3 * x + 1] == cg && t[3 * x + 2] == cr) ||
          (d[3 * x] == cb && d[3 * x + 1] == cg && d[3 * x + 2] == cr))
        return true;
    return false;
  };
  for (int y = 0; y < v.rows; ++y, t += v.tStride, d += v.dStride) {
    int x = left;
    for (const PixelRun *r = v.runs + v.first[y], *end = v.runs + v.first[y + 1]; r != end; ++r) {
      const int a = std::max(r->X0, left), b = std::min(r->X1, right);
      if (a >= b) continue;
      if (x < a && segment(x, a)) return true;
      x = b;
    }
    if (x < right && segment(x, right)) return true;
  }
  return false;
}

const bool kAvx2 = __builtin_cpu_supports("avx2");
#else
const bool kAvx2 = false;
#endif

bool wideRows = true;
bool paintEach = false;

int64_t Errors(const uint8_t* s, int count, int readable, int cb, int cg, int cr) {
#ifdef QUILL_HAVE_AVX2_PATH
  if (kAvx2 && wideRows) return ErrorsAvx2(s, count, readable, cb, cg, cr);
#else
  (void)readable;
#endif
  return ErrorsPlain(s, count, cb, cg, cr);
}

bool MayHold(const HeldView& v) {
#ifdef QUILL_HAVE_AVX2_PATH
  if (kAvx2 && wideRows) return MayHoldAvx2(v);
#endif
  return MayHoldPlain(v);
}

void HeldBox(const HeldView& v, HeldSums& sums) {
#ifdef QUILL_HAVE_AVX2_PATH
  if (kAvx2 && wideRows) return HeldBoxAvx2(v, sums);
#endif
  HeldBoxPlain(v, sums);
}

// Floor division by a positive divisor.
inline int64_t FloorDiv(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// The pixels of the analysis picture a turned rectangle with corners p
// covers as the canvas paints it on the trial: filled even-odd (on each row,
// from the first column at or right of each left crossing of an edge to
// before the next), then outlined with a one-pixel pen along the four edges
// (each edge from its first corner up to, not including, the next; the
// pixel at step t of the longer axis is t times the slope rounded half up
// off the axis). Kept as sorted runs of pixels, row by row, over `area`
// (the corners' bounds and the box, cut to the picture).
struct Coverage {
  TRect area;
  // Row y's runs, sorted and apart, are runs[first[y - area.Top]] up to
  // runs[first[y - area.Top + 1]].
  std::vector<int> first;
  std::vector<PixelRun> runs;

  void Cover(const std::array<TPoint, 4>& p, const TRect& box, int W, int H) {
    int x0 = p[0].X, x1 = p[0].X, y0 = p[0].Y, y1 = p[0].Y;
    for (const TPoint& q : p) {
      x0 = std::min(x0, q.X);
      x1 = std::max(x1, q.X);
      y0 = std::min(y0, q.Y);
      y1 = std::max(y1, q.Y);
    }
    area = Rect(std::max(std::min(x0, box.Left), 0), std::max(std::min(y0, box.Top), 0),
                std::min(std::max(x1 + 1, box.Right), W), std::min(std::max(y1 + 1, box.Bottom), H));
    runs.clear();
    if (area.Right <= area.Left || area.Bottom <= area.Top) {
      area = Rect(0, 0, 0, 0);
      first.assign(1, 0);
      return;
    }
    const size_t rows = static_cast<size_t>(area.Bottom - area.Top);
    hull_.assign(rows, PixelRun{std::numeric_limits<int>::max(), std::numeric_limits<int>::min()});
    hullRows_ = hull_.data();
    apart_.clear();
    Fill(p, y0, y1);
    for (size_t i = 0; i < p.size(); ++i) Outline(p[i], p[(i + 1) % p.size()]);
    first.resize(rows + 1);
    if (apart_.empty()) {
      runs.resize(rows);
      PixelRun* out = runs.data();
      int* starts = first.data();
      int n = 0;
      for (size_t row = 0; row < rows; ++row) {
        starts[row] = n;
        if (hullRows_[row].X0 < hullRows_[row].X1) out[n++] = hullRows_[row];
      }
      runs.resize(static_cast<size_t>(n));
    } else {
      std::stable_sort(apart_.begin(), apart_.end(),
                       [](const RowRun& a, const RowRun& b) { return a.Row < b.Row; });
      size_t next = 0;
      for (size_t row = 0; row < rows; ++row) {
        first[row] = static_cast<int>(runs.size());
        const size_t from = runs.size();
        if (hull_[row].X0 < hull_[row].X1) runs.push_back(hull_[row]);
        for (; next < apart_.size() && apart_[next].Row == static_cast<int>(row); ++next)
          runs.push_back(apart_[next].Run);
        runs.resize(from + static_cast<size_t>(Merge(runs.data() + from, static_cast<int>(runs.size() - from))));
      }
    }
    first[rows] = static_cast<int>(runs.size());
  }

 private:
  struct RowRun {
    int Row;
    PixelRun Run;
  };

  // A run joins the row's run when it touches or overlaps it; one apart
  // from it (where the fill has two runs, or none and the pen's pieces do
  // not meet) is kept aside and merged at the end.
  void Add(int row, int x0, int x1) {
    if (x0 >= x1) return;
    PixelRun& h = hullRows_[row];
    if (x0 <= h.X1 && x1 >= h.X0) {
      h.X0 = std::min(h.X0, x0);
      h.X1 = std::max(h.X1, x1);
    } else if (h.X0 > h.X1) {
      h = PixelRun{x0, x1};
    } else {
      apart_.push_back(RowRun{row, PixelRun{x0, x1}});
    }
  }

  // Sorts the n runs at r and joins those that touch or overlap; returns
  // how many are left.
  static int Merge(PixelRun* r, int n) {
    for (int i = 1; i < n; ++i)
      for (int j = i; j > 0 && r[j - 1].X0 > r[j].X0; --j) std::swap(r[j - 1], r[j]);
    int m = 0;
    for (int i = 0; i < n; ++i) {
      if (m > 0 && r[i].X0 <= r[m - 1].X1) r[m - 1].X1 = std::max(r[m - 1].X1, r[i].X1);
      else r[m++] = r[i];
    }
    return m;
  }

  // Each edge's crossings stepped down its rows in integers: at row y the
  // first column at or right of the crossing is x0 + q, q the ceiling of
  // (y - y0) * dx / dy, with r = q * dy - (y - y0) * dx kept in 0..dy - 1.
  void Fill(const std::array<TPoint, 4>& p, int ymin, int ymax) {
    const int ya = std::max(ymin, area.Top), yb = std::min(ymax, area.Bottom);
    if (ya >= yb) return;
    const size_t rows = static_cast<size_t>(yb - ya);
    if (crossings_.size() < 4 * rows) crossings_.resize(4 * rows);
    counts_.assign(rows, 0);
    int* const cross = crossings_.data();
    int* const counts = counts_.data();
    for (size_t i = 0; i < p.size(); ++i) {
      TPoint a = p[i], b = p[(i + 1) % p.size()];
      if (a.Y == b.Y) continue;
      if (a.Y > b.Y) std::swap(a, b);
      const int top = std::max(a.Y, ya), bottom = std::min(b.Y, yb);
      if (top >= bottom) continue;
      const int64_t dy = static_cast<int64_t>(b.Y) - a.Y, dx = static_cast<int64_t>(b.X) - a.X;
      const int64_t k = static_cast<int64_t>(top) - a.Y;
      int64_t q = -FloorDiv(-k * dx, dy), r = q * dy - k * dx;
      const int64_t stepQ = FloorDiv(dx, dy), stepR = dx - stepQ * dy;
      for (int y = top; y < bottom; ++y) {
        const size_t row = static_cast<size_t>(y - ya);
        cross[4 * row + counts[row]++] = static_cast<int>(a.X + q);
        r -= stepR;
        if (r < 0) {
          r += dy;
          q += stepQ + 1;
        } else {
          q += stepQ;
        }
      }
    }
    const int rowOffset = ya - area.Top;
    for (size_t row = 0; row < rows; ++row) {
      int* cols = cross + 4 * row;
      const int nc = counts[row];
      if (nc == 2) {
        // Every row of a convex shape: one run.
        if (cols[0] > cols[1]) std::swap(cols[0], cols[1]);
      } else {
        for (int i = 1; i < nc; ++i)
          for (int j = i; j > 0 && cols[j - 1] > cols[j]; --j) std::swap(cols[j - 1], cols[j]);
      }
      for (int j = 0; j + 1 < nc; j += 2)
        Add(rowOffset + static_cast<int>(row), std::max(cols[j], area.Left), std::min(cols[j + 1], area.Right));
    }
  }

  // The walk starts at the first step inside the area and stops after the
  // last, so no pixel is checked against it on the way; the pixels an edge
  // puts on one row lie side by side and go in as one run.
  void Outline(TPoint a, TPoint b) {
    const int dx = b.X - a.X, dy = b.Y - a.Y;
    const int adx = std::abs(dx), ady = std::abs(dy);
    const bool xMajor = adx >= ady;
    const int M = xMajor ? adx : ady, m = xMajor ? ady : adx;
    if (M == 0) return;
    const int sM = (xMajor ? dx : dy) < 0 ? -1 : 1, sm = (xMajor ? dy : dx) < 0 ? -1 : 1;
    const int major0 = xMajor ? a.X : a.Y, minor0 = xMajor ? a.Y : a.X;
    const int lo = xMajor ? area.Left : area.Top, hi = xMajor ? area.Right : area.Bottom;
    const int mlo = xMajor ? area.Top : area.Left, mhi = xMajor ? area.Bottom : area.Right;
    int ta = 0, tb = M;
    if (sM > 0) {
      ta = std::max(ta, lo - major0);
      tb = std::min(tb, hi - major0);
    } else {
      ta = std::max(ta, major0 - hi + 1);
      tb = std::min(tb, major0 - lo + 1);
    }
    if (ta >= tb) return;
    const int64_t q = 2 * static_cast<int64_t>(ta) * m + M;
    int off = static_cast<int>(q / (2 * M)), rem = static_cast<int>(q % (2 * M));
    int minor = minor0 + sm * off;
    int major = major0 + sM * ta;
    if (xMajor) {
      // The steps on one row go in as one run: from the row's first step to
      // the step before the row changes.
      int from = major;
      auto put = [&](int last) {
        if (minor >= mlo && minor < mhi) Add(minor - area.Top, std::min(from, last), std::max(from, last) + 1);
      };
      for (int t = ta; t < tb; ++t, major += sM) {
        rem += 2 * m;
        if (rem >= 2 * M) {
          put(major);
          rem -= 2 * M;
          minor += sm;
          from = major + sM;
        }
      }
      if (from != major) put(major - sM);
    } else {
      for (int t = ta; t < tb; ++t, major += sM) {
        if (minor >= mlo && minor < mhi) Add(major - area.Top, minor, minor + 1);
        rem += 2 * m;
        if (rem >= 2 * M) {
          rem -= 2 * M;
          minor += sm;
        }
      }
    }
  }

  std::vector<int> crossings_;  // up to four a row
  std::vector<int> counts_;
  std::vector<PixelRun> hull_;  // a row's run so far
  PixelRun* hullRows_ = nullptr;  // hull_.s rows
  std::vector<RowRun> apart_;
};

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
        MakeStamp();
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
    sourceSummed_ = false;
    SetSizes();
  }

  bool StopNow() {
    if (preview_ && !rt::Form4.Visible && !rt::Form1.ManualBrushMode) rt::Form2.StopRequested = true;
    return rt::Form2.StopRequested;
  }

  // ---- C. One stroke attempt; false on a stop ----

  // One candidate of an attempt and its judgement: over the pixels it covers
  // inside its box (those its rectangle paints, and those the trial already
  // holds in its colour) the gain is the painting's errors less the
  // colour's.
  struct Judged {
    Candidate Cand;
    std::array<TPoint, 4> Corners;
    TRect Box;  // as the rectangle's painting returns it, not cut
    Coverage Covers;
    int64_t Covered = 1;    // 1 + the pixels covered
    int64_t Before = 0;     // the painting's errors over them
    int64_t HeldAfter = 0;  // the colour's errors over the held pixels
    // Over the rectangle's pixels: the squared channel differences to the
    // colour summed before the division by 3, and the colour's errors
    // (their sum of quotients) once worked out, -1 until then.
    int64_t Squares = 0, RunPixels = 0, RunAfter = -1;
    int64_t Low = 0, High = 0;  // bounds of the gain
    bool MayHold = false;       // see MayHoldColour
  };

  // Every candidate's numbers are drawn first, the stop looked at and the
  // messages pumped after each as before (none of the numbers depends on a
  // gain, and the painting does not change during an attempt). Then the
  // candidates are judged as the trial would judge them one after another
  // (each painted on it, summed and the painting copied back over its box).
  // Side by side, each candidate's rectangle is worked out as runs of
  // pixels, and over them the painting's errors and the squared differences
  // to its colour are read from running sums along the rows, in a step a
  // run. In order, each box is looked at on the trial for the pixels that
  // already hold the candidate's colour, and the trial is left as painting
  // the rectangle and copying the painting back leave it. A run's colour
  // errors are quotients by 3 of those squares, so their sum lies within
  // two thirds of a pixel for each of the run's pixels below the squares'
  // sum divided by 3: only the candidates whose bounds may still make them
  // the winner are summed pixel by pixel, and the winner is the first of
  // the best gains, as before.
  bool Attempt(int k) {
    const int c = k <= n_ / 4 ? slot4_ + 1 : 7 * slot4_ + 1;
    const int W = dst_.Width(), H = dst_.Height();
    const int samples = 8 * k / n_ + 1;
    const bool wideFirst = k < n_ / 4 && rt::Form1.EraseBackground;
    const int q = k < 3 * n_ / 10 ? 2 : k < 5 * n_ / 10 ? 16 : k < 7 * n_ / 10 ? 3 : k < 8 * n_ / 10 ? 12 : 5;
    const int count = c + 1;
    if (judged_.size() < static_cast<size_t>(count)) judged_.resize(static_cast<size_t>(count));
    int64_t rows = 0;
    for (int i = 0; i < count; ++i) {
      if (StopNow()) return false;
      Candidate& cand = judged_[static_cast<size_t>(i)].Cand;
      cand = Candidate();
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
      rows += cand.Width + cand.Height;
      rt::host().ProcessMessages();
    }
    if (!errorsMeasured_) MeasureErrors();
    if (!sourceSummed_) SumSource();
    const bool share = rows >= kRowsToShare;
    if (paintEach) {
      JudgeByPainting(count, W, H);
    } else {
      // The last kept stroke's stamp goes first, beside the candidates.
      const int stamp = stamp_.Pending ? 1 : 0;
      const int grain = share ? std::max(1, count / (4 * ThreadCount())) : count + stamp;
      ParallelFor(-stamp, count, grain, [&](int first, int last) {
        for (int i = first; i < last; ++i) {
          if (i < 0) {
            MakeStamp();
            continue;
          }
          Judged& j = judged_[static_cast<size_t>(i)];
          Cover(j, W, H);
          SumRuns(j);
          j.MayHold = MayHoldColour(j);
        }
      });
      penColours_.clear();
      for (int i = 0; i < count; ++i) {
        Judged& j = judged_[static_cast<size_t>(i)];
        const TColor colour = j.Cand.Color;
        SumHeld(j, j.MayHold || std::find(penColours_.begin(), penColours_.end(), colour) != penColours_.end());
        RestoreTrial(j.Cand);
        if (LeavePenPixels(j) && std::find(penColours_.begin(), penColours_.end(), colour) == penColours_.end())
          penColours_.push_back(colour);
      }
    }
    // The least gain the winner has, where some candidate surely passes.
    bool floorSet = false;
    int64_t floor = 0;
    for (int i = 0; i < count; ++i) {
      Judged& j = judged_[static_cast<size_t>(i)];
      Bound(j);
      if (j.Low / j.Covered > kAcceptPerPixel && (!floorSet || j.Low > floor)) {
        floor = j.Low;
        floorSet = true;
      }
    }
    auto contends = [&](const Judged& j) {
      return j.High / j.Covered > kAcceptPerPixel && (!floorSet || j.High >= floor);
    };
    refine_.clear();
    for (int i = 0; i < count; ++i) {
      const Judged& j = judged_[static_cast<size_t>(i)];
      if (contends(j) && j.RunAfter < 0) refine_.push_back(i);
    }
    const int refined = static_cast<int>(refine_.size());
    ParallelFor(0, refined, share ? 1 : std::max(refined, 1), [&](int first, int last) {
      for (int r = first; r < last; ++r) SumRunErrors(judged_[static_cast<size_t>(refine_[static_cast<size_t>(r)])]);
    });
    bool kept = false;
    int64_t best = 0;
    Candidate winner;
    for (int i = 0; i < count; ++i) {
      const Judged& j = judged_[static_cast<size_t>(i)];
      if (!contends(j)) continue;
      const int64_t gain = j.Before - j.HeldAfter - j.RunAfter;
      if (gain / j.Covered > kAcceptPerPixel && gain > best) {
        best = gain;
        winner = j.Cand;
        kept = true;
      }
    }
    if (kept) Commit(winner);
    return true;
  }

  // The judging as its description goes, for the tests: each candidate
  // painted on the trial, the pixels of its box that then hold its colour
  // summed, and the painting copied back over the box. The trial's pen and
  // brush are left as the judging without painting leaves them (the
  // preview's resizing of the trial fills it with its brush colour).
  void JudgeByPainting(int count, int W, int H) {
    const auto settings = trial_.CanvasSettings();
    for (int i = 0; i < count; ++i) {
      Judged& j = judged_[static_cast<size_t>(i)];
      Candidate& c = j.Cand;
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
      j.Covered = n;
      j.Before = before;
      j.HeldAfter = 0;
      j.RunAfter = after;
    }
    trial_.CanvasSettings() = settings;
  }

  // The candidate's corners, its box (cut to the analysis picture in the
  // candidate) and the pixels its rectangle paints.
  static void Cover(Judged& j, int W, int H) {
    Candidate& c = j.Cand;
    j.Corners = AngledRectCorners(c.X, c.Y, c.Width, c.Height, c.Angle);
    AngledRectBox(c.X, c.Y, c.Width, c.Height, c.Angle, c.Left, c.Top, c.Right, c.Bottom);
    j.Box = Rect(c.Left, c.Top, c.Right + 1, c.Bottom + 1);
    c.Left = std::max(c.Left, 0);
    c.Top = std::max(c.Top, 0);
    c.Right = std::min(c.Right, W - 1);
    c.Bottom = std::min(c.Bottom, H - 1);
    j.Covers.Cover(j.Corners, j.Box, W, H);
  }

  // Calls f(y, x0, x1) for the rectangle's runs inside the candidate's box.
  template <class F>
  static void ForRunsInBox(const Judged& j, F f) {
    const Candidate& c = j.Cand;
    if (c.Left > c.Right || c.Top > c.Bottom) return;
    const Coverage& cov = j.Covers;
    const int* first = cov.first.data() - cov.area.Top;
    for (int y = c.Top; y <= c.Bottom; ++y)
      for (const PixelRun *r = cov.runs.data() + first[y], *end = cov.runs.data() + first[y + 1]; r != end; ++r) {
        const int a = std::max(r->X0, c.Left), b = std::min(r->X1, c.Right + 1);
        if (a < b) f(y, a, b);
      }
  }

  // The painting's errors and the squared differences to the colour over
  // the rectangle's pixels in the box, from the running sums.
  void SumRuns(Judged& j) const {
    const Candidate& c = j.Cand;
    int64_t n = 0, before = 0, blue = 0, green = 0, red = 0, squares = 0;
    if (c.Left <= c.Right && c.Top <= c.Bottom) {
      const size_t W = static_cast<size_t>(dst_.Width()), blocks = (W >> kErrorBlockShift) + 1;
      const Coverage& cov = j.Covers;
      const int* first = cov.first.data() + (c.Top - cov.area.Top);
      const PixelRun* runs = cov.runs.data();
      const uint64_t* ch = channelSums_.data() + static_cast<size_t>(c.Top) * (W + 1);
      const uint32_t* sq = squareSums_.data() + static_cast<size_t>(c.Top) * (W + 1);
      const uint32_t* es = errorSums_.data() + static_cast<size_t>(c.Top) * (W + 1);
      const uint32_t* eb = errorBlocks_.data() + static_cast<size_t>(c.Top) * blocks;
      const int rows = c.Bottom - c.Top + 1, right = c.Right + 1;
      for (int y = 0; y < rows; ++y, ch += W + 1, sq += W + 1, es += W + 1, eb += blocks) {
        for (const PixelRun *r = runs + first[y], *end = runs + first[y + 1]; r != end; ++r) {
          const int a = std::max(r->X0, c.Left), b = std::min(r->X1, right);
          if (a >= b) continue;
          const uint64_t d = ch[b] - ch[a];
          blue += static_cast<int64_t>(d & kChannelMask);
          green += static_cast<int64_t>((d >> kChannelShift) & kChannelMask);
          red += static_cast<int64_t>(d >> (2 * kChannelShift));
          squares += static_cast<uint32_t>(sq[b] - sq[a]);
          before += static_cast<uint32_t>((eb[b >> kErrorBlockShift] + es[b]) - (eb[a >> kErrorBlockShift] + es[a]));
          n += b - a;
        }
      }
    }
    const int64_t cr = GetRValue(c.Color), cg = GetGValue(c.Color), cb = GetBValue(c.Color);
    j.RunPixels = n;
    j.Before = before;
    j.Squares = squares - 2 * (cb * blue + cg * green + cr * red) + n * (cb * cb + cg * cg + cr * cr);
    j.RunAfter = j.Squares == 0 ? 0 : -1;
  }

  // The pixels of the box the rectangle does not paint but the trial holds
  // in the candidate's colour count as covered too.
  HeldView ViewOf(const Judged& j) const {
    const Candidate& c = j.Cand;
    HeldView v;
    const size_t W = static_cast<size_t>(dst_.Width());
    v.t = trial_.ScanLine(c.Top);
    v.s = src_.ScanLine(c.Top);
    v.d = dst_.ScanLine(c.Top);
    v.e = errors_.data() + static_cast<size_t>(c.Top) * W;
    v.tStride = static_cast<size_t>(trial_.ScanLine(1) - trial_.ScanLine(0));
    v.sStride = static_cast<size_t>(src_.ScanLine(1) - src_.ScanLine(0));
    v.dStride = dst_.Height() > 1 ? static_cast<size_t>(dst_.ScanLine(1) - dst_.ScanLine(0)) : 0;
    v.eStride = W;
    // The box lies inside the coverage's area.
    v.first = j.Covers.first.data() + (c.Top - j.Covers.area.Top);
    v.runs = j.Covers.runs.data();
    v.left = c.Left;
    v.right = c.Right;
    v.rows = c.Bottom - c.Top + 1;
    // The analysis pictures' rows end first; the trial is the canvas's size.
    v.trialWidth = trial_.Width();
    v.dstWidth = dst_.Width();
    v.cr = GetRValue(c.Color);
    v.cg = GetGValue(c.Color);
    v.cb = GetBValue(c.Color);
    return v;
  }

  // Whether the trial may hold the candidate's colour in its box outside
  // the rectangle when its turn comes: before any candidate of the attempt
  // touches the trial, a pixel the trial and the painting both hold in
  // another colour keeps another colour when the painting is copied back
  // over it, and can take this one only from an earlier candidate's pen.
  bool MayHoldColour(const Judged& j) const {
    const Candidate& c = j.Cand;
    return c.Left <= c.Right && c.Top <= c.Bottom && MayHold(ViewOf(j));
  }

  // The pixels of the box the rectangle does not paint but the trial holds
  // in the candidate's colour count as covered too; `look` clear where
  // there are surely none.
  void SumHeld(Judged& j, bool look) const {
    HeldSums held;
    if (look) HeldBox(ViewOf(j), held);
    j.Covered = 1 + j.RunPixels + held.n;
    j.Before += held.e0;
    j.HeldAfter = held.e1;
  }

  // The gain's bounds from the squares: a pixel's error is its squares less
  // their remainder by 3 (0, 1 or 2), divided by 3.
  static void Bound(Judged& j) {
    const int64_t s = j.Squares;
    int64_t lowest, highest;  // of the runs' colour errors
    if (j.RunAfter >= 0) {
      lowest = highest = j.RunAfter;
    } else {
      highest = s / 3;
      // The remainders sum to at most two a pixel, at most the squares, and
      // leave the squares a multiple of 3.
      const int64_t most = std::min(2 * j.RunPixels, s);
      lowest = (s - (most - (most - s % 3) % 3)) / 3;
    }
    j.Low = j.Before - j.HeldAfter - highest;
    j.High = j.Before - j.HeldAfter - lowest;
  }

  // The colour's errors over the rectangle's pixels in the box, one by one.
  void SumRunErrors(Judged& j) const {
    const Candidate& c = j.Cand;
    const int cr = GetRValue(c.Color), cg = GetGValue(c.Color), cb = GetBValue(c.Color);
    const int W = dst_.Width();
    int64_t sum = 0;
    ForRunsInBox(j, [&](int y, int a, int b) {
      sum += Errors(src_.ScanLine(y) + static_cast<size_t>(a) * 3, b - a, W - a, cb, cg, cr);
    });
    j.RunAfter = sum;
  }

  // The rectangle's pixels outside the part of the trial the painting is
  // copied back onto keep the candidate's colour.
  bool LeavePenPixels(const Judged& j) {
    const Candidate& c = j.Cand;
    const Coverage& cov = j.Covers;
    const TRect& a = cov.area;
    // Nothing is left where the area lies inside the part copied back.
    if (a.Left >= c.Left - 1 && a.Right <= c.Right + 1 && a.Top >= c.Top - 1 && a.Bottom <= c.Bottom + 1) return false;
    bool left = false;
    const uint8_t b = GetBValue(c.Color), g = GetGValue(c.Color), r = GetRValue(c.Color);
    for (int y = a.Top; y < a.Bottom; ++y) {
      const bool outside = y < c.Top - 1 || y > c.Bottom;
      const int row = y - a.Top;
      for (const PixelRun *run = cov.runs.data() + cov.first[static_cast<size_t>(row)],
                          *end = cov.runs.data() + cov.first[static_cast<size_t>(row) + 1];
           run != end; ++run) {
        if (!outside && run->X0 >= c.Left - 1 && run->X1 <= c.Right + 1) continue;
        uint8_t* t = trial_.ScanLine(y);
        auto leave = [&](int x0, int x1) {
          left |= x0 < x1;
          for (int x = x0; x < x1; ++x) {
            t[3 * x] = b;
            t[3 * x + 1] = g;
            t[3 * x + 2] = r;
          }
        };
        if (outside) {
          leave(run->X0, run->X1);
        } else {
          leave(run->X0, std::min(run->X1, c.Left - 1));
          leave(std::max(run->X0, c.Right + 1), run->X1);
        }
      }
    }
    return left;
  }

  // The colour error of the analysis painting against the source at every
  // analysis pixel: what a candidate's error before sums over its pixels,
  // and its running sums along the rows. Measured anew whenever either
  // picture changes as a whole, and over a kept stroke's box (with room for
  // the outline's pen and rounded corners).
  void MeasureErrors() {
    const size_t W = static_cast<size_t>(dst_.Width()), H = static_cast<size_t>(dst_.Height());
    errors_.resize(W * H);
    errorSums_.resize((W + 1) * H);
    errorBlocks_.resize(((W >> kErrorBlockShift) + 1) * H);
    ParallelFor(0, dst_.Height(), std::max(1, (1 << 16) / std::max(dst_.Width(), 1)), [&](int first, int last) {
      MeasureErrors(0, first, dst_.Width(), last);
    });
    errorsMeasured_ = true;
  }
  void MeasureErrors(int x0, int y0, int x1, int y1) {
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, dst_.Width());
    y1 = std::min(y1, dst_.Height());
    if (x0 >= x1) return;
    const size_t W = static_cast<size_t>(dst_.Width());
    const size_t blocks = (W >> kErrorBlockShift) + 1;
    for (int y = y0; y < y1; ++y) {
      const uint8_t* s = src_.ScanLine(y) + static_cast<size_t>(x0) * 3;
      const uint8_t* p = dst_.ScanLine(y) + static_cast<size_t>(x0) * 3;
      uint16_t* row = errors_.data() + static_cast<size_t>(y) * W;
      uint16_t* e = row + x0;
      for (int x = x0; x < x1; ++x, s += 3, p += 3)
        *e++ = static_cast<uint16_t>(ColourError(s[2] - p[2], s[1] - p[1], s[0] - p[0]));
      // The sums within the blocks the columns touch, then the blocks' starts
      // from there to the row's end.
      uint32_t* sums = errorSums_.data() + static_cast<size_t>(y) * (W + 1);
      const size_t from = static_cast<size_t>(x0) & ~static_cast<size_t>(kErrorBlock - 1);
      const size_t to = std::min(W, (static_cast<size_t>(x1 - 1) | static_cast<size_t>(kErrorBlock - 1)) + 1);
      for (size_t x = from; x <= to; ++x)
        sums[x] = (x & (kErrorBlock - 1)) == 0 ? 0 : sums[x - 1] + row[x - 1];
      uint32_t* starts = errorBlocks_.data() + static_cast<size_t>(y) * blocks;
      if (x0 == 0) starts[0] = 0;
      for (size_t b = static_cast<size_t>(x0) >> kErrorBlockShift; b + 1 < blocks; ++b) {
        const size_t last = (b << kErrorBlockShift) + kErrorBlock - 1;
        starts[b + 1] = starts[b] + sums[last] + row[last];
      }
    }
  }

  // The source's running sums along its rows (channels and squared
  // lengths), for the squares of a run's differences to a colour.
  void SumSource() {
    const size_t W = static_cast<size_t>(dst_.Width()), H = static_cast<size_t>(dst_.Height());
    channelSums_.resize((W + 1) * H);
    squareSums_.resize((W + 1) * H);
    ParallelFor(0, dst_.Height(), std::max(1, (1 << 16) / std::max(dst_.Width(), 1)), [&](int first, int last) {
      for (int y = first; y < last; ++y) {
        const uint8_t* s = src_.ScanLine(y);
        uint64_t* ch = channelSums_.data() + static_cast<size_t>(y) * (W + 1);
        uint32_t* sq = squareSums_.data() + static_cast<size_t>(y) * (W + 1);
        ch[0] = 0;
        sq[0] = 0;
        for (size_t x = 0; x < W; ++x, s += 3) {
          ch[x + 1] = ch[x] + PackedChannels(s);
          sq[x + 1] = sq[x] + SquaredLength(s);
        }
      }
    });
    sourceSummed_ = true;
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
    MakeStamp();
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
    // The stamp is made beside the next attempt's judging, which reads
    // neither the stroke canvas nor anything a stamp writes; whatever reads
    // the canvas first makes it.
    stamp_ = Stamp{true, custom, d_, c, brush};
  }

  // A kept stroke's stamp on the stroke canvas, not made yet.
  struct Stamp {
    bool Pending = false;
    bool Custom = false;
    int Divisor = 1;
    Candidate Cand;
    int Brush = 0;
  };

  void MakeStamp() {
    if (!stamp_.Pending) return;
    stamp_.Pending = false;
    const Candidate& c = stamp_.Cand;
    const double d = stamp_.Divisor;
    if (stamp_.Custom) StampCustomBrush(d * c.X, d * c.Y, d * c.Width, d * c.Height, c.Angle, canvas_,
                                        GetRValue(c.Color), GetGValue(c.Color), GetBValue(c.Color), stamp_.Brush);
    else StampBuiltinBrush(d * c.X, d * c.Y, d * c.Width, d * c.Height, c.Angle, canvas_, GetRValue(c.Color),
                           GetGValue(c.Color), GetBValue(c.Color), stamp_.Brush);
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
  // Running sums along the rows, W + 1 a row: the errors' within blocks of
  // kErrorBlock pixels and the blocks' starts; the source's channels and
  // squared lengths.
  std::vector<uint32_t> errorSums_, errorBlocks_;
  std::vector<uint64_t> channelSums_;
  std::vector<uint32_t> squareSums_;
  std::vector<Judged> judged_;  // the candidates of the attempt
  std::vector<int> refine_;     // those whose colour errors are summed one by one
  std::vector<TColor> penColours_;  // of the attempt's candidates that left pen pixels on the trial
  bool errorsMeasured_ = false;
  bool sourceSummed_ = false;
  Bitmap trial_;
  Bitmap canvas_;
  std::vector<TAngledRect> records_;
  Stamp stamp_;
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

int Painting4PassDivisor(int k, int N) { return std::max((100 - k * 100 / N) / 20, 1); }

void ApplyPainting4(Bitmap& Src, Bitmap& Dst, int Slot0, int Slot1, int Slot2, int /*Slot3*/, int Slot4,
                    int Divisor, bool Preview, TPoint PatchOrigin) {
  Painting4Run(Src, Dst, Slot0, Slot1, Slot2, Slot4, std::max(Divisor, 1), Preview, PatchOrigin).Run();
}

}  // namespace quill
