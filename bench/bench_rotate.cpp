// Rotations of a 12-megapixel picture by 30 degrees through each routine, and
// the two quarter turns.
#include <benchmark/benchmark.h>

#include "imaging/bitmap.h"
#include "imaging/rotate.h"
#include "imaging/runtime.h"

namespace {

using namespace quill;

// The rotation benchmarks share one synthetic picture, built before the timing starts, and report
// their speed through Megapixels. Routines with a separate destination keep it between iterations,
// so only the first run starts from an empty bitmap. Those that rotate in place need more care,
// since each run changes its own input: one gets a fresh copy every time, the other simply keeps
// turning the same picture.
constexpr int kWidth = 4000;
constexpr int kHeight = 3000;
constexpr int kAngle = 30;

Bitmap Picture(PixelFormat format) {
  Bitmap b(kWidth, kHeight, format);
  const int bpp = b.BytesPerPixel();
  for (int y = 0; y < kHeight; ++y) {
    uint8_t* p = b.ScanLine(y);
    for (int x = 0; x < kWidth; ++x, p += bpp) {
      // The casts keep the low byte, so the pattern repeats every 256 pixels: x = 300, y = 5 gives
      // 44, 5 and 41.
      p[0] = static_cast<uint8_t>(x);
      p[1] = static_cast<uint8_t>(y);
      p[2] = static_cast<uint8_t>(x ^ y);
      // Only 32-bit pixels have a fourth byte; in a 24-bit row this write would land in the next
      // pixel, or past the row's last one. 255 makes the picture fully opaque.
      if (bpp == 4) p[3] = 255;
    }
  }
  return b;
}

void Megapixels(benchmark::State& state) {
  // Each iteration counts as 12 megapixels, and kIsRate divides the total by the elapsed time: ten
  // runs in one second give 120.
  state.counters["MP/s"] =
      benchmark::Counter(kWidth * kHeight / 1e6 * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate);
}

void BM_RotateWithProgress12MP(benchmark::State& state) {
  const Bitmap src = Picture(PixelFormat::pf24bit);
  Bitmap dst;
  for (auto _ : state) {
    RotateWithProgress(src, dst, kAngle);
    benchmark::DoNotOptimize(dst.Bits());
  }
  Megapixels(state);
}
BENCHMARK(BM_RotateWithProgress12MP)->Unit(benchmark::kMillisecond);

void BM_RotateBitmapChecked12MP(benchmark::State& state) {
  const Bitmap src = Picture(PixelFormat::pf24bit);
  Bitmap dst;
  for (auto _ : state) {
    RotateBitmapChecked(src, dst, kAngle);
    benchmark::DoNotOptimize(dst.Bits());
  }
  Megapixels(state);
}
BENCHMARK(BM_RotateBitmapChecked12MP)->Unit(benchmark::kMillisecond);

void BM_RotateBitmapAlpha12MP(benchmark::State& state) {
  const Bitmap src = Picture(PixelFormat::pf32bit);
  Bitmap dst;
  for (auto _ : state) {
    RotateBitmapAlpha(src, dst, kAngle);
    benchmark::DoNotOptimize(dst.Bits());
  }
  Megapixels(state);
}
BENCHMARK(BM_RotateBitmapAlpha12MP)->Unit(benchmark::kMillisecond);

void BM_RotateBitmapFixed12MP(benchmark::State& state) {
  Bitmap src = Picture(PixelFormat::pf32bit);
  Bitmap dst;
  for (auto _ : state) {
    RotateBitmapFixed(src, dst, kAngle, clWhite);
    benchmark::DoNotOptimize(dst.Bits());
  }
  Megapixels(state);
}
BENCHMARK(BM_RotateBitmapFixed12MP)->Unit(benchmark::kMillisecond);

void BM_RotateBitmapPlgBlt12MP(benchmark::State& state) {
  const Bitmap src = Picture(PixelFormat::pf24bit);
  for (auto _ : state) {
    state.PauseTiming();
    // The routine overwrites its bitmap, so each run gets an unrotated copy, made while the clock
    // is paused.
    Bitmap bmp = src;
    state.ResumeTiming();
    RotateBitmapPlgBlt(bmp, static_cast<float>(kAngle), true, clBlack);
    benchmark::DoNotOptimize(bmp.Bits());
  }
  Megapixels(state);
}
BENCHMARK(BM_RotateBitmapPlgBlt12MP)->Unit(benchmark::kMillisecond);

void BM_Rotate90Copy12MP(benchmark::State& state) {
  const Bitmap src = Picture(PixelFormat::pf24bit);
  Bitmap dst;
  for (auto _ : state) {
    Rotate90Copy(1, src, dst);
    benchmark::DoNotOptimize(dst.Bits());
  }
  Megapixels(state);
}
BENCHMARK(BM_Rotate90Copy12MP)->Unit(benchmark::kMillisecond);

void BM_Rotate90InPlace12MP(benchmark::State& state) {
  Bitmap bmp = Picture(PixelFormat::pf24bit);
  for (auto _ : state) {
    // Each run turns the previous result, so width and height swap every time, but the pixel count
    // and with it the MP/s figure stay valid.
    Rotate90InPlace(bmp, 90);
    benchmark::DoNotOptimize(bmp.Bits());
  }
  Megapixels(state);
}
BENCHMARK(BM_Rotate90InPlace12MP)->Unit(benchmark::kMillisecond);

void BM_CheckPlgBltRotation(benchmark::State& state) {
  for (auto _ : state) {
    // The fixed seed gives every check the same starting random state, so the iterations do
    // comparable work.
    rt::RandomSeed = 0;
    benchmark::DoNotOptimize(CheckPlgBltRotation());
  }
}
BENCHMARK(BM_CheckPlgBltRotation)->Unit(benchmark::kMicrosecond);

}  // namespace
