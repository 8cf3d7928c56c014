// What the drawing-parameters window asks of the main window. The main
// window (TForm1) is one; the program installs it as TForm4::MainWindow.
// The parameters window knows no more of it, so the main window depends on
// the parameters window and not the other way round.
#pragma once

#include <QPoint>
#include <string>

#include "app/main/main_model.h"

namespace quill::app {

class ParametersMainWindow {
 public:
  virtual ~ParametersMainWindow() = default;

  // What the retouch brush asks of it; a main window without a drawing
  // pane (the tests' stand-ins) keeps these defaults. The main zoom in
  // percent.
  virtual int Zoom() const { return 100; }
  // The drawing pane shows the retouch cursor (true) or the hand.
  virtual void DrawingPaneCursor(bool /*retouch*/) {}
  // Pushes the drawing onto the undo history.
  virtual void PushDrawingToHistory() {}
  // Retouch mode ended: a stroke in progress is given up (its tints
  // taken back) and the brush freed.
  virtual void RetouchModeEnded() {}

  // True when the program started with "-silent".
  virtual bool SilentStart() const = 0;
  // Arms the rendering timer that starts a full-size rendering (Draw!).
  virtual void ArmRendering(int delayMs) = 0;
  // The main window's frame's top-left corner on the screen.
  virtual QPoint FrameOrigin() const = 0;
  // Makes the main window the active one.
  virtual void ActivateMainWindow() = 0;
  // Raises and activates the main window, the tool bar taking the focus.
  virtual void BringMainWindowForward() = 0;
  // The split between the panes back in the middle.
  virtual void SplitToMiddle() = 0;
  // Runs the main window's style command for a style number (the Insert
  // key's next style).
  virtual void SwitchStyle(int skinNumber) = 0;
  // What the parameter files, the HD dialog and the user brushes need; a
  // main window that does not offer them (a stand-in) has a blank set of
  // fields and does nothing.
  // The main window's own fields: the source's name and path, the last
  // saved file, the picture, save and brush folders.
  virtual MainWindowModel& WindowModel() {
    static MainWindowModel blank;
    return blank;
  }
  // Loads a picture file as source and drawing (the path's bytes); true
  // when loaded, else the reason was shown.
  virtual bool LoadPictureFile(const std::string&) { return false; }
  // One step back in the undo history.
  virtual void StepBack() {}
  // Pushes the source (kind 1) or the drawing (kind 2) to the history.
  virtual void PushPictureToHistory(int) {}
  // Both pictures centred in their panes; the main zoom in percent; the
  // status panel from rt::Form1.
  virtual void CenterImages() {}
  virtual void SetZoom(int) {}
  virtual void SyncStatusBar() {}
  // The "Drawing parameters" command (the script button runs it).
  virtual void DrawingParametersCommand() {}
};

}  // namespace quill::app
