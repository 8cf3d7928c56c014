// What the script window and its runner ask of the main window beyond the
// picture routines. The main window (TForm1) is one; the program installs
// it as TForm14::MainWindow. The script window knows no more of it.
#pragma once

namespace quill::app {

class PictureRoutineWindow;

class ScriptMainWindow {
 public:
  virtual ~ScriptMainWindow() = default;
  // The picture routines' view of the main window (picture_routines.h).
  virtual PictureRoutineWindow& Routines() = 0;
  // The "Drawing parameters" command: the parameters window shown (grown
  // back from its thumbnail), the wish to keep it collapsed ended.
  virtual void DrawingParametersCommand() = 0;
  // Rotate left or right: both pictures a quarter turn.
  virtual void RotatePictures(bool Left) = 0;
  // Both pictures inverted (nothing pushed to the history).
  virtual void InvertPictures() = 0;
  // The Esc key of the main window: while an effect runs, the stop question.
  virtual void EscapeKey() = 0;
  // While a script runs: the busy animation over the drawing, and the
  // cancel bar's "save the picture so far" item disabled.
  virtual void ShowScriptRun(bool Running) = 0;
  // The rendering timer is armed: a full-size rendering is on its way.
  virtual bool RenderingArmed() const = 0;
  // Calls off a rendering that has not started.
  virtual void CancelRendering() = 0;
  // The main window raised, activated and given the focus.
  virtual void FocusMainWindow() = 0;
  // The view fitted to the panes and centred, as after opening a picture.
  virtual void FitView() = 0;
};

}  // namespace quill::app
