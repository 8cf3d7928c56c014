#include "support/thread_counts.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace quill::test {
namespace {

// The failures the checks report, caught instead of failing this test.
template <class Body>
std::vector<std::string> FailuresOf(Body&& body) {
  ::testing::TestPartResultArray results;
  {
    ::testing::ScopedFakeTestPartResultReporter reporter(
        ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
    body();
  }
  std::vector<std::string> messages;
  for (int i = 0; i < results.size(); ++i) messages.push_back(results.GetTestPartResult(i).message());
  return messages;
}

// Every case runs at one, three and eight threads, all cases at a count
// before the next, and the pool goes back to its default afterwards.
TEST(ThreadCountsTest, EveryCaseRunsAtEveryCountInTurn) {
  const int standard = ThreadCount();
  const int cases[] = {10, 20};
  std::vector<std::pair<int, int>> runs;
  const std::vector<int> reference = ExpectEachCaseSameAtEveryThreadCount(cases, [&](int c) {
    runs.emplace_back(c, ThreadCount());
    return c * 2;
  });
  const std::vector<std::pair<int, int>> expected = {{10, 1}, {20, 1}, {10, 3}, {20, 3}, {10, 8}, {20, 8}};
  EXPECT_EQ(runs, expected);
  EXPECT_EQ(reference, (std::vector<int>{20, 40}));
  EXPECT_EQ(ThreadCount(), standard);

  std::vector<int> counts;
  EXPECT_EQ(ExpectSameAtEveryThreadCount([&] { return counts.push_back(ThreadCount()), std::string("same"); }), "same");
  EXPECT_EQ(counts, (std::vector<int>{1, 3, 8}));
  EXPECT_EQ(ThreadCount(), standard);
}

// A result that differs from the one-thread result fails, and the failure
// names the case, the thread count and, for an EffectRun, the field; the
// one-thread results are what is returned.
TEST(ThreadCountsTest, ADifferenceNamesItsCaseCountAndField) {
  const struct {
    int differsAt;  // thread count whose run differs; 0: none
    const char* expect;
  } rows[] = {
      {0, ""},
      {3, "case 1, 3 threads"},
      {8, "case 1, 8 threads"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.differsAt);
    const int cases[] = {0, 1, 2};
    std::vector<EffectRun> reference;
    const std::vector<std::string> failures = FailuresOf([&] {
      reference = ExpectEachCaseSameAtEveryThreadCount(cases, [&](int c) {
        EffectRun r{0x1234u + static_cast<uint64_t>(c), 7, 10, {50, 100}};
        if (c == 1 && ThreadCount() == row.differsAt) r.shown.back() = 99;
        return r;
      });
    });
    ASSERT_EQ(reference.size(), 3u);
    EXPECT_EQ(reference[1].picture, 0x1235u);
    EXPECT_EQ(reference[1].shown, (std::vector<int>{50, 100}));
    if (row.differsAt == 0) {
      EXPECT_TRUE(failures.empty());
      continue;
    }
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_NE(failures[0].find("progress"), std::string::npos) << failures[0];
    EXPECT_NE(failures[0].find(row.expect), std::string::npos) << failures[0];
  }

  // A single run with the caller's own comparison.
  const std::vector<std::string> failures = FailuresOf([] {
    ExpectSameAtEveryThreadCount([] { return ThreadCount() == 8 ? 2 : 1; },
                                 [](int got, int want) { EXPECT_EQ(got, want) << "mine"; });
  });
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_NE(failures[0].find("mine"), std::string::npos) << failures[0];
  EXPECT_NE(failures[0].find("8 threads"), std::string::npos) << failures[0];
}

// A test that fails out of a guarded scope leaves the pool at its default.
TEST(ThreadCountsTest, TheGuardRestoresTheDefaultWhenAnExceptionLeaves) {
  const int standard = ThreadCount();
  try {
    ThreadCountGuard guard(standard == 5 ? 6 : 5);
    EXPECT_NE(ThreadCount(), standard);
    throw 1;
  } catch (int) {
  }
  EXPECT_EQ(ThreadCount(), standard);
}

}  // namespace
}  // namespace quill::test
