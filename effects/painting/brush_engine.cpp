#include "effects/painting/brush_engine.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include "imaging/builtin_pictures.h"
#include "imaging/cpu_features.h"
#include "imaging/parallel.h"
#include "imaging/progress.h"
#include "imaging/resample.h"
#include "imaging/rotate.h"
#include "imaging/runtime.h"

namespace quill {

using namespace rt;

namespace {

constexpr int kSeed = 1969;
constexpr int kCopies = 10;
constexpr int kDegreesPerCopy = 18;
constexpr int kLargestBrush = 256;
// The brush sheet's cells and the cells the two passes take (column 1, row 2
// or row 7).
constexpr int kSheetCell = 250;
constexpr int kSheetColumn = 1;
constexpr int kFirstPassRow = 2;
constexpr int kSecondPassRow = 7;
// A brush pixel is ink where its red byte is below this; the textured blend
// of the cell phase takes a little less.
constexpr int kInkBelow = 245;
constexpr int kTexturedInkBelow = 240;
// The random test: a pixel is tested when Random(R) >= kTestBase - E.
constexpr int kTestBase = 97;
// An edge this strong clears the cool-down; an edge this strong gets the
// textured blend for the best strokes of its cell.
constexpr int kCoolDownEdge = 5;
constexpr int kTexturedEdge = 10;
constexpr int kTexturedRanks = 3;
// Jitter of a dab: g = kJitterBase - min(E, kJitterEdgeCap).
constexpr int kJitterBase = 14;
constexpr int kJitterEdgeCap = 12;
constexpr int kCoolDownBase = 33;
// The effects whose progress and preview pictures the engine reports.
constexpr int kExpressiveEffect = 20;
constexpr int kWatercolourEffect = 4;
constexpr int kProgressRows = 10;
constexpr int kPumpRows = 15;
constexpr int kRefreshRows = 45;
// The pen the preview's progress line is drawn with.
constexpr TColor kPreviewPen = 0xFFBE80;
constexpr int kPreviewPenY = 200;
// The block the window's rows are gathered in.
constexpr size_t kGatherBlock = 16;
// The planes and the edge map are made in ranges of this many rows side by
// side.
constexpr int kRowsPerRange = 32;

// One turned brush copy: its red bytes, and for the matching loops its ink
// weights (255 - red where red < 245, else 0) and ink mask (0xFF where ink).
struct BrushCopy {
  std::vector<uint8_t> red;
  std::vector<uint8_t> weight;
  std::vector<uint8_t> mask;
  int ink_pixels = 0;
};

// Bytes left as the allocator gives them. A large buffer comes as fresh
// pages, each cleared by the system the first time it is written: the passes
// that fill these run on the pool, so that work is shared out too instead of
// a clearing on the calling thread followed by the fill.
class RawBytes {
 public:
  void Allocate(size_t n) { bytes_.reset(new uint8_t[n]); }
  uint8_t* data() { return bytes_.get(); }
  const uint8_t* data() const { return bytes_.get(); }
  uint8_t operator[](size_t i) const { return bytes_[i]; }

 private:
  std::unique_ptr<uint8_t[]> bytes_;
};

// The source in planes, so that the matching loops read each channel of a
// brush-sized window row by row.
struct Planes {
  int W = 0, H = 0;
  RawBytes r, g, b;
};

Planes SplitPlanes(const Bitmap& src) {
  Planes p;
  p.W = src.Width();
  p.H = src.Height();
  const size_t n = static_cast<size_t>(p.W) * static_cast<size_t>(p.H);
  p.r.Allocate(n);
  p.g.Allocate(n);
  p.b.Allocate(n);
  ParallelFor(0, p.H, kRowsPerRange, [&](int first, int last) {
    for (int y = first; y < last; ++y) {
      const uint8_t* s = src.ScanLine(y);
      const size_t o = static_cast<size_t>(y) * static_cast<size_t>(p.W);
      uint8_t *r = p.r.data() + o, *g = p.g.data() + o, *b = p.b.data() + o;
      for (int x = 0; x < p.W; ++x, s += 3) {
        b[x] = s[0];
        g[x] = s[1];
        r[x] = s[2];
      }
    }
  });
  return p;
}

// The edge map: each interior pixel's distance from the mean of its eight
// neighbours, summed over the channels and divided by 3; the border stays 0.
RawBytes EdgeMap(const Bitmap& src) {
  const int W = src.Width(), H = src.Height();
  RawBytes e;
  e.Allocate(static_cast<size_t>(W) * static_cast<size_t>(H));
  ParallelFor(0, H, kRowsPerRange, [&](int first, int last) {
    for (int y = first; y < last; ++y) {
      uint8_t* out = e.data() + static_cast<size_t>(y) * static_cast<size_t>(W);
      if (y == 0 || y == H - 1) {
        std::memset(out, 0, static_cast<size_t>(W));
        continue;
      }
      out[0] = 0;
      out[W - 1] = 0;
      const uint8_t* up = src.ScanLine(y - 1);
      const uint8_t* mid = src.ScanLine(y);
      const uint8_t* down = src.ScanLine(y + 1);
      for (int x = 1; x <= W - 2; ++x) {
        int total = 0;
        for (int c = 0; c < 3; ++c) {
          const int l = (x - 1) * 3 + c, m = x * 3 + c, r = (x + 1) * 3 + c;
          const int around = up[l] + up[m] + up[r] + mid[l] + mid[r] + down[l] + down[m] + down[r];
          total += std::abs(mid[m] - (around >> 3));
        }
        out[x] = static_cast<uint8_t>(total / 3);
      }
    }
  });
  return e;
}

// The match table's memory faulted in on the pool, a page at a time, before
// the scan writes its entries one by one on the calling thread. Its content
// does not matter: only matched entries are ever read, after being written.
void FaultInSideBySide(void* memory, size_t bytes) {
  constexpr size_t kPage = 4096;
  constexpr int kPagesPerRange = 256;
  const size_t pages = (bytes + kPage - 1) / kPage;
  if (pages == 0) return;
  auto* base = static_cast<volatile uint8_t*>(memory);
  ParallelFor(0, static_cast<int>(pages), kPagesPerRange, [&](int first, int last) {
    for (int i = first; i < last; ++i) base[static_cast<size_t>(i) * kPage] = 0;
  });
  base[bytes - 1] = 0;
}

// The brush picture of the pass (or the user's own brush), into
// Form1.BrushImage.
void LoadBrushPicture(int pass) {
  if (Form4.CheckBox5.Checked) {
    Form1.BrushImage = Builtin(Repository.CustomBrush);
    return;
  }
  Bitmap& b = Form1.BrushImage;
  b.SetPixelFormat(PixelFormat::pf24bit);
  b.SetSize(kSheetCell, kSheetCell);
  CopySheetCell(Builtin(Repository.Form1ImageList2), b, kSheetCell, kSheetCell, kSheetColumn,
                pass == 1 ? kFirstPassRow : kSecondPassRow);
}

// The pixels of an S x S window rounded up to whole blocks of the matching
// loops.
constexpr size_t kMatchBlock = 32;
inline size_t PaddedWindow(int S) {
  return (static_cast<size_t>(S) * static_cast<size_t>(S) + kMatchBlock - 1) / kMatchBlock * kMatchBlock;
}

// The ten brush copies: copy k is the brush picture resized to S x S and turned by
// 18 k degrees; 0 and 90 are quarter turns (left and right), so no copy is
// left unturned.
std::array<BrushCopy, kCopies> MakeBrushCopies(int S) {
  std::array<BrushCopy, kCopies> copies;
  Bitmap copy, work;
  for (int k = 0; k < kCopies; ++k) {
    copy = Bitmap(S, S);
    ResizeBilinear(Form1.BrushImage, copy);
    const int a = kDegreesPerCopy * k;
    if (a % 90 == 0) Rotate90Copy(a, copy, work);
    else TurnBrushQuietly(copy, work, a);
    BrushCopy& c = copies[static_cast<size_t>(k)];
    const size_t n = static_cast<size_t>(S) * static_cast<size_t>(S);
    c.red.resize(n);
    // The matching loops run over whole blocks: the padding weighs nothing.
    c.weight.assign(PaddedWindow(S), 0);
    c.mask.assign(PaddedWindow(S), 0);
    // The work picture is S x S, so its centred S x S rectangle is all of it.
    for (int y = 0; y < S; ++y) {
      const uint8_t* p = work.ScanLine(y);
      for (int x = 0; x < S; ++x, p += 3) {
        const size_t i = static_cast<size_t>(y) * static_cast<size_t>(S) + static_cast<size_t>(x);
        const uint8_t red = p[2];
        const bool ink = red < kInkBelow;
        c.red[i] = red;
        c.weight[i] = ink ? static_cast<uint8_t>(255 - red) : 0;
        c.mask[i] = ink ? 0xFF : 0;
        c.ink_pixels += ink;
      }
    }
  }
  return copies;
}

struct Colour {
  int r = 0, g = 0, b = 0;
};

// The two matching loops: a plain form, and on processors with 256-bit
// integer vectors a hand-vectorised form with the same integer sums.

// Sums of the three channels over the ink of n window pixels laid out one
// after the other, the mask 0xFF on ink and 0 elsewhere.
void MaskedSumsPlain(const uint8_t* r, const uint8_t* g, const uint8_t* b, const uint8_t* mask, int n, int sums[3]) {
  int sr = 0, sg = 0, sb = 0;
  for (int i = 0; i < n; ++i) {
    sr += r[i] & mask[i];
    sg += g[i] & mask[i];
    sb += b[i] & mask[i];
  }
  sums[0] = sr;
  sums[1] = sg;
  sums[2] = sb;
}

// Sum over n window pixels of ((|Mr - r| + |Mg - g| + |Mb - b|) * w) shr 5,
// w the ink weight (0 off the ink).
int WeightedErrorPlain(const uint8_t* r, const uint8_t* g, const uint8_t* b, const uint8_t* weight, int n, int Mr,
                       int Mg, int Mb) {
  int sum = 0;
  for (int i = 0; i < n; ++i) {
    const int d = std::abs(Mr - r[i]) + std::abs(Mg - g[i]) + std::abs(Mb - b[i]);
    sum += (d * weight[i]) >> 5;
  }
  return sum;
}

#if defined(__x86_64__) && defined(__GNUC__)
#define QUILL_HAVE_AVX2_PATH 1

__attribute__((target("avx2"))) inline int LaneTotal(__m256i v) {
  alignas(32) int64_t lanes[4];
  _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), v);
  return static_cast<int>(lanes[0] + lanes[1] + lanes[2] + lanes[3]);
}

// |a - c| per byte.
__attribute__((target("avx2"))) inline __m256i AbsDiff8(__m256i a, __m256i c) {
  return _mm256_or_si256(_mm256_subs_epu8(a, c), _mm256_subs_epu8(c, a));
}

__attribute__((target("avx2"))) void MaskedSumsAvx2(const uint8_t* r, const uint8_t* g, const uint8_t* b,
                                                    const uint8_t* mask, int n, int sums[3]) {
  const __m256i zero = _mm256_setzero_si256();
  __m256i ar = zero, ag = zero, ab = zero;
  int i = 0;
  for (; i + 32 <= n; i += 32) {
    const __m256i m = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(mask + i));
    // Sums of absolute differences against zero: byte sums in 64-bit lanes.
    ar = _mm256_add_epi64(ar, _mm256_sad_epu8(_mm256_and_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(r + i)), m), zero));
    ag = _mm256_add_epi64(ag, _mm256_sad_epu8(_mm256_and_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(g + i)), m), zero));
    ab = _mm256_add_epi64(ab, _mm256_sad_epu8(_mm256_and_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + i)), m), zero));
  }
  int tail[3] = {0, 0, 0};
  if (i < n) MaskedSumsPlain(r + i, g + i, b + i, mask + i, n - i, tail);
  sums[0] = LaneTotal(ar) + tail[0];
  sums[1] = LaneTotal(ag) + tail[1];
  sums[2] = LaneTotal(ab) + tail[2];
}

__attribute__((target("avx2"))) int WeightedErrorAvx2(const uint8_t* r, const uint8_t* g, const uint8_t* b,
                                                     const uint8_t* weight, int n, int Mr, int Mg, int Mb) {
  const __m256i vr = _mm256_set1_epi8(static_cast<char>(Mr));
  const __m256i vg = _mm256_set1_epi8(static_cast<char>(Mg));
  const __m256i vb = _mm256_set1_epi8(static_cast<char>(Mb));
  const __m256i zero = _mm256_setzero_si256();
  const __m256i ones = _mm256_set1_epi16(1);
  __m256i acc = zero;
  int i = 0;
  for (; i + 32 <= n; i += 32) {
    const __m256i dr = AbsDiff8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(r + i)), vr);
    const __m256i dg = AbsDiff8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(g + i)), vg);
    const __m256i db = AbsDiff8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + i)), vb);
    const __m256i w = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(weight + i));
    // Widened to 16 bits, low and high halves of each 128-bit lane (the
    // order of the terms does not matter for their sum).
    for (int half = 0; half < 2; ++half) {
      const __m256i d16 =
          half == 0 ? _mm256_add_epi16(_mm256_add_epi16(_mm256_unpacklo_epi8(dr, zero), _mm256_unpacklo_epi8(dg, zero)),
                                       _mm256_unpacklo_epi8(db, zero))
                    : _mm256_add_epi16(_mm256_add_epi16(_mm256_unpackhi_epi8(dr, zero), _mm256_unpackhi_epi8(dg, zero)),
                                       _mm256_unpackhi_epi8(db, zero));
      const __m256i w16 = half == 0 ? _mm256_unpacklo_epi8(w, zero) : _mm256_unpackhi_epi8(w, zero);
      // d * w has up to 18 bits; its shift by 5 (at most 6096) is put
      // together from the product's low and high 16 bits.
      const __m256i lo = _mm256_mullo_epi16(d16, w16);
      const __m256i hi = _mm256_mulhi_epu16(d16, w16);
      const __m256i term = _mm256_or_si256(_mm256_srli_epi16(lo, 5), _mm256_slli_epi16(hi, 11));
      acc = _mm256_add_epi32(acc, _mm256_madd_epi16(term, ones));
    }
  }
  alignas(32) int32_t lanes[8];
  _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), acc);
  int sum = 0;
  for (int k = 0; k < 8; ++k) sum += lanes[k];
  if (i < n) sum += WeightedErrorPlain(r + i, g + i, b + i, weight + i, n - i, Mr, Mg, Mb);
  return sum;
}

const bool kAvx2 = CpuHasAvx2();
#else
const bool kAvx2 = false;
#endif

void MaskedSums(const uint8_t* r, const uint8_t* g, const uint8_t* b, const uint8_t* mask, int n, int sums[3]) {
#ifdef QUILL_HAVE_AVX2_PATH
  if (kAvx2) return MaskedSumsAvx2(r, g, b, mask, n, sums);
#endif
  MaskedSumsPlain(r, g, b, mask, n, sums);
}

int WeightedError(const uint8_t* r, const uint8_t* g, const uint8_t* b, const uint8_t* weight, int n, int Mr, int Mg,
                  int Mb) {
#ifdef QUILL_HAVE_AVX2_PATH
  if (kAvx2) return WeightedErrorAvx2(r, g, b, weight, n, Mr, Mg, Mb);
#endif
  return WeightedErrorPlain(r, g, b, weight, n, Mr, Mg, Mb);
}

// Everything one call of the engine works with.
struct Engine {
  const Bitmap& src;
  Bitmap& dst;
  int S, h, N, R, P;
  int W, H;
  int T = 0;
  int cool_down_length = 0;
  int effect = 0;
  Planes planes;
  RawBytes edges;
  // The match table, [x][y] at x * H + y. Only the entries of matched
  // pixels are ever written or read: the others hold no match, which the
  // bit set of matched pixels (in the same order) tells, so the table is
  // left as it comes from the allocator.
  std::unique_ptr<TMatch[]> table;
  std::vector<uint64_t> matched;
  std::array<BrushCopy, kCopies> copies;
  RowTable<> drows;
  size_t count = 0;             // the pixels of a window plane, padded to whole blocks
  size_t plane = 0;             // from one plane to the next, with slack for the gathering
  std::vector<uint8_t> window;  // three planes of S x S

  Engine(const Bitmap& source, Bitmap& destination, int size, int strokes, int range, int pass)
      : src(source), dst(destination), S(size), h(size / 2), N(strokes), R(range), P(pass),
        W(destination.Width()), H(destination.Height()), count(PaddedWindow(size)),
        plane(PaddedWindow(size) + kGatherBlock), window(plane * 3, 0) {}

  int Edge(int x, int y) const { return edges[static_cast<size_t>(y) * static_cast<size_t>(W) + static_cast<size_t>(x)]; }
  size_t Index(int x, int y) const { return static_cast<size_t>(x) * static_cast<size_t>(H) + static_cast<size_t>(y); }
  TMatch& Entry(int x, int y) { return table[Index(x, y)]; }

  // The brush window around (x, y) lies inside the columns and rows the mean
  // counts (0 .. W - 2, 0 .. H - 2), so every ink pixel of every copy counts.
  bool Inside(int x, int y) const { return x - h >= 0 && x + h - 1 <= W - 2 && y - h >= 0 && y + h - 1 <= H - 2; }

  // The S x S source window at (x, y), fully inside, gathered row after row
  // into `window` (three planes of S * S), so that the ten copies are matched
  // against one contiguous run of pixels.
  // Rows are copied in whole blocks of kGatherBlock bytes, reading past a
  // window row into the picture's next row (a window row is never the last
  // one) and writing past it into the next window row (copied after it) or
  // the window's slack, when the picture's rows are wide enough for it.
  void GatherWindow(int x, int y, uint8_t* into) const {
    uint8_t* wr = into;
    uint8_t* wg = wr + plane;
    uint8_t* wb = wg + plane;
    const bool blocks = W >= 2 * static_cast<int>(kGatherBlock);
    for (int by = 0; by < S; ++by) {
      const size_t o = static_cast<size_t>(y - h + by) * static_cast<size_t>(W) + static_cast<size_t>(x - h);
      const size_t d = static_cast<size_t>(by) * static_cast<size_t>(S);
      if (blocks) {
        for (int i = 0; i < S; i += static_cast<int>(kGatherBlock)) {
          std::memcpy(wr + d + i, planes.r.data() + o + i, kGatherBlock);
          std::memcpy(wg + d + i, planes.g.data() + o + i, kGatherBlock);
          std::memcpy(wb + d + i, planes.b.data() + o + i, kGatherBlock);
        }
      } else {
        std::copy(planes.r.data() + o, planes.r.data() + o + S, wr + d);
        std::copy(planes.g.data() + o, planes.g.data() + o + S, wg + d);
        std::copy(planes.b.data() + o, planes.b.data() + o + S, wb + d);
      }
    }
  }

  // Mean colour M_j of copy j over the gathered window.
  Colour MeanInside(const BrushCopy& c, const uint8_t* gathered) const {
    const int n = static_cast<int>(count);
    int sums[3];
    MaskedSums(gathered, gathered + plane, gathered + 2 * plane, c.mask.data(), n, sums);
    Colour M;
    if (c.ink_pixels > 0) {
      M.r = sums[0] / c.ink_pixels;
      M.g = sums[1] / c.ink_pixels;
      M.b = sums[2] / c.ink_pixels;
    }
    return M;
  }

  // Error e_j of copy j with colour M over the gathered window.
  int ErrorInside(const BrushCopy& c, const Colour& M, const uint8_t* gathered) const {
    const int n = static_cast<int>(count);
    return WeightedError(gathered, gathered + plane, gathered + 2 * plane, c.weight.data(), n, M.r, M.g, M.b);
  }

  // The same two near the picture's edges: the mean counts source columns
  // 0 .. W - 2 and rows 0 .. H - 2, the error the whole picture.
  Colour MeanAtEdge(const BrushCopy& c, int x, int y) const {
    int sr = 0, sg = 0, sb = 0, n = 0;
    for (int by = 0; by < S; ++by) {
      const int v = y + by - h;
      if (v < 0 || v > H - 2) continue;
      for (int bx = 0; bx < S; ++bx) {
        const int u = x + bx - h;
        if (u < 0 || u > W - 2) continue;
        if (!c.mask[static_cast<size_t>(by) * static_cast<size_t>(S) + static_cast<size_t>(bx)]) continue;
        const size_t o = static_cast<size_t>(v) * static_cast<size_t>(W) + static_cast<size_t>(u);
        sr += planes.r[o];
        sg += planes.g[o];
        sb += planes.b[o];
        ++n;
      }
    }
    Colour M;
    if (n > 0) {
      M.r = sr / n;
      M.g = sg / n;
      M.b = sb / n;
    }
    return M;
  }

  int ErrorAtEdge(const BrushCopy& c, const Colour& M, int x, int y) const {
    int sum = 0;
    const int v0 = std::max(y - h, 0), v1 = std::min(y + h, H);
    const int u0 = std::max(x - h, 0), u1 = std::min(x + h, W);
    for (int v = v0; v < v1; ++v) {
      const uint8_t* w = c.weight.data() + static_cast<size_t>(v - y + h) * static_cast<size_t>(S) + (u0 - x + h);
      const size_t o = static_cast<size_t>(v) * static_cast<size_t>(W) + static_cast<size_t>(u0);
      const uint8_t *r = planes.r.data() + o, *g = planes.g.data() + o, *b = planes.b.data() + o;
      for (int i = 0, n = u1 - u0; i < n; ++i) {
        const int wt = w[i];
        if (wt == 0) continue;
        const int d = std::abs(M.r - r[i]) + std::abs(M.g - g[i]) + std::abs(M.b - b[i]);
        sum += (d * wt) >> 5;
      }
    }
    return sum;
  }

  // Copy j matched at (x, y): its error, and its colour in M. `gathered`
  // holds the window at (x, y) when it lies inside.
  int CopyError(int j, int x, int y, bool inside, const uint8_t* gathered, Colour& M) const {
    const BrushCopy& c = copies[static_cast<size_t>(j)];
    M = inside ? MeanInside(c, gathered) : MeanAtEdge(c, x, y);
    return inside ? ErrorInside(c, M, gathered) : ErrorAtEdge(c, M, x, y);
  }

  // The ten copies matched at (x, y): the first copy of the smallest error,
  // as the entry of a pixel not matched before keeps it. `into` is room for
  // a gathered window.
  TMatch BestMatch(int x, int y, uint8_t* into) const {
    TMatch m{0, kNoMatch, 0, 0, 0};
    const bool inside = Inside(x, y);
    if (inside) GatherWindow(x, y, into);
    for (int j = 0; j < kCopies; ++j) {
      Colour M;
      const int e = CopyError(j, x, y, inside, into, M);
      if (e < m.Error) {
        m.Stroke = static_cast<uint8_t>(j);
        m.Error = e;
        m.Red = static_cast<uint8_t>(M.r);
        m.Green = static_cast<uint8_t>(M.g);
        m.Blue = static_cast<uint8_t>(M.b);
      }
    }
    return m;
  }

  void MarkMatched(size_t i) { matched[i / 64] |= uint64_t{1} << (i % 64); }

  // The ten copies matched at (x, y); the entry keeps the
  // first copy of the smallest error.
  void Match(int x, int y) {
    const size_t i = Index(x, y);
    // A pixel is matched once a run (the scan visits each pixel once): its
    // entry starts with no match.
    MarkMatched(i);
    table[i] = BestMatch(x, y, window.data());
  }

  // The entry's error at (x, y) as far as the scan's two tests need it:
  // the smallest error of the ten copies (at most kNoMatch), or, once a copy
  // is found at or below Limit, that copy's error, which passes both tests
  // as the smallest would. Which copy is found first does not matter, so
  // the search starts with the one found last time, which neighbours often
  // share.
  int ErrorFor(int x, int y, int Limit) {
    const bool inside = Inside(x, y);
    if (inside) GatherWindow(x, y, window.data());
    int smallest = kNoMatch;
    for (int n = 0; n < kCopies; ++n) {
      const int j = (first_copy + n) % kCopies;
      Colour M;
      const int e = std::min(CopyError(j, x, y, inside, window.data(), M), kNoMatch);
      if (e <= Limit) {
        first_copy = j;
        return e;
      }
      smallest = std::min(smallest, e);
    }
    return smallest;
  }
  int first_copy = 0;

  // The stroke of the entry dabbed at (x, y) moved by (dx, dy),
  // shrunk by |dx| and |dy| on each side; on rows y0 to y1 - 1.
  void Dab(const TMatch& m, int x, int y, int dx, int dy, int y0 = 0, int y1 = 1 << 30) {
    const BrushCopy& c = copies[m.Stroke];
    const int ax = std::abs(dx), ay = std::abs(dy);
    const int Y0 = std::max({y - h + ay, 0, y0}), Y1 = std::min({y + h - ay - 1, H - 1, y1 - 1});
    const int X0 = std::max(x - h + ax, 0), X1 = std::min(x + h - ax - 1, W - 1);
    for (int Y = Y0; Y <= Y1; ++Y) {
      const uint8_t* b = c.red.data() + static_cast<size_t>(Y - y + h - dy) * static_cast<size_t>(S) + (X0 - x + h - dx);
      uint8_t* p = drows[Y] + static_cast<size_t>(X0) * 3;
      for (int i = 0, n = X1 - X0 + 1; i < n; ++i, p += 3) {
        const int v = b[i];
        if (v >= kInkBelow) continue;
        p[0] = static_cast<uint8_t>((p[0] * v + m.Blue * (255 - v)) >> 8);
        p[1] = static_cast<uint8_t>((p[1] * v + m.Green * (255 - v)) >> 8);
        p[2] = static_cast<uint8_t>((p[2] * v + m.Red * (255 - v)) >> 8);
      }
    }
  }

  // A dab of the scan whose painting waits: its place and its shift.
  struct PendingDab {
    int x, y, dx, dy;
  };
  std::vector<PendingDab> pending;
  // The pixels the scan tested whose entries are still to be worked out.
  std::vector<std::pair<int, int>> unmatched;

  // Works out the waiting entries side by side: each writes its own entry
  // and reads only the source, so the order does not matter.
  void MatchWaiting() {
    if (unmatched.empty()) return;
    constexpr int kPixelsPerRange = 8;
    ParallelFor(0, static_cast<int>(unmatched.size()), kPixelsPerRange, [&](int first, int last) {
      std::vector<uint8_t> room(plane * 3, 0);
      for (int k = first; k < last; ++k) {
        const auto [x, y] = unmatched[static_cast<size_t>(k)];
        table[Index(x, y)] = BestMatch(x, y, room.data());
      }
    });
    unmatched.clear();
  }

  // Paints the waiting dabs in bands of rows side by side, each band taking
  // every dab in the order they were made, so every pixel takes its dabs in
  // that order.
  void PaintPending() {
    MatchWaiting();
    if (pending.empty()) return;
    int y0 = H, y1 = 0;
    for (const PendingDab& d : pending) {
      y0 = std::min(y0, d.y - h);
      y1 = std::max(y1, d.y + h);
    }
    y0 = std::max(y0, 0);
    y1 = std::min(y1, H);
    const int bands = std::max(1, std::min(y1 - y0, 2 * ThreadCount()));
    ParallelFor(y0, y1, (y1 - y0 + bands - 1) / bands, [&](int first, int last) {
      for (const PendingDab& d : pending) Dab(Entry(d.x, d.y), d.x, d.y, d.dx, d.dy, first, last);
    });
    pending.clear();
  }

  // The scan phase; false when it stopped.
  //
  // The scan's choices read the source and the match table only, never the
  // drawing: with more than one thread the dabs wait and are painted side by
  // side before each pump, each preview picture, at a stop and at the end,
  // so whatever shows the drawing shows every dab made so far. Then the choices
  // need no more of a match than its two tests: the scan looks for a copy
  // that passes both, and the entries of the tested pixels are worked out
  // side by side just before the waiting dabs are painted.
  bool Scan() {
    int C = 0;  // the cool-down runs on across rows
    const bool expressive = effect == kExpressiveEffect;
    const bool wait = ThreadCount() > 1;
    for (int y = 0; y < H; ++y) {
      if (!Form4.Visible && y % kProgressRows == 0 && expressive) ShowProgress(y, H, 2 * P - 1, 4);
      // Nothing in a row of the scan but its own draws uses the generator:
      // its state is held here and written back at the row's end and at a
      // stop, the same numbers without a call and a memory round trip each.
      uint32_t seed = RandomSeed;
      auto Draw = [&seed](int n) { return RandomOn(seed, n); };
      for (int x = 0; x < W; ++x) {
        const int t = T + Draw(T >> 3);
        const int e = Edge(x, y);
        if (e >= kCoolDownEdge) C = 0;
        if (C > 0) --C;
        const int r = Draw(R);
        if (r < kTestBase - e || C != 0) continue;
        if (Form2.StopRequested) {
          RandomSeed = seed;
          PaintPending();
          return false;
        }
        int error;
        if (wait) {
          error = ErrorFor(x, y, std::min(t, t >> 3));
          MarkMatched(Index(x, y));
          unmatched.emplace_back(x, y);
        } else {
          Match(x, y);
          error = Entry(x, y).Error;
        }
        if (error > t) continue;
        if (error <= (t >> 3)) C = cool_down_length;
        const int g = kJitterBase - std::min(e, kJitterEdgeCap);
        const int dx = Draw(g) - g / 2;
        const int dy = Draw(g) - g / 2;
        if (wait) pending.push_back(PendingDab{x, y, dx, dy});
        else Dab(Entry(x, y), x, y, dx, dy);
      }
      RandomSeed = seed;
      if (y % kPumpRows == 0) {
        PaintPending();
        if (y % kRefreshRows == 0) host().RefreshDrawing();
        host().ProcessMessages();
      }
      if (Form4.Visible && y % kProgressRows == 0 && expressive) {
        PaintPending();
        ShowPreviewProgress(dst, -1);
        host().ProcessMessages();
      }
    }
    PaintPending();
    return true;
  }

  // One stroke of rank `rank` (0 the best of its cell) laid at
  // (x, y) over the destination, on its rows from y0 to y1 - 1.
  void Lay(int x, int y, int rank, int y0 = 0, int y1 = 1 << 30) {
    const TMatch& m = Entry(x, y);
    const BrushCopy& c = copies[m.Stroke];
    const int M[3] = {m.Blue, m.Green, m.Red};
    const bool textured = rank < kTexturedRanks && Edge(x, y) >= kTexturedEdge;
    int Mp[3];
    for (int k = 0; k < 3; ++k) Mp[k] = std::min(255, std::max(0, M[k] + rank - 1));
    const int from = std::max(0, y0 - (y - h)), to = std::min(S, y1 - (y - h));
    for (int by = from; by < to; ++by) {
      const uint8_t* brow = c.red.data() + static_cast<size_t>(by) * static_cast<size_t>(S);
      uint8_t* p = drows[y - h + by] + static_cast<size_t>(x - h) * 3;
      for (int bx = 0; bx < S; ++bx, p += 3) {
        const int v = brow[bx];
        if (textured) {
          if (v >= kTexturedInkBelow) continue;
          for (int k = 0; k < 3; ++k)
            p[k] = static_cast<uint8_t>(((p[k] * 50 + Mp[k] * 50) / 100 + ((p[k] * v + M[k] * (255 - v)) >> 8)) >> 1);
        } else {
          if (v >= kInkBelow) continue;
          for (int k = 0; k < 3; ++k) p[k] = static_cast<uint8_t>((p[k] * v + M[k] * (255 - v)) >> 8);
        }
      }
    }
  }

  struct Candidate {
    int32_t error;
    int order;
    int x, y;
  };

  // The strokes of cell (gx, gy) to lay, best first: its matched pixels
  // with an error of at most T2, by (error, position in column-major
  // order), at most N + 1 of them. Repeatedly taking the smallest error of
  // the cell (the first in that order on a tie) until it exceeds T2 or N + 1
  // are taken is this sort, so each cell is sorted once. Reads the match
  // table only.
  void CellStrokes(int gx, int gy, int T2, std::vector<Candidate>& found) const {
    found.clear();
    int order = 0;
    // Only matched pixels have an error below kNoMatch.
    const int y0 = gy * S - h;
    for (int x = gx * S - h; x <= gx * S + h - 1; ++x, order += S) {
      const size_t first = Index(x, y0);
      for (int k = 0; k < S;) {
        const size_t i = first + static_cast<size_t>(k);
        const uint64_t word = matched[i / 64] >> (i % 64);
        if (word == 0) {
          k += 64 - static_cast<int>(i % 64);
          continue;
        }
        k += __builtin_ctzll(word);
        if (k >= S) break;
        const int32_t e = table[first + static_cast<size_t>(k)].Error;
        if (e < kNoMatch && e <= T2) found.push_back(Candidate{e, order + k, x, y0 + k});
        ++k;
      }
    }
    auto better = [](const Candidate& a, const Candidate& b) {
      return a.error != b.error ? a.error < b.error : a.order < b.order;
    };
    const size_t take = std::min(found.size(), static_cast<size_t>(N) + 1);
    if (take < found.size()) {
      std::nth_element(found.begin(), found.begin() + static_cast<std::ptrdiff_t>(take), found.end(), better);
    }
    std::sort(found.begin(), found.begin() + static_cast<std::ptrdiff_t>(take), better);
    found.resize(take);
  }

  // A cell's strokes laid worst first, best last, so the best lies on top;
  // on rows y0 to y1 - 1.
  void LayCell(const std::vector<Candidate>& found, int y0 = 0, int y1 = 1 << 30) {
    for (size_t i = found.size(); i-- > 0;) Lay(found[i].x, found[i].y, static_cast<int>(i), y0, y1);
  }

  // What follows a cell: the preview picture, the pump after a row of
  // cells, the stop and the progress; false when it stopped.
  bool AfterCell(int gx, int gy) {
    if (Form4.Visible && effect == kExpressiveEffect) ShowPreviewProgress(dst, -1);
    if (gx == 1) host().ProcessMessages();
    if (Form2.StopRequested) {
      ShowProgress(101, 100, 1, 1);
      return false;
    }
    if (!Form4.Visible && effect == kExpressiveEffect) ShowProgress(H - gy * S, H, 2 * P, 4);
    if (!Form4.Visible && effect == kWatercolourEffect) ShowProgress(H - gy * S, H, 3, 4);
    return true;
  }

  // The cell phase, rows of cells from the bottom, cells from the right;
  // false when it stopped.
  //
  // Where nothing shows the drawing between the cells of a row and nothing
  // can stop the run before its last cell (the stop comes with the pump
  // after the row; the progress can stop it only below a stop percentage of
  // 100), a row of cells is worked out at once: every cell's strokes side by
  // side, then the row's strokes laid in bands of pixel rows side by side,
  // each band taking every stroke in the order of the cells and strokes, so
  // every pixel takes its strokes in the same order as cell after cell.
  bool Cells() {
    const int T2 = T * 100 / 250;
    const int cols = W / S - 1, rows = H / S - 1;
    std::vector<Candidate> found;
    found.reserve(static_cast<size_t>(S) * static_cast<size_t>(S));
    std::vector<std::vector<Candidate>> row(static_cast<size_t>(std::max(cols, 0)) + 1);
    for (int gy = rows; gy >= 1; --gy) {
      const bool atOnce = ThreadCount() > 1 && !(Form4.Visible && effect == kExpressiveEffect) &&
                          !Form2.StopRequested && CaptionNumber(Form1.StopPercentEdit.Caption) >= 100;
      if (atOnce) {
        ParallelFor(1, cols + 1, 1, [&](int first, int last) {
          for (int gx = first; gx < last; ++gx) CellStrokes(gx, gy, T2, row[static_cast<size_t>(gx)]);
        });
        // The row's strokes reach from S above to S - 1 below the cells' top.
        const int y0 = gy * S - S, y1 = gy * S + S - 1;
        const int bands = std::min(y1 - y0, 2 * ThreadCount());
        ParallelFor(y0, y1, (y1 - y0 + bands - 1) / bands, [&](int first, int last) {
          for (int gx = cols; gx >= 1; --gx) LayCell(row[static_cast<size_t>(gx)], first, last);
        });
        for (int gx = cols; gx >= 1; --gx)
          if (!AfterCell(gx, gy)) return false;
        continue;
      }
      for (int gx = cols; gx >= 1; --gx) {
        CellStrokes(gx, gy, T2, found);
        LayCell(found);
        if (!AfterCell(gx, gy)) return false;
      }
    }
    return true;
  }
};


}  // namespace

void TurnBrushQuietly(const Bitmap& SrcIn, Bitmap& Dst, int Degrees) {
  // The alpha turn samples exactly as the checked one, over the turned
  // bounding box, silently; the checked turn keeps the source's size (but at
  // 30 degrees) with the same centre, which is the middle of that box, and a
  // square's box is never smaller than the square.
  Bitmap copy;
  const Bitmap* src = &SrcIn;
  if (SrcIn.Format() != PixelFormat::pf24bit) {
    copy = SrcIn;
    copy.SetPixelFormat(PixelFormat::pf24bit);
    src = &copy;
  }
  Bitmap turned;
  RotateBitmapAlpha(*src, turned, Degrees);
  const int W = src->Width(), H = src->Height();
  const bool grow = Degrees == 30;
  const int outW = grow ? turned.Width() : W, outH = grow ? turned.Height() : H;
  const int offX = grow ? 0 : (turned.Width() - W) / 2, offY = grow ? 0 : (turned.Height() - H) / 2;
  if (!FitsPixelBudget(outW, outH)) throw OutOfMemoryError();
  Bitmap out;
  out.CanvasSettings() = Dst.CanvasSettings();
  out.SetSize(outW, outH);
  for (int y = 0; y < outH; ++y) {
    const int ty = y + offY;
    if (ty < 0 || ty >= turned.Height()) continue;
    const uint8_t* s = turned.ScanLine(ty);
    uint8_t* d = out.ScanLine(y);
    for (int x = 0; x < outW; ++x, d += 3) {
      const int tx = x + offX;
      if (tx < 0 || tx >= turned.Width()) continue;
      const uint8_t* p = s + static_cast<size_t>(tx) * 4;
      if (p[3] == 0) {
        d[0] = d[1] = d[2] = 255;
      } else {
        d[0] = p[0];
        d[1] = p[1];
        d[2] = p[2];
      }
    }
  }
  Dst = std::move(out);
}

void StrokeEngine(const Bitmap& Source, Bitmap& Destination, int BrushSize, int StrokesPerCell, int TestRange,
                  int Pass) {
  // The brush size made even and kept within the engine's copies; the
  // preview's progress pen and a fixed seed.
  if (Form2.StopRequested) return;
  int S = BrushSize;
  if (S % 2 != 0) ++S;
  // A brush needs at least one pixel either side of its centre and fits the
  // engine's largest copy.
  S = std::max(2, std::min(S, kLargestBrush));
  CanvasState& pen = Form4.Image2.CanvasSettings();
  pen.PenPos = Point(0, kPreviewPenY);
  pen.Pen.Color = kPreviewPen;
  pen.Pen.Width = 1;
  RandomSeed = kSeed;

  const int W = Destination.Width(), H = Destination.Height();
  // The callers pass two pictures of one size; anything else has nothing to match.
  if (Source.Width() != W || Source.Height() != H || Destination.Empty()) return;
  Engine eng(Source, Destination, S, std::max(0, StrokesPerCell), TestRange, Pass);
  eng.effect = Form4.EffectIndex;
  eng.cool_down_length = kCoolDownBase - (Form4.TrackBar2.Position() >> 3);

  // The match table, twelve bytes per pixel, and the edge map.
  const size_t pixels = static_cast<size_t>(W) * static_cast<size_t>(H);
  try {
    eng.table.reset(new TMatch[pixels]);
    FaultInSideBySide(eng.table.get(), pixels * sizeof(TMatch));
    eng.matched.assign((pixels + 63) / 64, 0);
    eng.planes = SplitPlanes(Source);
    eng.edges = EdgeMap(Source);
  } catch (const std::bad_alloc&) {
    throw OutOfMemoryError();
  }
  host().ProcessMessages();

  // The brush, its ten copies and the acceptance threshold.
  LoadBrushPicture(Pass);
  eng.copies = MakeBrushCopies(S);
  int64_t ink = 0;
  const BrushCopy& first = eng.copies[0];
  for (size_t i = 0; i < first.red.size(); ++i)
    if (first.red[i] < kInkBelow) ink += 255 - first.red[i];
  // D times 125 passes 32 bits for brushes above 110 pixels.
  eng.T = static_cast<int>(ink * (125 - Form4.TrackBar5.Position()) / 5);
  eng.drows.Take(Destination);

  if (!eng.Scan()) return;
  if (!eng.Cells()) return;
  host().ProcessMessages();
}

}  // namespace quill
