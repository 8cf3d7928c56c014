// The pool's hand-over: one small job (eight ranges of about two
// microseconds each) started and waited for, over and over, as the effects'
// windows and batches do thousands of times a run. With one thread the
// ranges run on the caller; with more, the time beyond an eighth of the
// one-thread figure is what waking, sharing out and waiting costs.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "imaging/parallel.h"

namespace {

using namespace quill;

// About two microseconds of arithmetic that cannot be folded away.
uint32_t Work(uint32_t v) {
  for (int i = 0; i < 2000; ++i) v = v * 1664525u + 1013904223u;
  return v;
}

void BM_ParallelForHandOver(benchmark::State& state) {
  SetThreadCount(static_cast<int>(state.range(0)));
  struct alignas(64) Sum {
    uint32_t v = 0;
  } sums[8];
  for (auto _ : state) {
    ParallelFor(0, 8, 1, [&](int first, int last) {
      for (int i = first; i < last; ++i) sums[i].v = Work(sums[i].v + static_cast<uint32_t>(i));
    });
  }
  benchmark::DoNotOptimize(sums);
  SetThreadCount(0);
}

BENCHMARK(BM_ParallelForHandOver)->Arg(1)->Arg(8)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace
