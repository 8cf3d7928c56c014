#include "app/main/picture_commands.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QSlider>
#include <QStandardPaths>
#include <QUrl>
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "app/eventloop/dialogs.h"
#include "app/eventloop/pump.h"
#include "app/localisation/interface_texts.h"
#include "app/main/download.h"
#include "app/main/fullscreen_window.h"
#include "app/main/history.h"
#include "app/main/pane_layout.h"
#include "app/main/picture_io.h"
#include "app/main/qt_bitmap.h"
#include "app/parameters/loader_window.h"
#include "app/parameters/parameter_file.h"
#include "app/parameters/parameters_window.h"
#include "app/parameters/retouch_brush_window.h"
#include "app/tools/text_window.h"
#include "app/windows.h"
#include "effects/painting/painting4.h"
#include "imaging/canvas.h"
#include "imaging/codecs.h"
#include "imaging/jpeg_density.h"
#include "imaging/runtime.h"

namespace quill::app {

namespace {

constexpr int kCoverOpacity = 128;
constexpr int kCoverWaitMs = 850;
constexpr int kPreviewStopWaitMs = 1001;
constexpr int kPasteFirstWaitMs = 300;
constexpr int kPasteSecondWaitMs = 200;
constexpr int kCopyBeforeWaitMs = 200;
constexpr int kCopyAfterWaitMs = 500;
constexpr int kWallpaperWaitMs = 500;
constexpr int kPreviewRearmMs = 500;
constexpr int kPreviewDetailSide = 220;
constexpr int kPreviewClearSide = 200;
constexpr double kAlmostInvisible = 1.0 / 255.0;

// The effect named in the parameters window's name box: a drawing pushed to
// the history, and the save name with its values, carry it ("" while that
// window does not exist yet).
const std::string& ChosenEffectName() {
  static const std::string none;
  return Form4 ? Form4->Params.Edit1 : none;
}

void Report(const std::string& error) {
  if (!error.empty()) Dialogs().ShowMessage(QString::fromStdString(error));
}

bool Shown(const QWidget* w) { return w && w->isVisible(); }

// Tool windows whose work belongs to the old picture.
void CloseIfShown(QWidget* w) {
  if (Shown(w)) w->close();
}

void CloseParametersWindow() {
  if (Form4) Form4->close();
  rt::Form4.Visible = false;
}

// The hourglass over the whole program while a picture is opened; the
// normal cursor again on every way out.
class HourglassCursor {
 public:
  HourglassCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~HourglassCursor() { QApplication::restoreOverrideCursor(); }
  HourglassCursor(const HourglassCursor&) = delete;
  HourglassCursor& operator=(const HourglassCursor&) = delete;
};

// The painting-4 strokes and SVG lines belong to the old picture.
void ForgetStrokesOfOldPicture() {
  rt::Form1.SVGMemo.clear();
  rt::RecordedStrokes.clear();
}

// Said after the status label of a picture opened from a damaged file.
const char* const kDamagedPictureNote = " - the file is damaged: parts of the picture may be grey";

// Source and drawing become Picture; sizes, names and the status label.
void TakeNewSource(PictureWindow& form, Bitmap&& Picture, const std::string& StatusName, bool Damaged = false) {
  MainWindowModel& m = form.WindowModel();
  rt::TForm1State& f = rt::Form1;
  f.Image2 = Picture;
  f.Image1 = std::move(Picture);
  m.SourceWidth = f.Image1.Width();
  m.SourceHeight = f.Image1.Height();
  f.DrawingWidth = f.Image2.Width();
  f.DrawingHeight = f.Image2.Height();
  f.Label1.Caption = StatusLabelText(StatusName, m.SourceWidth, m.SourceHeight, f.ImageDPI);
  if (Damaged) f.Label1.Caption += kDamagedPictureNote;
}

void MarkDrawingUnprocessed(PictureWindow& form) {
  MainWindowModel& m = form.WindowModel();
  m.DrawingUnprocessed = true;
  m.DrawingEffectName.clear();
  rt::Form1.Label4.Caption.clear();
}

void PushBoth(PictureWindow& form) {
  PushToHistory(form, 1);
  PushToHistory(form, 2);
}

void Refresh(PictureWindow& form) {
  form.SyncStatusBar();
  form.RefreshDrawing();
  form.CenterImages();
  form.SyncHistoryCommands();
}

// The live preview's detail moves to the middle of a new source: its corner
// stays at 0 along a side of at most Limit pixels.
void ResetPreviewCorner(int Limit) {
  rt::TForm4State& p = rt::Form4;
  const Bitmap& s = rt::Form1.Image1;
  p.PreviewLeft = s.Width() <= Limit ? 0 : s.Width() / 2 - 100;
  p.PreviewTop = s.Height() <= Limit ? 0 : s.Height() / 2 - 100;
  if (Form4) Form4->Preview.PreviewDragX = Form4->Preview.PreviewDragY = 0;
}

// The live preview shows the source's top-left detail until its timer,
// re-armed here, renders the effect on the new detail.
void ShowSourceDetailInPreview() {
  rt::TForm4State& p = rt::Form4;
  const Bitmap& s = rt::Form1.Image1;
  const int w = std::min(kPreviewDetailSide, s.Width());
  const int h = std::min(kPreviewDetailSide, s.Height());
  if (w > 0 && h > 0) {
    Bitmap detail(kPreviewDetailSide, kPreviewDetailSide);
    detail.GetCanvas().CopyRect(Rect(0, 0, w, h), s, Rect(0, 0, w, h));
    p.PreviewResult = detail;
    p.Image2 = std::move(detail);
    rt::host().RefreshPreview();
  }
  if (Form4) Form4->Timer1.SetInterval(kPreviewRearmMs);
}

// The view steps around a picture change. The main zoom goes to 100 % with
// both pictures at their natural size, so a picture is taken and shown
// pixel for pixel; opening also brings the live preview back to 100 %.
void SetZoom100(PictureWindow& form) { form.SetZoom(kZoomNatural); }

void SetZoom100AtNaturalSize(PictureWindow& form) {
  SetZoom100(form);
  form.ImagesNaturalSize();
}

void ResetViewForNewPicture(PictureWindow& form) {
  SetZoom100AtNaturalSize(form);
  rt::Form4.PreviewZoom = kPreviewMaxZoom;
  if (Form4 && Form4->TrackBar6) Form4->TrackBar6->setValue(kPreviewMinZoom);
}

// After opening: the largest zoom at which the picture of the wider pane
// fits it, never above 100 %, and the pictures centred.
void FitZoomAndCentre(PictureWindow& form) {
  form.FitZoom();
  form.CenterImages();
}

// Undo and Redo: the restored pictures are measured at their natural size
// and 100 %, then shown again at the zoom the user had.
void KeepZoomAround(PictureWindow& form, const std::function<void()>& Step) {
  const int zoom = form.Zoom();
  Step();
  form.ImagesNaturalSize();
  SetZoom100(form);
  form.SetZoom(zoom);
}

void HideStrokeButtons() {
  rt::Form4.Image12.Visible = false;
  rt::Form4.Image13.Visible = false;
}

void ShowParametersUnlessBatch() {
  if (!rt::Form2.Visible) rt::host().ShowParametersWindow();
}

// The translucent cover laid over the main window while a picture loads,
// with the loading strip turning in its middle (not the full-screen
// picture, which an earlier view may have left in it).
void ShowCover(PictureWindow& form, bool shown) {
  if (!Form7) return;
  if (shown) {
    Form7->setGeometry(form.CoverGeometry());
    Form7->Image1->hide();
    Form7->Image2->show();
    Form7->setWindowOpacity(kCoverOpacity / 255.0);
    Form7->show();
    Form7->raise();
  } else {
    Form7->close();
  }
  ProcessMessages();
}

// How a save ended: the file written, the overwrite question declined (no
// failure, nothing written) or a failure already reported.
enum class SaveOutcome { Written, Declined, Failed };

// Writes Bytes to Name after the overwrite question (when the file exists;
// BeforeQuestion runs first).
SaveOutcome WriteWithQuestion(const QString& Name, const std::vector<uint8_t>& Bytes,
                              const std::function<void()>& BeforeQuestion) {
  const std::string path = QFile::encodeName(Name).toStdString();
  std::string error;
  // A folder of that name cannot be overwritten: no question about it.
  if (!CheckSaveTarget(path, &error)) {
    Report(SaveFailureMessage(path, error));
    return SaveOutcome::Failed;
  }
  if (QFileInfo::exists(Name)) {
    if (BeforeQuestion) BeforeQuestion();
    if (!Dialogs().Confirm(Messages().OverwriteFileMsg, "?", MessageIcon::Warning)) return SaveOutcome::Declined;
  }
  if (!WriteFileAtomically(path, Bytes, &error)) {
    Report(SaveFailureMessage(path, error));
    return SaveOutcome::Failed;
  }
  return SaveOutcome::Written;
}

// Encodes the drawing in the format of the dialog's filter and writes it
// under the chosen name with that format's extension rule; *Written
// receives that name.
SaveOutcome SaveDrawingAs(const QString& Chosen, int FilterIndex, QString* Written,
                          const std::function<void()>& BeforeQuestion = {}) {
  const SaveFormat format = SaveFormatOfFilterIndex(FilterIndex);
  const QString name = QString::fromStdString(SaveFileName(Chosen.toStdString(), format));
  *Written = name;
  std::vector<uint8_t> bytes;
  std::string error;
  if (!EncodeSavedPicture(rt::Form1.Image2, format, rt::Form1.ImageDPI, bytes, &error)) {
    Report(SaveFailureMessage(QFile::encodeName(name).toStdString(), error));
    return SaveOutcome::Failed;
  }
  return WriteWithQuestion(name, bytes, BeforeQuestion);
}

// The save dialog as both save commands set it up: the suggestion in the
// last save folder, the JPEG filter offered first, "jpg" as the default
// extension. *FilterIndex receives the filter chosen.
QString AskSaveName(const QString& Caption, const std::string& Suggestion, const std::string& SaveFolder,
                    int* FilterIndex) {
  QString suggested = QString::fromStdString(Suggestion);
  if (!SaveFolder.empty()) suggested = QString::fromStdString(SaveFolder) + "/" + suggested;
  *FilterIndex = 1;
  ProcessMessages();
  return Dialogs().GetSaveFileNameAndFilter(Caption, suggested, kPictureSaveFilter, kSaveDefaultExtension,
                                            *FilterIndex);
}

QString FolderOf(const QString& name) {
  const int slash = name.lastIndexOf('/');
  return slash < 0 ? QString() : name.left(slash);
}

}  // namespace

void PushToHistory(PictureWindow& form, int kind) {
  MainWindowModel& m = form.WindowModel();
  std::string error;
  if (!PushPicture(form.WindowHistory(), m, kind, ChosenEffectName(), &error)) Report(error);
  form.SyncHistoryCommands();
}

void Annuler1Click(PictureWindow& form) {
  if (rt::Form1.Busy) return;
  std::string error;
  KeepZoomAround(form, [&] {
    if (!UndoPictures(form.WindowHistory(), form.WindowModel(), &error)) Report(error);
  });
  Refresh(form);
  ResetPreviewCorner(kPreviewDetailSide);
  ShowSourceDetailInPreview();
}

void Rtablir1Click(PictureWindow& form) {
  if (rt::Form1.Busy) return;
  std::string error;
  KeepZoomAround(form, [&] {
    if (!RedoPictures(form.WindowHistory(), form.WindowModel(), &error)) Report(error);
  });
  Refresh(form);
  ResetPreviewCorner(kPreviewClearSide);
  ShowSourceDetailInPreview();
}

void Openpicture1Click(PictureWindow& form) {
  MainWindowModel& m = form.WindowModel();
  rt::TForm1State& f = rt::Form1;
  if (f.Busy) return;
  CloseIfShown(Form13);
  CloseIfShown(LoaderForm);
  HourglassCursor hourglass;
  if (rt::Form4.Visible) {
    rt::Form2.StopRequested = true;
    CloseParametersWindow();
    Delay(kPreviewStopWaitMs);  // a running preview sees the stop and ends
  }
  CloseIfShown(Form9);
  ResetViewForNewPicture(form);

  QString folder = QString::fromStdString(m.ImageFolder);
  if (!folder.isEmpty() && !QDir(folder).exists()) folder.clear();
  const QString name = Dialogs().GetOpenFileName("Open picture", folder, kPictureOpenFilter);
  if (!name.isEmpty()) {
    ShowCover(form, true);
    Delay(kCoverWaitMs);
    ShowCover(form, false);
    Bitmap picture;
    int dpi = kDefaultJpegDpi;
    std::string error;
    PictureNotes notes;
    if (!ReadSourcePicture(QFile::encodeName(name).toStdString(), picture, &dpi, &error, &notes)) {
      // The pictures, their names, the density and the history stay; the
      // view is refitted as after a cancelled dialog.
      FitZoomAndCentre(form);
      Report(error);
      ShowParametersUnlessBatch();
      return;
    }
    f.ImageDPI = dpi;
    m.SourceName = QFileInfo(name).fileName().toStdString();
    m.SourcePath = name.toStdString();
    TakeNewSource(form, std::move(picture), m.SourceName, notes.damaged);
    SetZoom100(form);
    ResetPreviewCorner(kPreviewClearSide);
    m.ImageFolder = FolderOf(name).toStdString();
  }
  ForgetStrokesOfOldPicture();
  MarkDrawingUnprocessed(form);
  PushBoth(form);
  Refresh(form);
  FitZoomAndCentre(form);
  ShowParametersUnlessBatch();
  HideStrokeButtons();
}

bool LoadImageFile(PictureWindow& form, const QString& FileName) {
  return LoadImageFile(form, QFile::encodeName(FileName).toStdString());
}

namespace {

// The file road; BeforeTaking runs once the file has been read, before the
// picture replaces the source.
bool LoadNamedFile(PictureWindow& form, const std::string& FileName, const std::function<void()>& BeforeTaking) {
  rt::Form2.StopRequested = true;
  CloseIfShown(Form13);
  Bitmap picture;
  std::string error;
  PictureNotes notes;
  if (!ReadSourcePicture(FileName, picture, nullptr, &error, &notes)) {
    Report(error);
    return false;
  }
  if (BeforeTaking) BeforeTaking();
  SetZoom100AtNaturalSize(form);
  ForgetStrokesOfOldPicture();
  CloseIfShown(Form9);
  TakeNewSource(form, std::move(picture), FileName, notes.damaged);
  ProcessMessages();
  MarkDrawingUnprocessed(form);
  PushBoth(form);
  Refresh(form);
  return true;
}

}  // namespace

bool LoadImageFile(PictureWindow& form, const std::string& FileName) { return LoadNamedFile(form, FileName, {}); }

void LoadParameterFileAtStartup(PictureWindow&, const QString& FileName) {
  if (!QFileInfo::exists(FileName)) {
    Dialogs().ShowMessage("File not found");
    return;
  }
  ParameterFileReading r;
  std::string error;
  if (!ReadParameterFile(QFile::encodeName(FileName).toStdString(), r, &error)) {
    Dialogs().ShowMessage(QString::fromStdString(error));
    return;
  }
  rt::Form4.Params = r.Params;
  if (Form4) Form4->FormActivate();
}

namespace {

// The download with its progress in the status panel; Busy keeps the
// window's commands away from the pictures meanwhile. The panel says what
// it said before when the download fails.
bool DownloadWithProgress(PictureWindow& form, const QString& URL, Bitmap& Out, QString* error) {
  rt::TForm1State& f = rt::Form1;
  const std::string label = f.Label1.Caption;
  const bool wasBusy = f.Busy;
  f.Busy = true;
  f.ProgressBar1.Min = 0;
  f.ProgressBar1.Max = 100;
  f.ProgressBar1.SetPosition(0);
  f.ProgressBar1.Visible = true;
  const DownloadLimits& limits = DefaultDownloadLimits();
  const bool ok = DownloadImage(URL, Out, error, limits, [&](int64_t received, int64_t total) {
    f.Label1.Caption = DownloadProgressText(URL, received, total, limits).toStdString();
    f.ProgressBar1.SetPosition(total > 0 ? static_cast<int>(received * 100 / total) : 0);
    form.SyncStatusBar();
  });
  f.ProgressBar1.Visible = false;
  f.Busy = wasBusy;
  f.Label1.Caption = label;
  form.SyncStatusBar();
  return ok;
}

}  // namespace

namespace {
std::vector<std::string>& CommandLine() {
  static std::vector<std::string> bytes;
  return bytes;
}
}  // namespace

void RememberCommandLineBytes(int argc, char** argv) {
  CommandLine().assign(argv + std::min(argc, 1), argv + argc);
}

std::string CommandLineBytes(const QString& Argument) {
  for (const std::string& raw : CommandLine())
    if (QFile::decodeName(QByteArray::fromStdString(raw)) == Argument) return raw;
  return QFile::encodeName(Argument).toStdString();
}

void LoadImageatStartup(PictureWindow& form, const QString& Argument) {
  if (Argument.left(7).toLower() == "http://") {
    rt::Form2.StopRequested = true;
    CloseIfShown(Form13);
    Bitmap picture;
    QString error;
    if (!DownloadWithProgress(form, Argument, picture, &error)) {
      Dialogs().ShowMessage(error);
      return;
    }
    SetZoom100AtNaturalSize(form);
    ForgetStrokesOfOldPicture();
    CloseIfShown(Form9);
    TakeNewSource(form, std::move(picture), kDefaultSourceName);
    ProcessMessages();
    PushBoth(form);
    Refresh(form);
    return;
  }
  const QString ext = QFileInfo(Argument).suffix().toLower();
  if (ext == "qlp") {
    LoadParameterFileAtStartup(form, Argument);
  } else if (!Argument.startsWith('-')) {
    // A picture file, or a name the Open command would refuse with its
    // message ("-silent" and other options load nothing).
    LoadImageFile(form, CommandLineBytes(Argument));
  }
}

void HandleDropFiles(PictureWindow& form, const QStringList& Files) {
  std::vector<std::string> names;
  for (const QString& f : Files) names.push_back(QFile::encodeName(f).toStdString());
  HandleDropFiles(form, names);
}

void HandleDropFiles(PictureWindow& form, const std::vector<std::string>& Files) {
  MainWindowModel& m = form.WindowModel();
  if (rt::Form1.Busy || Files.empty()) return;
  // The source it replaces is kept for Undo; a file that cannot be read
  // replaces nothing and adds no step, as with Open.
  if (!LoadNamedFile(form, Files.front(), [&form] { PushToHistory(form, 1); })) return;
  m.SourceName = kDefaultSourceName;
  std::string& label = rt::Form1.Label1.Caption;
  const std::string note(kDamagedPictureNote);
  const bool damaged = label.size() >= note.size() && label.compare(label.size() - note.size(), note.size(), note) == 0;
  label = StatusLabelText(m.SourceName, m.SourceWidth, m.SourceHeight, rt::Form1.ImageDPI);
  if (damaged) label += note;
  if (rt::Form4.Visible && Form4) Form4->Timer1.SetInterval(kPreviewRearmMs);
  HideStrokeButtons();
  form.SyncStatusBar();
}

void Colleruneimagedepuislepressepapier1Click(PictureWindow& form) {
  MainWindowModel& m = form.WindowModel();
  rt::TForm1State& f = rt::Form1;
  if (f.Busy || Shown(Form9)) return;
  const QImage image = QApplication::clipboard()->image();
  if (!image.isNull()) {
    if (!FitsPixelBudget(image.width(), image.height())) {
      Dialogs().ShowMessage(kNotEnoughMemoryMsg);
      return;
    }
    f.Image1 = BitmapFromImage(image);
    m.SourceName = kDefaultSourceName;
    m.DrawingEffectName.clear();
  }
  // The clipboard's owner may still be handing the picture over.
  Delay(kPasteFirstWaitMs);
  f.Image1.SetPixelFormat(PixelFormat::pf24bit);
  Delay(kPasteSecondWaitMs);
  if (f.Image1.Width() != f.Image2.Width() || f.Image1.Height() != f.Image2.Height()) {
    f.Image2 = f.Image1;
    MarkDrawingUnprocessed(form);
  }
  ResetViewForNewPicture(form);
  m.SourceWidth = f.Image1.Width();
  m.SourceHeight = f.Image1.Height();
  f.DrawingWidth = f.Image1.Width();
  f.DrawingHeight = f.Image1.Height();
  f.Label1.Caption = StatusLabelText(m.SourceName, m.SourceWidth, m.SourceHeight, f.ImageDPI);
  PushBoth(form);
  Refresh(form);
  ShowParametersUnlessBatch();
  ResetPreviewCorner(kPreviewClearSide);
  ShowSourceDetailInPreview();
  HideStrokeButtons();
}

void Savepicture1Click(PictureWindow& form) {
  MainWindowModel& m = form.WindowModel();
  ProcessMessages();
  if (rt::Form1.Busy) return;
  // The parameters window stays open but all but invisible over the dialog.
  const bool paramsShown = rt::Form4.Visible;
  if (paramsShown && Form4) Form4->setWindowOpacity(kAlmostInvisible);
  CloseIfShown(LoaderForm);
  SetZoom100(form);
  const std::string suggestion =
      SuggestedSaveName(m.SourceName, m.ParamsInFileName, ChosenEffectName(), rt::Form4.SliderPositions());
  int filter = 1;
  const QString chosen = AskSaveName("Save picture", suggestion, m.SaveFolder, &filter);
  QString written;
  const SaveOutcome outcome = chosen.isEmpty() ? SaveOutcome::Declined : SaveDrawingAs(chosen, filter, &written);
  if (paramsShown) rt::host().ShowParametersWindow();
  if (Form4) Form4->setWindowOpacity(1.0);
  // Parameter files store the last save: only a file that was written, under
  // the name it was written as.
  if (outcome != SaveOutcome::Written) return;
  m.SaveFolder = FolderOf(written).toStdString();
  m.LastSavedFile = written.toStdString();
}

void Saveinprogress1Click(PictureWindow& form) {
  MainWindowModel& m = form.WindowModel();
  int filter = 1;
  const QString chosen =
      AskSaveName("Save current picture", SuggestedProgressSaveName(m.SourceName, rt::Form1.ProgressBar1.Position()),
                  m.SaveFolder, &filter);
  // A JPEG over an existing file: the parameters window goes before the question.
  const auto closeParameters = [filter] {
    if (SaveFormatOfFilterIndex(filter) == SaveFormat::Jpeg && rt::Form4.Visible) CloseParametersWindow();
  };
  QString written;
  if (!chosen.isEmpty() && SaveDrawingAs(chosen, filter, &written, closeParameters) == SaveOutcome::Written)
    m.SaveFolder = FolderOf(written).toStdString();
}

void Copierledessindanslepressepapier1Click(PictureWindow& form) {
  if (rt::Form1.Busy || Shown(Form9)) return;
  SetZoom100AtNaturalSize(form);
  Delay(kCopyBeforeWaitMs);
  if (!rt::Form1.Image2.Empty()) QApplication::clipboard()->setImage(ImageFromBitmap(rt::Form1.Image2));
  Delay(kCopyAfterWaitMs);
}

void EnregistrerenfonddcranWindows1Click(PictureWindow&) {
  if (rt::Form1.Busy) return;
  // The documents folder, made when the user has none yet (the pictures
  // folder, then the home folder, where no documents folder is known).
  QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  if (folder.isEmpty()) folder = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
  if (folder.isEmpty()) folder = QDir::homePath();
  QDir().mkpath(folder);
  const QString path = QDir(folder).filePath(kWallpaperFileName);
  std::vector<uint8_t> bytes;
  std::string error;
  if (!EncodeBmp(rt::Form1.Image2, bytes, &error) ||
      !WriteFileAtomically(QFile::encodeName(path).toStdString(), bytes, &error)) {
    Report(SaveFailureMessage(QFile::encodeName(path).toStdString(), error));
    return;
  }
  Delay(kWallpaperWaitMs);
  // The desktop's own setting command, run with an argument list. Only the
  // desktops that read the background from these keys are told: elsewhere
  // the command succeeds and nothing changes.
  const QString desktop = qEnvironmentVariable("XDG_CURRENT_DESKTOP").toLower();
  const bool readsKeys = desktop.contains("gnome") || desktop.contains("unity") || desktop.contains("budgie") ||
                         desktop.contains("pantheon");
  const QString gsettings = readsKeys ? QStandardPaths::findExecutable("gsettings") : QString();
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
