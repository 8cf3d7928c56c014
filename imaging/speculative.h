// Speculative work in order: attempts that each read a picture and may
// change a small part of it, run as if one after the other.
//
// A window of attempts is drawn in order on the calling thread (their random
// numbers, their places), judged at the same time on the pool against the
// picture as it stands (read-only), then applied in order on the calling
// thread. An attempt whose reads a change applied before it in the window
// touched is judged again where it is applied; one whose drawing depended on
// such a change is dropped with every attempt after it, and drawn again by
// the next window. ChangeLog keeps the rectangles the applied attempts
// changed, to tell which.
//
// The results are those of running the attempts one by one whatever the
// number of threads, provided Judge reads nothing Apply or Draw writes and
// writes only its own attempt's record.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "imaging/types.h"

namespace quill {

// The rectangles (right and bottom exclusive) changed so far, in the order
// they were changed. A change's number is the count of changes before it.
class ChangeLog {
 public:
  void Clear() { rects_.clear(); }
  // How many changes are recorded: the number the next change takes.
  int64_t Count() const { return static_cast<int64_t>(rects_.size()); }
  // Records a change of r (an empty r is recorded and touches nothing).
  void Add(const TRect& r) { rects_.push_back(r); }
  // Whether a change numbered Since or later overlaps r.
  bool Touches(const TRect& r, int64_t Since) const;
  // Whether a change numbered Since or later covers the pixel (x, y).
  bool Touches(int x, int y, int64_t Since) const { return Touches(TRect{x, y, x + 1, y + 1}, Since); }

 private:
  std::vector<TRect> rects_;
};

// One window of at most Window attempts, numbered 0, 1, ... within it.
// Draw(k), on the calling thread, in order: draws attempt k, or returns
// false when attempt k must not run in this window (then no later one is
// drawn). Judge(k), on the pool's threads and the calling thread, any order,
// at the same time: judges a drawn attempt. Apply(k), on the calling
// thread, in order: applies attempt k and returns true, or returns false to
// drop k and every later attempt (Apply is then called no more; undoing
// their draws is the caller's). Returns the number of attempts applied.
// Aside, when given and something was drawn, runs once on some thread
// while the attempts are judged, for work of the caller's that no Judge
// reads (say, what the attempt after the window will need).
// Exceptions from Draw and Apply pass through; the first one from Judge or
// Aside passes once every judgement has ended, and then nothing is applied.
int RunWindow(int Window, const std::function<bool(int)>& Draw, const std::function<void(int)>& Judge,
              const std::function<bool(int)>& Apply, const std::function<void()>& Aside = nullptr);

// The same with the work aside in AsideRanges pieces: Aside(r) for every r
// in [0, AsideRanges), each once, on any threads, all of them started before
// any judgement (say, painting what the last window kept, band by band).
int RunWindow(int Window, const std::function<bool(int)>& Draw, const std::function<void(int)>& Judge,
              const std::function<bool(int)>& Apply, int AsideRanges, const std::function<void(int)>& Aside);

// The same, but each attempt is judged on the pool as soon as it is drawn,
// while the calling thread draws the later ones, and applied as soon as it
// has been judged, on the calling thread, while the later ones are still
// being judged on the pool: the pool no longer waits for the drawing, the
// applying no longer waits for the slowest range of judgements, and the
// pool no longer waits for the applying. Judge(k) may read what Draw(k)
// and the draws before it wrote, and what a later Draw writes only through
// atomics. A judgement may read what Apply
// writes for an attempt before it: Apply must judge again every attempt
// whose reads an attempt applied before it in the window changed (as any
// window must), and what such a judgement answered before is thrown away.
// Judge(k) runs once for every drawn attempt, on the thread that takes it
// first (Apply's thread takes one not yet begun rather than wait for it).
// The work aside runs once the whole window is drawn (it may read what
// every Draw wrote), on the pool's threads that find no attempt left to
// judge, and on the calling thread once it has applied; so it may still
// run while attempts are applied, and a judgement that needs its work
// must do that work itself. An exception from a judgement stops the
// applying before that attempt and passes once every judgement has ended;
// one from Draw or Apply passes the same way (nothing is applied after an
// exception from Draw).
int RunWindowApplyingAsJudged(int Window, const std::function<bool(int)>& Draw,
                              const std::function<void(int)>& Judge, const std::function<bool(int)>& Apply,
                              int AsideRanges, const std::function<void(int)>& Aside);

// A window size that follows how far windows get: it doubles, up to Max,
// after a window that applied all it drew, and halves, down to Min, after
// one that dropped attempts or had to judge more than a quarter of them
// again. Only speed depends on it.
class WindowSize {
 public:
  WindowSize(int Min, int Max) : min_(Min < 1 ? 1 : Min), max_(Max < min_ ? min_ : Max), size_(min_) {}
  int Size() const { return size_; }
  void After(int Drawn, int Applied, int Rejudged = 0) {
    if (Applied < Drawn || Rejudged * 4 > Drawn) size_ = size_ / 2 < min_ ? min_ : size_ / 2;
    else if (Drawn == size_) size_ = size_ * 2 > max_ ? max_ : size_ * 2;
  }

 private:
  int min_, max_, size_;
};

}  // namespace quill
