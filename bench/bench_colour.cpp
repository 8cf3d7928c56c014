// Point adjustments, neighbourhood filters and the finishing step at 1 and 12
// megapixels, with a plain copy of the picture as the yardstick.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <functional>

#include "bench/bench_photo.h"
#include "imaging/bitmap.h"
#include "imaging/colour.h"
#include "imaging/filters.h"
#include "imaging/finishing.h"
#include "imaging/runtime.h"

namespace {

using namespace quill;
using namespace quill::bench;

// Only the argument 1 selects the small picture, 1000 x 1000 or exactly one megapixel; any other
// value gives the full size.
int WidthFor(int64_t mp) { return mp == 1 ? 1000 : kFullWidth; }
int HeightFor(int64_t mp) { return mp == 1 ? 1000 : kFullHeight; }

// An operation on a picture, in place; the picture is made once.
void RunInPlace(benchmark::State& state, const std::function<void(Bitmap&)>& op) {
  const int w = WidthFor(state.range(0)), h = HeightFor(state.range(0));
  Bitmap bmp = Photo(w, h);
  for (auto _ : state) {
    // The picture is not restored between iterations, so each pass works on the result of the one
    // before. That keeps a copy out of the measured time, but the content drifts away from the
    // photograph as the passes add up.
    op(bmp);
    benchmark::DoNotOptimize(bmp.Bits());
  }
  CountMegapixels(state, w, h);
}

// An operation from a source into a destination.
void RunSrcDst(benchmark::State& state, const std::function<void(const Bitmap&, Bitmap&)>& op) {
  const int w = WidthFor(state.range(0)), h = HeightFor(state.range(0));
  // The source is const, so every iteration reads the same pixels. The destination is allocated
  // once, ahead of the loop, and keeps the previous result when the next pass begins.
  const Bitmap src = Photo(w, h);
  Bitmap dst(w, h);
  for (auto _ : state) {
    op(src, dst);
    benchmark::DoNotOptimize(dst.Bits());
  }
  CountMegapixels(state, w, h);
}

void BM_CopyPicture(benchmark::State& state) {
  RunSrcDst(state, [](const Bitmap& s, Bitmap& d) {
    // Copies row by row, 3 bytes per pixel, so a row of 1000 pixels moves 3000 bytes and any
    // padding after it is left alone.
    for (int y = 0; y < s.Height(); ++y) std::memcpy(d.ScanLine(y), s.ScanLine(y), static_cast<size_t>(s.Width()) * 3);
  });
}
void BM_InvertBitmap(benchmark::State& state) { RunInPlace(state, [](Bitmap& b) { InvertBitmap(b); }); }
void BM_AdjustBrightness(benchmark::State& state) {
  // Alternating signs keep the picture from saturating to white.
  int sign = 1;
  // The capture by reference lets the flipped sign survive from one call to the next: the steps
  // run +20, -20, +20 and so on.
  RunInPlace(state, [&](Bitmap& b) {
    AdjustBrightness(b, 20 * sign);
    sign = -sign;
  });
}
void BM_AdjustContrast(benchmark::State& state) { RunInPlace(state, [](Bitmap& b) { AdjustContrast(b, 128, 10); }); }
void BM_AdjustSaturation(benchmark::State& state) { RunInPlace(state, [](Bitmap& b) { AdjustSaturation(b, 30); }); }
void BM_ComputeAverageColour(benchmark::State& state) { RunInPlace(state, [](Bitmap& b) { ComputeAverageColour(b); }); }
void BM_ApplyVibrance(benchmark::State& state) {
  RunSrcDst(state, [](const Bitmap& s, Bitmap& d) { ApplyVibrance(s, d, 55); });
}
void BM_BoostSaturationLightness(benchmark::State& state) {
  RunSrcDst(state, [](const Bitmap& s, Bitmap& d) { BoostSaturationLightness(s, d, 0, 0, 0, 0, 0); });
}
void BM_BoxBlur3x3(benchmark::State& state) { RunInPlace(state, [](Bitmap& b) { BoxBlur3x3(b); }); }
void BM_SoftenBlur(benchmark::State& state) { RunInPlace(state, [](Bitmap& b) { SoftenBlur(b); }); }
void BM_Sharpen3x3(benchmark::State& state) { RunInPlace(state, [](Bitmap& b) { Sharpen3x3(b); }); }
// The same bitmap is passed as both source and destination, which is what makes this an in-place
// run.
void BM_AdaptiveSharpen(benchmark::State& state) { RunInPlace(state, [](Bitmap& b) { AdaptiveSharpen(b, b, 20); }); }
void BM_LocalContrast(benchmark::State& state) { RunInPlace(state, [](Bitmap& b) { LocalContrast(b, 30); }); }
void BM_EnhanceDetail(benchmark::State& state) { RunInPlace(state, [](Bitmap& b) { EnhanceDetail(b, 30); }); }
void BM_ApplyFinishing(benchmark::State& state) {
  // These are settings in global form objects, made before the timed loop starts. Nothing here
  // puts them back, so they stay in force for later benchmarks in the same process until something
  // resets them.
  rt::Form1.Image4 = Photo(256, 256);
  rt::Form4.CheckBox2.Checked = true;
  rt::Form4.CheckBox3.Checked = true;
  rt::Form4.TextureList.ItemIndex = 1;
  RunSrcDst(state, [](const Bitmap& s, Bitmap& d) { ApplyFinishing(s, d); });
}

// The argument is the megapixel count that WidthFor and HeightFor turn into a size, and ArgName
// puts it in the row's name, as in BM_InvertBitmap/MP:12. A new benchmark function must be listed
// below to be run at all.
#define QUILL_COLOUR_BENCH(fn) BENCHMARK(fn)->Arg(1)->Arg(12)->ArgName("MP")->Unit(benchmark::kMillisecond)
QUILL_COLOUR_BENCH(BM_CopyPicture);
QUILL_COLOUR_BENCH(BM_InvertBitmap);
QUILL_COLOUR_BENCH(BM_AdjustBrightness);
QUILL_COLOUR_BENCH(BM_AdjustContrast);
QUILL_COLOUR_BENCH(BM_AdjustSaturation);
QUILL_COLOUR_BENCH(BM_ComputeAverageColour);
QUILL_COLOUR_BENCH(BM_ApplyVibrance);
QUILL_COLOUR_BENCH(BM_BoostSaturationLightness);
QUILL_COLOUR_BENCH(BM_BoxBlur3x3);
QUILL_COLOUR_BENCH(BM_SoftenBlur);
QUILL_COLOUR_BENCH(BM_Sharpen3x3);
QUILL_COLOUR_BENCH(BM_AdaptiveSharpen);
QUILL_COLOUR_BENCH(BM_LocalContrast);
QUILL_COLOUR_BENCH(BM_EnhanceDetail);
QUILL_COLOUR_BENCH(BM_ApplyFinishing);

}  // namespace
