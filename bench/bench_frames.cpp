// The frame renderers on a 12-megapixel drawing: the realistic frame (the
// moulding resampled to about 20 megapixels around it), the coloured frame
// with its shift, the custom frame and the triptych; and the painting of
// the largest built-in moulding on its first use.
#include <benchmark/benchmark.h>

#include "bench/bench_photo.h"
#include "effects/frames/frame_renderers.h"
#include "imaging/builtin_frames.h"
#include "imaging/runtime.h"

namespace {

using quill::Bitmap;
using namespace quill::bench;

void SetCounters(benchmark::State& state) {
  // Counts the pixels of the drawing, not of the framed result, so the rates of the different
  // frames share one base.
  state.counters["MP/s"] = benchmark::Counter(static_cast<double>(kFullWidth) * kFullHeight * state.iterations() / 1e6,
                                              benchmark::Counter::kIsRate);
}

void BM_AddFrame(benchmark::State& state) {
  const Bitmap drawing = Photo(kFullWidth, kFullHeight);
  quill::RealisticFramePicture(static_cast<int>(state.range(0)));  // painted before timing
  for (auto _ : state) {
    // AddFrame changes the bitmap it is given, so each pass needs a fresh copy; without it the
    // second pass would frame an already framed picture. The copy is part of the time.
    Bitmap b = drawing;
    quill::AddFrame(b, static_cast<int>(state.range(0)));
    benchmark::DoNotOptimize(b.Bits());
  }
  SetCounters(state);
}
// The arguments are frame numbers, not megapixels. The fixed count of 2 replaces the library's own
// choice of how many iterations to run.
BENCHMARK(BM_AddFrame)->Arg(1)->Arg(12)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_AddColorFrame(benchmark::State& state) {
  const Bitmap drawing = Photo(kFullWidth, kFullHeight);
  quill::ColoredFramePicture(1);
  // The shift is read from global sliders, so both are set before the loop; they keep these
  // positions afterwards.
  quill::rt::Form5.TrackBar1.SetPosition(60);
  quill::rt::Form5.TrackBar3.SetPosition(-40);
  for (auto _ : state) {
    Bitmap b = drawing;
    quill::AddColorFrame(b, 1);
    benchmark::DoNotOptimize(b.Bits());
  }
  SetCounters(state);
}
BENCHMARK(BM_AddColorFrame)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_AddCustomFrame(benchmark::State& state) {
  const Bitmap drawing = Photo(kFullWidth, kFullHeight);
  quill::CustomFramePicture();
  for (auto _ : state) {
    // AddCustomFrame takes no arguments and works on this global picture, so the drawing is put
    // back before each call and the result is read from the same place.
    quill::rt::Form1.Image2 = drawing;
    quill::AddCustomFrame();
    benchmark::DoNotOptimize(quill::rt::Form1.Image2.Bits());
  }
  SetCounters(state);
}
BENCHMARK(BM_AddCustomFrame)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_AddTriptychFrame(benchmark::State& state) {
  const Bitmap drawing = Photo(kFullWidth, kFullHeight);
  for (auto _ : state) {
    Bitmap b = drawing;
    quill::AddTriptychFrame(b, 150);
    benchmark::DoNotOptimize(b.Bits());
  }
  SetCounters(state);
}
BENCHMARK(BM_AddTriptychFrame)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_PaintLargestMoulding(benchmark::State& state) {
  for (auto _ : state) {
    Bitmap b = quill::MakeFrame6();
    benchmark::DoNotOptimize(b.Bits());
  }
}
// A single iteration reports the cost of one painting instead of an average over several.
BENCHMARK(BM_PaintLargestMoulding)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
