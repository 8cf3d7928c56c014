#include "effects/drawing/emergence.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#if defined(__x86_64__) && defined(__GNUC__)
#define QUILL_EMERGENCE_SSE2 1
#include <emmintrin.h>
#endif

#include "imaging/borders.h"
#include "imaging/canvas.h"
#include "imaging/colour.h"
#include "imaging/filters.h"
#include "imaging/polygon_coverage.h"
#include "imaging/prefetch.h"
#include "imaging/progress.h"
#include "imaging/runtime.h"

namespace quill {

using namespace rt;

// ---------------------------------------------------------------------------
// ShadeTriangle
// ---------------------------------------------------------------------------

namespace {

// A height of exactly 0 would divide by zero; the edges then step this far.
constexpr float kFlatHeight = 0.001f;

// One edge of the triangle as the rows go down: its x and colour, and what
// they gain per row. Every sum is a single-precision addition.
struct ShadeEdge {
  float x = 0, r = 0, g = 0, b = 0;
  float dx = 0, dr = 0, dg = 0, db = 0;

  void Start(const TShadedVertex& from, const TShadedVertex& to, float height) {
    x = static_cast<float>(from.X);
    r = from.Red;
    g = from.Green;
    b = from.Blue;
    dx = static_cast<float>(static_cast<int64_t>(to.X) - from.X) / height;
    dr = (to.Red - from.Red) / height;
    dg = (to.Green - from.Green) / height;
    db = (to.Blue - from.Blue) / height;
  }
  void Advance() {
    x += dx;
    r += dr;
    g += dg;
    b += db;
  }
};

float HeightBetween(int32_t top, int32_t bottom) {
  const float h = static_cast<float>(static_cast<int64_t>(bottom) - top);
  return h == 0.0f ? kFlatHeight : h;
}

inline uint8_t ClampedByte(int t) { return static_cast<uint8_t>(t < 0 ? 0 : (t > 255 ? 255 : t)); }

// The integer part of a colour value as a byte. False for a value that has
// no integer part (not finite, or beyond the integer range).
inline bool ColourByte(float v, uint8_t& out) {
  if (!(v > -2147483648.0f && v < 2147483648.0f)) return false;
  out = ClampedByte(static_cast<int>(v));  // truncates toward zero
  return true;
}

// True when a value that starts at v and gains `step` n times stays well
// within the integers (each single-precision sum is off by at most 2^-24 of
// its size, so the growth over a row stays far below the factor 2 of room).
inline bool RowStaysInRange(float v, float step, int n) {
  const double bound = std::fabs(static_cast<double>(v)) + std::fabs(static_cast<double>(step)) * (n + 1.0);
  return bound < 1073741824.0;  // 2^30; false for values that are not finite
}

// Fills one row between the left and the right edge.
// The columns one row of a triangle filled.
struct FilledSpan {
  int y, first, last;  // columns first..last, inclusive
};

#ifdef QUILL_EMERGENCE_SSE2
// A row whose values all stay well within the integers, waiting to be
// filled: its first pixel, its count, and blue, green and red (and a zero)
// with what they gain per pixel.
struct PendingRow {
  uint8_t* p;
  int n;
  __m128 v, step;
};

// The truncated, clamped bytes of blue, green and red in the low three
// bytes (the fourth is zero). Truncation, then the signed and unsigned
// saturations, is the clamp of the integer part to 0..255.
inline uint32_t ShadeBytes(__m128 v) {
  const __m128i i = _mm_cvttps_epi32(v);
  const __m128i w = _mm_packs_epi32(i, i);
  return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(w, w)));
}

// Four bytes where the pixel after this one is written next; three at the
// row's last pixel.
inline void PutFour(uint8_t* p, uint32_t bytes) { std::memcpy(p, &bytes, 4); }
inline void PutThree(uint8_t* p, uint32_t bytes) {
  p[0] = static_cast<uint8_t>(bytes);
  p[1] = static_cast<uint8_t>(bytes >> 8);
  p[2] = static_cast<uint8_t>(bytes >> 16);
}

// The rest of one row. Each value is the single-precision sum of the one
// before and its step, one pixel after the other, so a row is a chain of
// additions that each wait for the last.
inline void FillRow(uint8_t* p, int n, __m128 v, __m128 step) {
  for (int i = 1; i < n; ++i, p += 3) {
    PutFour(p, ShadeBytes(v));
    v = _mm_add_ps(v, step);
  }
  PutThree(p, ShadeBytes(v));
}

// K rows side by side: their chains are independent, so the additions of
// one pixel of each row overlap. Every row goes as far as the shortest one
// has pixels after its current one, then each finishes alone.
template <int K>
void FillRows(PendingRow* rows) {
  int common = rows[0].n;
  for (int k = 1; k < K; ++k) common = std::min(common, rows[k].n);
  uint8_t* p[K];
  __m128 v[K], step[K];
  for (int k = 0; k < K; ++k) {
    p[k] = rows[k].p;
    v[k] = rows[k].v;
    step[k] = rows[k].step;
  }
  for (int i = 1; i < common; ++i) {
    for (int k = 0; k < K; ++k) {
      PutFour(p[k], ShadeBytes(v[k]));
      v[k] = _mm_add_ps(v[k], step[k]);
      p[k] += 3;
    }
  }
  for (int k = 0; k < K; ++k) FillRow(p[k], rows[k].n - (common - 1), v[k], step[k]);
}

// Rows filled four at a time as they come; the rest when asked.
class RowFiller {
 public:
  void Add(uint8_t* p, int n, float r, float g, float b, float sr, float sg, float sb) {
    rows_[count_++] = PendingRow{p, n, _mm_setr_ps(b, g, r, 0.0f), _mm_setr_ps(sb, sg, sr, 0.0f)};
    if (count_ == kBatch) Flush();
  }
  void Flush() {
    switch (count_) {
      case 4: FillRows<4>(rows_); break;
      case 3: FillRows<3>(rows_); break;
      case 2: FillRows<2>(rows_); break;
      case 1: FillRows<1>(rows_); break;
      default: break;
    }
    count_ = 0;
  }
  ~RowFiller() { Flush(); }

 private:
  static constexpr int kBatch = 4;
  PendingRow rows_[kBatch];
  int count_ = 0;
};
#else
// Each row filled as it comes, one pixel after the other.
class RowFiller {
 public:
  void Add(uint8_t* p, int n, float r, float g, float b, float sr, float sg, float sb) {
    for (int i = 0; i < n; ++i, p += 3) {
      p[2] = ClampedByte(static_cast<int>(r));
      p[1] = ClampedByte(static_cast<int>(g));
      p[0] = ClampedByte(static_cast<int>(b));
      r += sr;
      g += sg;
      b += sb;
    }
  }
  void Flush() {}
};
#endif

// Fills one row between the left and the right edge; false for a colour
// that has no integer part. A row that cannot leave the integers waits in
// the filler; every other row is filled here, after the rows waiting.
bool ShadeRow(uint8_t* row, int y, int width, const ShadeEdge& L, const ShadeEdge& R,
              std::vector<FilledSpan>* spans, RowFiller& filler) {
  if (std::isnan(L.x) || std::isnan(R.x)) return false;
  float w = R.x - L.x + 1.0f;
  if (w == 0.0f) w = kFlatHeight;
#ifdef QUILL_EMERGENCE_SSE2
  // The three quotients in one division, lane by lane the same numbers.
  alignas(16) float q[4];
  _mm_store_ps(q, _mm_div_ps(_mm_setr_ps(R.b - L.b, R.g - L.g, R.r - L.r, 0.0f), _mm_set1_ps(w)));
  const float sb = q[0], sg = q[1], sr = q[2];
#else
  const float sr = (R.r - L.r) / w, sg = (R.g - L.g) / w, sb = (R.b - L.b) / w;
#endif
  // A row that starts past the last column or ends before the first is
  // empty; saying so first keeps the roundings below within the integers.
  if (L.x >= static_cast<float>(width) || R.x < 0.0f) return true;

  int start;
  float r, g, b;
  if (L.x < 0.0f) {
    const float skipped = std::fabs(L.x);
    start = 0;
    r = L.r + sr * skipped;
    g = L.g + sg * skipped;
    b = L.b + sb * skipped;
  } else {
    start = static_cast<int>(std::nearbyint(L.x));
    r = L.r;
    g = L.g;
    b = L.b;
  }
  int end;
  if (R.x - 1.0f > static_cast<float>(width - 1))
    end = width - 1;
  else
    end = std::min(static_cast<int>(std::nearbyint(R.x)) - 1, width - 1);

  uint8_t* p = row + static_cast<size_t>(start) * 3;
  if (start <= end && RowStaysInRange(r, sr, end - start) && RowStaysInRange(g, sg, end - start) &&
      RowStaysInRange(b, sb, end - start)) {
    // No value of this row can leave the integers: no check per pixel.
    filler.Add(p, end - start + 1, r, g, b, sr, sg, sb);
    if (spans) spans->push_back({y, start, end});
    return true;
  }
  filler.Flush();
  for (int x = start; x <= end; ++x, p += 3) {
    if (!ColourByte(r, p[2]) || !ColourByte(g, p[1]) || !ColourByte(b, p[0])) {
      if (spans && x > start) spans->push_back({y, start, x - 1});
      return false;
    }
    r += sr;
    g += sg;
    b += sb;
  }
  if (spans && start <= end) spans->push_back({y, start, end});
  return true;
}

// Rows y = from .. to - 1 between the two edges: rows above the bitmap only
// advance the edges, the first row below it ends the part.
bool ShadePart(Bitmap& bmp, int32_t from, int32_t to, ShadeEdge& left, ShadeEdge& right,
               std::vector<FilledSpan>* spans) {
  const int H = bmp.Height(), W = bmp.Width();
  // Rows left waiting are filled on every way out, also after a fault.
  RowFiller filler;
  for (int64_t y = from; y < to; ++y) {
    if (y > H - 1) break;
    const int row = static_cast<int>(y);
    if (y >= 0 && !ShadeRow(bmp.ScanLine(row), row, W, left, right, spans, filler)) return false;
    left.Advance();
    right.Advance();
  }
  return true;
}

// ShadeTriangle, also telling which spans it filled (when spans is given).
bool ShadeTriangleSpans(Bitmap& Bmp, const TShadedTriangle& Triangle, std::vector<FilledSpan>* spans) {
  // Order the corners by Y: A on top, B in the middle, C at the bottom.
  TShadedVertex v[3] = {Triangle.V[0], Triangle.V[1], Triangle.V[2]};
  int lowest = 0;
  if (v[1].Y > v[lowest].Y) lowest = 1;
  if (v[2].Y > v[lowest].Y) lowest = 2;
  if (lowest != 2) std::swap(v[lowest], v[2]);
  if (!(v[1].Y > v[0].Y)) std::swap(v[0], v[1]);
  const TShadedVertex &A = v[0], &B = v[1], &C = v[2];
  if (Bmp.Empty()) return true;

  // Heights, the side B lies on, and the edges.
  const float hAC = HeightBetween(A.Y, C.Y);
  const float hAB = HeightBetween(A.Y, B.Y);
  const float longX = static_cast<float>(static_cast<int64_t>(C.X) - A.X) * hAB / hAC + static_cast<float>(A.X);
  const bool bRight = static_cast<double>(B.X) > static_cast<double>(longX);
  ShadeEdge longEdge, shortEdge;
  longEdge.Start(A, C, hAC);
  shortEdge.Start(A, B, hAB);
  ShadeEdge& left = bRight ? longEdge : shortEdge;
  ShadeEdge& right = bRight ? shortEdge : longEdge;

  // Upper part, from A down to B.
  if (!ShadePart(Bmp, A.Y, B.Y, left, right, spans)) return false;
  // Lower part: the short edge becomes B-C; the row of C is never drawn.
  shortEdge.Start(B, C, HeightBetween(B.Y, C.Y));
  return ShadePart(Bmp, B.Y, C.Y, left, right, spans);
}

}  // namespace

bool ShadeTriangle(Bitmap& Bmp, const TShadedTriangle& Triangle) { return ShadeTriangleSpans(Bmp, Triangle, nullptr); }

// ---------------------------------------------------------------------------
// The emergence run shared by both mosaics
// ---------------------------------------------------------------------------

namespace {

enum class EmergenceShape { Polygon, ShadedTriangle };

// The first index from i on, before n, whose mask byte is set (Covered) or
// clear (!Covered); n when there is none. Sixteen bytes are looked at
// together; the mask may be read sixteen bytes from any index before n.
template <bool Covered>
int FindInMask(const uint8_t* m, int i, int n) {
#ifdef QUILL_EMERGENCE_SSE2
  const __m128i zero = _mm_setzero_si128();
  for (; i < n; i += 16) {
    int bits = _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(m + i)), zero));
    if (Covered) bits ^= 0xFFFF;
    if (bits != 0) return std::min(i + __builtin_ctz(static_cast<unsigned>(bits)), n);
  }
  return n;
#else
  while (i < n && (m[i] != 0) != Covered) ++i;
  return i;
#endif
}

// Over the n bytes from s: the sums of |s - a| into sa and of |s - b| into
// sb. Sixteen bytes at a time, and the last few in one load with the bytes
// past n masked off where sixteen bytes from there lie within `readable`
// bytes of each of the three (the rest of their rows).
inline void AddAbsDifferences(const uint8_t* s, const uint8_t* a, const uint8_t* b, int n, int readable, int& sa,
                              int& sb) {
  int i = 0;
#ifdef QUILL_EMERGENCE_SSE2
  alignas(16) static constexpr uint8_t kFirstBytes[32] = {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
                                                          255, 255, 255, 255, 255};
  const auto load = [](const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
  __m128i ta = _mm_setzero_si128(), tb = _mm_setzero_si128();
  for (; i + 16 <= n; i += 16) {
    const __m128i v = load(s + i);
    ta = _mm_add_epi64(ta, _mm_sad_epu8(v, load(a + i)));
    tb = _mm_add_epi64(tb, _mm_sad_epu8(v, load(b + i)));
  }
  if (i < n && i + 16 <= readable) {
    const __m128i keep = load(kFirstBytes + 16 - (n - i));
    const __m128i v = _mm_and_si128(load(s + i), keep);
    ta = _mm_add_epi64(ta, _mm_sad_epu8(v, _mm_and_si128(load(a + i), keep)));
    tb = _mm_add_epi64(tb, _mm_sad_epu8(v, _mm_and_si128(load(b + i), keep)));
    i = n;
  }
  sa += _mm_cvtsi128_si32(ta) + _mm_cvtsi128_si32(_mm_srli_si128(ta, 8));
  sb += _mm_cvtsi128_si32(tb) + _mm_cvtsi128_si32(_mm_srli_si128(tb, 8));
#else
  (void)readable;
#endif
  for (; i < n; ++i) {
    sa += std::abs(s[i] - a[i]);
    sb += std::abs(s[i] - b[i]);
  }
}

constexpr int kPolygonEffect = 22;
constexpr int kTriangleEffect = 25;
constexpr uint32_t kEmergenceSeed = 1969;
constexpr int kPolygonRunBase = 4000;
constexpr int kTriangleRunBase = 5000;
// Steps above TrackBar2 x 128 + 2000 lay large shapes without a test.
constexpr int kLargePhaseEnd = 2000;
constexpr int kLargeSpread = 1000;
constexpr int kLargestTestedSpread = 500;
constexpr int kGrowthStart = 7000;
constexpr int kSeedTries = 76;
constexpr int kSeedTriesThatCount = 74;
constexpr int kTriesFetchedAhead = 4;
constexpr int kRowsFetchedAhead = 2;
constexpr int64_t kFetchFromPixels = int64_t{1} << 20;
constexpr int kRejectionLimit = 800;
constexpr int kStoppedProgress = 110;
constexpr const char* kTriangleErrorMsg = "Error in triangle shading procedure";

class EmergenceRun {
 public:
  EmergenceRun(Bitmap& src, Bitmap& dst, EmergenceShape shape) : Src(src), Dst(dst), shape_(shape) {}

  void Run() {
    if (Src.Empty()) return;
    if (Dst.Width() != Src.Width() || Dst.Height() != Src.Height()) Dst.SetSize(Src.Width(), Src.Height());
    Prepare();
    for (k_ = G_; k_ >= 0; --k_) {
      if (!Step()) {
        ShowProgress(kStoppedProgress, 100, 1, 1);
        return;
      }
    }
  }

 private:
  // ---- Preparation ----
  void Prepare() {
    // The largest spread never falls below the smallest.
    if (Form4.TrackBar4.Position() < Form4.TrackBar3.Position())
      Form4.CorrectSliderSilently(Form4.TrackBar4, Form4.TrackBar3.Position());
    // A black page and a fixed seed: every run lays the same shapes.
    W_ = Src.Width();
    H_ = Src.Height();
    Dst.Fill(clBlack);
    Form4.EffectIndex = shape_ == EmergenceShape::Polygon ? kPolygonEffect : kTriangleEffect;
    RandomSeed = kEmergenceSeed;
    // The edges are those of the source as given; then it is prepared.
    BuildEdgeMap();
    const int contrast = Form4.TrackBar5.Position();
    EnhanceDetail(Src, contrast * 2);
    AdjustBrightness(Src, contrast / 8);
    src_.Take(Src);
    dst_.Take(Dst);
    // Pictures that stay in the caches (the preview's) gain nothing from
    // asking for their pixels ahead, and the asking costs.
    fetch_ = static_cast<int64_t>(W_) * H_ >= kFetchFromPixels;
    // One candidate per step in the live preview; the MAX label triples
    // the candidates.
    F_ = Form4.Visible ? 0 : ((W_ / 102) + (H_ / 77)) / 20 + 2;
    M_ = Form4.Label6.Caption == "MAX" ? 3 : 1;
    // The number of steps the run counts down.
    G_ = Form4.TrackBar2.Position() * 128 +
         (shape_ == EmergenceShape::Polygon ? kPolygonRunBase : kTriangleRunBase);
    ShowProgress(0, G_, 1, 1);
    rejections_ = 0;
    triangleErrorShown_ = false;
  }

  // Edge strength: how far each channel is from the mean of its eight
  // neighbours, averaged over the channels; 0 on the outermost pixels.
  void BuildEdgeMap() {
    if (!FitsPixelBudget(W_, H_)) throw OutOfMemoryError();
    edges_.assign(static_cast<size_t>(W_) * H_, 0);
    for (int y = 1; y <= H_ - 2; ++y) {
      const uint8_t* up = Src.ScanLine(y - 1);
      const uint8_t* mid = Src.ScanLine(y);
      const uint8_t* down = Src.ScanLine(y + 1);
      uint8_t* e = edges_.data() + static_cast<size_t>(y) * W_;
      for (int x = 1; x <= W_ - 2; ++x) {
        int total = 0;
        for (int c = 0; c < 3; ++c) {
          const int l = (x - 1) * 3 + c, m = x * 3 + c, r = (x + 1) * 3 + c;
          const int around = up[l] + up[m] + up[r] + mid[l] + mid[r] + down[l] + down[m] + down[r];
          total += std::abs(mid[m] - around / 8);
        }
        e[x] = static_cast<uint8_t>(total / 3);
      }
    }
  }

  // ---- One step k; false once the run is to end (stop seen) ----
  bool Step() {
    const int k = k_;
    const int density = Form4.TrackBar2.Position();
    const int g = k < kGrowthStart ? (kGrowthStart - k) / (1315 - 5 * density) : 0;
    if (k % 300 == 0) {
      // The patch is given up and made afresh now and then.
      patch_.Clear();
      host().ProcessMessages();
    }
    if (k % 100 == 0) {
      if (k % 500 == 0) ShowProgress(G_ - k, G_, 1, 1);
      host().ProcessMessages();
      if (Form2.StopRequested) return false;
    }
    const int candidates = M_ * g * F_ + 1;
    for (int n = 0; n < candidates; ++n) {
      const bool found = Candidate();
      if (n % 50 != 0) continue;
      if (found) ShowPartial();
      host().ProcessMessages();
      if (Form2.StopRequested) return false;
    }
    return true;
  }

  int Spread() const {
    if (k_ > Form4.TrackBar2.Position() * 128 + kLargePhaseEnd) return kLargeSpread;
    return std::min(k_ / 128 + 2 * Form4.TrackBar3.Position() + 20, 2 * Form4.TrackBar4.Position() + 20);
  }

  // Seeds go where the page is still most wrong or the source has edges.
  // Every try draws its two numbers; only a hit within the first 74 counts.
  bool SeedSearch(int& x, int& y) {
    const int threshold = Form4.TrackBar1.Position() - k_ / 256;
    // The tries' pixels lie anywhere in the pictures, one miss of the
    // caches each in a large one: the generator foresees where the next
    // tries look, and those pixels are asked for a few tries ahead.
    uint32_t ahead = RandomSeed;
    if (fetch_)
      for (int t = 1; t <= kTriesFetchedAhead; ++t) FetchTry(ahead);
    for (int t = 1; t <= kSeedTries; ++t) {
      if (fetch_ && t + kTriesFetchedAhead <= kSeedTries) FetchTry(ahead);
      x = Random(W_);
      y = Random(H_);
      const uint8_t* s = src_[y] + static_cast<size_t>(x) * 3;
      const uint8_t* d = dst_[y] + static_cast<size_t>(x) * 3;
      const int score = std::abs(s[0] - d[0]) + std::abs(s[1] - d[1]) + std::abs(s[2] - d[2]) +
                        edges_[static_cast<size_t>(y) * W_ + x];
      if (score > threshold) return t <= kSeedTriesThatCount;
    }
    return false;
  }

  // The pixels of the try that draws from state `ahead` on, asked for;
  // `ahead` moves past its two draws (the generator itself does not move).
  void FetchTry(uint32_t& ahead) const {
    const int x = RandomOn(ahead, W_);
    const int y = RandomOn(ahead, H_);
    __builtin_prefetch(src_[y] + static_cast<size_t>(x) * 3);
    __builtin_prefetch(dst_[y] + static_cast<size_t>(x) * 3);
    __builtin_prefetch(edges_.data() + static_cast<size_t>(y) * W_ + x);
  }

  bool Candidate() {
    const int a = Spread();
    int x = 0, y = 0;
    if (!SeedSearch(x, y)) return false;
    if (shape_ == EmergenceShape::Polygon)
      PolygonCandidate(a, x, y);
    else
      TriangleCandidate(a, x, y);
    return true;
  }

  int ClampX(int v) const { return v < 0 ? 0 : (v > W_ - 1 ? W_ - 1 : v); }
  int ClampY(int v) const { return v < 0 ? 0 : (v > H_ - 1 ? H_ - 1 : v); }

  // The square of the destination a small candidate is tested on.
  struct Region {
    int left, top, right, bottom;
  };
  Region RegionAround(int x, int y, int h) const {
    Region r{x - h, y - h, std::min(x + h, W_), std::min(y + h, H_)};
    r.left = std::max(r.left, 0);
    r.top = std::max(r.top, 0);
    return r;
  }

  // A small candidate is tried on a patch: the a x a square of the
  // destination at (left, top) with the candidate drawn in, tested over the
  // region, and drawn back whole when it lowers the error. Where the patch
  // still equals the destination both errors gain the same amount, and
  // drawing it back changes nothing there; so only the pixels the candidate
  // fills are ever looked at, and the patch needs no copy of the destination.
  // The candidate is still drawn in the patch's own coordinates, so its
  // pixels are exactly those it would have had there. A polygon, of one
  // colour, needs only to know its pixels, and is not drawn at all.
  void UsePatch(int a) {
    if (patch_.Width() == a) return;
    patch_.SetSize(a, a);
    patch_.Fill(clWhite);
    patchRows_.Take(patch_);
  }

  // Too many candidates in a row that improve nothing: the picture is as good
  // as it gets, so the run stops itself and gives the user the parameters.
  void Reject() {
    if (++rejections_ != kRejectionLimit) return;
    Form2.StopRequested = true;
    if (!Form1.ManualBrushMode) host().ShowParametersWindow();
  }

  void PolygonCandidate(int a, int x, int y) {
    const int h = a / 2;
    const int x1 = ClampX(Random(a) + x - h);
    const int x2 = ClampX(Random(a) + x - h);
    const int x3 = ClampX(Random(a) + x - h);
    const int y1 = ClampY(Random(a - 7) + y - h);
    const int y2 = ClampY(Random(a) + y - h);
    const int y3 = ClampY(Random(a) + y - h);
    const TPoint P[4] = {{x, y}, {x1, y1}, {x2, y2}, {x3, y3}};
    int mean[3] = {0, 0, 0};
    for (const TPoint& p : P) {
      const uint8_t* s = src_[p.Y] + static_cast<size_t>(p.X) * 3;
      for (int c = 0; c < 3; ++c) mean[c] += s[c];
    }
    const uint8_t col[3] = {static_cast<uint8_t>(mean[0] / 4), static_cast<uint8_t>(mean[1] / 4),
                            static_cast<uint8_t>(mean[2] / 4)};
    const TColor colour = RGB(col[2], col[1], col[0]);

    if (a > kLargestTestedSpread) {
      DrawPolygon(P, colour);
      return;
    }
    // The pixels the polygon would paint on the region, found without
    // painting it, as the canvas would paint it on an a x a patch there.
    const Region r = RegionAround(x, y, h);
    std::array<TPoint, 4> corners;
    for (int i = 0; i < 4; ++i) corners[static_cast<size_t>(i)] = TPoint{P[i].X - r.left, P[i].Y - r.top};
    const TPoint& c0 = corners[0];
    cover_.Cover(corners, Rect(c0.X, c0.Y, c0.X + 1, c0.Y + 1), a, a);
    const TRect& box = cover_.area;
    const int bx0 = box.Left, by0 = box.Top, bx1 = box.Right - 1, by1 = box.Bottom - 1;
    const int boxWidth = bx1 - bx0 + 1;

    // The covered pixels' runs are collected row by row, and Enew - Eold is
    // summed over those in the region.
    const int testRows = r.bottom - r.top - 1, testCols = r.right - r.left - 1;
    // The colour laid out like a row of pixels, for byte-wise sums.
    const size_t rowBytes = static_cast<size_t>(boxWidth) * 3;
    // Room for a sixteen-byte read from any of its pixels.
    if (colourRow_.size() < rowBytes) colourRow_.resize(static_cast<size_t>(kLargestTestedSpread + 1) * 3 + 16);
    for (size_t i = 0; i < rowBytes; i += 3) {
      colourRow_[i] = col[0];
      colourRow_[i + 1] = col[1];
      colourRow_[i + 2] = col[2];
    }
    int gain = 0;
    runs_.clear();
    for (int py = by0; py <= by1; ++py) {
      // The source's and the page's rows two ahead are asked for: in a
      // large picture each row of the box is a miss of the caches.
      if (fetch_ && py + kRowsFetchedAhead <= std::min(by1, testRows)) {
        const size_t from = static_cast<size_t>(r.left + bx0) * 3;
        FetchBytes(src_[r.top + py + kRowsFetchedAhead] + from, rowBytes);
        FetchBytes(dst_[r.top + py + kRowsFetchedAhead] + from, rowBytes);
      }
      const uint8_t* const m = cover_.At(bx0, py);
      for (int i = FindInMask<true>(m, 0, boxWidth); i < boxWidth; i = FindInMask<true>(m, i, boxWidth)) {
        const int first = bx0 + i;
        i = FindInMask<false>(m, i + 1, boxWidth);
        const int last = bx0 + i - 1;
        runs_.push_back(FilledSpan{py, first, last});
        if (py > testRows || first > testCols) continue;
        const int bytes = (std::min(last, testCols) - first + 1) * 3;
        const uint8_t* s = src_[r.top + py] + static_cast<size_t>(r.left + first) * 3;
        const uint8_t* d = dst_[r.top + py] + static_cast<size_t>(r.left + first) * 3;
        int withPolygon = 0, without = 0;
        AddAbsDifferences(s, colourRow_.data(), d, bytes, (W_ - r.left - first) * 3, withPolygon, without);
        gain += withPolygon - without;
      }
    }
    // Drawn when better: the polygon's pixels, as far as they lie on the
    // destination.
    if (gain < 0) {
      for (const FilledSpan& sp : runs_) {
        if (r.top + sp.y > H_ - 1) continue;
        uint8_t* out = dst_[r.top + sp.y];
        for (int px = sp.first; px <= std::min(sp.last, W_ - 1 - r.left); ++px) {
          uint8_t* o = out + static_cast<size_t>(r.left + px) * 3;
          o[0] = col[0];
          o[1] = col[1];
          o[2] = col[2];
        }
      }
      rejections_ = 0;
    } else {
      Reject();
    }
  }

  // A large polygon, laid on the destination without a test.
  void DrawPolygon(const TPoint (&P)[4], TColor colour) {
    Canvas canvas(Dst);
    canvas.Pen().Color = colour;
    canvas.Brush().Color = colour;
    canvas.Polygon(P, 4);
  }

  TShadedVertex VertexAt(int x, int y) const {
    const uint8_t* s = src_[y] + static_cast<size_t>(x) * 3;
    TShadedVertex v;
    v.X = x;
    v.Y = y;
    v.Red = static_cast<float>(s[2]);
    v.Green = static_cast<float>(s[1]);
    v.Blue = static_cast<float>(s[0]);
    return v;
  }

  void Shade(Bitmap& target, const TShadedTriangle& t, std::vector<FilledSpan>* spans) {
    if (ShadeTriangleSpans(target, t, spans) || triangleErrorShown_) return;
    // Once per run: a message box per failing triangle would bury the user.
    triangleErrorShown_ = true;
    host().ShowMessage(kTriangleErrorMsg);
  }

  void TriangleCandidate(int a, int x, int y) {
    const int q = a / 16, h = a / 2;
    const int x1 = ClampX(Random(a - q) + q + x - h);
    const int x2 = ClampX(Random(a - q) + q + x - h);
    const int y1 = ClampY(Random(a - q) + q + y - h);
    const int y2 = ClampY(Random(a - q) + q + y - h);
    TShadedTriangle t;
    t.V[0] = VertexAt(x, y);
    t.V[1] = VertexAt(x1, y1);
    t.V[2] = VertexAt(x2, y2);

    if (a > kLargestTestedSpread) {
      Shade(Dst, t, nullptr);
      return;
    }
    const Region r = RegionAround(x, y, h);
    UsePatch(a);
    for (TShadedVertex& v : t.V) {
      v.X -= r.left;
      v.Y -= r.top;
    }
    spans_.clear();
    Shade(patch_, t, &spans_);

    // Enew - Eold over every pixel of the region; the margin makes a
    // candidate earn its place.
    const int margin = (Form4.TrackBar1.Position() / 8) * a;
    int gain = 0;
    for (size_t i = 0; i < spans_.size(); ++i) {
      // The source's and the page's pixels of the span two on, asked for.
      if (fetch_ && i + kRowsFetchedAhead < spans_.size()) {
        const FilledSpan& on = spans_[i + kRowsFetchedAhead];
        if (on.y < r.bottom - r.top && on.first <= on.last) {
          const size_t from = static_cast<size_t>(r.left + on.first) * 3,
                       bytes = static_cast<size_t>(on.last - on.first + 1) * 3;
          FetchBytes(src_[r.top + on.y] + from, bytes);
          FetchBytes(dst_[r.top + on.y] + from, bytes);
        }
      }
      const FilledSpan& sp = spans_[i];
      if (sp.y >= r.bottom - r.top) continue;
      const int last = std::min(sp.last, r.right - r.left - 1);
      if (last < sp.first) continue;
      const uint8_t* p = patchRows_[sp.y] + static_cast<size_t>(sp.first) * 3;
      const uint8_t* s = src_[r.top + sp.y] + static_cast<size_t>(r.left + sp.first) * 3;
      const uint8_t* d = dst_[r.top + sp.y] + static_cast<size_t>(r.left + sp.first) * 3;
      int with = 0, without = 0;
      AddAbsDifferences(s, p, d, (last - sp.first + 1) * 3, (std::min(W_ - r.left, a) - sp.first) * 3, with,
                        without);
      gain += with - without;
    }
    if (gain >= -margin) {
      Reject();
      return;
    }
    for (const FilledSpan& sp : spans_) {
      if (r.top + sp.y > H_ - 1) continue;
      const int last = std::min(sp.last, W_ - 1 - r.left);
      if (last < sp.first) continue;
      std::copy(patchRows_[sp.y] + static_cast<size_t>(sp.first) * 3,
                patchRows_[sp.y] + static_cast<size_t>(last + 1) * 3,
                dst_[r.top + sp.y] + static_cast<size_t>(r.left + sp.first) * 3);
    }
    rejections_ = 0;
  }

  // Partial pictures: on the drawing in a full-size run, in the live preview
  // now and then.
  void ShowPartial() {
    if (k_ % 250 != 0) return;
    ShowProgress(G_ - k_, G_, 1, 1);
    if (!Form4.Visible && !Form1.ManualBrushMode) {
      const bool fits = shape_ == EmergenceShape::Polygon ||
                        (Dst.Width() == Form1.Image2.Width() && Dst.Height() == Form1.Image2.Height());
      if (fits) {
        Canvas(Form1.Image2).Draw(0, 0, Dst);
        host().RefreshDrawing();
      }
    } else if (k_ % 1000 == 0 && !Form1.ManualBrushMode && Form4.Visible) {
      ShowPreviewProgress(Dst, -1);
    }
  }

  Bitmap& Src;
  Bitmap& Dst;
  const EmergenceShape shape_;
  int W_ = 0, H_ = 0;
  int F_ = 0, M_ = 1, G_ = 0, k_ = 0;
  int rejections_ = 0;
  bool triangleErrorShown_ = false;
  bool fetch_ = false;
  std::vector<uint8_t> edges_;
  RowTable<uint8_t> src_, dst_, patchRows_;
  Bitmap patch_;
  PolygonCoverage cover_;
  std::vector<FilledSpan> spans_;
  std::vector<FilledSpan> runs_;
  std::vector<uint8_t> colourRow_;
};

// The small shapes' corners are clamped into the picture, so near a side
// they are squeezed against it and few of those that are kept cover its
// outer lines (on a busy picture the top row gets a seventh of the kept
// triangles' pixels that the fourteenth row gets): the outer lines keep the
// colours of the first large shapes, lighter or darker than the mosaic
// inside them. Towards the bottom and right, besides, the preparation's
// detail enhancement reads its window's margin as white and darkens the
// source's outer lines, the more the higher the contrast slider. They take
// the mosaic inside them: three lines at the top and left, the reach of
// the enhancement's window at the bottom and right.
constexpr int kSqueezedLines = 3;

void MendSides(Bitmap& Dst) {
  MirrorBorderFromInside(Dst, kSqueezedLines, BorderSides::All);
  MirrorBorderFromInside(Dst, kEnhanceDetailReach, BorderSides::RightAndBottom);
}

}  // namespace

void ApplyRandomPolygons(Bitmap& Src, Bitmap& Dst) {
  EmergenceRun(Src, Dst, EmergenceShape::Polygon).Run();
  // A polygon's fill stops before its right edges and its outline before
  // each edge's end, and its corners stay inside the picture, so the last
  // column and row are reached only by the outlines along them and keep
  // the colours of the first large polygons, lighter or darker than the
  // lines inside.
  MendSides(Dst);
}

void ApplyShadedTriangles(Bitmap& Src, Bitmap& Dst) {
  EmergenceRun(Src, Dst, EmergenceShape::ShadedTriangle).Run();
  // A shaded triangle never fills the row of its lowest corner nor the
  // column its right edge ends on, and corners stay inside the picture, so
  // the page's black would stay in the last row and column.
  MendSides(Dst);
}

}  // namespace quill
