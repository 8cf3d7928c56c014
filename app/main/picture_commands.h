// The main window's commands that bring pictures in and take them out: undo
// and redo, Open, the start-up argument, dropped files, paste, Save, Save
// current picture, Copy and Wallpaper. A picture that cannot be read gives
// a message and leaves the current pictures and the history as they were.
//
// The commands reach the main window only through PictureWindow; the main
// window (TForm1) is one, binds them to its menus, tool bar and panes, and
// depends on them, not they on it.
#pragma once

#include <QRect>
#include <QString>
#include <QStringList>
#include <string>
#include <vector>

#include "app/main/history.h"
#include "app/main/main_model.h"

namespace quill::app {

// What the picture commands need of the main window.
class PictureWindow {
 public:
  virtual ~PictureWindow() = default;
  // The window's own fields, and the undo history kept beside them.
  virtual MainWindowModel& WindowModel() = 0;
  virtual PictureHistory& WindowHistory() = 0;
  // The Undo and Redo commands (menu items and tool-bar icons) show the
  // history's states.
  virtual void SyncHistoryCommands() = 0;
  // The status panel from rt::Form1; the panes after a picture changed.
  virtual void SyncStatusBar() = 0;
  virtual void RefreshDrawing() = 0;
  // Both pictures centred in their panes.
  virtual void CenterImages() = 0;
  // Both picture controls at their bitmaps' natural size.
  virtual void ImagesNaturalSize() = 0;
  // The fit after opening: the wider pane's largest zoom that shows the
  // whole picture, never above 100 %.
  virtual void FitZoom() = 0;
  // The main zoom in percent; setting it runs the window's zoom change.
  virtual int Zoom() const = 0;
  virtual void SetZoom(int percent) = 0;
  // The main window's rectangle on the screen: the loading cover lies there.
  virtual QRect CoverGeometry() const = 0;
};

// Pushes the source (kind 1) or the drawing (kind 2) to the window's undo
// history under the drawing's effect name; an error is shown in a message.
// The Undo and Redo commands follow.
void PushToHistory(PictureWindow& window, int kind);

// The Undo and Redo commands; nothing while Busy is set.
void Annuler1Click(PictureWindow& window);
void Rtablir1Click(PictureWindow& window);

// The Open command with its dialog and its translucent cover.
void Openpicture1Click(PictureWindow& window);
// Loads a .jpg, .jpeg, .bmp or .png file as source and drawing, with the full
// path in the status label; the density is kept. True when loaded. The
// name is the path's bytes as the system gives them (valid UTF-8 or not);
// the QString form encodes its name for the file system.
bool LoadImageFile(PictureWindow& window, const std::string& FileName);
bool LoadImageFile(PictureWindow& window, const QString& FileName);
// The first command-line argument: an http:// address (any case) is
// downloaded, a picture file loaded, a parameter file handed on; any other
// name that is not an option ("-...") gets the Open command's message.
void LoadImageatStartup(PictureWindow& window, const QString& Argument);
// The command line's arguments as the system gave them (after the toolkit
// took its own out): a file name that is not valid UTF-8 does not survive
// the toolkit's strings, so the start-up road opens the file by these bytes.
void RememberCommandLineBytes(int argc, char** argv);
// The bytes of the remembered argument that reads as Argument, or
// Argument encoded for the file system when none does.
std::string CommandLineBytes(const QString& Argument);
// The parameter-file road of the command line: the file's values of every
// effect into the parameters window's tables (the rest of the file is not
// read), then its activation; "File not found" when the file is missing,
// the reason when it cannot be read.
void LoadParameterFileAtStartup(PictureWindow& window, const QString& FileName);
// Loads the first of the dropped files (paths as bytes, as LoadImageFile
// takes them); nothing while Busy is set.
void HandleDropFiles(PictureWindow& window, const std::vector<std::string>& Files);
void HandleDropFiles(PictureWindow& window, const QStringList& Files);
// Paste: a bitmap on the clipboard becomes the source.
void Colleruneimagedepuislepressepapier1Click(PictureWindow& window);

// Save, Save current picture, Copy and Wallpaper.
void Savepicture1Click(PictureWindow& window);
void Saveinprogress1Click(PictureWindow& window);
void Copierledessindanslepressepapier1Click(PictureWindow& window);
void EnregistrerenfonddcranWindows1Click(PictureWindow& window);

}  // namespace quill::app
