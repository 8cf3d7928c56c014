#include "app/main/picture_commands.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QProcess>
#include <QScrollArea>
#include <QStandardPaths>
#include <QUrl>
#include <cstring>
#include <string>
#include <vector>

#include "app/eventloop/dialogs.h"
#include "app/eventloop/pump.h"
#include "app/main/download.h"
#include "app/main/fullscreen_window.h"
#include "app/main/history.h"
#include "app/main/main_window.h"
#include "app/main/picture_io.h"
#include "app/windows.h"
#include "effects/painting/painting4.h"
#include "imaging/codecs.h"
#include "imaging/runtime.h"

namespace quill::app {

namespace {

constexpr int kCoverOpacity = 128;
constexpr int kCoverWaitMs = 850;
constexpr int kPreviewStopWaitMs = 1001;

void Report(const std::string& error) {
  if (!error.empty()) Dialogs().ShowMessage(QString::fromStdString(error));
}

// The Undo and Redo commands follow the history's states.
void SyncHistoryCommands(TForm1& form) {
  form.Cancel1->setEnabled(form.History.UndoEnabled);
  form.Retablir1->setEnabled(form.History.RedoEnabled);
}

// The painting-4 strokes and SVG lines belong to the old picture.
void ForgetStrokesOfOldPicture() {
  rt::Form1.SVGMemo.clear();
  rt::RecordedStrokes.clear();
}

// Source and drawing become Picture; sizes, names and the status label.
void TakeNewSource(TForm1& form, Bitmap&& Picture, const std::string& StatusName) {
  rt::TForm1State& f = rt::Form1;
  f.Image2 = Picture;
  f.Image1 = std::move(Picture);
  form.Model.SourceWidth = f.Image1.Width();
  form.Model.SourceHeight = f.Image1.Height();
  f.DrawingWidth = f.Image2.Width();
  f.DrawingHeight = f.Image2.Height();
  f.Label1.Caption = StatusLabelText(StatusName, form.Model.SourceWidth, form.Model.SourceHeight, f.ImageDPI);
}

void MarkDrawingUnprocessed(TForm1& form) {
  form.Model.DrawingUnprocessed = true;
  form.Model.DrawingEffectName.clear();
  rt::Form1.Label4.Caption.clear();
}

void PushBoth(TForm1& form) {
  form.SaveToHistory(1);
  form.SaveToHistory(2);
}

void Refresh(TForm1& form) {
  form.SyncStatusBar();
  form.RefreshDrawing();
  form.CenterImages();
  SyncHistoryCommands(form);
}

void ResetPreviewCorner() {
  rt::TForm4State& p = rt::Form4;
  const Bitmap& s = rt::Form1.Image1;
  p.PreviewLeft = s.Width() <= 200 ? 0 : s.Width() / 2 - 100;
  p.PreviewTop = s.Height() <= 200 ? 0 : s.Height() / 2 - 100;
}

Bitmap BitmapFromImage(const QImage& image) {
  const QImage bgr = image.convertToFormat(QImage::Format_BGR888);
  Bitmap out(bgr.width(), bgr.height());
  const size_t row = static_cast<size_t>(bgr.width()) * 3;
  for (int y = 0; y < bgr.height(); ++y) std::memcpy(out.ScanLine(y), bgr.constScanLine(y), row);
  return out;
}

QImage ImageFromBitmap(const Bitmap& bmp) {
  Bitmap copy = bmp;
  copy.SetPixelFormat(PixelFormat::pf24bit);
  return QImage(copy.Bits(), copy.Width(), copy.Height(), static_cast<qsizetype>(copy.Stride()),
                QImage::Format_BGR888)
      .copy();
}

// The translucent cover laid over the main window while a picture loads.
void ShowCover(TForm1& form, bool shown) {
  if (!Form7) return;
  if (shown) {
    Form7->setGeometry(form.geometry());
    Form7->setWindowOpacity(kCoverOpacity / 255.0);
    Form7->show();
    Form7->raise();
  } else {
    Form7->hide();
  }
  ProcessMessages();
}

// Writes Bytes to Name after the overwrite question (when the file exists).
// False when cancelled or when writing failed (reported).
bool WriteWithQuestion(const QString& Name, const std::vector<uint8_t>& Bytes) {
  if (QFileInfo::exists(Name) && !Dialogs().Confirm(kOverwriteFileMsg, "?", MessageIcon::Warning)) return false;
  std::string error;
  if (!WriteFileAtomically(Name.toStdString(), Bytes, &error)) {
    Report(error);
    return false;
  }
  return true;
}

// Encodes the drawing in the format the chosen name asks for and writes it.
bool SaveDrawingAs(const QString& Chosen) {
  const SaveFormat format = SaveFormatOfName(Chosen.toStdString());
  const QString name = QString::fromStdString(SaveFileName(Chosen.toStdString(), format));
  std::vector<uint8_t> bytes;
  std::string error;
  if (!EncodeSavedPicture(rt::Form1.Image2, format, rt::Form1.ImageDPI, bytes, &error)) {
    Report(error);
    return false;
  }
  return WriteWithQuestion(name, bytes);
}

QString FolderOf(const QString& name) {
  const int slash = name.lastIndexOf('/');
  return slash < 0 ? QString() : name.left(slash);
}

// Drops on the source pane.
class DropFilter : public QObject {
 public:
  DropFilter(TForm1& form) : QObject(&form), form_(form) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::DragEnter) {
      auto* e = static_cast<QDragEnterEvent*>(event);
      if (e->mimeData()->hasUrls()) e->acceptProposedAction();
      return true;
    }
    if (event->type() == QEvent::Drop) {
      auto* e = static_cast<QDropEvent*>(event);
      QStringList files;
      for (const QUrl& u : e->mimeData()->urls())
        if (u.isLocalFile()) files << u.toLocalFile();
      e->acceptProposedAction();
      HandleDropFiles(form_, files);
      return true;
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  TForm1& form_;
};

QAction* AddCommand(TForm1& form, QMenu* menu, const char* object, const char* text, const char* keys,
                    void (*command)(TForm1&)) {
  auto* a = new QAction(text, &form);
  a->setObjectName(object);
  if (keys) a->setShortcut(QKeySequence(keys));
  QObject::connect(a, &QAction::triggered, &form, [&form, command] { command(form); });
  menu->addAction(a);
  form.addAction(a);
  return a;
}

}  // namespace

void InstallPictureCommands(TForm1& form) {
  form.SaveToHistory = [&form](int kind) {
    std::string error;
    if (!PushPicture(form.History, form.Model, kind, form.Model.DrawingEffectName, &error)) Report(error);
    SyncHistoryCommands(form);
  };
  QObject::connect(form.Cancel1, &QAction::triggered, &form, [&form] { Annuler1Click(form); });
  QObject::connect(form.Retablir1, &QAction::triggered, &form, [&form] { Rtablir1Click(form); });

  QMenu* file = form.FileMenu;
  QAction* quit = form.Quitter1;
  QMenu* pictures = new QMenu(&form);
  AddCommand(form, pictures, "Openpicture1", "Open picture", "Ctrl+O", Openpicture1Click);
  AddCommand(form, pictures, "Savepicture1", "Save picture", "Ctrl+S", Savepicture1Click);
  for (QAction* a : pictures->actions()) file->insertAction(quit, a);
  AddCommand(form, form.EditMenu, "Copierledessindanslepressepapier1", "Copy the drawing to the clipboard",
             "Ctrl+C", Copierledessindanslepressepapier1Click);
  AddCommand(form, form.EditMenu, "Colleruneimagedepuislepressepapier1", "Paste a picture from the clipboard",
             "Ctrl+V", Colleruneimagedepuislepressepapier1Click);
  AddCommand(form, form.EditMenu, "EnregistrerenfonddcranWindows1", "Set as desktop wallpaper", "Ctrl+W",
             EnregistrerenfonddcranWindows1Click);
  AddCommand(form, form.ActionMainMenuBar2->addMenu("File"), "Saveinprogress1", "Save current picture", nullptr,
             Saveinprogress1Click);
  form.ScrollBox1->installEventFilter(new DropFilter(form));
  form.ScrollBox1->viewport()->installEventFilter(new DropFilter(form));
}

void Annuler1Click(TForm1& form) {
  if (rt::Form1.Busy) return;
  std::string error;
  if (!UndoPictures(form.History, form.Model, &error)) Report(error);
  ResetPreviewCorner();
  Refresh(form);
}

void Rtablir1Click(TForm1& form) {
  if (rt::Form1.Busy) return;
  std::string error;
  if (!RedoPictures(form.History, form.Model, &error)) Report(error);
  ResetPreviewCorner();
  Refresh(form);
}

void Openpicture1Click(TForm1& form) {
  rt::TForm1State& f = rt::Form1;
  if (f.Busy) return;
  const int heldDpi = f.ImageDPI;
  if (rt::Form4.Visible) {
    rt::Form2.StopRequested = true;
    rt::Form4.Visible = false;
    Delay(kPreviewStopWaitMs);
  }
  QString folder = QString::fromStdString(form.Model.ImageFolder);
  if (!folder.isEmpty() && !QDir(folder).exists()) folder.clear();
  const QString name = Dialogs().GetOpenFileName("Open picture", folder, kPictureOpenFilter);
  if (!name.isEmpty()) {
    ShowCover(form, true);
    Delay(kCoverWaitMs);
    Bitmap picture;
    int dpi = 300;
    std::string error;
    const bool read = ReadSourcePicture(name.toStdString(), picture, &dpi, &error);
    ShowCover(form, false);
    if (!read) {
      // The pictures, their names, the density and the history stay.
      f.ImageDPI = heldDpi;
      Report(error);
      return;
    }
    ForgetStrokesOfOldPicture();
    f.ImageDPI = dpi;
    form.Model.SourceName = QFileInfo(name).fileName().toStdString();
    form.Model.SourcePath = name.toStdString();
    TakeNewSource(form, std::move(picture), form.Model.SourceName);
    ResetPreviewCorner();
    form.Model.ImageFolder = FolderOf(name).toStdString();
  }
  MarkDrawingUnprocessed(form);
  PushBoth(form);
  Refresh(form);
  rt::Form4.Image12.Visible = false;
  rt::Form4.Image13.Visible = false;
  if (!rt::Form2.Visible) rt::host().ShowParametersWindow();
}

bool LoadImageFile(TForm1& form, const QString& FileName) {
  rt::Form2.StopRequested = true;
  Bitmap picture;
  std::string error;
  if (!ReadSourcePicture(FileName.toStdString(), picture, nullptr, &error)) {
    Report(error);
    return false;
  }
  ForgetStrokesOfOldPicture();
  TakeNewSource(form, std::move(picture), FileName.toStdString());
  MarkDrawingUnprocessed(form);
  PushBoth(form);
  Refresh(form);
  return true;
}

void LoadParameterFileAtStartup(TForm1&, const QString& FileName) {
  if (!QFileInfo::exists(FileName)) {
    Dialogs().ShowMessage("File not found");
    return;
  }
  Dialogs().ShowMessage("Parameter files cannot be read yet: " + FileName);
}

void LoadImageatStartup(TForm1& form, const QString& Argument) {
  if (Argument.left(7).toLower() == "http://") {
    rt::Form2.StopRequested = true;
    Bitmap picture;
    QString error;
    if (!DownloadImage(Argument, picture, &error)) {
      Dialogs().ShowMessage(error);
      return;
    }
    ForgetStrokesOfOldPicture();
    TakeNewSource(form, std::move(picture), kDefaultSourceName);
    PushBoth(form);
    Refresh(form);
    return;
  }
  const QString ext = QFileInfo(Argument).suffix().toLower();
  if (ext == "jpg" || ext == "jpeg" || ext == "bmp" || ext == "png") {
    LoadImageFile(form, Argument);
  } else if (ext == "qlp") {
    LoadParameterFileAtStartup(form, Argument);
  }
}

void HandleDropFiles(TForm1& form, const QStringList& Files) {
  if (rt::Form1.Busy || Files.isEmpty()) return;
  form.SaveToHistory(1);
  if (!LoadImageFile(form, Files.first())) {
    SyncHistoryCommands(form);
    return;
  }
  form.Model.SourceName = kDefaultSourceName;
  rt::Form1.Label1.Caption =
      StatusLabelText(form.Model.SourceName, form.Model.SourceWidth, form.Model.SourceHeight, rt::Form1.ImageDPI);
  rt::Form4.Image12.Visible = false;
  rt::Form4.Image13.Visible = false;
  form.SyncStatusBar();
}

void Colleruneimagedepuislepressepapier1Click(TForm1& form) {
  rt::TForm1State& f = rt::Form1;
  if (f.Busy) return;
  const QImage image = QApplication::clipboard()->image();
  if (!image.isNull()) {
    if (!FitsPixelBudget(image.width(), image.height())) {
      Dialogs().ShowMessage(kNotEnoughMemoryMsg);
      return;
    }
    f.Image1 = BitmapFromImage(image);
    form.Model.SourceName = kDefaultSourceName;
    form.Model.DrawingEffectName.clear();
  }
  if (f.Image1.Width() != f.Image2.Width() || f.Image1.Height() != f.Image2.Height()) {
    f.Image2 = f.Image1;
    MarkDrawingUnprocessed(form);
  }
  form.Model.SourceWidth = f.Image1.Width();
  form.Model.SourceHeight = f.Image1.Height();
  f.DrawingWidth = f.Image1.Width();
  f.DrawingHeight = f.Image1.Height();
  f.Label1.Caption = StatusLabelText(form.Model.SourceName, form.Model.SourceWidth, form.Model.SourceHeight, f.ImageDPI);
  PushBoth(form);
  Refresh(form);
  ResetPreviewCorner();
  rt::Form4.Image12.Visible = false;
  rt::Form4.Image13.Visible = false;
  if (!rt::Form2.Visible) rt::host().ShowParametersWindow();
}

void Savepicture1Click(TForm1& form) {
  ProcessMessages();
  if (rt::Form1.Busy) return;
  const rt::TForm4State& p = rt::Form4;
  const std::array<int, 5> values = p.SliderPositions();
  QString suggested = QString::fromStdString(
      SuggestedSaveName(form.Model.SourceName, form.Model.ParamsInFileName, form.Model.DrawingEffectName, values));
  if (!form.Model.SaveFolder.empty()) suggested = QString::fromStdString(form.Model.SaveFolder) + "/" + suggested;
  const QString chosen = Dialogs().GetSaveFileName("Save picture", suggested, kPictureSaveFilter);
  if (!chosen.isEmpty() && !SaveDrawingAs(chosen)) return;
  form.Model.SaveFolder = FolderOf(chosen).toStdString();
  form.Model.LastSavedFile = chosen.toStdString();
}

void Saveinprogress1Click(TForm1& form) {
  QString suggested = QString::fromStdString(
      SuggestedProgressSaveName(form.Model.SourceName, rt::Form1.ProgressBar1.Position()));
  if (!form.Model.SaveFolder.empty()) suggested = QString::fromStdString(form.Model.SaveFolder) + "/" + suggested;
  const QString chosen = Dialogs().GetSaveFileName("Save current picture", suggested, kPictureSaveFilter);
  if (!chosen.isEmpty()) SaveDrawingAs(chosen);
  form.Model.SaveFolder = FolderOf(chosen).toStdString();
}

void Copierledessindanslepressepapier1Click(TForm1&) {
  if (rt::Form1.Busy || rt::Form1.Image2.Empty()) return;
  QApplication::clipboard()->setImage(ImageFromBitmap(rt::Form1.Image2));
}

void EnregistrerenfonddcranWindows1Click(TForm1&) {
  if (rt::Form1.Busy) return;
  const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  const QString path = folder + "/" + kWallpaperFileName;
  std::vector<uint8_t> bytes;
  std::string error;
  if (!EncodeBmp(rt::Form1.Image2, bytes, &error) || !WriteFileAtomically(path.toStdString(), bytes, &error)) {
    Report(error);
    return;
  }
  // The desktop's own setting command, run with an argument list.
  const QString gsettings = QStandardPaths::findExecutable("gsettings");
  if (gsettings.isEmpty()) {
    Dialogs().ShowMessage("The picture was saved as " + path +
                          ", but this desktop cannot be told to use it as its wallpaper.");
    return;
  }
  const QString uri = QUrl::fromLocalFile(path).toString();
  const int a = QProcess::execute(gsettings, {"set", "org.gnome.desktop.background", "picture-uri", uri});
  QProcess::execute(gsettings, {"set", "org.gnome.desktop.background", "picture-uri-dark", uri});
  const int b = QProcess::execute(gsettings, {"set", "org.gnome.desktop.background", "picture-options", "stretched"});
  if (a != 0 || b != 0)
    Dialogs().ShowMessage("The picture was saved as " + path + ", but the desktop refused it as its wallpaper.");
}

}  // namespace quill::app
