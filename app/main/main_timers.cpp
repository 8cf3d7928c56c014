// The main window's timers and what each tick runs: the rendering timer
// (Timer1, the effect dispatcher, reached through DispatcherPanes), the
// full-screen cool-down (Timer2) and the start-up maximise. The ticks of
// continuous zoom (Timer3) and of pan inertia (AccelTimer) are zoom and
// panning's (main_zoom_pan.cpp).
#include "app/main/main_window.h"

#include <QSlider>
#include <exception>
#include <memory>

#include "app/eventloop/pump.h"
#include "app/main/dispatcher.h"
#include "imaging/runtime.h"

namespace quill::app {

namespace {

// The dispatcher's pane work on the main window.
class WindowPanes : public DispatcherPanes {
 public:
  explicit WindowPanes(TForm1& form) : form_(form) {}
  void NaturalSize() override { form_.ImagesNaturalSize(); }
  int Zoom() const override { return form_.TrackBar3->value(); }
  void SetZoom(int percent) override { form_.TrackBar3->setValue(percent); }
  void CenterImages() override { form_.CenterImages(); }
  void RefreshPanes() override {
    form_.RefreshDrawing();
    form_.SyncStatusBar();
  }
  void DisarmTimer1() override { form_.Timer1.SetInterval(0); }
  void ShowBusyCover(bool shown) override {
    form_.ShowBusyCover(false, shown);
    // The veil is painted before the work starts.
    if (shown) ProcessMessages();
  }
  void SaveToHistory(int kind, const std::string&) override {
    if (form_.SaveToHistory) form_.SaveToHistory(kind);
  }

 private:
  TForm1& form_;
};

}  // namespace

void TForm1::ConnectTimers() {
  Timer2.OnTimer = [this] { Timer2Timer(); };
  Timer1.OnTimer = [this] { Timer1Timer(); };
  Timer3.OnTimer = [this] { Timer3Timer(); };
  AccelTimer.OnTimer = [this] { AccelTimerTimer(); };
  MaxForm1Timer.SetEnabled(false);
  MaxForm1Timer.SetInterval(kMaximiseDelayMs);
  MaxForm1Timer.OnTimer = [this] { MaxForm1TimerTimer(); };
}

void TForm1::ArmRendering(int delayMs) { Timer1.SetInterval(delayMs); }

void TForm1::Timer1Timer() {
  if (!panes_) panes_ = std::make_unique<WindowPanes>(*this);
  Dispatcher d{Model, TheParameterModel(), *panes_};
  try {
    quill::app::Timer1Timer(d);
  } catch (const std::exception& e) {
    rt::Form1.Busy = false;
    rt::host().ShowMessage(e.what());
  }
  SyncStatusBar();
  RefreshDrawing();
}

void TForm1::Timer2Timer() {
  Timer2.SetInterval(0);
  Model.FullScreenShown = false;
  Model.Panning = false;
  Model.DraggingText = false;
}

void TForm1::MaxForm1TimerTimer() {
  MaxForm1Timer.SetEnabled(false);
  setWindowOpacity(1.0);
  showMaximized();
}

}  // namespace quill::app
