// The host the core's effects reach the windows through, on Qt: pumping,
// repaints, the status bar's faces, the parameters window, dialogs and the
// cursor. Installed at start-up.
#pragma once

#include <QElapsedTimer>

#include "imaging/runtime.h"

namespace quill::app {

class QtHost : public rt::Host {
 public:
  QtHost();
  // Installs itself as the core's host; the destructor restores the
  // headless one.
  void Install();
  ~QtHost() override;

  void ProcessMessages() override;
  void RefreshDrawing() override;
  void RefreshPreview() override;
  void StatusChanged() override;
  void ShowParametersWindow() override;
  void ArmPreviewTimer(int ms) override;
  bool AskStopQuestion(const std::string& text, const std::string& caption) override;
  void ShowMessage(const std::string& text) override;
  void SetBusyCursor(bool busy) override;
  void ResetStopMarker() override;
  void CenterImages() override;
  int64_t StopwatchMilliseconds() override;
  int ClockMilliseconds() override;

 private:
  QElapsedTimer stopwatch_;
  QElapsedTimer since_pump_;
  bool busy_cursor_ = false;
  bool installed_ = false;
};

}  // namespace quill::app
