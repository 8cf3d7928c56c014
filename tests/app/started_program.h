// The whole program started for a test: every window in its order under its
// name, the Qt host installed, the dialogs answered by a script. The main
// loop's level is where idle events happen, so tests that need the idle
// cycle (the end of a rendering, the flags it clears) run it for a while.
#pragma once

#include <QElapsedTimer>
#include <QEventLoop>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <memory>

#include "app/eventloop/dialogs.h"
#include "app/program_main.h"
#include "imaging/runtime.h"

namespace quill::app {

// Runs the main loop's level for Ms: idle events happen there.
inline void RunMainLoopFor(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

// Runs the main loop's level until Done holds or TimeoutMs have passed;
// returns Done's last answer.
inline bool RunMainLoopUntil(const std::function<bool()>& Done, int TimeoutMs) {
  QElapsedTimer since;
  since.start();
  while (!Done()) {
    if (since.elapsed() > TimeoutMs) return false;
    RunMainLoopFor(10);
  }
  return true;
}

// Each start reads and writes its settings in a configuration folder of its
// own (a fresh empty one unless ConfigHome names one), never the user's.
struct Started {
  explicit Started(const QStringList& args = {}, std::function<void(Program&)> adjust = {},
                   const QString& ConfigHome = {}) {
    qputenv("XDG_CONFIG_HOME", (ConfigHome.isEmpty() ? config.path() : ConfigHome).toUtf8());
    rt::ResetRuntimeState();
    program = std::make_unique<Program>(ProgramOptions{false});
    program->firstWindows = FirstWindowMakers(args);
    program->lastWindows = LastWindowMakers();
    if (adjust) adjust(*program);
    program->Start(args);
  }
  ~Started() {
    program.reset();
    rt::ResetRuntimeState();
  }
  QTemporaryDir config;
  ScriptedDialogs dialogs;
  std::unique_ptr<Program> program;
};

}  // namespace quill::app
