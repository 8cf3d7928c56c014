#include "imaging/speculative.h"

#include <algorithm>

#include "imaging/parallel.h"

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

}  // namespace quill
