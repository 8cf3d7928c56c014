#include "app/eventloop/guard.h"

#include <cxxabi.h>

#include <QGuiApplication>
#include <cstdlib>
#include <memory>
#include <typeinfo>

#include "app/eventloop/dialogs.h"
#include "imaging/progress.h"
#include "imaging/runtime.h"

namespace quill::app {

std::string ExceptionClassName(const std::exception& e) {
  const char* mangled = typeid(e).name();
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
  return status == 0 && demangled ? std::string(demangled.get()) : std::string(mangled);
}

void RestoreAfterError() {
  // The end of a progress report switches the status bar back to its status
  // face; it only acts while an operation counts as running.
  rt::Form1.SuppressProgress = false;
  rt::Form1.Busy = true;
  ShowProgress(101, 100, 1, 1);
  rt::Form1.Busy = false;
  rt::Form4.PreviewBusyEffect = 0;
  rt::host().SetBusyCursor(false);
  rt::host().StatusChanged();
}

void ReportHandlerError(const std::string& text) {
  RestoreAfterError();
  Dialogs().ShowMessage(QString::fromStdString(text));
}

QuillApplication::QuillApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool QuillApplication::notify(QObject* receiver, QEvent* event) {
  bool handled = false;
  GuardedCall([&] { handled = QApplication::notify(receiver, event); });
  return handled;
}

}  // namespace quill::app
