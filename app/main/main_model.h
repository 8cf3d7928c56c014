// The main window's own fields and the logic of its start-up and idle cycle,
// with no widget inside. The fields the effects share live in the core
// (rt::Form1); the ones here belong to the window alone.
#pragma once

#include <array>
#include <functional>
#include <string>

namespace quill::app {

constexpr int kHistorySlots = 512;
constexpr int kMinimumWidth = 770;
constexpr int kMinimumHeight = 110;
constexpr int kMaximiseDelayMs = 350;
constexpr int kDefaultSkin = 3;  // "Obsidian", when no settings file says otherwise
const char* const kNoLanguage = "void";
const char* const kSilentArgument = "-silent";
const char* const kCaptionPrefix = "64bit - ";
const char* const kDesignCaption = "Quillography 2.40 - beta 1.2";
const char* const kDefaultSourceName = "Quillography image";

struct MainWindowModel {
  bool StartupPending = false;
  bool ManualBrushStrokeActive = false;
  bool StopCursorDragging = false;
  std::string LanguageName;
  bool DrawingUnprocessed = false;
  bool ShowParamsOnNextIdle = false;
  std::string ImageFolder, CustomBrushFolder, SaveFolder;
  std::string SourceName, SourcePath, LastSavedFile, DrawingEffectName;
  bool ZoomKeyHeld = false;
  bool CropMode = false;
  bool CropSelecting = false;
  int SplitOffset = 0;
  int SavedZoom = 0;
  bool ShowDrawingHint = false;
  int ZoomDirection = 0;
  int ZoomStep = 0;
  int SourceWidth = 0, SourceHeight = 0;
  bool FullScreenShown = false;
  bool ParamsInFileName = false;
  bool Panning = false;
  bool DraggingText = false;
  std::array<int, kHistorySlots> HistoryKinds{};
  int SourceHistoryTop = 0;
  int DrawingHistoryTop = 0;
  int SkinNumber = kDefaultSkin;
  // The first command-line argument ("" when there is none).
  std::string FirstArgument;
};

// The start values the main window's creation gives its fields, own and
// shared (rt::Form1), in the order of its creation steps. The history tops
// and kinds are set here too; pushing the first pictures is the window's.
void SetFormCreateStartValues(MainWindowModel& m);

// True when the first argument asks for a silent start (exact match).
bool IsSilentStart(const MainWindowModel& m);

// The window rectangle of a first start: 95 % of the monitor, centred on
// it (the monitor's own position is not added).
struct WindowRect {
  int left = 0, top = 0, width = 0, height = 0;
};
WindowRect DefaultWindowRect(int monitorWidth, int monitorHeight);

// The menu font size for a screen density: 10 points at 96 pixels per inch,
// 9 at 120, 7 otherwise.
int MenuFontPoints(int dpi);

// What the idle housekeeping asks of the windows.
struct IdleSurroundings {
  std::function<bool()> mainWindowVisible;
  std::function<bool()> mainWindowInFront;
  std::function<bool()> batchWindowVisible;
  std::function<void()> showParametersWindow;
  // Releases the retouch mask (the retouch brush's work area).
  std::function<void()> releaseRetouchMask;
};

// The housekeeping of every idle run: while the main window is visible it
// ends whatever long operation was running (stop flag, retouch mask unless
// the retouch brush is on, preview marker, Busy, SuppressProgress cleared)
// and, once after a finished rendering, shows the parameters window again
// when the main window is in front and the batch window hidden.
void IdleHousekeeping(MainWindowModel& m, const IdleSurroundings& s);

// The caption after the first idle: the prefix in front of the current one.
std::string PrefixedCaption(const std::string& caption);

}  // namespace quill::app
