// The settings file of the program, bound to the windows: where it lives,
// its 43 lines and the state each one is read into and written from, the
// reading at the first idle and the writing when the main window closes.
// The format itself is settings_file.h.
#pragma once

#include <QString>
#include <vector>

#include "app/main/settings_file.h"

namespace quill::app {

class TForm1;

// "Quillography.ini" in the program's folder of the user's configuration
// folder (~/.config/Quillography/ by the XDG rules); empty when there is no
// configuration folder.
QString SettingsFilePath();

// The table of the file's lines, in order, bound to the windows' state.
// Lines 4 to 7 (the window rectangle) are read into Rect and written from
// the window. Lines of windows that keep no state of their own yet are kept
// as read and written back unchanged.
std::vector<SettingsLine> SettingsLinesOf(TForm1& form, StoredWindowRect& Rect);

// Reads the file (the first idle): the defaults first, then every line
// read applied; Left, Top, Width, Height (the default rectangle on entry)
// become the stored rectangle fitted to the desktop (-1 for Width and Height:
// start maximised). A file that cannot be read counts as missing, with a
// message naming it. Unless reading stopped at a marker, the status label
// is written afresh.
void LoadIniFile(TForm1& form, int& Left, int& Top, int& Width, int& Height);

// Writes the file whole (the main window's close); false, with nothing
// changed, when it cannot be written.
bool SaveIniFile(TForm1& form);

}  // namespace quill::app
