#include "effects/painting/brush_stamps.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include "imaging/builtin_pictures.h"
#include "imaging/cpu_features.h"
#include "imaging/resample.h"
#include "imaging/rotate.h"
#include "imaging/runtime.h"

namespace quill {

namespace {

const Bitmap* BuiltinBrush(int brush) {
  switch (brush) {
    case 0: return &Builtin(rt::Repository.Painting4Brush1);
    case 1: return &Builtin(rt::Repository.Painting4Brush2);
    case 2: return &Builtin(rt::Repository.Painting4Brush3);
    case 3: return &Builtin(rt::Repository.Painting4Brush4);
    default: return nullptr;
  }
}

// Alpha of every pixel times (255 - p) div 255; colours as stored.
void FadeAlpha(Bitmap& bmp, int p) {
  if (p == 0) return;  // alpha * 255 div 255 is alpha
  const int keep = 255 - p;
  for (int y = 0; y < bmp.Height(); ++y) {
    uint8_t* q = bmp.ScanLine(y);
    for (int x = 0; x < bmp.Width(); ++x, q += 4) q[3] = static_cast<uint8_t>(q[3] * keep / 255);
  }
}

// One row of the blend: count pixels of the turned brush s (32-bit) over
// the canvas d (bpp bytes a pixel).
void BlendRowPlain(const uint8_t* s, uint8_t* d, int count, int bpp, int red, int green, int blue) {
  for (int c = 0; c < count; ++c, s += 4, d += bpp) {
    const int a = s[3];
    if (a == 0) continue;
    const int na = 255 - a;
    const uint8_t sr = static_cast<uint8_t>((255 - s[2]) * red / 255);
    const uint8_t sg = static_cast<uint8_t>((255 - s[1]) * green / 255);
    const uint8_t sb = static_cast<uint8_t>((255 - s[0]) * blue / 255);
    d[2] = static_cast<uint8_t>((na * d[2] + sr * a) / 255);
    d[1] = static_cast<uint8_t>((na * d[1] + sg * a) / 255);
    d[0] = static_cast<uint8_t>((na * d[0] + sb * a) / 255);
  }
}

#if defined(__x86_64__) && defined(__GNUC__)
#define QUILL_HAVE_AVX2_BLEND 1
const bool kAvx2 = CpuHasAvx2();

// x div 255 in each 16-bit lane, exact for x up to 255 * 255: ((x + 1) *
// 257) >> 16 (checked for all of them).
__attribute__((target("avx2"))) inline __m256i Div255(__m256i x) {
  return _mm256_mulhi_epu16(_mm256_add_epi16(x, _mm256_set1_epi16(1)), _mm256_set1_epi16(257));
}

// BlendRowPlain over a 24-bit canvas, four pixels at a time, each channel
// in a 16-bit lane: the same sums and quotients. A pixel of alpha 0 comes
// out of the blend as it was ((255 * d) div 255), so a block's four pixels
// are written whole; blocks of four transparent pixels are passed over.
__attribute__((target("avx2"))) void BlendRow24Avx2(const uint8_t* s, uint8_t* d, int count, int red, int green,
                                                    int blue) {
  const __m256i full = _mm256_set1_epi16(255);
  const __m256i colour = _mm256_setr_epi16(static_cast<int16_t>(blue), static_cast<int16_t>(green),
                                           static_cast<int16_t>(red), 0, static_cast<int16_t>(blue),
                                           static_cast<int16_t>(green), static_cast<int16_t>(red), 0,
                                           static_cast<int16_t>(blue), static_cast<int16_t>(green),
                                           static_cast<int16_t>(red), 0, static_cast<int16_t>(blue),
                                           static_cast<int16_t>(green), static_cast<int16_t>(red), 0);
  // Each pixel's alpha into its four lanes.
  const __m256i alphas = _mm256_setr_epi8(6, 7, 6, 7, 6, 7, 6, 7, 14, 15, 14, 15, 14, 15, 14, 15,  //
                                          6, 7, 6, 7, 6, 7, 6, 7, 14, 15, 14, 15, 14, 15, 14, 15);
  // Four 24-bit pixels (12 bytes) into 32-bit places, and back.
  const __m128i spread = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
  const __m128i gather = _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
  int c = 0;
  for (; count - c >= 4; c += 4, s += 16, d += 12) {
    const __m128i brush = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
    if ((_mm_movemask_epi8(_mm_cmpeq_epi8(brush, _mm_setzero_si128())) & 0x8888) == 0x8888) continue;
    int32_t last;
    std::memcpy(&last, d + 8, 4);
    const __m128i canvas =
        _mm_insert_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(d)), last, 2);
    const __m256i sv = _mm256_cvtepu8_epi16(brush);
    const __m256i dv = _mm256_cvtepu8_epi16(_mm_shuffle_epi8(canvas, spread));
    const __m256i a = _mm256_shuffle_epi8(sv, alphas);
    const __m256i stroke = Div255(_mm256_mullo_epi16(_mm256_sub_epi16(full, sv), colour));
    const __m256i blended = Div255(_mm256_add_epi16(_mm256_mullo_epi16(_mm256_sub_epi16(full, a), dv),
                                                    _mm256_mullo_epi16(stroke, a)));
    const __m256i packed = _mm256_packus_epi16(blended, blended);
    const __m128i pixels = _mm_shuffle_epi8(_mm256_castsi256_si128(_mm256_permute4x64_epi64(packed, 0x08)), gather);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(d), pixels);
    const int32_t tail = _mm_extract_epi32(pixels, 2);
    std::memcpy(d + 8, &tail, 4);
  }
  BlendRowPlain(s, d, count - c, 3, red, green, blue);
}
#endif

}  // namespace

void PreparedStamp::BlendRows(Bitmap& canvas, int First, int Last) const {
  // T blended over the canvas with its top-left corner at (left_, top_),
  // each of T's colour channels c first coloured to (255 - c) * stroke
  // channel div 255. Pixels of alpha 0 leave the canvas alone, so only the
  // others are coloured, on the way; T itself is not changed.
  const Bitmap& T = turned_;
  if (canvas.Empty() || T.Empty()) return;
  const int bpp = canvas.BytesPerPixel();
  const int x0 = std::max(0, -left_), x1 = std::min(T.Width(), canvas.Width() - left_);
  const int y0 = std::max({0, -top_, First}), y1 = std::min({T.Height(), canvas.Height() - top_, Last});
  if (x0 >= x1) return;
  for (int r = y0; r < y1; ++r) {
    const uint8_t* s = T.ScanLine(r) + static_cast<size_t>(x0) * 4;
    uint8_t* d = canvas.ScanLine(top_ + r) + static_cast<size_t>(left_ + x0) * bpp;
#ifdef QUILL_HAVE_AVX2_BLEND
    if (kAvx2 && bpp == 3) {
      BlendRow24Avx2(s, d, x1 - x0, red_, green_, blue_);
      continue;
    }
#endif
    BlendRowPlain(s, d, x1 - x0, bpp, red_, green_, blue_);
  }
}

PreparedStamp PrepareBrushStamp(const Bitmap& Brush, double X, double Y, double Width, double Height, double Angle,
                                int Red, int Green, int Blue) {
  PreparedStamp stamp;
  const double fw = std::floor(Width), fh = std::floor(Height);
  // A stamp under one pixel (half-size replays of 1-pixel strokes) draws nothing.
  if (!(fw >= 1) || !(fh >= 1) || Brush.Empty()) return stamp;
  // The scaling only reads a 32-bit brush (it would convert any other
  // first), so a 32-bit brush is read where it is rather than copied at
  // every stamp; others are converted on a copy.
  Bitmap converted;
  if (Brush.Format() != PixelFormat::pf32bit) {
    converted = Brush;
    converted.SetPixelFormat(PixelFormat::pf32bit);
  }
  Bitmap& source = Brush.Format() == PixelFormat::pf32bit ? const_cast<Bitmap&>(Brush) : converted;
  Bitmap scaled;
  scaled.SetPixelFormat(PixelFormat::pf32bit);
  scaled.SetSize(static_cast<int>(fw), static_cast<int>(fh));
  ResizeBitmap32(source, scaled);
  FadeAlpha(scaled, rt::Form4.TrackBar3.Position());
  const int degrees = static_cast<int>(std::floor(Angle));
  // The turned stamp: the turns fill what the brush does not cover with
  // transparent black whatever the bitmap held.
  if (rt::Form1.PlgBltRotationOK) {
    RotateBitmapPlgBlt(scaled, static_cast<float>(degrees), true, clBlack);
    stamp.turned_ = std::move(scaled);
  } else {
    stamp.turned_.CanvasSettings().Brush.Color = clBlack;
    RotateBitmapAlpha(scaled, stamp.turned_, degrees);
  }
  const Bitmap& T = stamp.turned_;
  stamp.left_ = static_cast<int>(std::floor(X)) - T.Width() / 2;
  stamp.top_ = static_cast<int>(std::floor(Y)) - T.Height() / 2;
  stamp.red_ = Red;
  stamp.green_ = Green;
  stamp.blue_ = Blue;
  return stamp;
}

void StampBrushPicture(const Bitmap& Brush, double X, double Y, double Width, double Height, double Angle,
                       Bitmap& Canvas, int Red, int Green, int Blue) {
  if (Canvas.Empty()) return;
  const PreparedStamp stamp = PrepareBrushStamp(Brush, X, Y, Width, Height, Angle, Red, Green, Blue);
  stamp.BlendRows(Canvas, 0, stamp.Rows());
}

PreparedStamp PrepareBuiltinStamp(double X, double Y, double Width, double Height, double Angle, int Red, int Green,
                                  int Blue, int Brush) {
  const Bitmap* b = BuiltinBrush(Brush);
  if (b == nullptr) return PreparedStamp();
  return PrepareBrushStamp(*b, X, Y, Width, Height, Angle, Red, Green, Blue);
}

PreparedStamp PrepareCustomStamp(double X, double Y, double Width, double Height, double Angle, int Red, int Green,
                                 int Blue, int Brush) {
  const auto& list = rt::CustBrushForm.CustomBrushes;
  if (Brush < 0 || static_cast<size_t>(Brush) >= list.size()) return PreparedStamp();
  rt::Repository.Painting4Brush = list[static_cast<size_t>(Brush)];
  return PrepareBrushStamp(rt::Repository.Painting4Brush, X, Y, Width, Height, Angle, Red, Green, Blue);
}

void StampBuiltinBrush(double X, double Y, double Width, double Height, double Angle, Bitmap& Canvas, int Red,
                       int Green, int Blue, int Brush) {
  if (Canvas.Empty()) return;
  const PreparedStamp stamp = PrepareBuiltinStamp(X, Y, Width, Height, Angle, Red, Green, Blue, Brush);
  stamp.BlendRows(Canvas, 0, stamp.Rows());
}

void StampCustomBrush(double X, double Y, double Width, double Height, double Angle, Bitmap& Canvas, int Red,
                      int Green, int Blue, int Brush) {
  // Prepared even for an empty canvas: the repository keeps the brush all the same.
  const PreparedStamp stamp = PrepareCustomStamp(X, Y, Width, Height, Angle, Red, Green, Blue, Brush);
  stamp.BlendRows(Canvas, 0, stamp.Rows());
}

}  // namespace quill
