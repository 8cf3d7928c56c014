// The application's idle handler and the gate that decides where it may run.
//
// The handler runs when an event loop is about to wait for more events
// (QAbstractEventDispatcher::aboutToBlock). Message pumping with
// processEvents() never gets there, so the flags a long operation sets stay
// set until it has returned to the loop. Nested loops do get there, so the
// handler runs only in the main loop or in a loop explicitly marked as
// idle-permitting (the program's own modal windows and the script runner's
// pause window); never inside message boxes, file, colour, font or printer
// dialogs, or while a menu is open.
#pragma once

#include <QObject>
#include <functional>
#include <vector>

class QDialog;

namespace quill::app {

class IdleHook : public QObject {
  Q_OBJECT

 public:
  // The one hook of the GUI thread.
  static IdleHook& Instance();

  // Connects to the GUI thread's event dispatcher; needs the application
  // object. Calling it again does nothing.
  void Install();
  // The application's idle handler (empty: none). It must post nothing
  // unless some state really changed, or the loop would spin.
  void SetHandler(std::function<void()> handler);

  // True when the loop running now may run the idle handler.
  bool IdleAllowedHere() const;
  // How many times the handler has run (for tests and diagnostics).
  int RunCount() const { return runs_; }

 private:
  friend class IdlePermittingLoop;
  IdleHook() = default;
  void AboutToBlock();

  std::function<void()> handler_;
  std::vector<int> permitted_levels_;
  bool installed_ = false;
  bool running_ = false;
  int runs_ = 0;
};

// Marks the next nested event loop started while this object lives (the
// loop one level deeper than the current one) as idle-permitting.
class IdlePermittingLoop {
 public:
  IdlePermittingLoop();
  ~IdlePermittingLoop();
  IdlePermittingLoop(const IdlePermittingLoop&) = delete;
  IdlePermittingLoop& operator=(const IdlePermittingLoop&) = delete;

 private:
  int level_;
};

// Runs a modal window of the program's own whose loop runs the idle handler
// (ShowModal of the program's windows); returns the dialog's result.
int ExecIdlePermitting(QDialog& dialog);

}  // namespace quill::app
