/*
 * Pumps pending Qt events, once on request or repeatedly during a timed wait that an installed
 * routine can take over.
 */
#include "app/eventloop/pump.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <utility>

namespace quill::app {

namespace {
std::function<void(int)>& DelayRoutine() {
  static std::function<void(int)> routine;
  return routine;
}
}  // namespace

void ProcessMessages() { QCoreApplication::processEvents(); }

void SetDelayRoutine(std::function<void(int Milliseconds)> Routine) { DelayRoutine() = std::move(Routine); }

void Delay(int Milliseconds) {
  constexpr int kSleepBetweenPumpsMs = 2;
  QElapsedTimer clock;
  clock.start();
  // Comes before both branches, so each gets one pump; the clock already runs, so its time counts
  // toward the wait.
  ProcessMessages();
  if (DelayRoutine()) {
    DelayRoutine()(Milliseconds);
    return;
  }
  while (clock.elapsed() < Milliseconds) {
    QThread::msleep(kSleepBetweenPumpsMs);
    ProcessMessages();
  }
}

}  // namespace quill::app
