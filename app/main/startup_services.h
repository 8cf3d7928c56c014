// The services the first idle uses, as they stand in the program now: no
// settings file is read or written yet, the language is the user's locale's
// (or the one stored) and a picture file named on the command line is opened. Their owners replace
// them as they land (settings, languages, the full opening commands).
#pragma once

#include <QString>

namespace quill::app {

class TForm1;

void InstallStartupServices(TForm1& form);

// Opens a JPEG, PNG or BMP file as the source and the drawing. A file that
// cannot be read gives a message and leaves the pictures as they were.
// Returns true when the picture was opened.
bool OpenPictureFile(TForm1& form, const QString& path);

}  // namespace quill::app
