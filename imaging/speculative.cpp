#include "imaging/speculative.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>

#include "imaging/parallel.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace quill {

bool ChangeLog::Touches(const TRect& r, int64_t Since) const {
  if (r.Left >= r.Right || r.Top >= r.Bottom) return false;
  for (size_t i = static_cast<size_t>(std::max<int64_t>(Since, 0)); i < rects_.size(); ++i) {
    const TRect& c = rects_[i];
    if (c.Left < r.Right && r.Left < c.Right && c.Top < r.Bottom && r.Top < c.Bottom) return true;
  }
  return false;
}

int RunWindow(int Window, const std::function<bool(int)>& Draw, const std::function<void(int)>& Judge,
              const std::function<bool(int)>& Apply, const std::function<void()>& Aside) {
  if (!Aside) return RunWindow(Window, Draw, Judge, Apply, 0, nullptr);
  return RunWindow(Window, Draw, Judge, Apply, 1, [&](int) { Aside(); });
}

int RunWindow(int Window, const std::function<bool(int)>& Draw, const std::function<void(int)>& Judge,
              const std::function<bool(int)>& Apply, int AsideRanges, const std::function<void(int)>& Aside) {
  int drawn = 0;
  while (drawn < Window && Draw(drawn)) ++drawn;
  if (drawn == 0) return 0;
  // A few ranges of attempts per thread, so that slow judgements even out;
  // the work aside comes first, as ranges of its own.
  const int aside = Aside ? std::max(AsideRanges, 0) : 0;
  const int grain = std::max(1, drawn / (4 * ThreadCount()));
  const int ranges = (drawn + grain - 1) / grain;
  ParallelFor(-aside, ranges, 1, [&](int first, int last) {
    for (int r = first; r < last; ++r) {
      if (r < 0) {
        Aside(r + aside);
        continue;
      }
      for (int k = r * grain; k < std::min(drawn, (r + 1) * grain); ++k) Judge(k);
    }
  });
  int applied = 0;
  while (applied < drawn && Apply(applied)) ++applied;
  return applied;
}

int RunWindowApplyingAsJudged(int Window, const std::function<bool(int)>& Draw,
                              const std::function<void(int)>& Judge, const std::function<bool(int)>& Apply,
                              int AsideRanges, const std::function<void(int)>& Aside) {
  if (Window <= 0) return 0;
  const std::thread::id caller = std::this_thread::get_id();
  const int threads = std::max(1, ThreadCount());
  const int aside = Aside ? std::max(AsideRanges, 0) : 0;
  // The attempts are judged in short runs, each taken whole by one thread
  // once it is drawn; a thread that has taken a run is the only one to go
  // through it from the front (the applying takes single attempts of it
  // that it has not begun).
  constexpr int kMostInRun = 64;
  const int grain = std::clamp(Window / (32 * threads), 1, kMostInRun);
  const int runs = (Window + grain - 1) / grain;
  // Per attempt: 0 not begun, 1 being judged, 2 judged (or its judgement
  // threw: then failed is set first). Each run's on a line of its own, so
  // that a thread judging its run shares it only with the applying.
  constexpr size_t kLine = 64;
  struct alignas(kLine) Line {
    std::atomic<unsigned char> at[kMostInRun];
  };
  std::unique_ptr<Line[]> lines(new Line[static_cast<size_t>(runs)]);
  auto state = [&](int k) -> std::atomic<unsigned char>& {
    return lines[static_cast<size_t>(k / grain)].at[k % grain];
  };
  for (int k = 0; k < Window; ++k) state(k).store(0, std::memory_order_relaxed);
  // What the threads share, each on a line of its own: the calling thread
  // writes the first while it draws, as the pool's threads look at it.
  struct alignas(kLine) Drawing {
    std::atomic<int> published{0};  // attempts drawn, told a run at a time
    std::atomic<bool> ended{false};
  };
  struct alignas(kLine) Counter {
    std::atomic<int> next{0};
  };
  struct alignas(kLine) Flag {
    std::atomic<bool> set{false};
  };
  // The calling thread's own counts, away from what the pool's threads read.
  struct alignas(kLine) Own {
    int drawn = 0, applied = 0, ahead = 0;
    bool done = false;
  };
  Own own;
  // The judgement as every thread calls it, a copy on lines of its own.
  struct alignas(kLine) Call {
    std::function<void(int)> f;
  };
  const Call judgement{Judge};
  int& drawn = own.drawn;
  int& applied = own.applied;
  int& ahead = own.ahead;
  Drawing drawing;
  Counter nextRun, nextAside;  // the first run, and piece aside, no thread has taken
  Flag failedFlag;
  std::atomic<bool>& failed = failedFlag.set;
  std::atomic<int>& published = drawing.published;
  std::atomic<bool>& drawingEnded = drawing.ended;
  auto judge = [&](int k) {
    std::atomic<unsigned char>& st = state(k);
    // (Looked at first: the line is mostly another thread's, and taking it
    // for a write costs more than reading it.)
    unsigned char idle = 0;
    if (st.load(std::memory_order_relaxed) != 0 || !st.compare_exchange_strong(idle, 1, std::memory_order_acq_rel))
      return;
    try {
      judgement.f(k);
    } catch (...) {
      failed.store(true, std::memory_order_relaxed);
      st.store(2, std::memory_order_release);
      throw;
    }
    st.store(2, std::memory_order_release);
  };
  // One piece of the work aside, if any is left; false when none was.
  auto oneAside = [&] {
    if (nextAside.next.load(std::memory_order_relaxed) >= aside) return false;
    const int r = nextAside.next.fetch_add(1, std::memory_order_relaxed);
    if (r >= aside) return false;
    Aside(r);
    return true;
  };
  auto asides = [&] {
    while (oneAside()) {
    }
  };
  auto wait = [](int& spins) {
#if defined(__x86_64__) || defined(__i386__)
    _mm_pause();
#endif
    // A judgement takes a microsecond or so, a drawing a tenth of that; a
    // thread taken off its processor meanwhile is let back on.
    if (++spins >= 1024) {
      spins = 0;
      std::this_thread::yield();
    }
  };
  // While attempt k is being judged elsewhere, the applying thread judges
  // later ones no thread has begun (the pool's threads pass over them),
  // nearest first: the applying is mostly waiting for judgements.
  auto judged = [&](int k) {
    const std::atomic<unsigned char>& st = state(k);
    ahead = std::max(ahead, k + 1);
    for (int spins = 0; st.load(std::memory_order_acquire) != 2;) {
      while (ahead < drawn && state(ahead).load(std::memory_order_relaxed) != 0) ++ahead;
      if (ahead < drawn) {
        judge(ahead);
        continue;
      }
      wait(spins);
    }
  };
  auto applyAll = [&] {
    while (applied < drawn && !failed.load(std::memory_order_relaxed)) {
      judge(applied);
      judged(applied);
      if (failed.load(std::memory_order_relaxed) || !Apply(applied)) break;
      ++applied;
    }
  };
  // The calling thread's part: the drawing, then the applying, then what is
  // left of the work aside. The attempts drawn so far are told to the
  // pool's threads a run at a time, and every one once the drawing ends.
  auto callerPart = [&] {
    own.done = true;
    auto end = [&] {
      published.store(drawn, std::memory_order_release);
      drawingEnded.store(true, std::memory_order_release);
    };
    try {
      while (drawn < Window && Draw(drawn)) {
        ++drawn;
        if (drawn % grain == 0) published.store(drawn, std::memory_order_release);
      }
    } catch (...) {
      // The pool's threads waiting for attempts to judge stop.
      failed.store(true, std::memory_order_relaxed);
      end();
      throw;
    }
    end();
    if (drawn == 0) return;
    applyAll();
    if (failed.load(std::memory_order_relaxed)) return;
    // Every attempt drawn is judged, those after a dropped one too (where
    // no pool thread has taken them), and the work aside done.
    for (int k = applied; k < drawn; ++k) judge(k);
    asides();
  };
  // A pool thread's part: runs of attempts as they are drawn, until every
  // one drawn is taken; once the drawing has ended, a piece of the work
  // aside before each run, so that it is done beside the judging rather
  // than after it; then what is left of it.
  auto helperPart = [&] {
    for (int spins = 0;;) {
      if (failed.load(std::memory_order_relaxed)) break;
      const bool ended = drawingEnded.load(std::memory_order_acquire);
      if (ended && published.load(std::memory_order_relaxed) > 0) oneAside();
      const int ready = published.load(std::memory_order_acquire);
      int run = nextRun.next.load(std::memory_order_relaxed);
      const int first = run * grain, last = std::min(first + grain, ready);
      if (first >= ready && ended) break;
      // A run is taken once it is drawn whole, or the drawing has ended.
      if (first + grain > ready && !ended) {
        wait(spins);
        continue;
      }
      if (!nextRun.next.compare_exchange_weak(run, run + 1, std::memory_order_relaxed)) continue;
      for (int k = first; k < last; ++k) judge(k);
    }
    if (!failed.load(std::memory_order_relaxed) && drawingEnded.load(std::memory_order_acquire) &&
        published.load(std::memory_order_acquire) > 0)
      asides();
  };
  // One range a thread. The pool's threads cannot leave theirs before the
  // calling thread has drawn, so at most as many of them as there are
  // helpers hold a range, and one is always left to the calling thread.
  ParallelFor(0, threads, 1, [&](int, int) {
    if (std::this_thread::get_id() != caller) {
      helperPart();
      return;
    }
    if (!own.done) callerPart();
  });
  return applied;
}

}  // namespace quill
