#include "imaging/canvas.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include "imaging/cpu_features.h"
#include "imaging/parallel.h"
#include "imaging/prefetch.h"

namespace quill {

namespace {

inline void PutBgr(uint8_t* p, TColor c) {
  p[0] = static_cast<uint8_t>(GetBValue(c));
  p[1] = static_cast<uint8_t>(GetGValue(c));
  p[2] = static_cast<uint8_t>(GetRValue(c));
}

// Writes one source pixel onto a destination pixel: 24-bit sources are
// opaque; 32-bit sources are premultiplied and composited "over".
inline void Composite(uint8_t* d, int dbpp, const uint8_t* s, int sbpp, bool blend) {
  if (!blend || sbpp == 3) {
    d[0] = s[0]; d[1] = s[1]; d[2] = s[2];
    if (dbpp == 4) d[3] = sbpp == 4 ? s[3] : 255;
    return;
  }
  const int a = s[3];
  if (a == 255) {
    d[0] = s[0]; d[1] = s[1]; d[2] = s[2];
    if (dbpp == 4) d[3] = 255;
    return;
  }
  if (a == 0) return;
  const int inv = 255 - a;
  for (int k = 0; k < 3; ++k) d[k] = static_cast<uint8_t>(std::min(255, s[k] + (d[k] * inv + 127) / 255));
  if (dbpp == 4) d[3] = static_cast<uint8_t>(std::min(255, a + (d[3] * inv + 127) / 255));
}

void BlitRows(Bitmap& dst, const TRect& d, const Bitmap& src, const TRect& s, bool blend);

// The destination pixels a rectangle covers: columns x0 .. x1 - 1 of rows
// y0 .. y1 - 1.
struct Covered {
  int x0, y0, x1, y1;
  bool Empty() const { return x0 >= x1 || y0 >= y1; }
};

// The pixels of dst inside the rectangle from (left, top) to (right,
// bottom), right and bottom out. The far corner is taken in 64 bits: that of
// a picture placed near the end of the range of an int lies past it.
Covered CoveredPixels(const Bitmap& dst, int left, int top, int64_t right, int64_t bottom) {
  return {std::max(left, 0), std::max(top, 0), static_cast<int>(std::min<int64_t>(right, dst.Width())),
          static_cast<int>(std::min<int64_t>(bottom, dst.Height()))};
}

// Copies of this many bytes or more share their rows out on the pool.
constexpr int64_t kPooledCopyBytes = int64_t{8} << 20;
constexpr int kCopyRowsPerRange = 64;

// An unscaled copy between bitmaps of one format, where Composite only
// copies bytes: destination pixels x0..x1 - 1 of rows y0..y1 - 1 take source
// pixel (x + dx, y + dy) wherever that lies inside the source. The columns
// inside form one run, so each row is a single memcpy.
void CopyRows(Bitmap& dst, int x0, int y0, int x1, int y1, const Bitmap& src, int64_t dx, int64_t dy) {
  const int bpp = dst.BytesPerPixel();
  const int64_t c0 = std::max<int64_t>(x0, -dx), c1 = std::min<int64_t>(x1, src.Width() - dx);
  if (c0 >= c1) return;
  const size_t bytes = static_cast<size_t>(c1 - c0) * bpp;
  const auto copy = [&](int first, int last) {
    for (int y = first; y < last; ++y) {
      const int64_t sy = y + dy;
      if (sy < 0 || sy >= src.Height()) continue;
      std::memcpy(dst.ScanLine(y) + static_cast<size_t>(c0) * bpp,
                  src.ScanLine(static_cast<int>(sy)) + static_cast<size_t>(c0 + dx) * bpp, bytes);
    }
  };
  // A whole photograph shown on the drawing after every pass of an effect
  // is tens of megabytes: its rows are copied on the pool.
  if (static_cast<int64_t>(y1 - y0) * static_cast<int64_t>(bytes) >= kPooledCopyBytes)
    ParallelFor(y0, y1, kCopyRowsPerRange, copy);
  else
    copy(y0, y1);
}

// A colour a 32-bit source is tinted with as it is drawn.
struct Tint {
  int R = 0, G = 0, B = 0;
};

// A source pixel tinted: each colour channel of a pixel of alpha a becomes
// the tint's times a shr 8 (a pixel of alpha 0 is never drawn).
inline void TintedPixel(const uint8_t* s, const Tint& tint, uint8_t* out) {
  const int a = s[3];
  out[0] = static_cast<uint8_t>(tint.B * a >> 8);
  out[1] = static_cast<uint8_t>(tint.G * a >> 8);
  out[2] = static_cast<uint8_t>(tint.R * a >> 8);
  out[3] = s[3];
}

#if defined(__x86_64__) && defined(__GNUC__)
#define QUILL_HAVE_AVX2_BLEND 1
const bool kAvx2 = CpuHasAvx2();

// Composite's "over" onto a 24-bit run of n pixels, eight at a time: the
// same sums, (d * (255 - a) + 127) / 255 taken as (p + 1 + (p >> 8)) >> 8
// (equal for every product of two bytes plus 127), each channel's sum
// saturated at 255 (alpha 255 gives the source, as the sum is then the
// source's), and pixels of alpha 0 left as they are. Blocks read and write
// 28 bytes, the last four as they were, so they stop ten pixels before the
// end; returns the pixels done. With kTinted the source's pixels are first
// tinted as TintedPixel tints them, in the registers.
template <bool kTinted>
__attribute__((target("avx2"))) int64_t BlendRun24Avx2(uint8_t* d, const uint8_t* s, int64_t n, const Tint& tint) {
  const __m256i spread = _mm256_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1,  //
                                          0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
  const __m256i gather = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1,  //
                                          0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
  const __m256i alpha = _mm256_setr_epi8(3, 3, 3, 3, 7, 7, 7, 7, 11, 11, 11, 11, 15, 15, 15, 15,  //
                                         3, 3, 3, 3, 7, 7, 7, 7, 11, 11, 11, 11, 15, 15, 15, 15);
  const __m256i asLoaded = _mm256_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, -1, -1, -1, -1,  //
                                            0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, -1, -1, -1, -1);
  const __m256i full = _mm256_set1_epi8(-1), zero = _mm256_setzero_si256();
  const __m256i half = _mm256_set1_epi16(127), one = _mm256_set1_epi16(1);
  const __m256i alphaByte = _mm256_set1_epi32(static_cast<int>(0xff000000u));
  const __m256i vr = _mm256_set1_epi32(tint.R), vg = _mm256_set1_epi32(tint.G), vb = _mm256_set1_epi32(tint.B);
  int64_t x = 0;
  for (; n - x >= 10; x += 8, d += 24, s += 32) {
    // Lane 0 holds bytes 0..15, lane 1 bytes 12..27.
    const __m256i raw = _mm256_set_m128i(_mm_loadu_si128(reinterpret_cast<const __m128i*>(d + 12)),
                                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(d)));
    const __m256i dp = _mm256_shuffle_epi8(raw, spread);
    __m256i sp = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s));
    if (kTinted) {
      const __m256i a = _mm256_srli_epi32(sp, 24);
      const __m256i tb = _mm256_srli_epi32(_mm256_mullo_epi32(vb, a), 8);
      const __m256i tg = _mm256_slli_epi32(_mm256_srli_epi32(_mm256_mullo_epi32(vg, a), 8), 8);
      const __m256i tr = _mm256_slli_epi32(_mm256_srli_epi32(_mm256_mullo_epi32(vr, a), 8), 16);
      sp = _mm256_or_si256(_mm256_or_si256(tb, tg), _mm256_or_si256(tr, _mm256_and_si256(sp, alphaByte)));
    }
    const __m256i inv = _mm256_sub_epi8(full, _mm256_shuffle_epi8(sp, alpha));
    __m256i lo = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(dp, zero), _mm256_unpacklo_epi8(inv, zero)),
                                  half);
    __m256i hi = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(dp, zero), _mm256_unpackhi_epi8(inv, zero)),
                                  half);
    lo = _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(lo, one), _mm256_srli_epi16(lo, 8)), 8);
    hi = _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(hi, one), _mm256_srli_epi16(hi, 8)), 8);
    __m256i out = _mm256_adds_epu8(_mm256_packus_epi16(lo, hi), sp);
    out = _mm256_blendv_epi8(out, dp, _mm256_cmpeq_epi32(_mm256_and_si256(sp, alphaByte), zero));
    const __m256i packed = _mm256_blendv_epi8(_mm256_shuffle_epi8(out, gather), raw, asLoaded);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm256_castsi256_si128(packed));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 12), _mm256_extracti128_si256(packed, 1));
  }
  return x;
}
#endif

// Rows asked for ahead of the one drawn.
constexpr int kRowsAhead = 2;

// An unscaled draw of a 32-bit premultiplied picture: Composite's "over"
// for each pixel of the one run of columns inside the source, row by row,
// with the destination's pixel size fixed; with kTinted, each source pixel
// tinted first.
template <int kDbpp, bool kTinted = false>
void BlendRows(Bitmap& dst, int x0, int y0, int x1, int y1, const Bitmap& src, int64_t dx, int64_t dy,
               const Tint& tint = Tint()) {
  const int64_t c0 = std::max<int64_t>(x0, -dx), c1 = std::min<int64_t>(x1, src.Width() - dx);
  if (c0 >= c1) return;
  const size_t runFirst = static_cast<size_t>(c0) * kDbpp, runBytes = static_cast<size_t>(c1 - c0) * kDbpp;
  for (int y = y0; y < y1; ++y) {
    // The destination's row two on is asked for meanwhile: drawn over a
    // large picture, each row of the run is a miss of the caches.
    if (y + kRowsAhead < y1) FetchBytes(dst.ScanLine(y + kRowsAhead) + runFirst, runBytes);
    const int64_t sy = y + dy;
    if (sy < 0 || sy >= src.Height()) continue;
    uint8_t* d = dst.ScanLine(y) + static_cast<size_t>(c0) * kDbpp;
    const uint8_t* s = src.ScanLine(static_cast<int>(sy)) + static_cast<size_t>(c0 + dx) * 4;
    int64_t x = c0;
#ifdef QUILL_HAVE_AVX2_BLEND
    if (kDbpp == 3 && kAvx2) {
      const int64_t done = BlendRun24Avx2<kTinted>(d, s, c1 - c0, tint);
      x += done;
      d += done * kDbpp;
      s += done * 4;
    }
#endif
    for (; x < c1; ++x, d += kDbpp, s += 4) {
      if (!kTinted) {
        Composite(d, kDbpp, s, 4, true);
        continue;
      }
      uint8_t tinted[4];
      TintedPixel(s, tint, tinted);
      Composite(d, kDbpp, tinted, 4, true);
    }
  }
}

// An unscaled draw of a 32-bit premultiplied picture over the covered
// pixels, destination pixel (x, y) taking source pixel (x + dx, y + dy);
// each source pixel tinted first when a tint is given.
void BlendUnscaled(Bitmap& dst, const Covered& c, const Bitmap& src, int64_t dx, int64_t dy, const Tint* tint) {
  const bool wide = dst.BytesPerPixel() == 4;
  if (tint == nullptr) {
    if (wide) BlendRows<4>(dst, c.x0, c.y0, c.x1, c.y1, src, dx, dy);
    else BlendRows<3>(dst, c.x0, c.y0, c.x1, c.y1, src, dx, dy);
  } else {
    if (wide) BlendRows<4, true>(dst, c.x0, c.y0, c.x1, c.y1, src, dx, dy, *tint);
    else BlendRows<3, true>(dst, c.x0, c.y0, c.x1, c.y1, src, dx, dy, *tint);
  }
}

// Copying a bitmap onto itself reads from a snapshot, so overlapping
// rectangles come out as if the source had been taken first.
void Blit(Bitmap& dst, const TRect& d, const Bitmap& src, const TRect& s, bool blend) {
  if (&dst == &src) {
    const Bitmap snapshot = src;
    BlitRows(dst, d, snapshot, s, blend);
    return;
  }
  BlitRows(dst, d, src, s, blend);
}

void BlitRows(Bitmap& dst, const TRect& d, const Bitmap& src, const TRect& s, bool blend) {
  // 64-bit extents: rectangles far outside the bitmap must not overflow.
  const int64_t dw = static_cast<int64_t>(d.Right) - d.Left, dh = static_cast<int64_t>(d.Bottom) - d.Top;
  const int64_t sw = static_cast<int64_t>(s.Right) - s.Left, sh = static_cast<int64_t>(s.Bottom) - s.Top;
  if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0 || src.Empty() || dst.Empty()) return;
  const int dbpp = dst.BytesPerPixel(), sbpp = src.BytesPerPixel();
  const Covered covered = CoveredPixels(dst, d.Left, d.Top, d.Right, d.Bottom);
  if (covered.Empty()) return;
  const auto [x0, y0, x1, y1] = covered;
  const bool same = dw == sw && dh == sh;
  if (same && dbpp == sbpp && (!blend || sbpp == 3)) {
    CopyRows(dst, x0, y0, x1, y1, src, static_cast<int64_t>(s.Left) - d.Left, static_cast<int64_t>(s.Top) - d.Top);
    return;
  }
  if (same && blend && sbpp == 4) {
    BlendUnscaled(dst, covered, src, static_cast<int64_t>(s.Left) - d.Left, static_cast<int64_t>(s.Top) - d.Top,
                  nullptr);
    return;
  }
  std::vector<int> sx(static_cast<size_t>(x1 - x0));
  for (int x = x0; x < x1; ++x) {
    const int64_t rx = static_cast<int64_t>(x) - d.Left;
    const int64_t sxx = s.Left + (same ? rx : rx * sw / dw);
    // Columns outside the source are marked -1 and left as they are.
    sx[static_cast<size_t>(x - x0)] = sxx < 0 || sxx >= src.Width() ? -1 : static_cast<int>(sxx);
  }
  for (int y = y0; y < y1; ++y) {
    const int64_t ry = static_cast<int64_t>(y) - d.Top;
    const int64_t syy = s.Top + (same ? ry : ry * sh / dh);
    if (syy < 0 || syy >= src.Height()) continue;
    const uint8_t* srow = src.ScanLine(static_cast<int>(syy));
    uint8_t* drow = dst.ScanLine(y);
    for (int x = x0; x < x1; ++x) {
      const int sxx = sx[static_cast<size_t>(x - x0)];
      if (sxx < 0) continue;
      Composite(drow + static_cast<size_t>(x) * dbpp, dbpp, srow + static_cast<size_t>(sxx) * sbpp, sbpp, blend);
    }
  }
}

}  // namespace

void Canvas::FillRect(const TRect& r) {
  const CanvasBrush& br = Brush();
  if (br.Style == BrushStyle::bsClear) return;
  Bitmap& b = *bmp_;
  const int x0 = std::max(std::min(r.Left, r.Right), 0), x1 = std::min(std::max(r.Left, r.Right), b.Width());
  const int y0 = std::max(std::min(r.Top, r.Bottom), 0), y1 = std::min(std::max(r.Top, r.Bottom), b.Height());
  const int bpp = b.BytesPerPixel();
  for (int y = y0; y < y1; ++y) {
    uint8_t* p = b.ScanLine(y) + static_cast<size_t>(x0) * bpp;
    for (int x = x0; x < x1; ++x, p += bpp) {
      PutBgr(p, br.Color);
      // GDI fills leave the alpha byte of a 32-bit surface at 0.
      if (bpp == 4) p[3] = 0;
    }
  }
}

void Canvas::CopyRect(const TRect& d, const Bitmap& src, const TRect& s) { Blit(*bmp_, d, src, s, false); }

void Canvas::Draw(int x, int y, const Bitmap& src) {
  Blit(*bmp_, Rect(x, y, x + src.Width(), y + src.Height()), src, Rect(0, 0, src.Width(), src.Height()), true);
}

void Canvas::DrawTinted(int x, int y, const Bitmap& src, TColor colour) {
  Bitmap& dst = *bmp_;
  if (src.Empty() || dst.Empty() || src.BytesPerPixel() != 4 || &src == &dst) return;
  const Covered c = CoveredPixels(dst, x, y, int64_t{x} + src.Width(), int64_t{y} + src.Height());
  if (c.Empty()) return;
  const Tint tint{GetRValue(colour), GetGValue(colour), GetBValue(colour)};
  BlendUnscaled(dst, c, src, -int64_t{x}, -int64_t{y}, &tint);
}

void Canvas::StretchDraw(const TRect& r, const Bitmap& src) {
  Blit(*bmp_, r, src, Rect(0, 0, src.Width(), src.Height()), true);
}

TColor Canvas::GetPixel(int x, int y) const { return bmp_->Pixel(x, y); }
void Canvas::SetPixel(int x, int y, TColor color) { bmp_->SetPixel(x, y, color); }

void Canvas::MoveTo(int x, int y) { bmp_->CanvasSettings().PenPos = Point(x, y); }


// ---------------------------------------------------------------------------
// Shapes, lines, flood fill and text.
//
// Geometry follows the platform. Polygon vertices and line ends are pixels;
// rectangle and ellipse boxes are corners, pixel (x, y) covering the unit
// square from (x, y) to (x + 1, y + 1), so a box's right and bottom edges are
// out. Fills take the left and top edges and leave the right and bottom ones
// out; outlines are drawn over the fill with the pen. On 32-bit bitmaps these operations
// leave the alpha byte at 0, as FillRect does.

namespace {

// n pixels of one colour from p on a 24-bit row: sixteen pixels are three
// sixteen-byte stores of the colour's repeating bytes.
void FillBgr(uint8_t* p, int n, uint8_t b, uint8_t g, uint8_t r) {
#if defined(__x86_64__) && defined(__GNUC__)
  constexpr int kBlock = 16;
  if (n >= kBlock) {
    alignas(16) uint8_t pattern[3 * kBlock];
    for (int i = 0; i < kBlock; ++i) {
      pattern[3 * i] = b;
      pattern[3 * i + 1] = g;
      pattern[3 * i + 2] = r;
    }
    const __m128i v0 = _mm_load_si128(reinterpret_cast<const __m128i*>(pattern));
    const __m128i v1 = _mm_load_si128(reinterpret_cast<const __m128i*>(pattern + 16));
    const __m128i v2 = _mm_load_si128(reinterpret_cast<const __m128i*>(pattern + 32));
    for (; n >= kBlock; n -= kBlock, p += 3 * kBlock) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v0);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 16), v1);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 32), v2);
    }
  }
#endif
  for (; n > 0; --n, p += 3) {
    p[0] = b;
    p[1] = g;
    p[2] = r;
  }
}

struct Span {
  Bitmap& bmp;
  int bpp;
  explicit Span(Bitmap& b) : bmp(b), bpp(b.BytesPerPixel()) {}
  // Fills columns x0..x1 - 1 of row y, clipped.
  void Fill(int y, int x0, int x1, TColor c) const {
    if (y < 0 || y >= bmp.Height()) return;
    x0 = std::max(x0, 0);
    x1 = std::min(x1, bmp.Width());
    if (x0 >= x1) return;
    const uint8_t b = static_cast<uint8_t>(GetBValue(c)), g = static_cast<uint8_t>(GetGValue(c)),
                  r = static_cast<uint8_t>(GetRValue(c));
    uint8_t* p = bmp.ScanLine(y) + static_cast<size_t>(x0) * bpp;
    if (bpp == 3) {
      FillBgr(p, x1 - x0, b, g, r);
    } else {
      for (int x = x0; x < x1; ++x, p += 4) { p[0] = b; p[1] = g; p[2] = r; p[3] = 0; }
    }
  }
  void Put(int x, int y, TColor c) const { Fill(y, x, x + 1, c); }
};

bool PenDraws(const CanvasPen& pen) { return pen.Style != PenStyle::psClear && pen.Width > 0; }
bool BrushFills(const CanvasBrush& brush) { return brush.Style != BrushStyle::bsClear; }

// A round pen tip of the given width, as row spans relative to the point:
// centred on the pixel for odd widths, on its top-left corner for even ones,
// so that a tip of width w covers w pixels across.
struct PenTip {
  int lo = 0;                  // first row offset
  std::vector<int> left, right;  // per row: columns left..right - 1
  explicit PenTip(int w) {
    const double c = (w % 2 == 1) ? 0.5 : 0.0;  // centre relative to the pixel corner
    const double r2 = (w / 2.0) * (w / 2.0);
    lo = -(w / 2);
    for (int dy = lo; dy < lo + w; ++dy) {
      const double yy = dy + 0.5 - c;
      int l = 0, rgt = 0;
      bool any = false;
      for (int dx = lo; dx < lo + w; ++dx) {
        const double xx = dx + 0.5 - c;
        if (xx * xx + yy * yy <= r2 + 1e-9) {
          if (!any) l = dx;
          rgt = dx + 1;
          any = true;
        }
      }
      left.push_back(any ? l : 0);
      right.push_back(any ? rgt : 0);
    }
  }
  void Stamp(const Span& s, int x, int y, TColor c) const {
    for (size_t i = 0; i < left.size(); ++i) s.Fill(y + lo + static_cast<int>(i), x + left[i], x + right[i], c);
  }
};

// Walks the line from (x0, y0) towards (x1, y1), leaving out the end point,
// and calls put(x, y) for each pixel whose position can reach the bitmap
// (within `pad` pixels of it). The minor coordinate at major step t is
// round-half-up of t * dMinor / dMajor, so the walk can start at the first
// step that matters: a line far outside the bitmap costs nothing.
template <typename Put>
void WalkLine(int x0, int y0, int x1, int y1, int width, int height, int pad, Put put) {
  const int64_t dx = static_cast<int64_t>(x1) - x0, dy = static_cast<int64_t>(y1) - y0;
  const int64_t adx = std::llabs(dx), ady = std::llabs(dy);
  const bool xMajor = adx >= ady;
  const int64_t M = xMajor ? adx : ady, m = xMajor ? ady : adx;
  if (M == 0) return;  // a line to its own start point draws nothing
  const int64_t sM = (xMajor ? dx : dy) < 0 ? -1 : 1, sm = (xMajor ? dy : dx) < 0 ? -1 : 1;
  const int64_t major0 = xMajor ? x0 : y0, minor0 = xMajor ? y0 : x0;
  const int64_t lo = -pad, hi = static_cast<int64_t>(xMajor ? width : height) + pad;  // major range [lo, hi)
  // Steps t in [0, M) with lo <= major0 + sM * t < hi.
  int64_t ta = 0, tb = M;
  if (sM > 0) {
    ta = std::max<int64_t>(ta, lo - major0);
    tb = std::min<int64_t>(tb, hi - major0);
  } else {
    ta = std::max<int64_t>(ta, major0 - hi + 1);
    tb = std::min<int64_t>(tb, major0 - lo + 1);
  }
  if (ta >= tb) return;
  const int64_t mlo = -pad, mhi = static_cast<int64_t>(xMajor ? height : width) + pad;
  int64_t q = 2 * ta * m + M;
  int64_t off = q / (2 * M), rem = q % (2 * M);
  for (int64_t t = ta; t < tb; ++t) {
    const int64_t major = major0 + sM * t, minor = minor0 + sm * off;
    if (minor >= mlo && minor < mhi) {
      if (xMajor) put(static_cast<int>(major), static_cast<int>(minor));
      else put(static_cast<int>(minor), static_cast<int>(major));
    }
    rem += 2 * m;
    if (rem >= 2 * M) { rem -= 2 * M; ++off; }
  }
}

void PenLine(Bitmap& bmp, const CanvasPen& pen, int x0, int y0, int x1, int y1) {
  if (!PenDraws(pen)) return;
  const Span s(bmp);
  if (pen.Width <= 1) {
    // The walk hands out only pixels on the bitmap: no clipping per pixel.
    const uint8_t b = static_cast<uint8_t>(GetBValue(pen.Color)), g = static_cast<uint8_t>(GetGValue(pen.Color)),
                  r = static_cast<uint8_t>(GetRValue(pen.Color));
    const int bpp = s.bpp;
    WalkLine(x0, y0, x1, y1, bmp.Width(), bmp.Height(), 0, [&](int x, int y) {
      uint8_t* p = bmp.ScanLine(y) + static_cast<size_t>(x) * bpp;
      p[0] = b; p[1] = g; p[2] = r;
      if (bpp == 4) p[3] = 0;
    });
    return;
  }
  const PenTip tip(pen.Width);
  WalkLine(x0, y0, x1, y1, bmp.Width(), bmp.Height(), pen.Width,
           [&](int x, int y) { tip.Stamp(s, x, y, pen.Color); });
}

// Even-odd ("alternate") fill of a polygon whose vertices are pixel centres:
// on each row, the crossings of the row with the edges, sorted, bound the
// filled runs, left end in and right end out. The outline drawn afterwards
// with the pen then meets the fill without a gap. An edge crosses the rows
// from its upper end (in) to its lower end (out); horizontal edges none.
//
// Polygons whose coordinates all lie within kExactCoordinate of the origin
// step each edge's crossing down the rows in integers, exactly. Larger ones
// compute the crossing in doubles, row by row; within that bound the double
// value always lands strictly between the same two integers as the exact one
// (or on it when it is whole), so both ways give the same pixels.
constexpr int kExactCoordinate = 1 << 20;

// The first column at or right of an edge crossing, kept in integers: at row
// y the crossing is x0 + (y - y0) * dx / dy with dy > 0; q is its ceiling
// minus x0 and r = q * dy - (y - y0) * dx, 0 <= r < dy.
struct EdgeStep {
  int top, bottom;  // rows top..bottom - 1
  int64_t x0, q, r, dy, stepQ, stepR;
  int Column() const { return static_cast<int>(x0 + q); }
  // Branch-free: the carry depends on the slope and is poorly predicted.
  void Advance() {
    r -= stepR;
    const int64_t carry = r < 0 ? 1 : 0;
    r += dy & -carry;
    q += stepQ + carry;
  }
};

// Floor division for a positive divisor.
inline int64_t FloorDiv(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// Small polygons (turned rectangles, triangles) keep their edges on the stack.
constexpr size_t kStackEdges = 8;

// Sorts a few values in place; the crossings of a row are usually two.
template <typename T>
inline void SortFew(T* v, size_t n) {
  for (size_t i = 1; i < n; ++i) {
    const T x = v[i];
    size_t j = i;
    for (; j > 0 && v[j - 1] > x; --j) v[j] = v[j - 1];
    v[j] = x;
  }
}

void FillPolygonExact(Bitmap& bmp, const TPoint* pts, size_t n, int y0, int y1, TColor color) {
  EdgeStep stackEdges[kStackEdges];
  int stackCols[kStackEdges], stackEnds[2 * kStackEdges];
  size_t stackActive[kStackEdges];
  std::vector<EdgeStep> heapEdges;
  std::vector<int> heapCols, heapEnds;
  std::vector<size_t> heapActive;
  EdgeStep* edges = stackEdges;
  int* cols = stackCols;
  int* ends = stackEnds;
  size_t* active = stackActive;
  if (n > kStackEdges) {
    heapEdges.resize(n);
    heapCols.resize(n);
    heapEnds.resize(2 * n);
    heapActive.resize(n);
    edges = heapEdges.data();
    cols = heapCols.data();
    ends = heapEnds.data();
    active = heapActive.data();
  }
  size_t ne = 0;
  for (size_t i = 0; i < n; ++i) {
    TPoint a = pts[i], b = pts[(i + 1) % n];
    if (a.Y == b.Y) continue;
    if (a.Y > b.Y) std::swap(a, b);
    if (b.Y <= y0 || a.Y >= y1) continue;
    EdgeStep& e = edges[ne++];
    e.top = std::max(a.Y, y0);
    e.bottom = std::min(b.Y, y1);
    e.x0 = a.X;
    e.dy = static_cast<int64_t>(b.Y) - a.Y;
    const int64_t dx = static_cast<int64_t>(b.X) - a.X;
    const int64_t k = static_cast<int64_t>(e.top) - a.Y;
    e.q = -FloorDiv(-k * dx, e.dy);  // ceiling of k * dx / dy
    e.r = e.q * e.dy - k * dx;
    e.stepQ = FloorDiv(dx, e.dy);
    e.stepR = dx - e.stepQ * e.dy;
  }
  // Rows between two consecutive edge ends are crossed by the same edges, so
  // the edges are picked once per band, not checked on every row.
  size_t nEnds = 0;
  for (size_t i = 0; i < ne; ++i) {
    ends[nEnds++] = edges[i].top;
    ends[nEnds++] = edges[i].bottom;
  }
  std::sort(ends, ends + nEnds);
  nEnds = static_cast<size_t>(std::unique(ends, ends + nEnds) - ends);
  const Span s(bmp);
  for (size_t band = 0; band + 1 < nEnds; ++band) {
    const int ya = ends[band], yb = ends[band + 1];
    size_t na = 0;
    for (size_t i = 0; i < ne; ++i)
      if (edges[i].top <= ya && edges[i].bottom >= yb) active[na++] = i;
    if (na == 2) {  // every convex shape: one run per row
      EdgeStep& e0 = edges[active[0]];
      EdgeStep& e1 = edges[active[1]];
      for (int y = ya; y < yb; ++y) {
        const int c0 = e0.Column(), c1 = e1.Column();
        e0.Advance();
        e1.Advance();
        s.Fill(y, std::min(c0, c1), std::max(c0, c1), color);
      }
      continue;
    }
    for (int y = ya; y < yb; ++y) {
      for (size_t i = 0; i < na; ++i) {
        EdgeStep& e = edges[active[i]];
        cols[i] = e.Column();
        e.Advance();
      }
      SortFew(cols, na);
      // Fill clips each run to the row.
      for (size_t k = 0; k + 1 < na; k += 2) s.Fill(y, cols[k], cols[k + 1], color);
    }
  }
}

void FillPolygonWide(Bitmap& bmp, const TPoint* pts, size_t n, int y0, int y1, TColor color) {
  const Span s(bmp);
  std::vector<double> xs;
  xs.reserve(n);
  for (int y = y0; y < y1; ++y) {
    const double yc = y;
    xs.clear();
    for (size_t i = 0; i < n; ++i) {
      const TPoint& a = pts[i];
      const TPoint& b = pts[(i + 1) % n];
      if (a.Y == b.Y) continue;
      const double ya = a.Y, yb = b.Y;
      if ((yc >= ya && yc < yb) || (yc >= yb && yc < ya)) {
        xs.push_back(a.X + (yc - ya) * (static_cast<double>(b.X) - a.X) / (yb - ya));
      }
    }
    std::sort(xs.begin(), xs.end());
    for (size_t k = 0; k + 1 < xs.size(); k += 2) {
      // Pixels x with xa <= x < xb.
      const double xa = std::ceil(xs[k]), xb = std::ceil(xs[k + 1]);
      const double lim = static_cast<double>(bmp.Width());
      const int ia = static_cast<int>(std::max(0.0, std::min(xa, lim)));
      const int ib = static_cast<int>(std::max(0.0, std::min(xb, lim)));
      s.Fill(y, ia, ib, color);
    }
  }
}

void FillPolygonEvenOdd(Bitmap& bmp, const TPoint* pts, size_t n, TColor color) {
  if (n < 3) return;
  int ymin = pts[0].Y, ymax = pts[0].Y;
  bool exact = true;
  for (size_t i = 0; i < n; ++i) {
    const TPoint& p = pts[i];
    ymin = std::min(ymin, p.Y);
    ymax = std::max(ymax, p.Y);
    exact = exact && std::abs(static_cast<int64_t>(p.X)) <= kExactCoordinate &&
            std::abs(static_cast<int64_t>(p.Y)) <= kExactCoordinate;
  }
  const int y0 = std::max(ymin, 0), y1 = std::min(ymax, bmp.Height());
  if (y0 >= y1) return;
  if (exact) FillPolygonExact(bmp, pts, n, y0, y1, color);
  else FillPolygonWide(bmp, pts, n, y0, y1, color);
}

// The half width of an ellipse with centre cy and radii rx, ry on the centre
// line of row y; negative when the row misses it.
inline double EllipseHalfWidth(double rx, double ry, double cy, int y) {
  if (rx <= 0 || ry <= 0) return -1;
  const double t = (y + 0.5 - cy) / ry;
  const double u = 1.0 - t * t;
  return u < 0 ? -1 : rx * std::sqrt(u);
}

// A coordinate kept within a margin around 0..limit, so boxes far larger
// than the bitmap convert to int without overflow.
inline int ClampToInt(double v, int limit) {
  return static_cast<int>(std::max(-2.0, std::min(v, static_cast<double>(limit) + 2.0)));
}

// Columns whose centres lie within cx +- h: [first, last), clamped around
// 0..width.
inline void CentredRun(double cx, double h, int width, int& first, int& last) {
  first = ClampToInt(std::ceil(cx - h - 0.5), width);
  last = ClampToInt(std::floor(cx + h - 0.5) + 1, width);
}

}  // namespace

void Canvas::LineTo(int x, int y) {
  const TPoint from = bmp_->CanvasSettings().PenPos;
  PenLine(*bmp_, Pen(), from.X, from.Y, x, y);
  MoveTo(x, y);
}

void Canvas::Polygon(const std::vector<TPoint>& points) { Polygon(points.data(), points.size()); }

void Canvas::Polygon(const TPoint* points, size_t n) {
  if (n == 0) return;
  if (BrushFills(Brush())) FillPolygonEvenOdd(*bmp_, points, n, Brush().Color);
  if (!PenDraws(Pen())) return;
  if (n == 1) {
    // A polygon of one point is a line of no length: nothing to outline.
    return;
  }
  for (size_t i = 0; i < n; ++i) {
    const TPoint& a = points[i];
    const TPoint& b = points[(i + 1) % n];
    PenLine(*bmp_, Pen(), a.X, a.Y, b.X, b.Y);
  }
}

void Canvas::Ellipse(int x1, int y1, int x2, int y2) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  if (x1 == x2 || y1 == y2) return;
  const bool fill = BrushFills(Brush()), outline = PenDraws(Pen());
  if (!fill && !outline) return;
  const double cx = (static_cast<double>(x1) + x2) / 2, cy = (static_cast<double>(y1) + y2) / 2;
  const double rx = (static_cast<double>(x2) - x1) / 2, ry = (static_cast<double>(y2) - y1) / 2;
  // The pen is centred on the box's ellipse; a one-pixel pen lies just inside it.
  const double w = outline ? Pen().Width : 0;
  const double grow = outline ? (w - 1) / 2 : 0;
  const double orx = rx + grow, ory = ry + grow;  // outer edge of the painted area
  const double irx = orx - w, iry = ory - w;      // inner edge of the outline
  const Span s(*bmp_);
  const int W = bmp_->Width(), H = bmp_->Height();
  const int ya = std::max(0, ClampToInt(std::floor(cy - ory) - 1, H));
  const int yb = std::min(H, ClampToInt(std::ceil(cy + ory) + 1, H));
  for (int y = ya; y < yb; ++y) {
    const double ho = EllipseHalfWidth(orx, ory, cy, y);
    if (ho < 0) continue;
    int oa, ob;
    CentredRun(cx, ho, W, oa, ob);
    if (oa >= ob) continue;
    const double hi = EllipseHalfWidth(irx, iry, cy, y);
    int ia = 0, ib = 0;
    if (hi >= 0) {
      CentredRun(cx, hi, W, ia, ib);
      ia = std::max(ia, oa);
      ib = std::min(ib, ob);
    }
    if (ia >= ib) {  // no interior on this row: all outline
      if (outline) s.Fill(y, oa, ob, Pen().Color);
      else if (fill) s.Fill(y, oa, ob, Brush().Color);
      continue;
    }
    if (fill) s.Fill(y, ia, ib, Brush().Color);
    if (outline) {
      s.Fill(y, oa, ia, Pen().Color);
      s.Fill(y, ib, ob, Pen().Color);
    }
  }
}

void Canvas::Rectangle(int x1, int y1, int x2, int y2) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  if (x1 == x2 || y1 == y2) return;
  const bool fill = BrushFills(Brush()), outline = PenDraws(Pen());
  const Span s(*bmp_);
  if (!outline) {
    if (fill) FillRect(Rect(x1, y1, x2, y2));
    return;
  }
  // The pen band is centred on the box edge; a one-pixel pen lies just inside.
  const int w = Pen().Width, e = (w - 1) / 2;
  // In 64 bits, then clamped around the bitmap: boxes may reach far outside.
  auto Cx = [&](int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, -2, bmp_->Width() + 2)); };
  auto Cy = [&](int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, -2, bmp_->Height() + 2)); };
  const int64_t e64 = e;
  const int ox1 = Cx(x1 - e64), oy1 = Cy(y1 - e64), ox2 = Cx(x2 + e64), oy2 = Cy(y2 + e64);
  const int ix1 = Cx(x1 - e64 + w), iy1 = Cy(y1 - e64 + w), ix2 = Cx(x2 + e64 - w), iy2 = Cy(y2 + e64 - w);
  const int ya = std::max(oy1, 0), yb = std::min(oy2, bmp_->Height());
  for (int y = ya; y < yb; ++y) {
    if (y < iy1 || y >= iy2 || ix1 >= ix2) {
      s.Fill(y, ox1, ox2, Pen().Color);
      continue;
    }
    s.Fill(y, ox1, ix1, Pen().Color);
    if (fill) s.Fill(y, ix1, ix2, Brush().Color);
    s.Fill(y, ix2, ox2, Pen().Color);
  }
}

void Canvas::FloodFill(int x, int y, TColor color, FillStyle style) {
  Bitmap& b = *bmp_;
  if (!BrushFills(Brush()) || x < 0 || y < 0 || x >= b.Width() || y >= b.Height()) return;
  const int w = b.Width(), h = b.Height(), bpp = b.BytesPerPixel();
  const TColor fillColor = Brush().Color & 0xFFFFFF;
  color &= 0xFFFFFF;
  auto At = [&](int px, int py) {
    const uint8_t* p = b.ScanLine(py) + static_cast<size_t>(px) * bpp;
    return RGB(p[2], p[1], p[0]);
  };
  const TColor seed = At(x, y);
  if (seed == fillColor) return;
  const bool surface = style == FillStyle::fsSurface;
  if (surface ? seed != color : seed == color) return;
  // In surface mode a filled pixel no longer has `color`, so the fill cannot
  // revisit it. In border mode the area may already hold the brush colour,
  // so a visited map keeps the walk finite.
  std::vector<uint64_t> visited;
  if (!surface) visited.assign((static_cast<size_t>(w) * h + 63) / 64, 0);
  auto Qualifies = [&](int px, int py) {
    if (!surface) {
      const size_t i = static_cast<size_t>(py) * w + px;
      if (visited[i >> 6] & (1ULL << (i & 63))) return false;
      return At(px, py) != color;
    }
    return At(px, py) == color;
  };
  const Span s(b);
  std::vector<TPoint> stack;
  stack.push_back(Point(x, y));
  while (!stack.empty()) {
    const TPoint p = stack.back();
    stack.pop_back();
    if (!Qualifies(p.X, p.Y)) continue;
    int l = p.X, r = p.X;
    while (l > 0 && Qualifies(l - 1, p.Y)) --l;
    while (r + 1 < w && Qualifies(r + 1, p.Y)) ++r;
    s.Fill(p.Y, l, r + 1, fillColor);
    if (!surface) {
      for (int k = l; k <= r; ++k) {
        const size_t i = static_cast<size_t>(p.Y) * w + k;
        visited[i >> 6] |= 1ULL << (i & 63);
      }
    }
    // One seed per qualifying run in the rows above and below.
    for (int ny : {p.Y - 1, p.Y + 1}) {
      if (ny < 0 || ny >= h) continue;
      bool inRun = false;
      for (int k = l; k <= r; ++k) {
        const bool q = Qualifies(k, ny);
        if (q && !inRun) stack.push_back(Point(k, ny));
        inRun = q;
      }
    }
  }
}

// ---------------------------------------------------------------------------
// The built-in bitmap font: 5 x 9 glyphs (7 rows above the baseline, 2 below)
// in cells 6 pixels wide and 10 high (one blank row on top), scaled by whole
// pixels with the font size. Bold doubles each stroke one pixel to the right.

namespace {

constexpr int kGlyphWidth = 5;
constexpr int kGlyphRows = 9;
constexpr int kCellWidth = 6;
constexpr int kCellHeight = 10;

struct GlyphSource {
  char ch;
  const char* rows;  // rows separated by '|', '#' lit; missing rows are blank
};

// clang-format off
constexpr GlyphSource kGlyphSources[] = {
  {' ', ""},
  {'0', " ### |#   #|#  ##|# # #|##  #|#   #| ### "},
  {'1', "  #  | ##  |  #  |  #  |  #  |  #  | ### "},
  {'2', " ### |#   #|    #|   # |  #  | #   |#####"},
  {'3', "#####|   # |  #  |   # |    #|#   #| ### "},
  {'4', "   # |  ## | # # |#  # |#####|   # |   # "},
  {'5', "#####|#    |#### |    #|    #|#   #| ### "},
  {'6', "  ## | #   |#    |#### |#   #|#   #| ### "},
  {'7', "#####|    #|   # |  #  | #   | #   | #   "},
  {'8', " ### |#   #|#   #| ### |#   #|#   #| ### "},
  {'9', " ### |#   #|#   #| ####|    #|   # | ##  "},
  {'A', " ### |#   #|#   #|#####|#   #|#   #|#   #"},
  {'B', "#### |#   #|#   #|#### |#   #|#   #|#### "},
  {'C', " ### |#   #|#    |#    |#    |#   #| ### "},
  {'D', "###  |#  # |#   #|#   #|#   #|#  # |###  "},
  {'E', "#####|#    |#    |#### |#    |#    |#####"},
  {'F', "#####|#    |#    |#### |#    |#    |#    "},
  {'G', " ### |#   #|#    |# ###|#   #|#   #| ####"},
  {'H', "#   #|#   #|#   #|#####|#   #|#   #|#   #"},
  {'I', " ### |  #  |  #  |  #  |  #  |  #  | ### "},
  {'J', "  ###|   # |   # |   # |   # |#  # | ##  "},
  {'K', "#   #|#  # |# #  |##   |# #  |#  # |#   #"},
  {'L', "#    |#    |#    |#    |#    |#    |#####"},
  {'M', "#   #|## ##|# # #|# # #|#   #|#   #|#   #"},
  {'N', "#   #|#   #|##  #|# # #|#  ##|#   #|#   #"},
  {'O', " ### |#   #|#   #|#   #|#   #|#   #| ### "},
  {'P', "#### |#   #|#   #|#### |#    |#    |#    "},
  {'Q', " ### |#   #|#   #|#   #|# # #|#  # | ## #"},
  {'R', "#### |#   #|#   #|#### |# #  |#  # |#   #"},
  {'S', " ####|#    |#    | ### |    #|    #|#### "},
  {'T', "#####|  #  |  #  |  #  |  #  |  #  |  #  "},
  {'U', "#   #|#   #|#   #|#   #|#   #|#   #| ### "},
  {'V', "#   #|#   #|#   #|#   #|#   #| # # |  #  "},
  {'W', "#   #|#   #|#   #|# # #|# # #|# # #| # # "},
  {'X', "#   #|#   #| # # |  #  | # # |#   #|#   #"},
  {'Y', "#   #|#   #| # # |  #  |  #  |  #  |  #  "},
  {'Z', "#####|    #|   # |  #  | #   |#    |#####"},
  {'a', "     |     | ### |    #| ####|#   #| ####"},
  {'b', "#    |#    |# ## |##  #|#   #|#   #|#### "},
  {'c', "     |     | ### |#    |#    |#   #| ### "},
  {'d', "    #|    #| ## #|#  ##|#   #|#   #| ####"},
  {'e', "     |     | ### |#   #|#####|#    | ### "},
  {'f', "  ## | #  #| #   |###  | #   | #   | #   "},
  {'g', "     |     | ####|#   #|#   #|#   #| ####|    #| ### "},
  {'h', "#    |#    |# ## |##  #|#   #|#   #|#   #"},
  {'i', "  #  |     | ##  |  #  |  #  |  #  | ### "},
  {'j', "   # |     |  ## |   # |   # |   # |   # |#  # | ##  "},
  {'k', "#    |#    |#  # |# #  |##   |# #  |#  # "},
  {'l', " ##  |  #  |  #  |  #  |  #  |  #  | ### "},
  {'m', "     |     |## # |# # #|# # #|# # #|# # #"},
  {'n', "     |     |# ## |##  #|#   #|#   #|#   #"},
  {'o', "     |     | ### |#   #|#   #|#   #| ### "},
  {'p', "     |     |#### |#   #|#   #|#   #|#### |#    |#    "},
  {'q', "     |     | ####|#   #|#   #|#   #| ####|    #|    #"},
  {'r', "     |     |# ## |##  #|#    |#    |#    "},
  {'s', "     |     | ####|#    | ### |    #|#### "},
  {'t', " #   | #   |###  | #   | #   | #  #|  ## "},
  {'u', "     |     |#   #|#   #|#   #|#  ##| ## #"},
  {'v', "     |     |#   #|#   #|#   #| # # |  #  "},
  {'w', "     |     |#   #|#   #|# # #|# # #| # # "},
  {'x', "     |     |#   #| # # |  #  | # # |#   #"},
  {'y', "     |     |#   #|#   #|#   #|#   #| ####|    #| ### "},
  {'z', "     |     |#####|   # |  #  | #   |#####"},
  {'%', "##   |##  #|   # |  #  | #   |#  ##|   ##"},
  {'.', "     |     |     |     |     | ##  | ##  "},
  {',', "     |     |     |     |     | ##  | ##  |  #  | #   "},
  {'-', "     |     |     |#####"},
  {'/', "    #|    #|   # |  #  | #   |#    |#    "},
  {':', "     | ##  | ##  |     | ##  | ##  "},
  {'(', "   # |  #  | #   | #   | #   |  #  |   # "},
  {')', " #   |  #  |   # |   # |   # |  #  | #   "},
  {'!', "  #  |  #  |  #  |  #  |  #  |     |  #  "},
  {'?', " ### |#   #|    #|   # |  #  |     |  #  "},
  {'+', "     |  #  |  #  |#####|  #  |  #  "},
  {'=', "     |     |#####|     |#####"},
  {'\'', "  #  |  #  | #   "},
  {'"', " # # | # # "},
  {'_', "     |     |     |     |     |     |     |#####"},
};
// clang-format on

// Glyph rows as bit masks (bit 0 = leftmost column), built once.
struct FontTable {
  std::array<std::array<uint8_t, kGlyphRows>, 128> rows{};
  std::array<bool, 128> known{};
  FontTable() {
    for (const GlyphSource& g : kGlyphSources) {
      const auto code = static_cast<unsigned char>(g.ch);
      known[code] = true;
      int row = 0, col = 0;
      for (const char* p = g.rows; *p && row < kGlyphRows; ++p) {
        if (*p == '|') { ++row; col = 0; continue; }
        if (*p == '#' && col < kGlyphWidth) rows[code][row] |= static_cast<uint8_t>(1u << col);
        ++col;
      }
    }
  }
};

const FontTable& GlyphTable() {
  static const FontTable table;
  return table;
}

// Whole-pixel scale of the font: 8 points (the default) is scale 1.
int FontScale(const CanvasFont& f) {
  const int size = std::abs(f.Size);
  const int pixels = (size * 96 + 36) / 72;
  return std::max(1, (pixels + kCellHeight / 2) / kCellHeight);
}

// The characters of a UTF-8 text as glyph codes: one per code point, '?'
// for anything the font does not have.
std::vector<unsigned char> GlyphCodes(const std::string& text) {
  std::vector<unsigned char> codes;
  codes.reserve(text.size());
  const FontTable& font = GlyphTable();
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if ((c & 0xC0) == 0x80) continue;  // continuation byte of a multi-byte character
    codes.push_back(c < 128 && font.known[c] ? c : static_cast<unsigned char>('?'));
  }
  return codes;
}

}  // namespace

int Canvas::TextWidth(const std::string& text) const {
  const CanvasFont& f = bmp_->CanvasSettings().Font;
  const int advance = (kCellWidth + (f.Bold ? 1 : 0)) * FontScale(f);
  return static_cast<int>(GlyphCodes(text).size()) * advance;
}

int Canvas::TextHeight(const std::string&) const {
  return kCellHeight * FontScale(bmp_->CanvasSettings().Font);
}

void Canvas::TextOut(int x, int y, const std::string& text) {
  const CanvasFont& f = Font();
  const int scale = FontScale(f);
  const int advance = (kCellWidth + (f.Bold ? 1 : 0)) * scale;
  const std::vector<unsigned char> codes = GlyphCodes(text);
  if (codes.empty()) return;
  const int64_t width = static_cast<int64_t>(codes.size()) * advance;
  if (BrushFills(Brush())) {
    const int64_t right = std::min<int64_t>(static_cast<int64_t>(x) + width, bmp_->Width());
    FillRect(Rect(x, y, static_cast<int>(right), y + kCellHeight * scale));
  }
  const Span s(*bmp_);
  const FontTable& font = GlyphTable();
  int64_t gx = x;
  for (const unsigned char code : codes) {
    if (gx >= bmp_->Width()) break;
    if (gx + advance > 0) {
      for (int row = 0; row < kGlyphRows; ++row) {
        unsigned bits = font.rows[code][row];
        if (f.Bold) bits |= bits << 1;
        if (!bits) continue;
        const int py = y + (row + 1) * scale;  // one blank row on top of the cell
        for (int col = 0; col < kGlyphWidth + 1; ++col) {
          if (!(bits & (1u << col))) continue;
          const int px = static_cast<int>(gx) + col * scale;
          for (int k = 0; k < scale; ++k) s.Fill(py + k, px, px + scale, f.Color);
        }
      }
    }
    gx += advance;
  }
}

}  // namespace quill
