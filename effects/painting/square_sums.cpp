#include "effects/painting/square_sums.h"
#include "imaging/cpu_features.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#define QUILL_SQUARE_SUMS_WIDE 1
#else
#define QUILL_SQUARE_SUMS_WIDE 0
#endif
#if QUILL_SQUARE_SUMS_WIDE && defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define QUILL_SQUARE_SUMS_AVX2 1
#else
#define QUILL_SQUARE_SUMS_AVX2 0
#endif

namespace quill {

namespace {

constexpr size_t kBlock = 16;
// The wide loops read up to a block past a run's end, which stays inside
// the picture's rows when a row holds at least this many pixels (the square
// lies strictly inside, so a row follows every row it reads).
constexpr int kWideMinWidth = 16;

inline size_t Padded(int bytes) { return (static_cast<size_t>(bytes) + kBlock - 1) / kBlock * kBlock; }

inline int Mix(int t, int v, int c) { return (t * v + c * (255 - v)) >> 8; }

inline uint32_t PixelError(const uint8_t* s, const uint8_t* t) {
  return static_cast<uint32_t>(std::abs(s[0] - t[0]) + std::abs(s[1] - t[1]) + std::abs(s[2] - t[2]));
}

}  // namespace

void SquareSums::Bind(Bitmap& Source, Bitmap& Painting) {
  src_.Take(Source);
  dst_.Take(Painting);
  W_ = Source.Width();
  H_ = Source.Height();
  ink_.clear();
  w_ = h_ = hw_ = hh_ = 0;
  BuildSpans();
}

void SquareSums::Take(const std::vector<StampInk>& Ink, int w, int h) {
  ink_ = Ink;
  w_ = w;
  h_ = h;
  hw_ = w / 2;
  hh_ = h / 2;
  BuildSpans();
}

void SquareSums::BuildSpans() {
  spans_.clear();
  trialSpans_.clear();
  column0Rows_.clear();
  ink8_.clear();
  before8_.clear();
  keep16_.clear();
  mix16_.clear();
  trialInk8_.clear();
  trialKeep16_.clear();
  trialMix16_.clear();
  wideReady_ = QUILL_SQUARE_SUMS_WIDE && W_ >= kWideMinWidth && H_ >= 3;
  if (!wideReady_) return;
  const bool oddColumns = (w_ & 1) != 0;
  for (size_t i = 0; i < ink_.size();) {
    size_t k = i;
    while (k < ink_.size() && ink_[k].b == ink_[i].b) ++k;
    const int b = ink_[i].b, first = ink_[i].a, last = ink_[k - 1].a;
    const Span own{b, first, 3 * (last - first + 1), ink8_.size()};
    const size_t ownEnd = own.at + Padded(own.bytes);
    ink8_.resize(ownEnd, 0);
    before8_.resize(ownEnd, 0);
    keep16_.resize(ownEnd, 256);
    mix16_.resize(ownEnd, 0);
    spans_.push_back(own);
    // On an odd side trial column 0 repeats column 1's source: its ink is
    // summed apart, so that a run of the trial reads one run of the painting.
    const int first2 = oddColumns ? std::max(first, 1) : first;
    if (oddColumns && first == 0) column0Rows_.push_back(b);
    const bool trialRun = first2 <= last;
    const Span trial{b, first2, 3 * (last - first2 + 1), trialInk8_.size()};
    if (trialRun) {
      const size_t trialEnd = trial.at + Padded(trial.bytes);
      trialInk8_.resize(trialEnd, 0);
      trialKeep16_.resize(trialEnd, 256);
      trialMix16_.resize(trialEnd, 0);
      trialSpans_.push_back(trial);
    }
    for (; i < k; ++i) {
      const StampInk& p = ink_[i];
      const bool mixed = Mixed(p.a, p.b);
      const bool before = p.a < 2 * hw_ && p.b < 2 * hh_;
      for (int c = 0; c < 3; ++c) {
        const size_t o = own.at + static_cast<size_t>(3 * (p.a - first) + c);
        ink8_[o] = 0xFF;
        before8_[o] = before ? 0xFF : 0;
        if (mixed) {
          keep16_[o] = static_cast<uint16_t>(p.v);
          mix16_[o] = static_cast<uint16_t>(255 - p.v);
        }
        if (!trialRun || p.a < first2) continue;
        const size_t o2 = trial.at + static_cast<size_t>(3 * (p.a - first2) + c);
        trialInk8_[o2] = 0xFF;
        if (mixed) {
          trialKeep16_[o2] = static_cast<uint16_t>(p.v);
          trialMix16_[o2] = static_cast<uint16_t>(255 - p.v);
        }
      }
    }
  }
  // A run cut at the picture's border starts inside its run, and its last
  // block reads up to a block past the run's padding.
  ink8_.resize(ink8_.size() + kBlock, 0);
  before8_.resize(before8_.size() + kBlock, 0);
  keep16_.resize(keep16_.size() + kBlock, 256);
  mix16_.resize(mix16_.size() + kBlock, 0);
  trialInk8_.resize(trialInk8_.size() + kBlock, 0);
  trialKeep16_.resize(trialKeep16_.size() + kBlock, 256);
  trialMix16_.resize(trialMix16_.size() + kBlock, 0);
}

void SquareSums::Keep(int x0, int y0, const int C[3]) { KeepRows(x0, y0, C, 0, H_); }

void SquareSums::KeepRows(int x0, int y0, const int C[3], int r0, int r1, const uint8_t* Above) {
  r0 = std::max(r0, 0);
  r1 = std::min(r1, H_);
  if (r0 >= r1) return;
  if (!wideReady_ || !allowWide_) PlainKeep(x0, y0, C, r0, r1, Above);
  else if (Inside(x0, y0)) WideKeep<false>(x0, y0, C, r0, r1, Above);
  else WideKeep<true>(x0, y0, C, r0, r1, Above);
}

void SquareSums::Prefetch(int x0, int y0) const {
  // The whole square in a few instructions a row (asking for each run of
  // ink on its own costs a third of a judgement); of a stamp wider than
  // kWholeRows only each row's first line, the rest following on as the
  // row is read.
  constexpr int kWholeRows = 48;
  constexpr size_t kLine = 64;
  const int r0 = std::max(y0, 0), r1 = std::min(y0 + h_, H_);
  const int c0 = std::max(x0, 0), c1 = std::min(x0 + w_, W_);
  if (r0 >= r1 || c0 >= c1) return;
  const size_t left = static_cast<size_t>(c0) * 3;
  const size_t right = w_ > kWholeRows ? left + 1 : static_cast<size_t>(c1) * 3;
  for (int r = r0; r < r1; ++r)
    for (size_t o = left; o < right; o += kLine) {
      __builtin_prefetch(src_[r] + o);
      __builtin_prefetch(dst_[r] + o);
    }
}

void SquareSums::PlainColourAndBefore(int x0, int y0, int C[3], uint32_t& Before) const {
  int64_t sum[3] = {0, 0, 0};
  int count = 0;
  uint32_t before = 0;
  for (const StampInk& p : ink_) {
    const int X = x0 + p.a, Y = y0 + p.b;
    if (X < 1 || X > W_ - 2 || Y < 1 || Y > H_ - 2) continue;
    const uint8_t* s = src_[Y] + static_cast<size_t>(X) * 3;
    for (int c = 0; c < 3; ++c) sum[c] += s[c];
    ++count;
    if (p.a < 2 * hw_ && p.b < 2 * hh_) before += PixelError(s, dst_[Y] + static_cast<size_t>(X) * 3);
  }
  for (int c = 0; c < 3; ++c) C[c] = count > 0 ? static_cast<int>(sum[c] / count) : 0;
  Before = before;
}

uint32_t SquareSums::PlainAfter(int x0, int y0, const int C[3], uint32_t Limit) const {
  uint32_t after = 0;
  for (const StampInk& p : ink_) {
    const int X = x0 + p.a, Y = y0 + p.b;
    if (X < 1 || X > W_ - 2 || Y < 1 || Y > H_ - 2) continue;
    const uint8_t* s = src_[Y] + static_cast<size_t>(X) * 3;
    const uint8_t* d = dst_[y0 + TrialRow(p.b)] + static_cast<size_t>(x0 + TrialColumn(p.a)) * 3;
    uint8_t t[3] = {d[0], d[1], d[2]};
    if (Mixed(p.a, p.b))
      for (int c = 0; c < 3; ++c) t[c] = static_cast<uint8_t>(Mix(t[c], p.v, C[c]));
    after += PixelError(s, t);
    if (after >= Limit) return after;
  }
  return after;
}

void SquareSums::MixTrial(Bitmap& Trial, const int C[3]) const {
  if (wideReady_ && allowWide_) WideMixTrial(Trial, C);
  else PlainMixTrial(Trial, C);
}

void SquareSums::PlainMixTrial(Bitmap& Trial, const int C[3]) const {
  for (const StampInk& p : ink_) {
    if (!Mixed(p.a, p.b)) continue;
    uint8_t* t = Trial.ScanLine(p.b) + static_cast<size_t>(p.a) * 3;
    for (int c = 0; c < 3; ++c) t[c] = static_cast<uint8_t>(Mix(t[c], p.v, C[c]));
  }
}

void SquareSums::ShiftSquare(int x0, int y0, int r0, int r1, const uint8_t* Above) {
  if (!(w_ & 1) && !(h_ & 1)) return;
  // Bottom row first: each row reads the one above it, not yet shifted; a
  // row shifts to the right, so its pixels move as memmove moves them.
  for (int b = h_ - 1; b >= 0; --b) {
    const int Y = y0 + b, SY = y0 + TrialRow(b);
    if (Y < r0 || Y >= r1 || SY < 0) continue;
    // Column X of the row read, from the painting or from the copy of the
    // row above the range (which holds columns x0 on).
    const bool copied = Above && SY == r0 - 1;
    const uint8_t* row = dst_[SY];
    auto from = [&](int X) {
      return copied ? Above + static_cast<size_t>(X - x0) * 3 : row + static_cast<size_t>(X) * 3;
    };
    uint8_t* to = dst_[Y];
    if (w_ & 1) {
      // Trial column a > 0 reads column a - 1; column 0 reads itself.
      const int first = std::max(1, 1 - x0), end = std::min(w_, W_ - x0);
      if (first < end)
        std::memmove(to + static_cast<size_t>(x0 + first) * 3, from(x0 + first - 1),
                     static_cast<size_t>(end - first) * 3);
      if (x0 >= 0 && x0 < W_ && SY != Y) std::memcpy(to + static_cast<size_t>(x0) * 3, from(x0), 3);
    } else if (SY != Y) {
      const int first = std::max(0, -x0), end = std::min(w_, W_ - x0);
      if (first < end)
        std::memcpy(to + static_cast<size_t>(x0 + first) * 3, from(x0 + first), static_cast<size_t>(end - first) * 3);
    }
  }
}

void SquareSums::PlainKeep(int x0, int y0, const int C[3], int r0, int r1, const uint8_t* Above) {
  ShiftSquare(x0, y0, r0, r1, Above);
  for (const StampInk& p : ink_) {
    if (!Mixed(p.a, p.b)) continue;
    const int X = x0 + p.a, Y = y0 + p.b, SX = x0 + TrialColumn(p.a), SY = y0 + TrialRow(p.b);
    if (X >= W_ || Y < r0 || Y >= r1 || SX < 0 || SY < 0) continue;
    uint8_t* d = dst_[Y] + static_cast<size_t>(X) * 3;
    for (int c = 0; c < 3; ++c) d[c] = static_cast<uint8_t>(Mix(d[c], p.v, C[c]));
  }
}

#if QUILL_SQUARE_SUMS_WIDE

namespace {

// Per block: which channel each byte is, for the three phases a block can
// start at (a run starts on a pixel, and 16 = 1 mod 3).
struct ChannelMasks {
  alignas(16) uint8_t m[3][3][16];
  ChannelMasks() {
    for (int ph = 0; ph < 3; ++ph)
      for (int c = 0; c < 3; ++c)
        for (int j = 0; j < 16; ++j) m[ph][c][j] = (ph + j) % 3 == c ? 0xFF : 0;
  }
};
const ChannelMasks kChannelMasks;

inline uint64_t Total64(__m128i v) {
  alignas(16) uint64_t lanes[2];
  _mm_store_si128(reinterpret_cast<__m128i*>(lanes), v);
  return lanes[0] + lanes[1];
}

// The stroke colour per 16-bit lane for the three phases and two halves:
// lane k of half h at phase ph is channel (ph + 8 h + k) mod 3.
void ColourLanes(const int C[3], __m128i lanes[3][2]) {
  int16_t run[8 + 3];
  for (int j = 0; j < 8 + 3; ++j) run[j] = static_cast<int16_t>(C[j % 3]);
  for (int ph = 0; ph < 3; ++ph)
    for (int half = 0; half < 2; ++half)
      lanes[ph][half] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(run + (ph + 8 * half) % 3));
}

// One block of the trial mixed: (t keep + c mix) shr 8 per byte, keep and
// mix 16-bit (256 and 0 where nothing is mixed). No sum leaves 16 bits.
inline __m128i MixBlock(__m128i t, const uint16_t* keep, const uint16_t* mix, const __m128i colour[2]) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i kLo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(keep));
  const __m128i kHi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(keep + 8));
  const __m128i mLo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(mix));
  const __m128i mHi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(mix + 8));
  const __m128i lo = _mm_srli_epi16(
      _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(t, zero), kLo), _mm_mullo_epi16(colour[0], mLo)), 8);
  const __m128i hi = _mm_srli_epi16(
      _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(t, zero), kHi), _mm_mullo_epi16(colour[1], mHi)), 8);
  return _mm_packus_epi16(lo, hi);
}

inline __m128i Load(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline __m128i LoadAligned(const uint8_t* p) { return _mm_load_si128(reinterpret_cast<const __m128i*>(p)); }
inline __m128i AbsDiff(__m128i a, __m128i b) { return _mm_or_si128(_mm_subs_epu8(a, b), _mm_subs_epu8(b, a)); }

// The first n bytes of a block (0 < n < 16).
struct PrefixMasks {
  alignas(16) uint8_t m[kBlock][kBlock];
  PrefixMasks() {
    for (size_t n = 0; n < kBlock; ++n)
      for (size_t j = 0; j < kBlock; ++j) m[n][j] = j < n ? 0xFF : 0;
  }
};
const PrefixMasks kPrefixMasks;
inline __m128i Prefix(int n) { return LoadAligned(kPrefixMasks.m[n]); }

// The stroke colour: the ink's sums divided by its count, truncated.
inline void MeanColour(uint64_t c0, uint64_t c1, uint64_t c2, uint64_t count, int C[3]) {
  const uint64_t sum[3] = {c0, c1, c2};
  for (int c = 0; c < 3; ++c) C[c] = count > 0 ? static_cast<int>(sum[c] / count) : 0;
}

// Where a run's block starts `left` bytes before the end of its part: all
// of it, or for a clipped run's last block only what lies in the part.
template <bool Clipped>
inline __m128i Tail(int left) {
  return !Clipped || left >= static_cast<int>(kBlock) ? _mm_set1_epi8(-1) : Prefix(left);
}

// The colour's and error before's sums of one block: the ink's bytes per
// channel, |source - painting| on the ink counted before, and (clipped)
// the ink's bytes.
struct BeforeLanes {
  __m128i c0 = _mm_setzero_si128(), c1 = _mm_setzero_si128(), c2 = _mm_setzero_si128();
  __m128i error = _mm_setzero_si128(), count = _mm_setzero_si128();
};

template <bool Clipped>
inline void BeforeBlock(const uint8_t* s, const uint8_t* d, const uint8_t* m, const uint8_t* o, int left,
                        const __m128i mask[3], BeforeLanes& sums) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i vs = Load(s);
  const __m128i tail = Tail<Clipped>(left);
  const __m128i vm = _mm_and_si128(Load(m), tail);
  const __m128i ink = _mm_and_si128(vs, vm);
  sums.c0 = _mm_add_epi64(sums.c0, _mm_sad_epu8(_mm_and_si128(ink, mask[0]), zero));
  sums.c1 = _mm_add_epi64(sums.c1, _mm_sad_epu8(_mm_and_si128(ink, mask[1]), zero));
  sums.c2 = _mm_add_epi64(sums.c2, _mm_sad_epu8(_mm_and_si128(ink, mask[2]), zero));
  sums.error = _mm_add_epi64(
      sums.error, _mm_sad_epu8(_mm_and_si128(AbsDiff(vs, Load(d)), _mm_and_si128(Load(o), tail)), zero));
  if (Clipped) sums.count = _mm_add_epi64(sums.count, _mm_sad_epu8(_mm_and_si128(vm, _mm_set1_epi8(1)), zero));
}

// |source - mixed trial| on the ink of one block, per 64-bit lane.
template <bool Clipped>
inline __m128i AfterBlock(const uint8_t* s, const uint8_t* t, const uint8_t* m, const uint16_t* keep,
                          const uint16_t* mix, int left, const __m128i colour[2]) {
  const __m128i mixed = MixBlock(Load(t), keep, mix, colour);
  return _mm_sad_epu8(_mm_and_si128(AbsDiff(Load(s), mixed), _mm_and_si128(Load(m), Tail<Clipped>(left))),
                      _mm_setzero_si128());
}

}  // namespace

// The part of a run whose pixels lie strictly inside the picture: its
// first byte in the run and its length in bytes (0: none).
struct SquareSums::Part {
  int off = 0, bytes = 0;
};

SquareSums::Part SquareSums::Clip(const Span& sp, int x0, int y0) const {
  Part p;
  const int Y = y0 + sp.b;
  if (Y < 1 || Y > H_ - 2) return p;
  const int a0 = std::max(sp.a, 1 - x0), a1 = std::min(sp.a + sp.bytes / 3 - 1, W_ - 2 - x0);
  if (a0 > a1) return p;
  p.off = 3 * (a0 - sp.a);
  p.bytes = 3 * (a1 - a0 + 1);
  return p;
}

template <bool Clipped, bool Trial>
inline bool SquareSums::RunOf(const Span& sp, int x0, int y0, Run& r) const {
  const Part part = Clipped ? Clip(sp, x0, y0) : Part{0, sp.bytes};
  if (Clipped && part.bytes == 0) return false;
  r.n = part.bytes;
  r.at = sp.at + static_cast<size_t>(part.off);
  // A clipped span may start left of the picture (x0 + sp.a < 0); the
  // offset is summed before it moves the pointer, which then stays in the row.
  const auto at = [&](int a) { return static_cast<ptrdiff_t>(x0 + a) * 3 + part.off; };
  r.s = src_[y0 + sp.b] + at(sp.a);
  r.d = Trial ? dst_[y0 + TrialRow(sp.b)] + at(TrialColumn(sp.a)) : dst_[y0 + sp.b] + at(sp.a);
  return true;
}

template <bool Clipped>
void SquareSums::WideColourAndBefore(int x0, int y0, int C[3], uint32_t& Before) const {
  __m128i mask[3][3];
  for (int ph = 0; ph < 3; ++ph)
    for (int c = 0; c < 3; ++c) mask[ph][c] = LoadAligned(kChannelMasks.m[ph][c]);
  BeforeLanes sums;
  for (const Span& sp : spans_) {
    Run r;
    if (!RunOf<Clipped, false>(sp, x0, y0, r)) continue;
    int ph = 0;
    for (int i = 0; i < r.n; i += static_cast<int>(kBlock)) {
      BeforeBlock<Clipped>(r.s + i, r.d + i, ink8_.data() + r.at + i, before8_.data() + r.at + i, r.n - i, mask[ph],
                           sums);
      ph = ph == 2 ? 0 : ph + 1;
    }
  }
  const uint64_t count = Clipped ? Total64(sums.count) / 3 : ink_.size();
  MeanColour(Total64(sums.c0), Total64(sums.c1), Total64(sums.c2), count, C);
  Before = static_cast<uint32_t>(Total64(sums.error));
}

template <bool Clipped>
uint32_t SquareSums::WideAfter(int x0, int y0, const int C[3], uint32_t Limit) const {
  uint64_t after = Column0After(x0, y0);
  if (after >= Limit) return static_cast<uint32_t>(after);
  __m128i colour[3][2];
  ColourLanes(C, colour);
  for (const Span& sp : trialSpans_) {
    Run r;
    if (!RunOf<Clipped, true>(sp, x0, y0, r)) continue;
    __m128i acc = _mm_setzero_si128();
    int ph = 0;
    for (int i = 0; i < r.n; i += static_cast<int>(kBlock)) {
      acc = _mm_add_epi64(acc, AfterBlock<Clipped>(r.s + i, r.d + i, trialInk8_.data() + r.at + i,
                                                   trialKeep16_.data() + r.at + i, trialMix16_.data() + r.at + i,
                                                   r.n - i, colour[ph]));
      ph = ph == 2 ? 0 : ph + 1;
    }
    after += Total64(acc);
    if (after >= Limit) return static_cast<uint32_t>(after);
  }
  return static_cast<uint32_t>(after);
}

uint64_t SquareSums::Column0After(int x0, int y0) const {
  uint64_t after = 0;
  if (x0 >= 1 && x0 <= W_ - 2)
    for (int b : column0Rows_) {
      const int Y = y0 + b;
      if (Y < 1 || Y > H_ - 2) continue;
      after += PixelError(src_[Y] + static_cast<size_t>(x0) * 3, dst_[y0 + TrialRow(b)] + static_cast<size_t>(x0) * 3);
    }
  return after;
}

template <bool Clipped>
void SquareSums::WideKeep(int x0, int y0, const int C[3], int r0, int r1, const uint8_t* Above) {
  ShiftSquare(x0, y0, r0, r1, Above);
  __m128i colour[3][2];
  ColourLanes(C, colour);
  // At the border: the columns on the picture whose trial pixel is read
  // from it (an odd side reads one column and one row before).
  const int firstColumn = Clipped ? (w_ & 1) - x0 : 0, endColumn = Clipped ? W_ - x0 : w_;
  for (const Span& sp : spans_) {
    const int Y = y0 + sp.b;
    if (Y < r0 || Y >= r1) continue;
    int off = 0, bytes = sp.bytes;
    if (Clipped) {
      if ((h_ & 1) && sp.b > 0 && Y < 1) continue;
      const int a0 = std::max(sp.a, firstColumn), a1 = std::min(sp.a + sp.bytes / 3, endColumn);
      if (a0 >= a1) continue;
      off = 3 * (a0 - sp.a);
      bytes = 3 * (a1 - a0);
    }
    uint8_t* d = dst_[Y] + static_cast<ptrdiff_t>(x0 + sp.a) * 3 + off;
    const uint16_t* keep = keep16_.data() + sp.at + off;
    const uint16_t* mix = mix16_.data() + sp.at + off;
    // A clipped part starts on a pixel too.
    int ph = 0;
    for (int i = 0; i < bytes; i += static_cast<int>(kBlock)) {
      const bool whole = i + static_cast<int>(kBlock) <= bytes;
      alignas(16) uint8_t part[kBlock] = {};
      // Inside, a block past the run's end still lies on the picture's rows;
      // at the border the last block is read through a copy.
      if (Clipped && !whole) std::memcpy(part, d + i, static_cast<size_t>(bytes - i));
      const __m128i mixed = MixBlock(Load(Clipped && !whole ? part : d + i), keep + i, mix + i, colour[ph]);
      if (whole) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), mixed);
      } else {
        _mm_store_si128(reinterpret_cast<__m128i*>(part), mixed);
        std::memcpy(d + i, part, static_cast<size_t>(bytes - i));
      }
      ph = ph == 2 ? 0 : ph + 1;
    }
  }
}

void SquareSums::WideMixTrial(Bitmap& Trial, const int C[3]) const {
  __m128i colour[3][2];
  ColourLanes(C, colour);
  for (const Span& sp : spans_) {
    uint8_t* d = Trial.ScanLine(sp.b) + static_cast<size_t>(sp.a) * 3;
    const uint16_t* keep = keep16_.data() + sp.at;
    const uint16_t* mix = mix16_.data() + sp.at;
    int ph = 0;
    for (int i = 0; i < sp.bytes; i += static_cast<int>(kBlock)) {
      // The trial's rows end with the stamp: its last block goes through a
      // copy.
      const bool whole = i + static_cast<int>(kBlock) <= sp.bytes;
      alignas(16) uint8_t part[kBlock] = {};
      if (!whole) std::memcpy(part, d + i, static_cast<size_t>(sp.bytes - i));
      const __m128i mixed = MixBlock(Load(whole ? d + i : part), keep + i, mix + i, colour[ph]);
      if (whole) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), mixed);
      } else {
        _mm_store_si128(reinterpret_cast<__m128i*>(part), mixed);
        std::memcpy(d + i, part, static_cast<size_t>(sp.bytes - i));
      }
      ph = ph == 2 ? 0 : ph + 1;
    }
  }
}


#if QUILL_SQUARE_SUMS_AVX2

namespace {

constexpr int kWideBlock = 32;

// Per 32-byte block: which channel each byte is, for the three phases (a
// block of 32 moves the phase on by two).
struct ChannelMasks32 {
  alignas(32) uint8_t m[3][3][kWideBlock];
  ChannelMasks32() {
    for (int ph = 0; ph < 3; ++ph)
      for (int c = 0; c < 3; ++c)
        for (int j = 0; j < kWideBlock; ++j) m[ph][c][j] = (ph + j) % 3 == c ? 0xFF : 0;
  }
};
const ChannelMasks32 kChannelMasks32;

// 32 bytes of 0xFF and 32 of 0: read from 32 - n on, the first n bytes of
// a block.
struct PrefixWindow {
  alignas(64) uint8_t m[2 * kWideBlock];
  PrefixWindow() {
    for (int j = 0; j < 2 * kWideBlock; ++j) m[j] = j < kWideBlock ? 0xFF : 0;
  }
};
const PrefixWindow kPrefixWindow;

inline int NextPhase32(int ph) { return ph == 0 ? 2 : ph - 1; }

__attribute__((target("avx2"))) inline __m256i Load32(const void* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

__attribute__((target("avx2"))) inline uint64_t Total64(__m256i v) {
  return Total64(_mm_add_epi64(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1)));
}

template <bool Clipped>
__attribute__((target("avx2"))) inline __m256i Tail32(int left) {
  return !Clipped || left >= kWideBlock ? _mm256_set1_epi8(-1) : Load32(kPrefixWindow.m + kWideBlock - left);
}

__attribute__((target("avx2"))) inline __m256i AbsDiff32(__m256i a, __m256i b) {
  return _mm256_or_si256(_mm256_subs_epu8(a, b), _mm256_subs_epu8(b, a));
}

// The stroke colour in sixteen 16-bit lanes starting at channel q: lane k
// is channel (q + k) mod 3.
__attribute__((target("avx2"))) void ColourLanes32(const int C[3], __m256i lanes[3]) {
  int16_t run[16 + 2];
  for (int j = 0; j < 16 + 2; ++j) run[j] = static_cast<int16_t>(C[j % 3]);
  for (int q = 0; q < 3; ++q) lanes[q] = Load32(run + q);
}

// MixBlock for 32 bytes at phase ph: the colour of the first sixteen starts
// at channel ph, that of the second at ph + 1.
__attribute__((target("avx2"))) inline __m256i MixBlock32(const uint8_t* t, const uint16_t* keep, const uint16_t* mix,
                                                        __m256i cLo, __m256i cHi) {
  const __m256i tLo = _mm256_cvtepu8_epi16(Load(t));
  const __m256i tHi = _mm256_cvtepu8_epi16(Load(t + 16));
  const __m256i lo = _mm256_srli_epi16(
      _mm256_add_epi16(_mm256_mullo_epi16(tLo, Load32(keep)), _mm256_mullo_epi16(cLo, Load32(mix))), 8);
  const __m256i hi = _mm256_srli_epi16(
      _mm256_add_epi16(_mm256_mullo_epi16(tHi, Load32(keep + 16)), _mm256_mullo_epi16(cHi, Load32(mix + 16))), 8);
  // The pack works within each half: put the quarters back in order.
  return _mm256_permute4x64_epi64(_mm256_packus_epi16(lo, hi), 0xD8);
}

}  // namespace

template <bool Clipped>
__attribute__((target("avx2"))) void SquareSums::Avx2ColourAndBefore(int x0, int y0, int C[3],
                                                                      uint32_t& Before) const {
  __m256i mask[3][3];
  __m128i mask16[3][3];
  for (int ph = 0; ph < 3; ++ph)
    for (int c = 0; c < 3; ++c) {
      mask[ph][c] = Load32(kChannelMasks32.m[ph][c]);
      mask16[ph][c] = LoadAligned(kChannelMasks.m[ph][c]);
    }
  const __m256i zero = _mm256_setzero_si256(), one = _mm256_set1_epi8(1);
  __m256i c0 = zero, c1 = zero, c2 = zero, error = zero, count = zero;
  BeforeLanes last;
  for (const Span& sp : spans_) {
    Run r;
    if (!RunOf<Clipped, false>(sp, x0, y0, r)) continue;
    const int n = r.n;
    const uint8_t *s = r.s, *d = r.d, *m = ink8_.data() + r.at, *o = before8_.data() + r.at;
    int ph = 0, i = 0;
    // A block of 32 starts only where more than sixteen bytes are left: it
    // then lies within the run's padding, and reads no further past the
    // part than a block of sixteen would.
    for (; i + static_cast<int>(kBlock) < n; i += kWideBlock) {
      const __m256i vs = Load32(s + i);
      const __m256i tail = Tail32<Clipped>(n - i);
      const __m256i vm = _mm256_and_si256(Load32(m + i), tail);
      const __m256i ink = _mm256_and_si256(vs, vm);
      c0 = _mm256_add_epi64(c0, _mm256_sad_epu8(_mm256_and_si256(ink, mask[ph][0]), zero));
      c1 = _mm256_add_epi64(c1, _mm256_sad_epu8(_mm256_and_si256(ink, mask[ph][1]), zero));
      c2 = _mm256_add_epi64(c2, _mm256_sad_epu8(_mm256_and_si256(ink, mask[ph][2]), zero));
      error = _mm256_add_epi64(
          error, _mm256_sad_epu8(_mm256_and_si256(AbsDiff32(vs, Load32(d + i)), _mm256_and_si256(Load32(o + i), tail)),
                                 zero));
      if (Clipped) count = _mm256_add_epi64(count, _mm256_sad_epu8(_mm256_and_si256(vm, one), zero));
      ph = NextPhase32(ph);
    }
    if (i < n) BeforeBlock<Clipped>(s + i, d + i, m + i, o + i, n - i, mask16[ph], last);
  }
  const uint64_t inkCount = Clipped ? (Total64(count) + Total64(last.count)) / 3 : ink_.size();
  MeanColour(Total64(c0) + Total64(last.c0), Total64(c1) + Total64(last.c1), Total64(c2) + Total64(last.c2),
             inkCount, C);
  Before = static_cast<uint32_t>(Total64(error) + Total64(last.error));
}

template <bool Clipped>
__attribute__((target("avx2"))) uint32_t SquareSums::Avx2After(int x0, int y0, const int C[3],
                                                                uint32_t Limit) const {
  uint64_t after = Column0After(x0, y0);
  if (after >= Limit) return static_cast<uint32_t>(after);
  __m256i colour[3];
  ColourLanes32(C, colour);
  __m128i colour16[3][2];
  ColourLanes(C, colour16);
  for (const Span& sp : trialSpans_) {
    Run r;
    if (!RunOf<Clipped, true>(sp, x0, y0, r)) continue;
    const int n = r.n;
    const uint8_t *s = r.s, *t = r.d, *m = trialInk8_.data() + r.at;
    const uint16_t *keep = trialKeep16_.data() + r.at, *mix = trialMix16_.data() + r.at;
    __m256i acc = _mm256_setzero_si256();
    int ph = 0, i = 0;
    for (; i + static_cast<int>(kBlock) < n; i += kWideBlock) {
      const __m256i mixed = MixBlock32(t + i, keep + i, mix + i, colour[ph], colour[ph == 2 ? 0 : ph + 1]);
      acc = _mm256_add_epi64(acc, _mm256_sad_epu8(_mm256_and_si256(AbsDiff32(Load32(s + i), mixed),
                                                                   _mm256_and_si256(Load32(m + i), Tail32<Clipped>(n - i))),
                                                  _mm256_setzero_si256()));
      ph = NextPhase32(ph);
    }
    after += Total64(acc);
    if (i < n) after += Total64(AfterBlock<Clipped>(s + i, t + i, m + i, keep + i, mix + i, n - i, colour16[ph]));
    if (after >= Limit) return static_cast<uint32_t>(after);
  }
  return static_cast<uint32_t>(after);
}

#endif  // QUILL_SQUARE_SUMS_AVX2

#else

template <bool Clipped>
void SquareSums::WideColourAndBefore(int x0, int y0, int C[3], uint32_t& Before) const {
  PlainColourAndBefore(x0, y0, C, Before);
}
template <bool Clipped>
uint32_t SquareSums::WideAfter(int x0, int y0, const int C[3], uint32_t Limit) const {
  return PlainAfter(x0, y0, C, Limit);
}
template <bool Clipped>
void SquareSums::WideKeep(int x0, int y0, const int C[3], int r0, int r1, const uint8_t* Above) {
  PlainKeep(x0, y0, C, r0, r1, Above);
}
void SquareSums::WideMixTrial(Bitmap& Trial, const int C[3]) const { PlainMixTrial(Trial, C); }

#endif

#if !QUILL_SQUARE_SUMS_AVX2
template <bool Clipped>
void SquareSums::Avx2ColourAndBefore(int x0, int y0, int C[3], uint32_t& Before) const {
  WideColourAndBefore<Clipped>(x0, y0, C, Before);
}
template <bool Clipped>
uint32_t SquareSums::Avx2After(int x0, int y0, const int C[3], uint32_t Limit) const {
  return WideAfter<Clipped>(x0, y0, C, Limit);
}
#endif

// The wide loops' templates are defined above: a member template takes
// its target attribute only from a definition seen before its first use.
namespace {
#if QUILL_SQUARE_SUMS_AVX2
const bool kAvx2 = CpuHasAvx2();
#else
constexpr bool kAvx2 = false;
#endif
}  // namespace

void SquareSums::ColourAndBefore(int x0, int y0, int C[3], uint32_t& Before) const {
  const bool inside = Inside(x0, y0);
  if (!wideReady_ || !allowWide_) PlainColourAndBefore(x0, y0, C, Before);
  else if (kAvx2 && allowAvx2_) inside ? Avx2ColourAndBefore<false>(x0, y0, C, Before) : Avx2ColourAndBefore<true>(x0, y0, C, Before);
  else inside ? WideColourAndBefore<false>(x0, y0, C, Before) : WideColourAndBefore<true>(x0, y0, C, Before);
}

uint32_t SquareSums::After(int x0, int y0, const int C[3], uint32_t Limit) const {
  if (Limit == 0) return 0;
  if (!wideReady_ || !allowWide_) return PlainAfter(x0, y0, C, Limit);
  const bool inside = Inside(x0, y0);
  if (kAvx2 && allowAvx2_) return inside ? Avx2After<false>(x0, y0, C, Limit) : Avx2After<true>(x0, y0, C, Limit);
  return inside ? WideAfter<false>(x0, y0, C, Limit) : WideAfter<true>(x0, y0, C, Limit);
}

}  // namespace quill
