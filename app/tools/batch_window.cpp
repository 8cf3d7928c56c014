#include "app/tools/batch_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHideEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QThread>
#include <QUrl>
#include <algorithm>

#include "app/eventloop/dialogs.h"
#include "app/eventloop/idle_hook.h"
#include "app/eventloop/pump.h"
#include "app/localisation/languages.h"
#include "app/main/dispatcher.h"
#include "app/main/history.h"
#include "app/main/picture_commands.h"
#include "app/main/picture_io.h"
#include "app/parameters/parameters_main_window.h"
#include "app/parameters/parameters_window.h"
#include "app/tools/batch_model.h"
#include "app/windows.h"
#include "effects/painting/painting4.h"
#include "imaging/resample.h"
#include "imaging/runtime.h"

namespace quill::app {

namespace {

constexpr int kFilesLine = 33;
constexpr int kOutputLine = 34;
constexpr int kOverwriteLine = 35;
constexpr int kAddFilesLine = 37;
constexpr int kCancelLine = 38;
constexpr int kProcessLine = 39;
// While the dispatcher has nothing to do yet, the wait sleeps this long
// between pumps rather than spin a core.
constexpr int kWaitSleepMs = 1;

// The main window, as the picture commands and the parameters window see
// it (it is both); null before it exists or once it is gone.
QWidget* MainWindowWidget() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == QLatin1String("Form1")) return w;
  return nullptr;
}
PictureWindow* MainPictures() { return dynamic_cast<PictureWindow*>(MainWindowWidget()); }
ParametersMainWindow* MainRendering() { return dynamic_cast<ParametersMainWindow*>(MainWindowWidget()); }

std::string PathBytes(const QString& path) { return QFile::encodeName(path).toStdString(); }

// The folder of a path with its final "/", "" for a bare name.
QString FolderWithSeparator(const QString& path) {
  const int slash = path.lastIndexOf('/');
  return slash < 0 ? QString() : path.left(slash + 1);
}

// Closes the parameters window when something hides it until the loop
// running in the meantime may end.
class HideWatch : public QObject {
 public:
  explicit HideWatch(QEventLoop& loop) : loop_(loop) {}
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Hide) loop_.quit();
    return false;
  }

 private:
  QEventLoop& loop_;
};

// While it lives, the user's input reaches only Window and the dialogs and
// pop-ups it opens: every other window waits, as under a modal window.
class InputOnlyFor : public QObject {
 public:
  explicit InputOnlyFor(QWidget* Window) : window_(Window) { qApp->installEventFilter(this); }
  ~InputOnlyFor() override { qApp->removeEventFilter(this); }

  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::Wheel:
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
      case QEvent::ShortcutOverride:
      case QEvent::ContextMenu:
        break;
      default:
        return false;
    }
    auto* w = qobject_cast<QWidget*>(watched);
    if (!w || w->window() == window_) return false;
    if (QApplication::activeModalWidget() || QApplication::activePopupWidget()) return false;
    // An accepted override keeps another window's shortcut from firing.
    event->accept();
    return true;
  }

 private:
  QWidget* window_;
};

}  // namespace

TForm2::TForm2(QWidget* parent) : QDialog(parent) {
  setObjectName("Form2");
  setWindowTitle("Conversions multiples");
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                 Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint);
  setFixedSize(kBatchClientWidth, kBatchClientHeight);
  setAcceptDrops(true);
  BuildControls();
  Timer1.OnTimer = [this] { Timer1Timer(); };
  rt::Form2.StopRequested = false;
  RegisterWindowTexts(this, TextStep::Batch, [this](const TextTable& t, const QString&) { ApplyTexts(t); });
}

void TForm2::BuildControls() {
  Label1 = new QLabel("Files to convert", this);
  Label1->setObjectName("Label1");
  Label1->setGeometry(16, 10, 362, 18);
  ListBox1 = new QListWidget(this);
  ListBox1->setObjectName("ListBox1");
  ListBox1->setGeometry(16, 30, 362, 196);
  ListBox1->setSelectionMode(QAbstractItemView::ExtendedSelection);
  ListBox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  ListBox1->installEventFilter(this);
  Button1 = new QPushButton("Add file(s)", this);
  Button1->setObjectName("Button1");
  Button1->setGeometry(16, 232, 180, 28);
  Button3 = new QPushButton("Remove selected file(s)", this);
  Button3->setObjectName("Button3");
  Button3->setGeometry(208, 232, 170, 28);
  Button3->hide();
  Label2 = new QLabel("Output directory", this);
  Label2->setObjectName("Label2");
  Label2->setGeometry(16, 268, 362, 18);
  Edit1 = new QLineEdit(this);
  Edit1->setObjectName("Edit1");
  Edit1->setGeometry(16, 288, 316, 26);
  Button2 = new QPushButton("...", this);
  Button2->setObjectName("Button2");
  Button2->setGeometry(338, 288, 40, 26);
  Button2->setStyleSheet("padding: 0");  // the dots fill the small button
  CheckBox1 = new QCheckBox("Overwrite existing items?", this);
  CheckBox1->setObjectName("CheckBox1");
  CheckBox1->setGeometry(16, 320, 362, 20);
  ProgressBar1 = new QProgressBar(this);
  ProgressBar1->setObjectName("ProgressBar1");
  ProgressBar1->setGeometry(16, 350, 130, 16);
  ProgressBar1->setFormat("%v / %m");
  ProgressBar1->hide();
  Button4 = new QPushButton("Cancel", this);
  Button4->setObjectName("Button4");
  Button4->setGeometry(154, 344, 96, 28);
  Button5 = new QPushButton("Start!", this);
  Button5->setObjectName("Button5");
  Button5->setGeometry(258, 344, 120, 28);
  QFont bold = Button5->font();
  bold.setBold(true);
  Button5->setFont(bold);
  QPalette maroon = Button5->palette();
  maroon.setColor(QPalette::ButtonText, QColor(0x80, 0, 0));
  Button5->setPalette(maroon);
  for (QPushButton* b : {Button1, Button2, Button4, Button5}) b->setAutoDefault(false);

  connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
  connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
  connect(Button4, &QPushButton::clicked, this, [this] { Button4Click(); });
  connect(Button5, &QPushButton::clicked, this, [this] { Button5Click(); });
  connect(Edit1, &QLineEdit::editingFinished, this, [this] { Edit1Exit(); });
}

void TForm2::ApplyTexts(const TextTable& Memo) {
  Label1->setText(Memo.Line(kFilesLine));
  Label2->setText(Memo.Line(kOutputLine));
  CheckBox1->setText(Memo.Line(kOverwriteLine));
  Button1->setText(Memo.Line(kAddFilesLine));
  Button4->setText(Memo.Line(kCancelLine));
  Button5->setText(Memo.Line(kProcessLine));
}

QStringList TForm2::Files() const {
  QStringList files;
  for (int i = 0; i < ListBox1->count(); ++i) files << ListBox1->item(i)->text();
  return files;
}

// ---- The list and the output folder ----

void TForm2::Button1Click() {
  if (rt::Form1.Busy || running_) return;
  const QStringList chosen =
      Dialogs().GetOpenFileNames(QString(), FolderWithSeparator(last_dialog_file_), kBatchOpenFilter);
  ListBox1->addItems(chosen);
  if (!chosen.isEmpty()) last_dialog_file_ = chosen.last();
  if (Edit1->text().isEmpty()) Edit1->setText(FolderWithSeparator(last_dialog_file_));
}

void TForm2::FilesDrop(const QStringList& Paths) {
  if (running_) return;
  ListBox1->addItems(Paths);
  if (Edit1->text().isEmpty() && ListBox1->count() > 0) Edit1->setText(FolderWithSeparator(ListBox1->item(0)->text()));
}

void TForm2::RemoveSelectedFiles() {
  if (running_) return;
  for (int i = ListBox1->count() - 1; i >= 0; --i)
    if (ListBox1->item(i)->isSelected()) delete ListBox1->takeItem(i);
}

void TForm2::Button2Click() {
  if (rt::Form1.Busy || running_) return;
  const QString folder = Dialogs().GetExistingDirectory(kSelectDirectoryCaption, Edit1->text());
  if (folder.isEmpty()) return;
  Edit1->setText(folder.endsWith('/') ? folder : folder + "/");
}

void TForm2::Edit1Exit() {
  if (!QFileInfo(Edit1->text()).isDir()) Edit1->clear();
}

// ---- The run ----

bool TForm2::OpenImage(const QString& FileName, std::string* error) {
  PictureWindow* main = MainPictures();
  Bitmap picture;
  int dpi = rt::Form1.ImageDPI;
  if (!ReadSourcePicture(PathBytes(FileName), picture, &dpi, error)) return false;
  if (main) {
    main->SetZoom(100);
    main->ImagesNaturalSize();
  }
  rt::TForm1State& f = rt::Form1;
  f.Image2 = picture;
  f.Image1 = std::move(picture);
  f.DrawingWidth = f.Image2.Width();
  f.DrawingHeight = f.Image2.Height();
  // The painting-4 strokes and the HD and SVG buttons belong to the old picture.
  f.SVGMemo.clear();
  rt::RecordedStrokes.clear();
  rt::Form4.Image12.Visible = false;
  rt::Form4.Image13.Visible = false;
  if (main) {
    MainWindowModel& m = main->WindowModel();
    m.SourceWidth = f.Image1.Width();
    m.SourceHeight = f.Image1.Height();
    m.SourceName = PathBytes(FileName);
    // The status line follows the file being drawn, not the picture shown
    // before the run.
    f.ImageDPI = dpi;
    f.Label1.Caption = StatusLabelText(m.SourceName, m.SourceWidth, m.SourceHeight, f.ImageDPI);
    main->SyncStatusBar();
    // Until the dispatcher has drawn it: a rendering that fails leaves it
    // so, and the copy of the source is not written as if it were drawn.
    m.DrawingUnprocessed = true;
    main->SetZoom(100);
    main->CenterImages();
    main->RefreshDrawing();
  }
  return true;
}

void TForm2::ChooseEffect() {
  if (!Form4) return;
  setWindowOpacity(kChoosingOpacity);
  move(Form4->x() - width(), y());
  choosing_ = true;
  {
    // The parameters window alone answers until it closes.
    InputOnlyFor parametersOnly(Form4);
    QEventLoop loop;
    HideWatch watch(loop);
    Form4->installEventFilter(&watch);
    Form4->show();
    Form4->raise();
    Form4->activateWindow();
    while (Form4->isVisible() && !RunCancelled()) {
      // The program's own modal window: its loop runs the idle handler.
      IdlePermittingLoop permit;
      loop.exec();
    }
    Form4->removeEventFilter(&watch);
  }
  Form4->hide();
  choosing_ = false;
  setWindowOpacity(1.0);
}

bool TForm2::RunCancelled() const {
  if (rt::Form2.BatchCancelled) return true;
  // The main window closing ends the program: no file after it.
  QWidget* main = MainWindowWidget();
  return main_was_shown_ && (!main || !main->isVisible());
}

bool TForm2::WaitForDrawing() {
  while (rt::Form1.Busy) {
    // The dispatcher runs the effect inside this pumping and clears Busy.
    ProcessMessages();
    if (RunCancelled()) {
      // Still busy: the dispatcher has not taken the file yet (it draws
      // within the pump). The rendering asked for is called off, or it
      // would draw the file once the run is over.
      if (rt::Form1.Busy) {
        if (ParametersMainWindow* rendering = MainRendering()) rendering->ArmRendering(0);
        rt::Form1.Busy = false;
      }
      return false;
    }
    if (rt::Form1.Busy) QThread::msleep(kWaitSleepMs);
  }
  return !RunCancelled();
}

void TForm2::SelectOnly(int row) {
  ListBox1->clearSelection();
  if (row < ListBox1->count()) {
    ListBox1->setCurrentRow(row);
    ListBox1->item(row)->setSelected(true);
    ListBox1->scrollToItem(ListBox1->item(row));
  }
}

void TForm2::LockControls(bool locked) {
  for (QWidget* w : {static_cast<QWidget*>(ListBox1), static_cast<QWidget*>(Button1), static_cast<QWidget*>(Button2),
                     static_cast<QWidget*>(Edit1), static_cast<QWidget*>(CheckBox1), static_cast<QWidget*>(Button5)})
    w->setEnabled(!locked);
  ProgressBar1->setVisible(locked);
}

void TForm2::Button5Click() {
  if (rt::Form1.Busy || running_) return;
  if (ListBox1->count() == 0) {
    close();
    return;
  }
  // The results need a folder of their own: without one they would land
  // wherever the program was started from.
  Edit1Exit();
  if (Edit1->text().isEmpty()) {
    Dialogs().ShowMessage(kNoOutputFolderMsg);
    return;
  }
  // The run works on the list as it is now; the controls stay locked.
  const QStringList files = Files();
  const std::string folder = PathBytes(Edit1->text());
  const bool overwrite = CheckBox1->isChecked();
  QWidget* main = MainWindowWidget();
  main_was_shown_ = main && main->isVisible();
  running_ = true;
  LockControls(true);
  ProgressBar1->setRange(0, static_cast<int>(files.size()));
  ProgressBar1->setValue(0);
  QStringList failures;

  try {
    RunFiles(files, folder, overwrite, failures);
  } catch (const std::exception& e) {
    // The window is given back whatever went wrong; the error is told.
    failures << QString::fromUtf8(e.what());
  }
  FinishRun(failures);
}

void TForm2::RunFiles(const QStringList& files, const std::string& folder, bool overwrite, QStringList& failures) {
  rt::Form2.StopRequested = false;
  if (Form4) Form4->hide();
  std::string error;
  bool opened = OpenImage(files[0], &error);
  ChooseEffect();

  for (int i = 0; i < files.size(); ++i) {
    if (RunCancelled()) break;
    SelectOnly(i);
    if (i > 0) opened = OpenImage(files[i], &error);
    if (!opened) {
      // Nothing of this file reached the pictures: on to the next.
      failures << QString::fromStdString(error);
      ProgressBar1->setValue(i + 1);
      continue;
    }
    if (!rt::Form2.BatchCancelled) rt::Form2.StopRequested = false;
    ParametersMainWindow* rendering = MainRendering();
    if (!rendering) break;
    const int renderingsBefore = CompletedRenderings().Count;
    rendering->ArmRendering(kBatchDispatchDelayMs);
    rt::Form1.Busy = true;
    if (!WaitForDrawing()) break;
    ProcessMessages();
    PictureWindow* pictures = MainPictures();
    // Only a rendering that ran to its end, or to the stop percentage the
    // user set, is the file's drawing: one stopped from elsewhere (the main
    // window's cancel, a Draw! asked for meanwhile) or failed leaves a
    // partial drawing or the source itself, which must not go out under
    // the result's name.
    // An effect that puts its drawing in place only when it ends has none
    // at the marker's stop: its page still holds the source.
    const RenderingRecord& rendered = CompletedRenderings();
    const bool ended = rendered.Last == RenderingOutcome::Finished ||
                       (rendered.Last == RenderingOutcome::StoppedAtPercentage &&
                        !BitmapsEqual(rt::Form1.Image2, rt::Form1.Image1));
    const bool drawn = rendered.Count > renderingsBefore && ended &&
                       !(pictures && pictures->WindowModel().DrawingUnprocessed);
    if (!drawn) {
      failures << QString::fromStdString(BatchNotDrawnMessage(PathBytes(files[i])));
    } else if (SaveBatchResult(rt::Form1.Image2, BatchOutputName(folder, PathBytes(files[i])), overwrite, &error) ==
               BatchSave::Failed) {
      failures << QString::fromStdString(error);
    }
    ProgressBar1->setValue(i + 1);
    if (RunCancelled()) break;
  }
}

void TForm2::FinishRun(const QStringList& Failures) {
  const bool cancelled = RunCancelled();
  running_ = false;
  LockControls(false);
  ListBox1->clear();
  if (cancelled) {
    // Cancel arms the close itself; the other ends of a run arm it here.
    if (Timer1.Interval() == 0) Timer1.SetInterval(kBatchCloseDelayMs);
  } else {
    if (Form4) {
      Form4->hide();
      Form4->close();
    }
    setWindowOpacity(1.0);
    close();
  }
  if (!Failures.isEmpty()) Dialogs().ShowMessage(QString(kBatchFailuresMsg) + "\n" + Failures.join("\n"));
}

void TForm2::Button4Click() {
  rt::Form2.StopRequested = true;
  rt::Form2.BatchCancelled = true;
  ListBox1->clear();
  // A cancel while the effect is chosen ends the choice too.
  if (choosing_ && Form4) Form4->hide();
  Timer1.SetInterval(kBatchCloseDelayMs);
}

void TForm2::Timer1Timer() {
  Timer1.SetInterval(0);
  rt::Form2.BatchCancelled = false;
  close();
}

// ---- Window events ----

void TForm2::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Minimising and restoring is the window manager's, not a hide or show.
  if (event->spontaneous()) return;
  rt::Form2.Visible = true;
  rt::Form2.StopRequested = false;
  if (!placed_) {
    if (QWidget* main = MainWindowWidget()) {
      placed_ = true;
      move(main->frameGeometry().center() - QPoint(width() / 2, height() / 2));
    }
  }
}

void TForm2::hideEvent(QHideEvent* event) {
  QDialog::hideEvent(event);
  if (!event->spontaneous()) rt::Form2.Visible = false;
}

void TForm2::closeEvent(QCloseEvent* event) {
  // While a run goes, closing is its Cancel: a run going on behind a
  // hidden window could be neither followed nor stopped. The window closes
  // once the run has ended, as after the Cancel button.
  if (running_) {
    Button4Click();
    event->ignore();
    return;
  }
  // Busy stays as it is: it belongs to whatever draws now, and the idle
  // cycle clears it once that has returned.
  rt::Form2.StopRequested = false;
  QDialog::closeEvent(event);
}

void TForm2::reject() {
  // Esc: the close box's way, not a plain hide.
  if (running_) {
    Button4Click();
    return;
  }
  QDialog::reject();
}

void TForm2::changeEvent(QEvent* event) {
  QDialog::changeEvent(event);
  // A window brought back after a cancelled run starts afresh; during a
  // run the cancel stands until the run has seen it.
  if (event->type() == QEvent::ActivationChange && isActiveWindow() && !running_) rt::Form2.BatchCancelled = false;
}

void TForm2::dragEnterEvent(QDragEnterEvent* event) {
  if (!running_ && event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void TForm2::dropEvent(QDropEvent* event) {
  QStringList paths;
  for (const QUrl& url : event->mimeData()->urls())
    if (url.isLocalFile()) paths << url.toLocalFile();
  FilesDrop(paths);
  event->acceptProposedAction();
}

bool TForm2::eventFilter(QObject* watched, QEvent* event) {
  if (watched == ListBox1 && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
    RemoveSelectedFiles();
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

}  // namespace quill::app
