// The services the first idle and the close use: the settings file read and
// written, the language of the user's locale (or the one stored) and the
// picture named on the command line opened.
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
