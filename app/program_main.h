// The program's entry: the splash window, the style, every window in its
// fixed order, then the message loop. The first idle event finishes the
// start-up (see TForm1).
#pragma once

#include <QStringList>
#include <memory>
#include <vector>

#include "app/qt_host.h"
#include "app/windows.h"

namespace quill::app {

// The windows the application's form creation makes before the splash
// shows "100 %", in order, then the ones made after it. Each factory stores
// the window in its global instance.
std::vector<WindowMaker> FirstWindowMakers(const QStringList& args);
std::vector<WindowMaker> LastWindowMakers();

// Creates one window, guarded: an error is reported with three messages
// ("Error creating " and the name, "Exception class name = " and the
// class, "Exception message = " and the text) and start-up goes on.
// Returns the window or nullptr.
QWidget* CreateWindowGuarded(const WindowMaker& maker, WindowRegistry& registry);

struct ProgramOptions {
  bool splashAnimation = true;  // tests switch it off
};

// The start-up and its windows; destroys them when it goes.
class Program {
 public:
  explicit Program(ProgramOptions options = {});
  ~Program();

  // Start-up steps up to the message loop. Args are the program's
  // arguments without the program name.
  void Start(const QStringList& args);
  // The message loop; returns its exit code. Returns 1 at once when the
  // main window could not be created.
  int Run();

  WindowRegistry& Registry() { return registry_; }
  // Replaces the window list (tests: a window that fails to create).
  std::vector<WindowMaker> firstWindows;
  std::vector<WindowMaker> lastWindows;

 private:
  ProgramOptions options_;
  QtHost host_;
  WindowRegistry registry_;
};

// main(): the application object, Program, the loop.
int ProgramMain(int argc, char** argv);

}  // namespace quill::app
