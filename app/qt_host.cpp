/*
 * Answers the core's requests with Qt: Install registers the object through rt::SetHost, and calls
 * then go to the main window, the parameters window, the dialogs or the clocks. Requests for Form1
 * or Form4 are dropped while that window is absent, except that showing the parameters window then
 * sets a flag in the core's state.
 */
#include "app/qt_host.h"

#include <QGuiApplication>
#include <QTime>

#include "app/eventloop/dialogs.h"
#include "app/eventloop/pump.h"
#include "app/main/main_window.h"
#include "app/parameters/parameters_window.h"
#include "app/windows.h"

namespace quill::app {

namespace {
// Effects that pump after every stroke would spend their time in the event
// loop; a pump this soon after the last one is skipped.
constexpr int64_t kMinimumPumpSpacingMs = 2;
}  // namespace

QtHost::QtHost() {
  stopwatch_.start();
  since_pump_.start();
}

void QtHost::Install() {
  rt::SetHost(this);
  installed_ = true;
}

QtHost::~QtHost() {
  // Only a host that is still registered is removed; one installed later stays.
  if (installed_ && &rt::host() == this) rt::SetHost(nullptr);
}

void QtHost::ProcessMessages() {
  if (since_pump_.elapsed() < kMinimumPumpSpacingMs) return;
  app::ProcessMessages();
  // Restarted after the pump, so time spent handling events does not count toward the spacing.
  since_pump_.restart();
}

void QtHost::RefreshDrawing() {
  if (Form1) Form1->RefreshDrawing();
}

void QtHost::RefreshPreview() {
  if (Form4) {
    Form4->SyncFromState();
    Form4->update();
  }
}

void QtHost::StatusChanged() {
  if (Form1) Form1->SyncStatusBar();
}

void QtHost::ShowParametersWindow() {
  if (Form4) Form4->show(); else rt::Form4.Visible = true;
}

void QtHost::ArmPreviewTimer(int ms) {
  if (Form4) Form4->ArmPreviewTimer(ms);
}

bool QtHost::AskStopQuestion(const std::string& text, const std::string& caption) {
  return Dialogs().Confirm(QString::fromStdString(text), QString::fromStdString(caption), MessageIcon::Question);
}

void QtHost::ShowMessage(const std::string& text) { Dialogs().ShowMessage(QString::fromStdString(text)); }

void QtHost::SetBusyCursor(bool busy) {
  // Override cursors stack in Qt; acting only on a change keeps each push matched by one restore.
  if (busy == busy_cursor_) return;
  busy_cursor_ = busy;
  if (busy) QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  else if (QGuiApplication::overrideCursor()) QGuiApplication::restoreOverrideCursor();
}

void QtHost::ResetStopMarker() {
  if (Form1) Form1->ResetStopMarker();
}

void QtHost::CenterImages() {
  if (Form1) Form1->CenterImages();
}

int64_t QtHost::StopwatchMilliseconds() { return stopwatch_.elapsed(); }

// Only the 0 to 999 part of the current second, so it wraps and cannot time longer spans.
int QtHost::ClockMilliseconds() { return QTime::currentTime().msec(); }

}  // namespace quill::app
