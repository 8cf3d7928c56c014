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
#include <string>

#include "app/eventloop/dialogs.h"
#include "app/main/main_window.h"
#include "app/program_main.h"
#include "app/windows.h"
#include "imaging/codecs.h"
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

// Writes Picture into Dir under Name in the format its extension names and
// returns the path, for a test to open it the way a user's file is opened.
inline QString WritePicture(const QTemporaryDir& Dir, const QString& Name, const Bitmap& Picture) {
  const QString path = Dir.filePath(Name);
  std::string error;
  if (!WritePictureFile(path.toStdString(), Picture, &error)) qFatal("%s", error.c_str());
  return path;
}

// Runs the main loop until the first idle has finished the start-up, and a
// little longer for what it set off.
inline void RunFirstIdle() {
  RunMainLoopUntil([] { return Form1 && !Form1->Model.StartupPending; }, 3000);
  RunMainLoopFor(30);
}

// Installed while it lives, passes every call on to the host installed
// before it (the program's own); a test overrides what it watches.
class ForwardingHost : public rt::Host {
 public:
  ForwardingHost() : inner_(rt::host()) { rt::SetHost(this); }
  ~ForwardingHost() override { rt::SetHost(&inner_); }

  void ProcessMessages() override { inner_.ProcessMessages(); }
  void RefreshDrawing() override { inner_.RefreshDrawing(); }
  void RefreshPreview() override { inner_.RefreshPreview(); }
  void StatusChanged() override { inner_.StatusChanged(); }
  void ShowParametersWindow() override { inner_.ShowParametersWindow(); }
  void ArmPreviewTimer(int ms) override { inner_.ArmPreviewTimer(ms); }
  bool AskStopQuestion(const std::string& t, const std::string& c) override { return inner_.AskStopQuestion(t, c); }
  void ShowMessage(const std::string& text) override { inner_.ShowMessage(text); }
  void SetBusyCursor(bool busy) override { inner_.SetBusyCursor(busy); }
  void ResetStopMarker() override { inner_.ResetStopMarker(); }
  void CenterImages() override { inner_.CenterImages(); }
  int64_t StopwatchMilliseconds() override { return inner_.StopwatchMilliseconds(); }
  int ClockMilliseconds() override { return inner_.ClockMilliseconds(); }

 protected:
  rt::Host& inner_;
};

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
