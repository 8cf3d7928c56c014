#include "imaging/median.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include "imaging/cpu_features.h"
#include "imaging/parallel.h"
#include "imaging/progress.h"
#include "imaging/runtime.h"

namespace quill {

namespace {

constexpr int kChannels = 3;
constexpr uint8_t kWhite = 255;
// Rows (or columns) one thread filters at a time, and the most ranges a
// batch between two rounds of reports holds: a batch stays well inside
// the time a stop may take to be seen.
constexpr int kRowsPerRange = 16;
constexpr int kMostRangesPerBatch = 16;

// A 256-bin histogram of one channel with a tracked rank value: m is the
// value of 0-based rank `rank` among the counted values and below the number
// of values under m. Adding or removing a value keeps `below` current; Seek
// then walks m to the rank asked for, usually by a step or two.
struct RankHistogram {
  int count[256];
  int m = 0;
  int below = 0;

  void Reset() {
    std::memset(count, 0, sizeof count);
    m = 0;
    below = 0;
  }
  void Add(int v) {
    ++count[v];
    below += v < m;
  }
  void Remove(int v) {
    --count[v];
    below -= v < m;
  }
  // Moves m to the value of 0-based rank r (0 <= r < number of values).
  int Seek(int r) {
    while (below > r) {
      --m;
      below -= count[m];
    }
    while (below + count[m] <= r) {
      below += count[m];
      ++m;
    }
    return m;
  }
  // The value of rank r - 1 once m holds rank r (r >= 1).
  int PreviousRank(int r) const {
    if (below <= r - 1) return m;
    int v = m - 1;
    while (count[v] == 0) --v;
    return v;
  }
};

// ---- MedianFilterHist ----

// Where padded coordinate p (0 .. N + 2S - 1) of a side of N source pixels
// reads from: the picture shifted by S, its first S rows or columns repeated
// in front, white (-1) behind and wherever the repeat runs out of picture.
int PaddedSource(int p, int N, int S) {
  if (p >= S && p < S + N) return p - S;
  if (p < S && p < N) return p;
  return -1;
}

// The source picture as if drawn four times into a white padded bitmap of
// (W + 2S) x (H + 2S), at (0, 0), (0, S), (S, 0) and (S, S): Src shifted by
// (S, S), continued with a period of S above and to the left, white below
// and to the right. Only the S padded rows the current windows cover are
// held, in a ring, each built once as the windows move down.
class PaddedRows {
 public:
  // Rows from `first` on will be asked for.
  PaddedRows(const Bitmap& Src, int S, int first)
      : src_(Src), S_(S), width_(Src.Width() + 2 * S), rowBytes_(static_cast<size_t>(width_) * 3),
        built_(first - 1) {
    if (!FitsPixelBudget(width_, S)) throw OutOfMemoryError();
    ring_.resize(rowBytes_ * static_cast<size_t>(S));
    cols_.resize(static_cast<size_t>(width_));
    for (int pc = 0; pc < width_; ++pc) cols_[static_cast<size_t>(pc)] = PaddedSource(pc, Src.Width(), S);
  }
  int Width() const { return width_; }
  // Padded row pr; rows are asked for in increasing order, at most S apart.
  const uint8_t* Row(int pr) {
    while (built_ < pr) Build(++built_);
    return ring_.data() + static_cast<size_t>(pr % S_) * rowBytes_;
  }

 private:
  void Build(int pr) {
    uint8_t* d = ring_.data() + static_cast<size_t>(pr % S_) * rowBytes_;
    const int sr = PaddedSource(pr, src_.Height(), S_);
    if (sr < 0) {
      std::memset(d, kWhite, rowBytes_);
      return;
    }
    const uint8_t* s = src_.ScanLine(sr);
    const int sbpp = src_.BytesPerPixel();
    for (int pc = 0; pc < width_; ++pc, d += 3) {
      const int sc = cols_[static_cast<size_t>(pc)];
      if (sc < 0) {
        d[0] = d[1] = d[2] = kWhite;
        continue;
      }
      const uint8_t* q = s + static_cast<size_t>(sc) * sbpp;
      d[0] = q[0];
      d[1] = q[1];
      d[2] = q[2];
    }
  }

  const Bitmap& src_;
  const int S_;
  const int width_;
  const size_t rowBytes_;
  std::vector<uint8_t> ring_;
  std::vector<int> cols_;
  int built_;
};

// One output row of the rank filter: the S x S windows whose top-left
// corners are padded (j0 + x, i) for x = 0 .. width - 1, slid along the row.
void RankFilterRow(PaddedRows& P, int S, int i, int j0, int rank, uint8_t* out, int width) {
  const uint8_t* rows[kMedianHistMaxSize];
  for (int k = 0; k < S; ++k) rows[k] = P.Row(i + k);
  RankHistogram h[kChannels];
  for (RankHistogram& c : h) c.Reset();
  for (int k = 0; k < S; ++k) {
    const uint8_t* p = rows[k] + static_cast<size_t>(j0) * 3;
    for (int dx = 0; dx < S; ++dx, p += 3)
      for (int c = 0; c < kChannels; ++c) h[c].Add(p[c]);
  }
  for (int x = 0;; ++x) {
    for (int c = 0; c < kChannels; ++c) out[static_cast<size_t>(x) * 3 + c] = static_cast<uint8_t>(h[c].Seek(rank));
    if (x + 1 == width) break;
    const size_t leaving = static_cast<size_t>(j0 + x) * 3, entering = static_cast<size_t>(j0 + x + S) * 3;
    for (int k = 0; k < S; ++k) {
      const uint8_t* r = rows[k];
      for (int c = 0; c < kChannels; ++c) {
        h[c].Remove(r[leaving + c]);
        h[c].Add(r[entering + c]);
      }
    }
  }
}

// ---- The 3 x 3 rank filter by a selection network ----
//
// Rank 3 (the 4th smallest) of nine values through 20 compare-exchanges, the
// part of a 9-input sorting network that decides position 3: exactly the
// histogram's value, and byte by byte, so every channel of a row is one
// sweep. A window's nine bytes for output byte b are p[b], p[b + 3] and
// p[b + 6] of its three padded rows, p starting at the window's first column.
#define QUILL_RANK3_OF_9_NETWORK(X)                                                                       \
  X(0, 3) X(1, 7) X(2, 5) X(4, 8) X(0, 7) X(2, 4) X(3, 8) X(5, 6) X(0, 2) X(1, 3) X(4, 5) X(7, 8) X(1, 4) \
  X(3, 6) X(5, 7) X(2, 4) X(3, 5) X(2, 3) X(4, 5) X(3, 4)

void RankOf9Plain(const uint8_t* p0, const uint8_t* p1, const uint8_t* p2, uint8_t* out, size_t from, size_t bytes) {
  for (size_t b = from; b < bytes; ++b) {
    uint8_t v[9] = {p0[b], p0[b + 3], p0[b + 6], p1[b], p1[b + 3], p1[b + 6], p2[b], p2[b + 3], p2[b + 6]};
#define QUILL_EXCHANGE(i, j)                   \
  {                                            \
    const uint8_t lo = std::min(v[i], v[j]);   \
    v[j] = std::max(v[i], v[j]);               \
    v[i] = lo;                                 \
  }
    QUILL_RANK3_OF_9_NETWORK(QUILL_EXCHANGE)
#undef QUILL_EXCHANGE
    out[b] = v[3];
  }
}

#if defined(__x86_64__) && defined(__GNUC__)
#define QUILL_HAVE_AVX2_MEDIAN 1

__attribute__((target("avx2"))) inline __m256i Load32(const uint8_t* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

// As RankOf9Plain, 32 bytes at a time; the rest the plain way.
__attribute__((target("avx2"))) void RankOf9Avx2(const uint8_t* p0, const uint8_t* p1, const uint8_t* p2,
                                                 uint8_t* out, size_t bytes) {
  size_t b = 0;
  for (; b + 32 <= bytes; b += 32) {
    __m256i v[9] = {Load32(p0 + b), Load32(p0 + b + 3), Load32(p0 + b + 6), Load32(p1 + b), Load32(p1 + b + 3),
                    Load32(p1 + b + 6), Load32(p2 + b), Load32(p2 + b + 3), Load32(p2 + b + 6)};
#define QUILL_EXCHANGE(i, j)                          \
  {                                                   \
    const __m256i lo = _mm256_min_epu8(v[i], v[j]);   \
    v[j] = _mm256_max_epu8(v[i], v[j]);               \
    v[i] = lo;                                        \
  }
    QUILL_RANK3_OF_9_NETWORK(QUILL_EXCHANGE)
#undef QUILL_EXCHANGE
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + b), v[3]);
  }
  RankOf9Plain(p0, p1, p2, out, b, bytes);
}

const bool kAvx2 = CpuHasAvx2();
#endif

// One output row of the 3 x 3 filter (rank 3 of 9), as RankFilterRow gives it.
void RankOf9Row(PaddedRows& P, int i, int j0, uint8_t* out, int width) {
  const size_t first = static_cast<size_t>(j0) * 3, bytes = static_cast<size_t>(width) * 3;
  const uint8_t* p0 = P.Row(i) + first;
  const uint8_t* p1 = P.Row(i + 1) + first;
  const uint8_t* p2 = P.Row(i + 2) + first;
#ifdef QUILL_HAVE_AVX2_MEDIAN
  if (kAvx2) return RankOf9Avx2(p0, p1, p2, out, bytes);
#endif
  RankOf9Plain(p0, p1, p2, out, 0, bytes);
}

// Dst := the filtered picture (work, of Src's size) where it overlaps Dst,
// white beyond Src's extent.
void CopyResult(const Bitmap& work, Bitmap& Dst) {
  const int dbpp = Dst.BytesPerPixel();
  for (int y = 0; y < Dst.Height(); ++y) {
    uint8_t* d = Dst.ScanLine(y);
    const uint8_t* s = y < work.Height() ? work.ScanLine(y) : nullptr;
    for (int x = 0; x < Dst.Width(); ++x, d += dbpp) {
      if (s && x < work.Width()) {
        d[0] = s[x * 3];
        d[1] = s[x * 3 + 1];
        d[2] = s[x * 3 + 2];
      } else {
        d[0] = d[1] = d[2] = kWhite;
      }
      if (dbpp == 4) d[3] = 255;
    }
  }
}

// ---- MedianFilter ----

// The (2K + 1)-row windows of one column x, slid down the column: the
// median of each clipped window into column x of R.
void MedianColumn(const std::vector<const uint8_t*>& src, int sbpp, int W, int H, int K, int x, Bitmap& R) {
  const int x0 = std::max(0, x - K), x1 = std::min(W - 1, x + K);
  const int cw = x1 - x0 + 1;
  const size_t first = static_cast<size_t>(x0) * sbpp;
  RankHistogram h[kChannels];
  for (RankHistogram& c : h) c.Reset();
  auto addRow = [&](int y) {
    const uint8_t* p = src[static_cast<size_t>(y)] + first;
    for (int k = 0; k < cw; ++k, p += sbpp)
      for (int c = 0; c < kChannels; ++c) h[c].Add(p[c]);
  };
  auto removeRow = [&](int y) {
    const uint8_t* p = src[static_cast<size_t>(y)] + first;
    for (int k = 0; k < cw; ++k, p += sbpp)
      for (int c = 0; c < kChannels; ++c) h[c].Remove(p[c]);
  };
  for (int y = 0; y <= std::min(H - 1, K); ++y) addRow(y);
  for (int y = 0; y < H; ++y) {
    const int y0 = std::max(0, y - K), y1 = std::min(H - 1, y + K);
    const int count = cw * (y1 - y0 + 1);
    const int mid = count / 2;
    uint8_t* d = R.ScanLine(y) + static_cast<size_t>(x) * 3;
    for (int c = 0; c < kChannels; ++c) {
      const int upper = h[c].Seek(mid);
      d[c] = static_cast<uint8_t>(count % 2 == 1 ? upper : (h[c].PreviousRank(mid) + upper) / 2);
    }
    if (y - K >= 0) removeRow(y - K);
    if (y + K + 1 < H) addRow(y + K + 1);
  }
}

Bitmap Copy24(const Bitmap& Bmp) {
  Bitmap copy = Bmp;
  copy.SetPixelFormat(PixelFormat::pf24bit);
  return copy;
}

}  // namespace

void MedianFilterHist(const Bitmap& Src, Bitmap& Dst, int Size, int Pass, int Passes) {
  const int S = std::clamp(Size, kMedianHistMinSize, kMedianHistMaxSize);
  if (Src.Empty() || Dst.Empty()) return;
  const int W = Src.Width(), H = Src.Height();
  const int n = S * S;
  const int rank = (n - 1) / 2 - 1;  // 0-based rank of the (n - 1) div 2-th value
  if (!FitsPixelBudget(W + 2 * S, S)) throw OutOfMemoryError();
  Bitmap work(std::min(W, Dst.Width()), std::min(H, Dst.Height()), PixelFormat::pf24bit);
  // Window of padded row i lands on output row i + S div 2 - S; the same
  // offset holds for columns.
  const int offset = S - S / 2;
  const int last = H + S - 1;  // padded rows 0 .. last start a window
  // The rows are worked in batches: first each row's report, pump and stop
  // check in order, as row by row, then the batch's rows at once, each range
  // from its own padded rows.
  const int batch = kRowsPerRange * std::min(ThreadCount(), kMostRangesPerBatch);
  for (int i0 = 0; i0 <= last; i0 += batch) {
    const int i1 = std::min(last + 1, i0 + batch);
    for (int i = i0; i < i1; ++i) {
      ShowProgress(i, H - S - 1, Pass, Passes);
      if (!rt::Form4.Visible) rt::host().ProcessMessages();
      if (rt::Form2.StopRequested) return;
    }
    ParallelFor(std::max(i0, offset), std::min(i1, work.Height() + offset), kRowsPerRange, [&](int first, int end) {
      PaddedRows P(Src, S, first);
      for (int i = first; i < end; ++i) {
        uint8_t* out = work.ScanLine(i - offset);
        if (S == 3) RankOf9Row(P, i, offset, out, work.Width());
        else RankFilterRow(P, S, i, offset, rank, out, work.Width());
      }
    });
  }
  CopyResult(work, Dst);
}

int HistogramMedian(const uint16_t* Values, size_t n, int Start) {
  int histogram[256] = {};
  for (size_t k = 0; k < n; ++k) ++histogram[Values[k] & 0xFF];
  const int64_t half = n == 0 ? 0 : static_cast<int64_t>(n - 1) / 2;
  int64_t cum = 0;
  for (int a = std::max(Start, 0); a <= 255; ++a) {
    cum += histogram[a];
    if (cum >= half) return a;
  }
  return 0;
}

Bitmap MedianFilter(const Bitmap& Bmp, int Size) {
  const int W = Bmp.Width(), H = Bmp.Height();
  Bitmap R(W, H, PixelFormat::pf24bit);
  // A negative size has no window; it copies like size 1.
  const int K = std::max(Size / 2, 0);
  std::vector<const uint8_t*> rows(static_cast<size_t>(std::max(H, 0)));
  for (int y = 0; y < H; ++y) rows[static_cast<size_t>(y)] = Bmp.ScanLine(y);
  // Columns in batches: each column's pump and stop check in order first,
  // then the batch's columns at once.
  const int batch = kRowsPerRange * std::min(ThreadCount(), kMostRangesPerBatch);
  for (int x0 = 0; x0 < W; x0 += batch) {
    const int x1 = std::min(W, x0 + batch);
    for (int x = x0; x < x1; ++x) {
      rt::host().ProcessMessages();
      // A stopped filter hands back the picture as it was: the caller puts
      // the result in place of its picture.
      if (rt::Form2.StopRequested) return Copy24(Bmp);
    }
    if (H > 0)
      ParallelFor(x0, x1, kRowsPerRange, [&](int first, int end) {
        for (int x = first; x < end; ++x) MedianColumn(rows, Bmp.BytesPerPixel(), W, H, K, x, R);
      });
  }
  return R;
}

void CountingSortBytes(std::vector<uint8_t>& Bytes, uint8_t Ascending) {
  size_t count[256] = {};
  for (uint8_t b : Bytes) ++count[b];
  uint8_t* out = Bytes.data();
  if (Ascending == 1) {
    for (int v = 0; v <= 255; ++v) out = std::fill_n(out, count[v], static_cast<uint8_t>(v));
  } else {
    for (int v = 255; v >= 0; --v) out = std::fill_n(out, count[v], static_cast<uint8_t>(v));
  }
}

void BuildRGBHistograms(Bitmap& Bmp, Histogram256& Red, Histogram256& Green, Histogram256& Blue) {
  Red.fill(0);
  Green.fill(0);
  Blue.fill(0);
  Bmp.SetPixelFormat(PixelFormat::pf24bit);
  for (int y = 0; y < Bmp.Height(); ++y) {
    const uint8_t* p = Bmp.ScanLine(y);
    for (int x = 0; x < Bmp.Width(); ++x, p += 3) {
      ++Blue[p[0]];
      ++Green[p[1]];
      ++Red[p[2]];
    }
  }
}

Table256 CumulativeSum256(const Table256& Src) {
  Table256 C;
  C[0] = Src[0];
  for (size_t i = 1; i < 256; ++i) C[i] = static_cast<float>(static_cast<double>(C[i - 1]) + static_cast<double>(Src[i]));
  return C;
}

namespace {

// The mapping of one channel: counts raised to the exponent, their total and
// running sums, and v -> Trunc(255 / total * cumulative(v)).
std::array<uint8_t, 256> EqualisingMap(const Histogram256& H, float Exponent) {
  Table256 W;
  float total = 0.0f;
  for (size_t i = 0; i < 256; ++i) {
    W[i] = H[i] == 0 ? 0.0f : std::pow(static_cast<float>(H[i]), Exponent);
    total = static_cast<float>(static_cast<double>(total) + static_cast<double>(W[i]));
  }
  const Table256 C = CumulativeSum256(W);
  const double scale = 255.0 / static_cast<double>(total);
  std::array<uint8_t, 256> map;
  for (size_t v = 0; v < 256; ++v) {
    const double m = std::trunc(scale * static_cast<double>(C[v]));
    map[v] = static_cast<uint8_t>(m < 0.0 ? 0.0 : (m > 255.0 ? 255.0 : m));
  }
  return map;
}

}  // namespace

void AutoContrast(Bitmap& Bmp, float Exponent) {
  Histogram256 HR, HG, HB;
  BuildRGBHistograms(Bmp, HR, HG, HB);
  // No pixels, no totals to divide by: nothing to equalise.
  if (Bmp.Empty()) return;
  const std::array<uint8_t, 256> mapR = EqualisingMap(HR, Exponent);
  const std::array<uint8_t, 256> mapG = EqualisingMap(HG, Exponent);
  const std::array<uint8_t, 256> mapB = EqualisingMap(HB, Exponent);
  for (int y = 0; y < Bmp.Height(); ++y) {
    uint8_t* p = Bmp.ScanLine(y);
    for (int x = 0; x < Bmp.Width(); ++x, p += 3) {
      p[0] = mapB[p[0]];
      p[1] = mapG[p[1]];
      p[2] = mapR[p[2]];
    }
  }
}

}  // namespace quill
