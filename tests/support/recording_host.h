// A host for tests: records what effects ask of the windows, and can raise
// the stop flag (or run any callback) on the n-th message pump.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "imaging/runtime.h"

namespace quill::test {

class RecordingHost : public rt::Host {
 public:
  RecordingHost() { rt::SetHost(this); }
  ~RecordingHost() override { rt::SetHost(nullptr); }

  void ProcessMessages() override;
  void RefreshDrawing() override { ++drawing_refreshes; }
  void RefreshPreview() override { ++preview_refreshes; }
  void StatusChanged() override { ++status_changes; }
  void ShowParametersWindow() override;
  void ArmPreviewTimer(int ms) override { armed_intervals.push_back(ms); }
  bool AskStopQuestion(const std::string& text, const std::string& caption) override;
  void ShowMessage(const std::string& text) override { messages.push_back(text); }
  void SetBusyCursor(bool busy) override { cursor_changes.push_back(busy); }
  void ResetStopMarker() override { ++marker_resets; }
  void CenterImages() override { ++centerings; }
  int64_t StopwatchMilliseconds() override { return stopwatch_ms; }
  int ClockMilliseconds() override { return clock_ms; }

  // Raise the stop flag on the n-th pump (1-based); 0 never.
  void StopOnPump(int n) { stop_on_pump = n; }

  int pumps = 0;
  int stop_on_pump = 0;
  std::function<void(int)> on_pump;  // called with the pump number
  int drawing_refreshes = 0;
  int preview_refreshes = 0;
  int status_changes = 0;
  int parameter_window_shows = 0;
  int marker_resets = 0;
  int centerings = 0;
  std::vector<int> armed_intervals;
  std::vector<std::string> questions;
  std::vector<std::string> messages;
  std::vector<bool> cursor_changes;
  bool answer_ok = true;
  int64_t stopwatch_ms = 0;
  int clock_ms = 0;
};

// Puts the run-time state back to start-up values for one test. The
// built-in pictures are not painted at start-up in the tests (it would cost
// every test process most of a second): a test that needs them calls
// LoadBuiltinPictures() (imaging/builtin_pictures.h) after the guard.
class RuntimeFixtureGuard {
 public:
  RuntimeFixtureGuard() { rt::ResetRuntimeState(); rt::InitialiseRuntime(); }
  ~RuntimeFixtureGuard() { rt::ResetRuntimeState(); }
};

// The built-in pictures as loading paints them, for a test or a suite that
// checks them or pins what effects make of them. The run-time reset leaves
// the repository alone (as the program does between runs), and loading
// keeps any field that is not empty, so a repository picture may hold what
// an earlier test in this process put there, or the brush tip painting 11
// leaves in its work picture. This moves the repository aside, empties every
// built-in picture and loads them afresh; when it ends the repository it
// found is put back (the main window's pictures stay as loaded: the next
// reset puts them back).
class StartUpPictures {
 public:
  StartUpPictures();
  ~StartUpPictures();
  StartUpPictures(const StartUpPictures&) = delete;
  StartUpPictures& operator=(const StartUpPictures&) = delete;

 private:
  rt::TRepositoryState kept_;
};

// The three ways an effect is called differ only in these flags.
enum class RunMode { FullSize, Preview, Retouch };
void SetRunMode(RunMode mode);

// A deterministic test picture with gradients, edges and texture.
Bitmap MakeTestPicture(int width, int height, uint32_t seed = 1);
// A 24-bit picture filled with one colour.
inline Bitmap FlatPicture(int w, int h, TColor c) {
  Bitmap b(w, h);
  b.Fill(c);
  return b;
}
// Bytewise equality of two bitmaps' pixels (size and format too).
bool SamePixels(const Bitmap& a, const Bitmap& b);

}  // namespace quill::test
