/*
 * Opens a picture into the shared form state and the form's model, and fills the form's service
 * table with forwarding lambdas. The lambdas capture nothing and work on the form they are called
 * with. LoadIniFile gets the window bounds by reference, and the two language services ignore the
 * form.
 */
#include "app/main/startup_services.h"

#include <QFileInfo>
#include <string>

#include "app/eventloop/dialogs.h"
#include "app/localisation/languages.h"
#include "app/main/main_settings.h"
#include "app/main/main_window.h"
#include "app/main/picture_commands.h"
#include "imaging/codecs.h"
#include "imaging/jpeg_density.h"
#include "imaging/runtime.h"

namespace quill::app {

bool OpenPictureFile(TForm1& form, const QString& path) {
  // Read into a local first, so a failed read returns before the form state or the model is
  // touched.
  Bitmap picture;
  std::string error;
  if (!ReadPictureFile(path.toStdString(), picture, &error)) {
    Dialogs().ShowMessage(QString::fromStdString(error));
    return false;
  }
  const QString ext = QFileInfo(path).suffix().toLower();
  if (ext == "jpg" || ext == "jpeg") ReadJpegDensity(path.toStdString());
  else rt::Form1.ImageDPI = 300;
  rt::TForm1State& f = rt::Form1;
  // This assignment has to come first, because the next line moves picture away.
  f.Image2 = picture;
  f.Image1 = std::move(picture);
  form.Model.SourceWidth = f.Image1.Width();
  form.Model.SourceHeight = f.Image1.Height();
  f.DrawingWidth = f.Image2.Width();
  f.DrawingHeight = f.Image2.Height();
  form.Model.SourcePath = QFileInfo(path).absoluteFilePath().toStdString();
  form.Model.SourceName = QFileInfo(path).fileName().toStdString();
  form.Model.DrawingUnprocessed = true;
  form.Model.DrawingEffectName.clear();
  // Built after the density step and the sizes, since the text shows them.
  f.Label1.Caption =
      TForm1::StatusText(form.Model.SourcePath, form.Model.SourceWidth, form.Model.SourceHeight, f.ImageDPI).toStdString();
  f.Label4.Caption.clear();
  form.SyncStatusBar();
  form.RefreshDrawing();
  return true;
}

void InstallStartupServices(TForm1& form) {
  StartupServices& s = form.Services;
  s.LoadIniFile = [](TForm1& f, int& l, int& t, int& w, int& h) { LoadIniFile(f, l, t, w, h); };
  s.DetectDefaultLanguage = [](TForm1&) { DetectDefaultLanguage(); };
  s.ApplyStoredLanguage = [](TForm1&) { ApplyStoredLanguage(); };
  s.LoadImageatStartup = [](TForm1& f, const QString& argument) { LoadImageatStartup(f, argument); };
  s.SaveIniFile = [](TForm1& f) { SaveIniFile(f); };
}

}  // namespace quill::app
