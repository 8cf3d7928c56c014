// Row copies between 24-bit work bitmaps for the paintings' inner loops,
// where a canvas copy's per-pixel path would cost more than the work it
// serves.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include "imaging/bitmap.h"
#include "imaging/canvas.h"

namespace quill {

// Copies the rectangle r (right and bottom exclusive) of From onto To at the
// same place, clipped to both bitmaps: the pixels a canvas CopyRect(r, From,
// r) on To gives, and what drawing a 24-bit From at (0, 0) gives inside r.
// Bitmaps other than 24-bit take the canvas copy. Nothing outside r changes.
inline void CopyPixelRows(Bitmap& To, const Bitmap& From, const TRect& r) {
  if (To.BytesPerPixel() != 3 || From.BytesPerPixel() != 3) {
    To.GetCanvas().CopyRect(r, From, r);
    return;
  }
  const int x0 = std::max(r.Left, 0), x1 = std::min({r.Right, To.Width(), From.Width()});
  const int y0 = std::max(r.Top, 0), y1 = std::min({r.Bottom, To.Height(), From.Height()});
  if (x0 >= x1) return;
  const size_t first = static_cast<size_t>(x0) * 3, bytes = static_cast<size_t>(x1 - x0) * 3;
  for (int y = y0; y < y1; ++y) std::memcpy(To.ScanLine(y) + first, From.ScanLine(y) + first, bytes);
}

// Copies the rectangle r of From (right and bottom exclusive), clipped to
// From, onto To with r's corner at (X, Y), clipped to To; both 24-bit.
// Nothing else of To changes.
inline void CopyPixelBlock(Bitmap& To, int X, int Y, const Bitmap& From, const TRect& r) {
  const int x0 = std::max({r.Left, 0, r.Left - X}), x1 = std::min({r.Right, From.Width(), To.Width() + r.Left - X});
  const int y0 = std::max({r.Top, 0, r.Top - Y}), y1 = std::min({r.Bottom, From.Height(), To.Height() + r.Top - Y});
  if (x0 >= x1) return;
  const size_t bytes = static_cast<size_t>(x1 - x0) * 3;
  for (int y = y0; y < y1; ++y)
    std::memcpy(To.ScanLine(y - r.Top + Y) + static_cast<size_t>(x0 - r.Left + X) * 3,
                From.ScanLine(y) + static_cast<size_t>(x0) * 3, bytes);
}

#if defined(__x86_64__) && defined(__GNUC__)
// Eight 24-bit pixels from p (24 bytes, reading 28) as eight 32-bit lanes
// 0RGB.
__attribute__((target("avx2"))) inline __m256i EightPixels24(const uint8_t* p) {
  const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 12));
  const __m256i spread = _mm256_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1,  //
                                          0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
  return _mm256_shuffle_epi8(_mm256_set_m128i(hi, lo), spread);
}

// The byte of the k-th 16-byte load of 16 pixels (48 bytes) that holds
// channel c of pixel j, or -128 (none) where another load holds it.
constexpr char ChannelPick(int c, int k, int j) {
  return (3 * j + c) / 16 == k ? static_cast<char>((3 * j + c) % 16) : static_cast<char>(-128);
}
template <int C, int K, int... J>
__attribute__((target("ssse3"))) inline __m128i PickChannel(__m128i Load, std::integer_sequence<int, J...>) {
  return _mm_shuffle_epi8(Load, _mm_setr_epi8(ChannelPick(C, K, J)...));
}
// Channel C (0 blue, 1 green, 2 red) of the 16 pixels whose 48 bytes are
// the loads l[0 .. 2], a byte a pixel.
template <int C>
__attribute__((target("ssse3"))) inline __m128i Channel16(const __m128i l[3]) {
  using Pixels = std::make_integer_sequence<int, 16>;
  return _mm_or_si128(_mm_or_si128(PickChannel<C, 0>(l[0], Pixels{}), PickChannel<C, 1>(l[1], Pixels{})),
                      PickChannel<C, 2>(l[2], Pixels{}));
}
// The 48 bytes of the 16 pixels at p as three loads.
inline void Load16Pixels(const uint8_t* p, __m128i l[3]) {
  for (int k = 0; k < 3; ++k) l[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
}
#endif

}  // namespace quill
