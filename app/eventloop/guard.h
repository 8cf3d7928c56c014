// No exception crosses the event loop. Every handler boundary catches what
// escapes, shows its text in a message box, and puts the status bar and the
// run-time flags back as they are between operations. The application
// object catches whatever a handler let through, as a last line.
#pragma once

#include <QApplication>
#include <exception>
#include <string>
#include <utility>

namespace quill::app {

// The readable name of an exception's class ("std::bad_alloc").
std::string ExceptionClassName(const std::exception& e);

// Shows the error and restores the status bar and the flags.
void ReportHandlerError(const std::string& text);
// The status bar back to its status face; Busy, SuppressProgress and the
// live-preview marker cleared; the normal cursor.
void RestoreAfterError();

// Runs a handler; an exception it throws is reported and swallowed.
// Returns false when the handler threw.
template <class F>
bool GuardedCall(F&& handler) {
  try {
    std::forward<F>(handler)();
    return true;
  } catch (const std::exception& e) {
    ReportHandlerError(e.what());
  } catch (...) {
    ReportHandlerError("Unknown error");
  }
  return false;
}

// The program's application object: events that throw are reported by the
// catch-all instead of ending the program.
class QuillApplication : public QApplication {
 public:
  QuillApplication(int& argc, char** argv);
  bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace quill::app
