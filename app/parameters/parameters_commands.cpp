// The parameters window's commands that reach files and other windows: the
// parameter files of its menu, the SVG export and the HD dialog of painting
// 4, and the user-brush buttons of paintings 4, 7, 8, 10 and 11.
#include "app/parameters/parameters_window.h"

#include <QBoxLayout>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>

#include "app/eventloop/dialogs.h"
#include "app/eventloop/idle_hook.h"
#include "app/eventloop/pump.h"
#include "app/main/history.h"
#include "app/parameters/custom_brush_window.h"
#include "app/parameters/hd_window.h"
#include "app/parameters/parameter_file.h"
#include "app/parameters/retouch_brush_window.h"
#include "app/parameters/svg_export.h"
#include "app/parameters/user_brushes.h"
#include "app/windows.h"
#include "imaging/builtin_pictures.h"
#include "imaging/codecs.h"
#include "imaging/runtime.h"

namespace quill::app {

namespace {

// Delays in milliseconds put on Timer1, whose tick runs the preview's Timer1Timer.
constexpr int kBrushPreviewMs = 1000;
constexpr int kSingleBrushPreviewMs = 500;
constexpr int kStrokeButtonSide = 48;
constexpr int kBrushButtonWidth = 83;
const char* const kFileNotFound = "File not found";

// Paths are held as std::string bytes in the encoding Qt uses for file names and become QString
// where Qt needs them. Bytes and Name are the two directions; going through another conversion
// could spoil names outside ASCII.
std::string Bytes(const QString& name) { return QFile::encodeName(name).toStdString(); }
QString Name(const std::string& bytes) { return QFile::decodeName(QByteArray::fromStdString(bytes)); }
// A relative name is resolved against the current directory, so the result is an absolute folder.
std::string FolderOf(const std::string& file) { return Bytes(QFileInfo(Name(file)).absolutePath()); }
bool FolderExists(const std::string& folder) { return !folder.empty() && QFileInfo(Name(folder)).isDir(); }
bool FileExists(const std::string& file) { return !file.empty() && QFileInfo(Name(file)).isFile(); }

void CloseRetouchWindow() {
  if (Form13 && Form13->isVisible()) Form13->close();
}

// The pictures of the HD and SVG buttons.
QIcon StrokeButtonIcon(const char* text, QColor colour) {
  QPixmap p(kStrokeButtonSide, kStrokeButtonSide);
  p.fill(Qt::transparent);
  QPainter g(&p);
  g.setRenderHint(QPainter::Antialiasing);
  g.setPen(QPen(QColor(235, 235, 235), 2));
  g.setBrush(colour);
  // The badge is centred in the 48-pixel square: 3 + 42 + 3 across and 9 + 30 + 9 down, which also
  // leaves room for the 2-pixel outline. The text below uses the same rectangle to stay centred on
  // it.
  g.drawRoundedRect(QRectF(3, 9, 42, 30), 5, 5);
  QFont f = g.font();
  f.setBold(true);
  f.setPixelSize(15);
  g.setFont(f);
  g.drawText(QRect(3, 9, 42, 30), Qt::AlignCenter, text);
  return QIcon(p);
}

}  // namespace

// Runs from BuildWidgets, before Image8 exists. The buttons are created hidden, and
// ShowUserCommands later decides which of them the chosen effect shows.
void TForm4::BuildUserCommands(QBoxLayout* column) {
  auto* strokes = new QHBoxLayout;
  column->addLayout(strokes);
  const auto strokeButton = [&](const char* name, const char* text, QColor colour, const char* hint) {
    auto* b = new QToolButton(this);
    b->setObjectName(name);
    b->setIcon(StrokeButtonIcon(text, colour));
    b->setIconSize(QSize(kStrokeButtonSide, kStrokeButtonSide));
    b->setFixedSize(kStrokeButtonSide, kStrokeButtonSide);
    b->setAutoRaise(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setToolTip(hint);
    b->hide();
    strokes->addWidget(b);
    return b;
  };
  Image12 = strokeButton("Image12", "HD", QColor(70, 110, 160), "HD");
  Image13 = strokeButton("Image13", "SVG", QColor(150, 90, 60), "SVG");
  strokes->addStretch();
  connect(Image12, &QToolButton::clicked, this, [this] { Image12Click(); });
  connect(Image13, &QToolButton::clicked, this, [this] { Image13Click(); });

  const auto brushButton = [&](const char* name, const char* text) {
    auto* b = new QPushButton(text, this);
    // ApplyTexts finds the brush buttons by this object name to put the translated text on them,
    // so a renamed button would keep its English text.
    b->setObjectName(name);
    b->setMinimumWidth(kBrushButtonWidth);
    // A click must not take the keyboard focus, since the arrow keys and Enter belong to the
    // window's own key handler.
    b->setFocusPolicy(Qt::NoFocus);
    b->hide();
    column->addWidget(b);
    return b;
  };
  Button6 = brushButton("Button6", "Load custom brush");
  Button7 = brushButton("Button7", "Reset brush");
  spSkinButton1 = brushButton("spSkinButton1", "Load custom brush");
  spSkinButton2 = brushButton("spSkinButton2", "Reset brush");
  connect(Button6, &QPushButton::clicked, this, [this] { Button6Click(); });
  connect(Button7, &QPushButton::clicked, this, [this] { Button7Click(); });
  connect(spSkinButton1, &QPushButton::clicked, this, [this] { spSkinButton1Click(); });
  connect(spSkinButton2, &QPushButton::clicked, this, [this] { spSkinButton2Click(); });
}

// Called from SyncFromState, which runs on every idle, so it has to be cheap and must change
// nothing when the state is unchanged.
void TForm4::ShowUserCommands() {
  if (!Button6) return;
  // Image8 is the thumbnail's picture and is unhidden while the window is collapsed. Image7Click
  // hides the other controls then; without this test the next idle would bring the buttons back on
  // top of the thumbnail.
  const bool collapsed = Image8 && !Image8->isHidden();
  const bool brushes = Params.Extras.UserBrushButtons && !collapsed;
  const bool single = Params.Extras.SingleBrushButtons && !collapsed;
  const auto shown = [](QWidget* w, bool on) {
    // isVisibleTo ignores whether the window itself is shown. With isVisible, a hidden window
    // would report false for a button that is already switched on, and setVisible would be
    // repeated at each call.
    if (w->isVisibleTo(w->parentWidget()) != on) w->setVisible(on);
  };
  shown(Button6, brushes);
  shown(Button7, brushes);
  shown(spSkinButton1, single);
  shown(spSkinButton2, single);
  shown(Image12, rt::Form4.Image12.Visible && !collapsed);
  shown(Image13, rt::Form4.Image13.Visible && !collapsed);
}

// ---- Parameter files ----

bool TForm4::CtrlIsHeld() const {
  // A CtrlHeld function, when set, answers instead of the keyboard. Otherwise the present key
  // state is queried, not the state at the last event received.
  if (CtrlHeld) return CtrlHeld();
  return (QGuiApplication::queryKeyboardModifiers() & Qt::ControlModifier) != 0;
}

void TForm4::Saveparameters1Click() {
  const QString chosen = Dialogs().GetSaveFileName("Save parameters", kSuggestedParameterFileName, SaveDialogFilter);
  if (chosen.isEmpty()) return;
  const std::string path = ParameterFileName(Bytes(chosen));
  ParameterFileContent c;
  c.Params = rt::Form4.Params;
  c.Row = Params.ListItemIndex;
  c.BrushFiles = rt::CustBrushForm.Memo1;
  // Without a main window the two picture names keep their defaults and the parameters are still
  // written.
  if (MainWindow) {
    c.SourcePath = MainWindow->WindowModel().SourcePath;
    c.LastSavedFile = MainWindow->WindowModel().LastSavedFile;
  }
  std::string error;
  if (!WriteParameterFile(path, c, &error)) Dialogs().ShowMessage(QString::fromStdString(error));
}

void TForm4::Loadparameters1Click() {
  // Read before the dialog opens, because the key may well be released by the time a file has been
  // chosen.
  const bool restorePictures = CtrlIsHeld();
  const QString chosen = Dialogs().GetOpenFileName("Load parameters", "", OpenDialogFilter);
  if (chosen.isEmpty()) return;
  const std::string path = Bytes(chosen);
  if (!QFileInfo::exists(chosen)) {
    Dialogs().ShowMessage(kFileNotFound);
    return;
  }
  // The file is read into a local first, so a failed read returns before this method has touched
  // the parameters in use.
  ParameterFileReading r;
  std::string error;
  if (!ReadParameterFile(path, r, &error)) {
    Dialogs().ShowMessage(QString::fromStdString(error));
    return;
  }
  rt::Form4.Params = r.Params;
  // A row no list has (a file from elsewhere) keeps the current one.
  if (r.Row >= 0 && r.Row < kListRowCount) Params.ListItemIndex = r.Row;
  Edit1Change(Params);
  StepToRow(Params, Params.ListItemIndex);
  // Switched off before the brushes are read: LoadParameterFileBrushes turns it on again after the
  // first brush that loads, so a file with no brushes leaves it off.
  rt::Form4.UseCustomBrushes = false;
  if (r.HasBrushSection && !LoadParameterFileBrushes(r.BrushFiles)) return;
  if (restorePictures && r.HasNamesSection && FileExists(r.Source) && FileExists(r.Result) && MainWindow) {
    // Loading a file replaces both source and drawing, so the order matters: the source comes
    // last, and the step back below relies on the result having been loaded just before it. A
    // failed load has already shown its reason, and the remaining steps are skipped.
    if (!MainWindow->LoadPictureFile(r.Result) || !MainWindow->LoadPictureFile(r.Source)) return;
    MainWindow->StepBack();
    // The step back names the source from the history, which still holds
    // the name of the picture shown before: the source is now the stored
    // one, named and measured as an opened picture is.
    MainWindowModel& m = MainWindow->WindowModel();
    m.SourceName = QFileInfo(QFile::decodeName(r.Source.c_str())).fileName().toStdString();
    m.SourcePath = r.Source;
    // The status bar is filled from rt::Form1, so the caption has to be set before SyncStatusBar.
    rt::Form1.Label1.Caption = StatusLabelText(m.SourceName, m.SourceWidth, m.SourceHeight, rt::Form1.ImageDPI);
    MainWindow->SyncStatusBar();
    MainWindow->CenterImages();
  }
}

// Replaces the brushes in memory with those of the listed files and returns false only when a file
// cannot be read. Files must not be Memo1 itself, which is emptied before the loop.
bool TForm4::LoadParameterFileBrushes(const std::vector<std::string>& Files) {
  rt::CustBrushForm.CustomBrushes.clear();
  rt::CustBrushForm.Memo1.clear();
  for (const std::string& file : Files) {
    std::string error;
    if (!AppendPainting4BrushFile(file, &error)) {
      // The brushes read so far stay in use; the pictures are not restored.
      Dialogs().ShowMessage(QString::fromStdString(error));
      return false;
    }
    if (CustBrushForm) CustBrushForm->ShowInPreview(rt::CustBrushForm.CustomBrushes.back());
    ProcessMessages();
    rt::Form4.UseCustomBrushes = true;
  }
  // Optimising is offered from two brushes up; with none or one there is no question.
  if (rt::CustBrushForm.CustomBrushes.size() < 2 || !CustBrushForm) return true;
  PrepareCustomBrushWindow();
  if (Dialogs().AskYesNo(kOptimizeBrushesQuestion, "Quillography")) {
    // Button6Click sets this back to false when it opens the same window for ordinary use.
    CustBrushForm->OptimiseOnly = true;
    CustBrushForm->setWindowOpacity(1.0);
    CustBrushForm->show();
    CustBrushForm->Button2Click();
  } else {
    CustBrushForm->StartClose();
  }
  return true;
}

// ---- SVG and HD ----

void TForm4::Image13Click() {
  // The memo keeps only its polygon lines: the document is built beside it.
  const std::string text = SvgDocumentText(rt::Form1.SVGMemo, rt::Form1.Image1.Width(), rt::Form1.Image1.Height());
  // The dialog takes a file's path: it starts in the last save folder with
  // the picture's name to accept (the folder alone would be offered as the
  // name, in its parent).
  QString suggested = QFileInfo(Name(MainWindow ? MainWindow->WindowModel().SourceName : std::string()))
                          .completeBaseName();
  // completeBaseName drops only the last suffix: "cat.v2.jpg" gives "cat.v2". The default name
  // serves when there is no main window or the source has no name.
  if (suggested.isEmpty()) suggested = kDefaultSourceName;
  suggested += QString(".") + kSvgDefaultExtension;
  const std::string folder = MainWindow ? MainWindow->WindowModel().SaveFolder : std::string();
  if (!folder.empty()) suggested = QDir(Name(folder)).filePath(suggested);
  int filter = 1;
  const QString chosen =
      Dialogs().GetSaveFileNameAndFilter("Save SVG", suggested, kSvgFilter, kSvgDefaultExtension, filter);
  if (chosen.isEmpty()) return;
  std::string error;
  if (!WriteSvgFile(Bytes(chosen), text, &error)) Dialogs().ShowMessage(QString::fromStdString(error));
}

void TForm4::Image12Click() {
  if (!Form17) return;
  Form17->Main = MainWindow;
  Form17->ParametersWindow = this;
  // Above this stay-on-top window, as every dialog opens: the fade of this
  // window hides it only where the desktop composites.
  IdlePermittingLoop permit;
  // The dialog runs inside this call, so the permit declared above lives for as long as the dialog
  // is open.
  ExecAbove(*Form17);
}

// ---- User brushes ----

void TForm4::PrepareCustomBrushWindow() {
  if (!CustBrushForm) return;
  CustBrushForm->Main = MainWindow;
  CustBrushForm->ParametersWindow = this;
  // The callback stays in the brush window and holds this window's pointer, so this window must
  // still exist whenever it is called. It refreshes the effect and arms the preview after the
  // brush set may have changed.
  CustBrushForm->OnClosed = [this] {
    Edit1Change(Params);
    Timer1.SetInterval(kBrushPreviewMs);
  };
}

std::string TForm4::BrushDialogFolder() const {
  if (!MainWindow) return {};
  const MainWindowModel& m = MainWindow->WindowModel();
  // The last brush folder may have been removed since it was stored; the picture folder then takes
  // its place.
  return FolderExists(m.CustomBrushFolder) ? m.CustomBrushFolder : m.ImageFolder;
}

// Reached from the button and, through FormKeyDown, from Enter. The effect index picks the target:
// 7 opens the brush window, 30 builds an atlas, and the rest load one picture into PaintBrush3D.
void TForm4::Button6Click() {
  CloseRetouchWindow();
  const int effect = rt::Form4.EffectIndex;
  if (effect == 7) {
    if (!CustBrushForm) return;
    PrepareCustomBrushWindow();
    CustBrushForm->OptimiseOnly = false;
    // No timer is set in this branch, since OnClosed arms the preview.
    ExecIdlePermitting(*CustBrushForm);
    return;
  }
  if (effect == 30) {
    // LoadCustomBrushes clears the flag itself on a cancelled dialog and returns true, so
    // cancelling ends with the atlas off. Only a failed build restores the old value: if it was
    // true, the previous atlas stays in use.
    const bool before = rt::Form4.UseCustomBrushAtlas;
    rt::Form4.UseCustomBrushAtlas = true;
    if (!LoadCustomBrushes()) rt::Form4.UseCustomBrushAtlas = before;
    Timer1.SetInterval(kBrushPreviewMs);
    return;
  }
  const QString chosen = Dialogs().GetOpenFileName("Load custom brush", Name(BrushDialogFolder()), kBrushImageFilter);
  if (!chosen.isEmpty()) {
    Bitmap brush;
    std::string error;
    if (ReadPictureFile(Bytes(chosen), brush, &error, true)) {
      brush.SetPixelFormat(PixelFormat::pf32bit);
      rt::Repository.PaintBrush3D = std::move(brush);
    } else {
      Dialogs().ShowMessage(QString::fromStdString(error));
    }
  }
  Timer1.SetInterval(kBrushPreviewMs);
}

// Returns false only when the atlas cannot be built; a cancelled choice counts as success.
bool TForm4::LoadCustomBrushes() {
  const QStringList files =
      Dialogs().GetOpenFileNames("Load custom brushes", Name(BrushDialogFolder()), kTransparentPngFilter);
  if (files.isEmpty()) {
    rt::Form4.UseCustomBrushAtlas = false;
    return true;
  }
  std::vector<std::string> names;
  for (const QString& f : files) names.push_back(Bytes(f));
  Bitmap atlas;
  int count = 0;
  std::string error;
  if (!BuildBrushAtlas(names, atlas, count, &error, [] { ProcessMessages(); })) {
    Dialogs().ShowMessage(QString::fromStdString(error));
    return false;
  }
  // The atlas and its count belong together and are replaced only after the whole build has
  // succeeded.
  rt::Repository.Painting11Custom_brushes = std::move(atlas);
  rt::Form4.CustomBrushAtlasCount = count;
  if (MainWindow) MainWindow->WindowModel().CustomBrushFolder = FolderOf(names.front());
  return true;
}

void TForm4::Button7Click() {
  CloseRetouchWindow();
  rt::Form4.UseCustomBrushes = false;
  rt::Form4.UseCustomBrushAtlas = false;
  // Only these two effects use the flags cleared above, so only they need refreshing here.
  if (rt::Form4.EffectIndex == 7 || rt::Form4.EffectIndex == 30) Edit1Change(Params);
  rt::Repository.PaintBrush3D = Builtin(rt::Repository.StandardPaintBrush3D);
  Timer1.SetInterval(kBrushPreviewMs);
}

void TForm4::spSkinButton1Click() {
  hide();
  // The pump that follows lets pending events run after the stop request and the hiding, before
  // the dialog opens.
  rt::Form2.StopRequested = true;
  ProcessMessages();
  const QString chosen = Dialogs().GetOpenFileName("Load custom brush", Name(BrushDialogFolder()), kBrushImageFilter);
  if (!chosen.isEmpty()) {
    Bitmap picture, brush;
    std::string error;
    if (!ReadSingleBrushPicture(Bytes(chosen), picture, &error)) {
      Dialogs().ShowMessage(QString::fromStdString(error));
    } else if (!MakeSingleCustomBrush(picture, brush)) {
      Dialogs().ShowMessage(kNotEnoughMemoryMsg);
    } else {
      // The old brush is replaced only once the picture has been read and converted, and the check
      // box then switches the new one on.
      rt::Repository.CustomBrush = std::move(brush);
      rt::Form4.CheckBox5.Checked = true;
      Timer1.SetInterval(kSingleBrushPreviewMs);
      if (MainWindow) MainWindow->WindowModel().CustomBrushFolder = FolderOf(Bytes(chosen));
    }
  }
  // Outside the branches, so the window also returns after a cancelled choice or an error.
  show();
}

void TForm4::spSkinButton2Click() {
  rt::Form2.StopRequested = true;
  ProcessMessages();
  // With the brush already off there is nothing to redraw, so the timer is left alone.
  if (rt::Form4.CheckBox5.Checked) {
    rt::Form4.CheckBox5.Checked = false;
    Timer1.SetInterval(kSingleBrushPreviewMs);
  }
}

}  // namespace quill::app
