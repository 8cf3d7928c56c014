/*
 * Puts the window's state in its starting condition and returns it to rest on idle runs. Both
 * routines write to the model they are given and to the global rt::Form1, so a fresh model alone
 * does not isolate a caller. The idle routine reaches the windows only through callbacks, and the
 * remaining functions compute from their arguments alone.
 */
#include "app/main/main_model.h"

#include "imaging/runtime.h"

namespace quill::app {

void SetFormCreateStartValues(MainWindowModel& m) {
  rt::TForm1State& shared = rt::Form1;
  m.StartupPending = true;
  m.ManualBrushStrokeActive = false;
  shared.SuppressProgress = false;
  m.StopCursorDragging = false;
  m.LanguageName = kNoLanguage;
  shared.ImageDPI = 300;
  m.DrawingUnprocessed = true;
  shared.EraseBackground = true;
  shared.TaskbarProgressAvailable = false;  // no taskbar progress on this platform
  shared.AverageRed = 116;
  shared.AverageGreen = 149;
  shared.AverageBlue = 69;
  m.ShowParamsOnNextIdle = false;
  m.ImageFolder.clear();
  m.CustomBrushFolder.clear();
  m.SaveFolder.clear();
  shared.ManualBrushMode = false;
  m.SourceName = kDefaultSourceName;
  m.SourcePath.clear();
  m.LastSavedFile.clear();
  m.DrawingEffectName.clear();
  m.ZoomKeyHeld = false;
  m.CropMode = false;
  m.CropSelecting = false;
  m.SplitOffset = 0;
  m.SavedZoom = 100;
  m.ShowDrawingHint = true;
  m.ZoomDirection = -1;
  m.ZoomStep = 1;
  shared.Busy = false;
  m.FullScreenShown = false;
  m.ParamsInFileName = false;
  m.HistoryKinds.fill(0);
  m.SourceHistoryTop = -1;
  m.DrawingHistoryTop = -1;
}

bool IsSilentStart(const MainWindowModel& m) { return m.FirstArgument == kSilentArgument; }

WindowRect DefaultWindowRect(int monitorWidth, int monitorHeight) {
  WindowRect r;
  // Multiplied before dividing, to keep whole-number precision: 1920 gives 1824, and the left edge
  // is 960 - 912 = 48.
  r.width = monitorWidth * 95 / 100;
  r.height = monitorHeight * 95 / 100;
  r.left = monitorWidth / 2 - r.width / 2;
  r.top = monitorHeight / 2 - r.height / 2;
  return r;
}

int MenuFontPoints(int dpi) {
  if (dpi == 96) return 10;
  if (dpi == 120) return 9;
  return 7;
}

void IdleHousekeeping(MainWindowModel& m, const IdleSurroundings& s) {
  // Each callback may be empty. Without this one the window counts as hidden and nothing is reset.
  if (!s.mainWindowVisible || !s.mainWindowVisible()) return;
  rt::Form2.StopRequested = false;
  if (!rt::Form1.ManualBrushMode && s.releaseRetouchMask) s.releaseRetouchMask();
  rt::Form4.PreviewBusyEffect = 0;
  rt::Form1.Busy = false;
  rt::Form1.SuppressProgress = false;
  const bool inFront = s.mainWindowInFront && s.mainWindowInFront();
  const bool batchShown = s.batchWindowVisible && s.batchWindowVisible();
  if (inFront && !batchShown && m.ShowParamsOnNextIdle) {
    if (s.showParametersWindow) s.showParametersWindow();
    // Cleared only once the conditions are met, so a request made while the batch window is open
    // waits for a later idle run.
    m.ShowParamsOnNextIdle = false;
  }
}

std::string PrefixedCaption(const std::string& caption) { return kCaptionPrefix + caption; }

}  // namespace quill::app
