// The program's timer. Most timers stay enabled with interval 0 and are
// started by giving them an interval:
//   - interval 0 is disarmed;
//   - arming with the interval the timer already has keeps the running
//     countdown (a burst of re-arms does not postpone it: the preview
//     debounce depends on this);
//   - arming with a different interval restarts the countdown;
//   - Enabled is separate: switching it on (re)starts the countdown,
//     switching it off stops it; setting the value it has does nothing.
// An armed timer fires every Interval milliseconds until disarmed; one-shot
// users set the interval back to 0 (or switch Enabled off) in OnTimer.
#pragma once

#include <QObject>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <vector>

namespace quill::app {

class ArmableTimer;

// The clock timers count on. The real one is the monotonic clock with Qt
// timers behind it; tests install a FakeTimerClock and advance it by hand.
class TimerClock {
 public:
  virtual ~TimerClock() = default;
  virtual int64_t NowMs() const = 0;
  // The timer's countdown (re)started or stopped; DueMs() tells when.
  virtual void Reschedule(ArmableTimer& timer) = 0;
  virtual void Forget(ArmableTimer& timer) = 0;
};

class ArmableTimer : public QObject {
  Q_OBJECT

 public:
  // clock: nullptr for the real clock. Starts enabled with interval 0.
  explicit ArmableTimer(QObject* parent = nullptr, TimerClock* clock = nullptr);
  ~ArmableTimer() override;

  int Interval() const { return interval_; }
  // Arms (ms > 0) or disarms (ms <= 0, stored as 0); see the rules above.
  void SetInterval(int ms);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  // Enabled with a positive interval: counting down.
  bool Armed() const { return enabled_ && interval_ > 0; }
  // When the next firing is due, on the timer's clock (valid while Armed).
  int64_t DueMs() const { return due_ms_; }

  // Called on every firing.
  std::function<void()> OnTimer;

  // The clock calls this when the due time has come: schedules the next
  // period, then runs OnTimer.
  void Fire();

 private:
  void Restart();
  void Stop();

  TimerClock* clock_;
  QTimer qt_timer_;
  int interval_ = 0;
  bool enabled_ = true;
  int64_t due_ms_ = 0;
};

// A hand-driven clock for tests: Advance() moves time forward and fires the
// timers that fall due, in order of their due time.
class FakeTimerClock : public TimerClock {
 public:
  int64_t NowMs() const override { return now_; }
  void Reschedule(ArmableTimer& timer) override;
  void Forget(ArmableTimer& timer) override;
  void Advance(int64_t ms);

 private:
  int64_t now_ = 0;
  std::vector<ArmableTimer*> armed_;
};

}  // namespace quill::app
