#include "imaging/speculative.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "imaging/parallel.h"

namespace quill {
namespace {

struct ThreadCountGuard {
  ~ThreadCountGuard() { SetThreadCount(0); }
};

TEST(ChangeLogTest, TouchesOnlyOverlapsFromTheGivenChangeOn) {
  ChangeLog log;
  log.Add(TRect{10, 10, 20, 20});  // change 0
  log.Add(TRect{0, 0, 0, 5});      // change 1, empty
  log.Add(TRect{30, 0, 31, 1});    // change 2, one pixel
  EXPECT_EQ(log.Count(), 3);
  const struct {
    TRect r;
    int64_t since;
    bool touches;
    const char* why;
  } cases[] = {
      {{15, 15, 16, 16}, 0, true, "inside"},
      {{15, 15, 16, 16}, 1, false, "inside, but that change is before Since"},
      {{20, 10, 25, 20}, 0, false, "right next to it (right is exclusive)"},
      {{0, 0, 11, 11}, 0, true, "one corner pixel in common"},
      {{0, 0, 10, 10}, 0, false, "corner to corner"},
      {{0, 0, 5, 5}, 0, false, "an empty change touches nothing"},
      {{30, 0, 31, 1}, 2, true, "the last change"},
      {{30, 0, 31, 1}, 3, false, "no change from 3 on"},
      {{12, 12, 12, 30}, 0, false, "an empty rectangle is touched by nothing"},
      {{-100, -100, 100, 100}, -5, true, "Since below zero counts from the first"},
  };
  for (const auto& c : cases) EXPECT_EQ(log.Touches(c.r, c.since), c.touches) << c.why;
  EXPECT_TRUE(log.Touches(19, 19, 0));
  EXPECT_FALSE(log.Touches(20, 19, 0));
  log.Clear();
  EXPECT_EQ(log.Count(), 0);
  EXPECT_FALSE(log.Touches(15, 15, 0));
}

// A small model of the effects that use the window: on a row of cells, each
// attempt looks for a place by drawing positions from a generator until a
// cell is not a multiple of 3 (at most kTries draws), judges the four cells
// from there, and, when their sum is even, adds 1 to them. Drawing depends
// on the cells, judging on the cells, so later attempts depend on earlier
// ones in both ways.
struct Model {
  static constexpr int kCells = 48, kTries = 6, kWidth = 4;
  std::vector<int> cells;
  uint32_t seed = 1;
  Model() : cells(kCells) {
    for (int i = 0; i < kCells; ++i) cells[static_cast<size_t>(i)] = (i * 7) % 5;
  }
  int Draw() {
    seed = seed * 134775813u + 1u;
    return static_cast<int>((static_cast<uint64_t>(seed) * kCells) >> 32);
  }
  bool Stops(int p, int n) const { return n == kTries - 1 || cells[static_cast<size_t>(p)] % 3 != 0; }
  int Search(std::vector<int>* probes) {
    for (int n = 0;; ++n) {
      const int p = Draw();
      if (probes) probes->push_back(p);
      if (Stops(p, n)) return p;
    }
  }
  int End(int p) const { return std::min(p + kWidth, kCells); }
  bool Judge(int p) const {
    int sum = 0;
    for (int i = p; i < End(p); ++i) sum += cells[static_cast<size_t>(i)];
    return sum % 2 == 0;
  }
  void Apply(int p) {
    for (int i = p; i < End(p); ++i) ++cells[static_cast<size_t>(i)];
  }
  void Serial(int attempts) {
    for (int a = 0; a < attempts; ++a) {
      const int p = Search(nullptr);
      if (Judge(p)) Apply(p);
    }
  }
  // The same through windows; returns how many attempts were judged again.
  // Alongside: each attempt applied as soon as it is judged, while later
  // ones are judged (and may read cells being changed: those are judged
  // again where they are applied).
  int Speculative(int attempts, int window, int* dropped, bool alongside = false) {
    struct Attempt {
      uint32_t seed_before;
      int place;
      std::vector<int> probes;
      bool keep;
    };
    std::vector<Attempt> w(static_cast<size_t>(window));
    ChangeLog log;
    int done = 0, rejudged = 0;
    *dropped = 0;
    while (done < attempts) {
      const int64_t start = log.Count();
      const auto run = [&](const std::function<bool(int)>& draw, const std::function<void(int)>& judge,
                           const std::function<bool(int)>& apply) {
        return alongside ? RunWindowApplyingAsJudged(window, draw, judge, apply, 0, nullptr)
                         : RunWindow(window, draw, judge, apply);
      };
      const int applied = run(
          [&](int k) {
            if (done + k >= attempts) return false;
            Attempt& a = w[static_cast<size_t>(k)];
            a.seed_before = seed;
            a.probes.clear();
            a.place = Search(&a.probes);
            return true;
          },
          [&](int k) { w[static_cast<size_t>(k)].keep = Judge(w[static_cast<size_t>(k)].place); },
          [&](int k) {
            Attempt& a = w[static_cast<size_t>(k)];
            for (size_t n = 0; n < a.probes.size() && log.Count() > start; ++n)
              if (log.Touches(a.probes[n], 0, start) && Stops(a.probes[n], static_cast<int>(n)) != (n + 1 == a.probes.size())) {
                seed = a.seed_before;
                ++*dropped;
                return false;
              }
            if (log.Touches(TRect{a.place, 0, End(a.place), 1}, start)) {
              a.keep = Judge(a.place);
              ++rejudged;
            }
            if (a.keep) {
              Apply(a.place);
              log.Add(TRect{a.place, 0, End(a.place), 1});
            }
            return true;
          });
      done += applied;
    }
    return rejudged;
  }
};

TEST(RunWindowTest, SameAsOneByOneWithAnyThreadsAndWindow) {
  ThreadCountGuard guard;
  Model serial;
  serial.Serial(400);
  for (bool alongside : {false, true}) {
    int anyRejudged = 0, anyDropped = 0;
    for (int threads : {1, 2, 3, 8})
      for (int window : {1, 2, 7, 64}) {
        SCOPED_TRACE(testing::Message() << threads << " threads, window " << window
                                        << (alongside ? ", applied alongside the judging" : ""));
        SetThreadCount(threads);
        Model m;
        int dropped = 0;
        anyRejudged += m.Speculative(400, window, &dropped, alongside);
        anyDropped += dropped;
        EXPECT_EQ(m.cells, serial.cells);
        EXPECT_EQ(m.seed, serial.seed);
      }
    // The model is small enough that both repairs happen.
    EXPECT_GT(anyRejudged, 0);
    EXPECT_GT(anyDropped, 0);
  }
}

TEST(RunWindowTest, DrawAndApplyEndTheWindow) {
  ThreadCountGuard guard;
  SetThreadCount(4);
  const struct {
    int window, drawable, applicable, applied;
    const char* why;
  } cases[] = {
      {10, 100, 100, 10, "a full window"},
      {10, 6, 100, 6, "Draw refuses attempt 6"},
      {10, 0, 100, 0, "nothing drawn"},
      {10, 100, 3, 3, "Apply drops attempt 3 and the rest"},
      {0, 100, 100, 0, "an empty window"},
  };
  for (bool alongside : {false, true})
    for (const auto& c : cases) {
      SCOPED_TRACE(alongside ? "applied alongside the judging" : "applied after it");
      std::vector<int> drawn, applied;
      std::vector<std::atomic<int>> judged(20);
      const std::function<bool(int)> draw = [&](int k) {
        if (k >= c.drawable) return false;
        drawn.push_back(k);
        return true;
      };
      const std::function<void(int)> judge = [&](int k) { ++judged[static_cast<size_t>(k)]; };
      const std::function<bool(int)> apply = [&](int k) {
        // Every attempt is judged before it is applied.
        EXPECT_EQ(judged[static_cast<size_t>(k)].load(), 1) << c.why;
        if (k >= c.applicable) return false;
        applied.push_back(k);
        return true;
      };
      const int n = alongside ? RunWindowApplyingAsJudged(c.window, draw, judge, apply, 0, nullptr)
                              : RunWindow(c.window, draw, judge, apply);
      EXPECT_EQ(n, c.applied) << c.why;
      const int expectDrawn = std::min(c.window, c.drawable);
      ASSERT_EQ(static_cast<int>(drawn.size()), expectDrawn) << c.why;
      for (int k = 0; k < 20; ++k) EXPECT_EQ(judged[static_cast<size_t>(k)].load(), k < expectDrawn ? 1 : 0) << c.why;
      for (size_t k = 0; k < applied.size(); ++k) EXPECT_EQ(applied[k], static_cast<int>(k)) << c.why;
    }
}

TEST(RunWindowTest, AJudgementsExceptionPassesAndNothingIsApplied) {
  ThreadCountGuard guard;
  for (int threads : {1, 8}) {
    SetThreadCount(threads);
    int applied = 0;
    EXPECT_THROW(RunWindow(
                     16, [](int) { return true; },
                     [](int k) {
                       if (k == 5) throw std::runtime_error("judge");
                     },
                     [&](int) { return ++applied, true; }),
                 std::runtime_error);
    EXPECT_EQ(applied, 0);
  }
}

// The work aside runs once beside the judgements of a window that drew
// something, never when nothing was drawn; its exception passes like a
// judgement's.
TEST(RunWindowTest, WorkAsideRunsOnceBesideTheJudgements) {
  ThreadCountGuard guard;
  for (int threads : {1, 3, 8})
    for (int drawable : {0, 1, 40}) {
      SetThreadCount(threads);
      std::atomic<int> asides{0}, judged{0};
      int applied = 0;
      const int n = RunWindow(
          64, [&](int k) { return k < drawable; }, [&](int) { ++judged; }, [&](int) { return ++applied, true; },
          [&] { ++asides; });
      EXPECT_EQ(n, drawable);
      EXPECT_EQ(judged.load(), drawable);
      EXPECT_EQ(asides.load(), drawable > 0 ? 1 : 0) << threads << " threads, " << drawable << " drawn";
    }
  SetThreadCount(4);
  int applied = 0;
  EXPECT_THROW(RunWindow(
                   16, [](int) { return true; }, [](int) {}, [&](int) { return ++applied, true; },
                   [] { throw std::runtime_error("aside"); }),
               std::runtime_error);
  EXPECT_EQ(applied, 0);
}

// Work aside in pieces: every piece runs once, each has ended before the
// first attempt is applied, and nothing runs when nothing was drawn.
TEST(RunWindowTest, WorkAsideInPiecesRunsEachPieceOnce) {
  ThreadCountGuard guard;
  for (int threads : {1, 3, 8})
    for (int pieces : {0, 1, 5, 40})
      for (int drawable : {0, 1, 40}) {
        SCOPED_TRACE(testing::Message() << threads << " threads, " << pieces << " pieces, " << drawable << " drawn");
        SetThreadCount(threads);
        std::vector<std::atomic<int>> runs(static_cast<size_t>(pieces));
        std::atomic<int> judged{0};
        int applied = 0, asideAtFirstApply = -1;
        const int n = RunWindow(
            64, [&](int k) { return k < drawable; }, [&](int) { ++judged; },
            [&](int) {
              if (applied == 0) {
                asideAtFirstApply = 0;
                for (auto& r : runs) asideAtFirstApply += r.load();
              }
              return ++applied, true;
            },
            pieces, [&](int r) { ++runs[static_cast<size_t>(r)]; });
        EXPECT_EQ(n, drawable);
        EXPECT_EQ(judged.load(), drawable);
        for (int r = 0; r < pieces; ++r) EXPECT_EQ(runs[static_cast<size_t>(r)].load(), drawable > 0 ? 1 : 0) << r;
        if (drawable > 0) {
          EXPECT_EQ(asideAtFirstApply, pieces);
        }
      }
  SetThreadCount(4);
  int applied = 0;
  EXPECT_THROW(RunWindow(
                   16, [](int) { return true; }, [](int) {}, [&](int) { return ++applied, true; }, 3,
                   [](int r) {
                     if (r == 2) throw std::runtime_error("aside");
                   }),
               std::runtime_error);
  EXPECT_EQ(applied, 0);
}

// Applied alongside the judging: an exception from a judgement stops the
// applying before that attempt and passes once every judgement has ended,
// at any thread count; one from Apply or from the work aside passes too.
TEST(RunWindowApplyingAsJudgedTest, ExceptionsPassAndStopTheApplying) {
  ThreadCountGuard guard;
  for (int threads : {1, 2, 8}) {
    SCOPED_TRACE(testing::Message() << threads << " threads");
    SetThreadCount(threads);
    std::vector<int> applied;
    std::atomic<int> judging{0};
    EXPECT_THROW(RunWindowApplyingAsJudged(
                     64, [](int) { return true; },
                     [&](int k) {
                       ++judging;
                       if (k == 5) throw std::runtime_error("judge");
                     },
                     [&](int k) { return applied.push_back(k), true; }, 0, nullptr),
                 std::runtime_error);
    EXPECT_LE(applied.size(), 5u);
    for (size_t k = 0; k < applied.size(); ++k) EXPECT_EQ(applied[k], static_cast<int>(k));
    EXPECT_LE(judging.load(), 64);
    int count = 0;
    EXPECT_THROW(RunWindowApplyingAsJudged(
                     64, [](int) { return true; }, [](int) {},
                     [&](int k) {
                       if (k == 9) throw std::runtime_error("apply");
                       return ++count, true;
                     },
                     0, nullptr),
                 std::runtime_error);
    EXPECT_EQ(count, 9);
    EXPECT_THROW(RunWindowApplyingAsJudged(
                     16, [](int) { return true; }, [](int) {}, [](int) { return true; }, 3,
                     [](int r) {
                       if (r == 2) throw std::runtime_error("aside");
                     }),
                 std::runtime_error);
    // The pool's threads wait for attempts to be drawn: a drawing that
    // throws must end their wait, and nothing is applied.
    int appliedAfterDraw = 0;
    EXPECT_THROW(RunWindowApplyingAsJudged(
                     64,
                     [](int k) {
                       if (k == 10) throw std::runtime_error("draw");
                       return true;
                     },
                     [](int) {}, [&](int) { return ++appliedAfterDraw, true; }, 2, [](int) {}),
                 std::runtime_error);
    EXPECT_EQ(appliedAfterDraw, 0);
  }
}

// Applied alongside the judging, the attempts are judged while later ones
// are still drawn: each only once its own drawing has ended, and the work
// aside only once the whole window is drawn (it may read what every
// drawing wrote).
TEST(RunWindowApplyingAsJudgedTest, JudgedOnlyOnceDrawn) {
  ThreadCountGuard guard;
  for (int threads : {1, 3, 8}) {
    SCOPED_TRACE(testing::Message() << threads << " threads");
    SetThreadCount(threads);
    constexpr int kWindow = 512;
    std::vector<std::atomic<int>> drawn(kWindow);
    std::atomic<int> drawnCount{0}, early{0}, asideEarly{0};
    std::vector<int> value(kWindow, 0), seen(kWindow, -1);
    const int n = RunWindowApplyingAsJudged(
        kWindow,
        [&](int k) {
          if (k == 300) return false;
          // Some work, so that the pool's threads judge while it is drawn.
          uint32_t v = static_cast<uint32_t>(k);
          for (int i = 0; i < 20000; ++i) v = v * 1103515245u + 12345u;
          value[static_cast<size_t>(k)] = static_cast<int>(v >> 1) | 1;
          drawn[static_cast<size_t>(k)].store(1, std::memory_order_relaxed);
          drawnCount.fetch_add(1, std::memory_order_relaxed);
          return true;
        },
        [&](int k) {
          if (drawn[static_cast<size_t>(k)].load(std::memory_order_relaxed) != 1) ++early;
          seen[static_cast<size_t>(k)] = value[static_cast<size_t>(k)];
        },
        [&](int k) { return seen[static_cast<size_t>(k)] == value[static_cast<size_t>(k)]; }, 4,
        [&](int) {
          if (drawnCount.load(std::memory_order_relaxed) != 300) ++asideEarly;
        });
    EXPECT_EQ(n, 300);
    EXPECT_EQ(early.load(), 0);
    EXPECT_EQ(asideEarly.load(), 0);
  }
}

// Applied alongside the judging: every piece of the work aside runs once,
// every attempt is judged once, and nothing runs when nothing was drawn.
TEST(RunWindowApplyingAsJudgedTest, WorkAsideAndJudgementsRunOnce) {
  ThreadCountGuard guard;
  for (int threads : {1, 3, 8})
    for (int pieces : {0, 1, 5})
      for (int drawable : {0, 1, 40}) {
        SCOPED_TRACE(testing::Message() << threads << " threads, " << pieces << " pieces, " << drawable << " drawn");
        SetThreadCount(threads);
        std::vector<std::atomic<int>> runs(static_cast<size_t>(pieces));
        std::vector<std::atomic<int>> judged(64);
        int applied = 0;
        const int n = RunWindowApplyingAsJudged(
            64, [&](int k) { return k < drawable; },
            [&](int k) { ++judged[static_cast<size_t>(k)]; }, [&](int) { return ++applied, true; }, pieces,
            [&](int r) { ++runs[static_cast<size_t>(r)]; });
        EXPECT_EQ(n, drawable);
        EXPECT_EQ(applied, drawable);
        for (int k = 0; k < 64; ++k) EXPECT_EQ(judged[static_cast<size_t>(k)].load(), k < drawable ? 1 : 0) << k;
        for (int r = 0; r < pieces; ++r) EXPECT_EQ(runs[static_cast<size_t>(r)].load(), drawable > 0 ? 1 : 0) << r;
      }
}

TEST(WindowSizeTest, DoublesWhenFullAndHalvesWhenDropped) {
  WindowSize w(4, 32);
  EXPECT_EQ(w.Size(), 4);
  w.After(4, 4);
  EXPECT_EQ(w.Size(), 8);
  w.After(3, 3);  // ended early by Draw: stays
  EXPECT_EQ(w.Size(), 8);
  for (int i = 0; i < 5; ++i) w.After(w.Size(), w.Size());
  EXPECT_EQ(w.Size(), 32);
  w.After(32, 10);
  EXPECT_EQ(w.Size(), 16);
  for (int i = 0; i < 5; ++i) w.After(w.Size(), 0);
  EXPECT_EQ(w.Size(), 4);
  w.After(4, 4);
  w.After(8, 8, 2);  // a quarter judged again: still grows
  EXPECT_EQ(w.Size(), 16);
  w.After(16, 16, 5);  // more than a quarter: shrinks
  EXPECT_EQ(w.Size(), 8);
}

}  // namespace
}  // namespace quill
