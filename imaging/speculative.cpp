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
  int drawn = 0;
  while (drawn < Window && Draw(drawn)) ++drawn;
  if (drawn == 0) return 0;
  const std::thread::id caller = std::this_thread::get_id();
  const int aside = Aside ? std::max(AsideRanges, 0) : 0;
  // Short ranges: the calling thread judges the first one it takes before
  // it begins to apply, and a thread that has taken a range is the only one
  // to go through it from the front.
  const int grain = std::max(1, drawn / (16 * ThreadCount()));
  const int ranges = (drawn + grain - 1) / grain;
  // Per attempt: 0 not begun, 1 being judged, 2 judged (or its judgement
  // threw: then failed is set first). Each range's on lines of its own, so
  // that a thread judging its range shares them only with the applying.
  constexpr size_t kLine = 64;
  struct alignas(kLine) Line {
    std::atomic<unsigned char> at[kLine];
  };
  const size_t linesPerRange = (static_cast<size_t>(grain) + kLine - 1) / kLine;
  std::unique_ptr<Line[]> lines(new Line[linesPerRange * static_cast<size_t>(ranges)]);
  auto state = [&](int k) -> std::atomic<unsigned char>& {
    const size_t i = static_cast<size_t>(k % grain);
    return lines[static_cast<size_t>(k / grain) * linesPerRange + i / kLine].at[i % kLine];
  };
  for (int k = 0; k < drawn; ++k) state(k).store(0, std::memory_order_relaxed);
  std::atomic<bool> failed{false};
  auto judge = [&](int k) {
    std::atomic<unsigned char>& st = state(k);
    // (Looked at first: the line is mostly another thread's, and taking it
    // for a write costs more than reading it.)
    unsigned char idle = 0;
    if (st.load(std::memory_order_relaxed) != 0 || !st.compare_exchange_strong(idle, 1, std::memory_order_acq_rel))
      return;
    try {
      Judge(k);
    } catch (...) {
      failed.store(true, std::memory_order_relaxed);
      st.store(2, std::memory_order_release);
      throw;
    }
    st.store(2, std::memory_order_release);
  };
  // While attempt k is being judged elsewhere, the applying thread judges
  // later ones no thread has begun (the pool's threads pass over them),
  // nearest first: the applying is mostly waiting for judgements.
  int ahead = 0;
  auto judged = [&](int k) {
    const std::atomic<unsigned char>& st = state(k);
    ahead = std::max(ahead, k + 1);
    for (int spins = 0; st.load(std::memory_order_acquire) != 2;) {
      while (ahead < drawn && state(ahead).load(std::memory_order_relaxed) != 0) ++ahead;
      if (ahead < drawn) {
        judge(ahead);
        continue;
      }
#if defined(__x86_64__) || defined(__i386__)
      _mm_pause();
#endif
      // A judgement takes a microsecond or so; a thread taken off its
      // processor meanwhile is let back on.
      if (++spins >= 1024) std::this_thread::yield();
    }
  };
  int applied = 0;
  bool applying = false;
  auto applyAll = [&] {
    applying = true;
    while (applied < drawn && !failed.load(std::memory_order_relaxed)) {
      judge(applied);
      judged(applied);
      if (failed.load(std::memory_order_relaxed) || !Apply(applied)) break;
      ++applied;
    }
  };
  ParallelFor(-aside, ranges, 1, [&](int first, int last) {
    for (int r = first; r < last; ++r) {
      if (r < 0) {
        Aside(r + aside);
        continue;
      }
      for (int k = r * grain; k < std::min(drawn, (r + 1) * grain); ++k) judge(k);
      // The calling thread applies once its first range is judged, taking
      // the judgements no other thread has begun as it comes to them. Only
      // that thread reads or writes applying: the pool's threads are told
      // apart first.
      if (std::this_thread::get_id() == caller && !applying) applyAll();
    }
  });
  // Every range was taken by the pool's threads.
  if (!applying) applyAll();
  return applied;
}

}  // namespace quill
