#include "app/eventloop/pump.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

namespace quill::app {

void ProcessMessages() { QCoreApplication::processEvents(); }

void Delay(int Milliseconds) {
  constexpr int kSleepBetweenPumpsMs = 2;
  QElapsedTimer clock;
  clock.start();
  ProcessMessages();
  while (clock.elapsed() < Milliseconds) {
    QThread::msleep(kSleepBetweenPumpsMs);
    ProcessMessages();
  }
}

}  // namespace quill::app
