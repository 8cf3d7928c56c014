// The pool's hand-over: one small job (eight ranges of about two
// microseconds each) started and waited for, over and over, as the effects'
// windows and batches do thousands of times a run. With one thread the
// ranges run on the caller; with more, the time beyond an eighth of the
// one-thread figure is what waking, sharing out and waiting costs. The
// second row puts about 250 microseconds of the caller's own work before
// each job, as the effects' serial steps between two windows do: the
// helpers have gone to sleep by then and must be woken.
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

// The job, after OwnWork calls of Work on the caller alone.
void HandOver(benchmark::State& state, int OwnWork) {
  SetThreadCount(static_cast<int>(state.range(0)));
  uint32_t own = 0;
  struct alignas(64) Sum {
    uint32_t v = 0;
  } sums[8];
  for (auto _ : state) {
    for (int i = 0; i < OwnWork; ++i) own = Work(own);
    ParallelFor(0, 8, 1, [&](int first, int last) {
      for (int i = first; i < last; ++i) sums[i].v = Work(sums[i].v + static_cast<uint32_t>(i));
    });
  }
  benchmark::DoNotOptimize(sums);
  benchmark::DoNotOptimize(own);
  SetThreadCount(0);
}

void BM_ParallelForHandOver(benchmark::State& state) { HandOver(state, 0); }
void BM_ParallelForHandOverAfterPause(benchmark::State& state) { HandOver(state, 100); }

BENCHMARK(BM_ParallelForHandOver)->Arg(1)->Arg(8)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ParallelForHandOverAfterPause)->Arg(1)->Arg(8)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace
