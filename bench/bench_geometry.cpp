// Median filters (radius 1, 3, 7 on 1 and 12 megapixels: the time per pixel
// must grow with the radius, not with its square) and bilinear halving and
// doubling of 12 megapixels.
#include <benchmark/benchmark.h>

#include "bench/bench_photo.h"
#include "imaging/bitmap.h"
#include "imaging/median.h"
#include "imaging/resample.h"
#include "imaging/runtime.h"

namespace {

using quill::Bitmap;
using namespace quill::bench;

// Arguments: radius, megapixels (1 -> 1155 x 866, 12 -> 4000 x 3000).
void Size(benchmark::State& state, int& w, int& h) {
  if (state.range(1) == 12) { w = kFullWidth; h = kFullHeight; }
  else { w = 1155; h = 866; }
}

void SetCounters(benchmark::State& state, int w, int h) {
  state.counters["ns/pixel"] = benchmark::Counter(static_cast<double>(w) * h * static_cast<double>(state.iterations()),
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert,
                                                  benchmark::Counter::kIs1000);
}

// MedianFilterHist with Size = 2 * radius + 1; its sides stop at 11
// (radius 5), so radius 7 is measured on the plain filter only.
void BM_MedianFilterHist(benchmark::State& state) {
  int w, h;
  Size(state, w, h);
  const Bitmap src = Photo(w, h);
  Bitmap dst(w, h);
  const int size = 2 * static_cast<int>(state.range(0)) + 1;
  for (auto _ : state) {
    quill::MedianFilterHist(src, dst, size, 1, 1);
    benchmark::DoNotOptimize(dst.Bits());
  }
  SetCounters(state, w, h);
}
BENCHMARK(BM_MedianFilterHist)->ArgsProduct({{1, 3, 5}, {1, 12}})->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_MedianFilter(benchmark::State& state) {
  int w, h;
  Size(state, w, h);
  const Bitmap src = Photo(w, h);
  const int size = 2 * static_cast<int>(state.range(0)) + 1;
  for (auto _ : state) {
    Bitmap r = quill::MedianFilter(src, size);
    benchmark::DoNotOptimize(r.Bits());
  }
  SetCounters(state, w, h);
}
BENCHMARK(BM_MedianFilter)->ArgsProduct({{1, 3, 7}, {1, 12}})->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ResizeBilinear(benchmark::State& state) {
  const Bitmap src = Photo(kFullWidth, kFullHeight);
  const bool doubling = state.range(0) == 2;
  Bitmap dst(doubling ? 8000 : 2000, doubling ? 6000 : 1500);
  for (auto _ : state) {
    quill::ResizeBilinear(src, dst);
    benchmark::DoNotOptimize(dst.Bits());
  }
  SetCounters(state, dst.Width(), dst.Height());
}
// Argument 1 halves, 2 doubles a 12-megapixel picture.
BENCHMARK(BM_ResizeBilinear)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace
