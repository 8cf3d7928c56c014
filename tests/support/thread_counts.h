// The thread-equality checks shared by the effect tests: whatever the
// number of threads, a run must give what it gives with one thread alone
// (the same bytes, generator, pumps, progress, strokes...). A test says how
// to run one case and what to record of it; these run it at every count of
// kThreadCounts and compare each result with the one-thread result.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "imaging/parallel.h"

namespace quill::test {

// One thread first (the reference), then a count that leaves the ranges
// uneven, then more threads than many small pictures have ranges.
inline constexpr int kThreadCounts[] = {1, 3, 8};

// Forces the number of threads for a scope. On leaving it the pool goes
// back to its default count, also when a failure or an exception ends the
// test early, so the next test does not run at a forced count.
class ThreadCountGuard {
 public:
  explicit ThreadCountGuard(int count) { SetThreadCount(count); }
  ~ThreadCountGuard() { SetThreadCount(0); }
  ThreadCountGuard(const ThreadCountGuard&) = delete;
  ThreadCountGuard& operator=(const ThreadCountGuard&) = delete;
};

// What most effects' runs are compared by.
struct EffectRun {
  uint64_t picture = 0;    // PixelHash of the result
  uint32_t seed = 0;       // the run-time generator after the run
  int pumps = 0;           // message pumps
  std::vector<int> shown;  // the progress percentages shown, in order
};

// Expects a result to be the reference: with EXPECT_EQ, or field by field
// for an EffectRun so that a failure names what differs.
template <class T>
void ExpectSame(const T& got, const T& want) {
  EXPECT_EQ(got, want);
}
inline void ExpectSame(const EffectRun& got, const EffectRun& want) {
  EXPECT_EQ(got.picture, want.picture) << "picture";
  EXPECT_EQ(got.seed, want.seed) << "generator";
  EXPECT_EQ(got.pumps, want.pumps) << "pumps";
  EXPECT_EQ(got.shown, want.shown) << "progress";
}

struct ExpectSameByDefault {
  template <class T>
  void operator()(const T& got, const T& want) const {
    ExpectSame(got, want);
  }
};

// Calls run() once at each of kThreadCounts, in that order, and expects
// every result to be the one-thread result: expectSame(result, reference).
// Failures, inside run too, are traced with the thread count. Returns the
// one-thread result.
template <class Run, class Expect = ExpectSameByDefault>
auto ExpectSameAtEveryThreadCount(Run&& run, Expect expectSame = {}) -> std::decay_t<decltype(run())> {
  std::optional<std::decay_t<decltype(run())>> reference;
  for (int threads : kThreadCounts) {
    SCOPED_TRACE(testing::Message() << threads << " threads");
    ThreadCountGuard guard(threads);
    auto result = run();
    if (!reference) reference.emplace(std::move(result));
    else expectSame(result, *reference);
  }
  return std::move(*reference);
}

// Calls run(c) for every case c, all cases at one thread count before the
// next count, and expects each case's result to be its one-thread result:
// expectSame(result, reference). Failures, inside run too, are traced with
// the case's index and the thread count. Returns the one-thread results in
// the cases' order.
template <class Cases, class Run, class Expect = ExpectSameByDefault>
auto ExpectEachCaseSameAtEveryThreadCount(const Cases& cases, Run&& run, Expect expectSame = {})
    -> std::vector<std::decay_t<decltype(run(*std::begin(cases)))>> {
  std::vector<std::decay_t<decltype(run(*std::begin(cases)))>> reference;
  for (int threads : kThreadCounts) {
    ThreadCountGuard guard(threads);
    size_t i = 0;
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << "case " << i << ", " << threads << " threads");
      auto result = run(c);
      if (threads == kThreadCounts[0]) reference.push_back(std::move(result));
      else expectSame(result, reference[i]);
      ++i;
    }
  }
  return reference;
}

}  // namespace quill::test
