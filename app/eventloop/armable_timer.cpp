/*
 * Keeps a repeating countdown on one of two clocks. On the real clock a QTimer calls Fire(); on
 * the fake one Advance() does, from a list of armed timers. The setters change the state and then
 * go through Restart() or Stop(), which keep the due time, the QTimer and the clock's list in
 * step.
 */
#include "app/eventloop/armable_timer.h"

#include <QElapsedTimer>
#include <algorithm>

namespace quill::app {

namespace {

// The monotonic clock of the real timers.
class RealTimerClock : public TimerClock {
 public:
  RealTimerClock() { clock_.start(); }
  int64_t NowMs() const override { return clock_.elapsed(); }
  void Reschedule(ArmableTimer&) override {}
  void Forget(ArmableTimer&) override {}

 private:
  QElapsedTimer clock_;
};

RealTimerClock& RealClock() {
  static RealTimerClock clock;
  return clock;
}

}  // namespace

ArmableTimer::ArmableTimer(QObject* parent, TimerClock* clock)
    : QObject(parent), clock_(clock ? clock : &RealClock()) {
  qt_timer_.setSingleShot(true);
  qt_timer_.setTimerType(Qt::PreciseTimer);
  connect(&qt_timer_, &QTimer::timeout, this, &ArmableTimer::Fire);
}

ArmableTimer::~ArmableTimer() { clock_->Forget(*this); }

void ArmableTimer::SetInterval(int ms) {
  if (ms < 0) ms = 0;
  if (ms == interval_) return;  // the running countdown goes on
  interval_ = ms;
  if (Armed()) Restart(); else Stop();
}

void ArmableTimer::SetEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  if (Armed()) Restart(); else Stop();
}

void ArmableTimer::Restart() {
  due_ms_ = clock_->NowMs() + interval_;
  // On another clock the QTimer stays idle, or real time would fire the timer as well.
  if (clock_ == &RealClock()) qt_timer_.start(interval_);
  clock_->Reschedule(*this);
}

void ArmableTimer::Stop() {
  qt_timer_.stop();
  clock_->Forget(*this);
}

void ArmableTimer::Fire() {
  if (!Armed()) return;
  // Done before OnTimer, so that a handler setting the interval to 0 has the last word.
  Restart();  // periodic, as long as nobody disarms it
  if (OnTimer) OnTimer();
}

void FakeTimerClock::Reschedule(ArmableTimer& timer) {
  if (std::find(armed_.begin(), armed_.end(), &timer) == armed_.end()) armed_.push_back(&timer);
}

void FakeTimerClock::Forget(ArmableTimer& timer) {
  armed_.erase(std::remove(armed_.begin(), armed_.end(), &timer), armed_.end());
}

void FakeTimerClock::Advance(int64_t ms) {
  const int64_t end = now_ + ms;
  for (;;) {
    ArmableTimer* next = nullptr;
    for (ArmableTimer* t : armed_)
      if (t->Armed() && t->DueMs() <= end && (!next || t->DueMs() < next->DueMs())) next = t;
    if (!next) break;
    // Time stops at each due moment, so the next period counts from there: with interval 10,
    // Advance(25) from 0 fires at 10 and 20 and leaves 30 due.
    now_ = std::max(now_, next->DueMs());
    next->Fire();
  }
  now_ = end;
}

}  // namespace quill::app
