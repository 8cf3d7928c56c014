// The main window's commands that bring pictures in and take them out: undo
// and redo, Open, the start-up argument, dropped files, paste, Save, Save
// current picture, Copy and Wallpaper. A picture that cannot be read gives
// a message and leaves the current pictures and the history as they were.
#pragma once

#include <QString>
#include <QStringList>

namespace quill::app {

class TForm1;

// Binds the history to the window (SaveToHistory, Undo, Redo) and adds the
// File and Edit menu commands, the source pane's drop handling and the
// paste and copy shortcuts. Called once while the window is built.
void InstallPictureCommands(TForm1& form);

// The Undo and Redo commands; nothing while Busy is set.
void Annuler1Click(TForm1& form);
void Rtablir1Click(TForm1& form);

// The Open command with its dialog and its translucent cover.
void Openpicture1Click(TForm1& form);
// Loads a .jpg, .jpeg, .bmp or .png file as source and drawing, with the full
// path in the status label; the density is kept. True when loaded.
bool LoadImageFile(TForm1& form, const QString& FileName);
// The first command-line argument: an http:// address (any case) is
// downloaded, a picture file loaded, a parameter file handed on.
void LoadImageatStartup(TForm1& form, const QString& Argument);
// The parameter-file road of the command line: not available yet, it says
// so (or "File not found" when the file is missing).
void LoadParameterFileAtStartup(TForm1& form, const QString& FileName);
// Loads the first of the dropped files; nothing while Busy is set.
void HandleDropFiles(TForm1& form, const QStringList& Files);
// Paste: a bitmap on the clipboard becomes the source.
void Colleruneimagedepuislepressepapier1Click(TForm1& form);

// Save, Save current picture, Copy and Wallpaper.
void Savepicture1Click(TForm1& form);
void Saveinprogress1Click(TForm1& form);
void Copierledessindanslepressepapier1Click(TForm1& form);
void EnregistrerenfonddcranWindows1Click(TForm1& form);

}  // namespace quill::app
