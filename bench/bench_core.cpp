/*
 * Times two basic operations: filling a 4000 x 3000 bitmap with one colour, and drawing a number
 * from the runtime's random generator.
 */
#include <benchmark/benchmark.h>

#include "imaging/bitmap.h"
#include "imaging/runtime.h"

namespace {

void BM_BitmapFill12MP(benchmark::State& state) {
  quill::Bitmap b(4000, 3000);
  for (auto _ : state) {
    b.Fill(quill::RGB(1, 2, 3));
    benchmark::DoNotOptimize(b.Bits());
  }
  state.counters["MP/s"] = benchmark::Counter(12.0 * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BitmapFill12MP)->Unit(benchmark::kMillisecond);

void BM_Random(benchmark::State& state) {
  // The seed is global, so setting it here starts each run from the same state.
  quill::rt::RandomSeed = 1969;
  for (auto _ : state) benchmark::DoNotOptimize(quill::rt::Random(360));
}
BENCHMARK(BM_Random);

}  // namespace
