#include "imaging/parallel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace quill {
namespace {

struct ThreadCountGuard {
  ~ThreadCountGuard() { SetThreadCount(0); }
};

TEST(ParallelForTest, EveryIndexRunsOnceInRangesOfAtMostTheGrain) {
  ThreadCountGuard guard;
  const struct {
    int threads, begin, end, grain;
    const char* why;
  } cases[] = {
      {1, 0, 100, 7, "one thread"},
      {4, 0, 100, 7, "an uneven last range"},
      {8, 5, 6, 3, "a single index"},
      {8, -20, 1000, 1, "negative start, grain one"},
      {3, 0, 10, 0, "grain below one counts as one"},
      {16, 0, 5, 1, "more threads than ranges"},
  };
  for (const auto& c : cases) {
    SetThreadCount(c.threads);
    std::vector<std::atomic<int>> seen(static_cast<size_t>(c.end - c.begin));
    std::atomic<int> tooLong{0};
    ParallelFor(c.begin, c.end, c.grain, [&](int first, int last) {
      if (last - first > std::max(c.grain, 1) || last <= first) ++tooLong;
      for (int i = first; i < last; ++i) ++seen[static_cast<size_t>(i - c.begin)];
    });
    EXPECT_EQ(tooLong.load(), 0) << c.why;
    for (size_t i = 0; i < seen.size(); ++i) ASSERT_EQ(seen[i].load(), 1) << c.why << ", index " << i;
  }
}

TEST(ParallelForTest, EmptyAndReversedRangesRunNothing) {
  int calls = 0;
  ParallelFor(3, 3, 1, [&](int, int) { ++calls; });
  ParallelFor(5, 2, 1, [&](int, int) { ++calls; });
  EXPECT_EQ(calls, 0);
}

TEST(ParallelForTest, SeveralThreadsShareTheWorkAndOneThreadKeepsTheCaller) {
  ThreadCountGuard guard;
  for (int threads : {1, 4}) {
    SetThreadCount(threads);
    std::mutex m;
    std::set<std::thread::id> ids;
    ParallelFor(0, 64, 1, [&](int, int) {
      {
        std::lock_guard<std::mutex> lock(m);
        ids.insert(std::this_thread::get_id());
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    });
    if (threads == 1) {
      EXPECT_EQ(ids, std::set<std::thread::id>{std::this_thread::get_id()});
    } else {
      EXPECT_GT(ids.size(), 1u);
      EXPECT_LE(ids.size(), 4u);
    }
  }
}

TEST(ParallelForTest, NestedCallsRunInlineAndFinish) {
  ThreadCountGuard guard;
  SetThreadCount(4);
  std::atomic<int> total{0};
  ParallelFor(0, 8, 1, [&](int, int) {
    ParallelFor(0, 10, 3, [&](int first, int last) { total += last - first; });
  });
  EXPECT_EQ(total.load(), 80);
}

TEST(ParallelForTest, TheFirstExceptionReachesTheCallerAndThePoolGoesOn) {
  ThreadCountGuard guard;
  for (int threads : {1, 4}) {
    SetThreadCount(threads);
    EXPECT_THROW(ParallelFor(0, 100, 1,
                             [](int first, int) {
                               if (first == 37) throw std::runtime_error("range 37");
                             }),
                 std::runtime_error);
    std::atomic<int> after{0};
    ParallelFor(0, 100, 10, [&](int first, int last) { after += last - first; });
    EXPECT_EQ(after.load(), 100) << threads;
  }
}

// Slow ranges, one of them throwing: the caller, out of ranges of its own,
// waits (and sleeps) for the others, and the exception still reaches it
// whichever thread ran the range.
TEST(ParallelForTest, AnExceptionFromASlowRangeReachesTheWaitingCaller) {
  ThreadCountGuard guard;
  SetThreadCount(4);
  for (int thrower : {0, 5, 7}) {
    std::atomic<int> ran{0};
    EXPECT_THROW(ParallelFor(0, 8, 1,
                             [&](int first, int) {
                               std::this_thread::sleep_for(std::chrono::milliseconds(2));
                               ++ran;
                               if (first == thrower) throw std::runtime_error("slow range");
                             }),
                 std::runtime_error)
        << thrower;
    EXPECT_GE(ran.load(), 1);
    std::atomic<int> after{0};
    ParallelFor(0, 8, 1, [&](int first, int last) { after += last - first; });
    EXPECT_EQ(after.load(), 8) << thrower;
  }
}

TEST(ParallelForTest, TheSettingForcesTheCountAndZeroGoesBackToTheDefault) {
  ThreadCountGuard guard;
  const int standard = ThreadCount();
  EXPECT_GE(standard, 1);
  SetThreadCount(1);
  EXPECT_EQ(ThreadCount(), 1);
  SetThreadCount(6);
  EXPECT_EQ(ThreadCount(), 6);
  SetThreadCount(0);
  EXPECT_EQ(ThreadCount(), standard);
  SetThreadCount(-3);
  EXPECT_EQ(ThreadCount(), standard);
}

TEST(ParallelForTest, AtMostTheSetCountOfThreadsWorkOnAJob) {
  ThreadCountGuard guard;
  const struct {
    int threads, ranges, cap, most;
    const char* why;
  } cases[] = {
      {3, 64, 0, 3, "fewer threads than the pool has started"},
      {8, 2, 0, 2, "fewer ranges than threads"},
      {2, 64, 0, 2, "two threads"},
      {8, 64, 0, 8, "every thread"},
      {8, 64, 3, 3, "a job capped at three threads"},
      {3, 64, 8, 3, "a cap above the count"},
      {8, 2, 5, 2, "fewer ranges than the cap"},
  };
  for (const auto& c : cases) {
    // Start every thread first and keep them looking for work, so that the
    // count must hold them back.
    SetThreadCount(8);
    ParallelFor(0, 64, 1, [](int, int) {});
    SetThreadCount(c.threads);
    std::mutex m;
    std::set<std::thread::id> ids;
    ParallelFor(0, c.ranges, 1, [&](int, int) {
      {
        std::lock_guard<std::mutex> lock(m);
        ids.insert(std::this_thread::get_id());
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }, c.cap);
    EXPECT_LE(ids.size(), static_cast<size_t>(c.most)) << c.why;
  }
}

// Jobs one after another as the effects hand them over: straight after each
// other (the helpers still looking for work), after a pause (the helpers
// asleep and woken), with the helpers slower than the caller (the caller
// waiting, awake or asleep, for the last range); every range of every job
// runs once, each job's writes are seen when it returns, and none hangs.
TEST(ParallelForTest, JobsInARowRunEveryRangeOnceWhateverTheTiming) {
  ThreadCountGuard guard;
  const struct {
    int threads, jobs, ranges, pauseEvery;
    bool slowHelpers;
    const char* why;
  } cases[] = {
      {8, 3000, 8, 0, false, "back to back"},
      {8, 300, 8, 3, false, "helpers fall asleep between jobs"},
      {3, 300, 40, 2, false, "three threads, more ranges than threads"},
      {8, 100, 16, 0, true, "the caller waits for slow helpers"},
      {8, 60, 8, 2, true, "slow helpers and pauses"},
      {2, 1000, 2, 5, false, "one helper"},
  };
  for (const auto& c : cases) {
    SetThreadCount(c.threads);
    const std::thread::id caller = std::this_thread::get_id();
    std::vector<int> counts(static_cast<size_t>(c.ranges));
    for (int job = 0; job < c.jobs; ++job) {
      // Longer than the helpers look for work, so that they fall asleep.
      if (c.pauseEvery && job % c.pauseEvery == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
      ParallelFor(0, c.ranges, 1, [&](int first, int last) {
        if (c.slowHelpers && std::this_thread::get_id() != caller)
          std::this_thread::sleep_for(std::chrono::microseconds(400));
        for (int i = first; i < last; ++i) ++counts[static_cast<size_t>(i)];  // plain writes, one range each
      });
      for (int i = 0; i < c.ranges; ++i) ASSERT_EQ(counts[static_cast<size_t>(i)], job + 1) << c.why << ", job " << job;
    }
  }
}

// How many threads of this process but the calling one are running or ready
// to run now; false when they cannot be read.
bool OtherThreadsAwake(int* others, int* awake) {
  *others = *awake = 0;
  DIR* dir = opendir("/proc/self/task");
  if (!dir) return false;
  const std::string self = std::to_string(static_cast<long>(gettid()));
  while (const dirent* e = readdir(dir)) {
    const std::string tid = e->d_name;
    if (tid == "." || tid == ".." || tid == self) continue;
    std::ifstream stat("/proc/self/task/" + tid + "/stat");
    std::string line;
    std::getline(stat, line);
    const size_t close = line.rfind(')');
    if (close == std::string::npos || close + 2 >= line.size()) continue;  // ended meanwhile
    ++*others;
    if (line[close + 2] == 'R') ++*awake;
  }
  closedir(dir);
  return true;
}

// Whether every thread of this process but the calling one is asleep now.
bool OtherThreadsAsleep(int* others) {
  int awake = 0;
  return OtherThreadsAwake(others, &awake) && awake == 0;
}

// Helpers look for the next job for a moment after each one; an idle pool
// must then sleep and use no processor.
TEST(ParallelForTest, AnIdlePoolSleeps) {
  ThreadCountGuard guard;
  SetThreadCount(8);
  for (int job = 0; job < 100; ++job) ParallelFor(0, 64, 1, [](int, int) {});
  int others = 0;
  bool asleep = false;
  // Time enough to be scheduled on a busy machine; a thread that never stops
  // looking for work is never seen asleep.
  for (int look = 0; look < 500 && !asleep; ++look) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    asleep = OtherThreadsAsleep(&others);
  }
  EXPECT_GE(others, 7);
  EXPECT_TRUE(asleep);
}

// Capped jobs one after another, with a little serial work between them as
// the effects hand them out: every range runs once, and the helpers beyond
// the cap stop looking for work while the jobs keep coming, where before
// every helper looked through each pause between two jobs.
// One round of capped jobs for 400 ms: the number of helpers seen awake at
// the middle of the looks taken after the first 100 ms.
int AwakeWhileCappedJobsKeepComing() {
  std::vector<int> counts(32), awakeSeen;
  const auto start = std::chrono::steady_clock::now();
  for (int job = 0; std::chrono::steady_clock::now() - start < std::chrono::milliseconds(400); ++job) {
    // Counted afresh each job, so that one range missed fails that job alone.
    std::fill(counts.begin(), counts.end(), 0);
    ParallelFor(0, 32, 1, [&](int first, int last) {
      for (int i = first; i < last; ++i) ++counts[static_cast<size_t>(i)];
    }, 3);
    for (int i = 0; i < 32; ++i) EXPECT_EQ(counts[static_cast<size_t>(i)], 1) << "job " << job << ", range " << i;
    const auto pause = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - pause < std::chrono::microseconds(50)) {
    }
    // After the first 100 ms the helpers beyond the cap have had time to
    // stop: mostly the two helpers of the cap are looking, and for a moment
    // a few more may be on their way to sleep (a busy machine may keep the
    // caller off its processor for longer than the helpers look, and the
    // next job then wakes two).
    if (std::chrono::steady_clock::now() - start > std::chrono::milliseconds(100) && job % 16 == 0) {
      int others = 0, awake = 0;
      if (OtherThreadsAwake(&others, &awake)) awakeSeen.push_back(awake);
    }
  }
  EXPECT_FALSE(awakeSeen.empty());
  if (awakeSeen.empty()) return 0;
  std::sort(awakeSeen.begin(), awakeSeen.end());
  return awakeSeen[awakeSeen.size() / 2];
}

TEST(ParallelForTest, HelpersBeyondACapSleepWhileCappedJobsKeepComing) {
  ThreadCountGuard guard;
  SetThreadCount(8);
  for (int job = 0; job < 100; ++job) ParallelFor(0, 64, 1, [](int, int) {});  // every helper looking
  // A machine loaded by other work can keep the helpers from their sleep
  // for a whole round; helpers that never sleep are awake in every round.
  int awake = 0;
  for (int round = 0; round < 3; ++round) {
    awake = AwakeWhileCappedJobsKeepComing();
    if (awake <= 2) break;
  }
  EXPECT_LE(awake, 2) << "the middle of the looks in the last of three rounds";
}

// The environment variable is read by a fresh process: this binary again.
TEST(ParallelForTest, TheEnvironmentVariableSetsTheDefault) {
  if (const char* v = std::getenv("QUILL_PARALLEL_TEST_EXPECT")) {
    EXPECT_EQ(ThreadCount(), std::atoi(v));
    return;
  }
  const struct {
    const char* value;
    int expected;  // 0 stands for the machine's cores
  } cases[] = {{"1", 1}, {"3", 3}, {"0", 0}, {"-2", 0}, {"two", 0}, {"4x", 0}};
  const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  for (const auto& c : cases) {
    const std::string cmd = std::string(kThreadCountVariable) + "='" + c.value + "' QUILL_PARALLEL_TEST_EXPECT=" +
                            std::to_string(c.expected ? c.expected : cores) + " '" + QUILL_TEST_BINARY +
                            "' --gtest_filter=ParallelForTest.TheEnvironmentVariableSetsTheDefault > /dev/null 2>&1";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << c.value;
  }
}

}  // namespace
}  // namespace quill
