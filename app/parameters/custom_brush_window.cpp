/*
 * Runs a load-then-optimise sequence on the event loop. Showing the window queues FormActivate,
 * which starts Button1Click; that reads the chosen files into rt::CustBrushForm and, on a yes,
 * goes on to Button2Click. Both end in StartClose, whose timer closes the window, and closeEvent
 * then tells the owner through OnClosed. The brushes live in the runtime state, so they outlast
 * the window. With OptimiseOnly set, activation only places the window, and the code that showed
 * it has to start Button2Click.
 */
#include "app/parameters/custom_brush_window.h"

#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>
#include <cstdlib>

#include "app/eventloop/dialogs.h"
#include "app/eventloop/pump.h"
#include "app/parameters/parameters_main_window.h"
#include "app/parameters/user_brushes.h"
#include "imaging/runtime.h"

namespace quill::app {

namespace {

constexpr int kWindowWidth = 521;
constexpr int kWindowHeight = 264;
constexpr int kFrame = 2;
constexpr int kBelowParametersTop = 158;
// See-through until the files are chosen, so the file dialog stands alone;
// see-through again for the moment before it closes.
constexpr double kSeeThrough = 1.0 / 255.0;
const QColor kPreviewColour(128, 128, 128);
constexpr TColor kPreviewBrushColour = clGray;

std::string FolderOf(const std::string& file) { return QFileInfo(QString::fromStdString(file)).absolutePath().toStdString(); }

bool FolderExists(const std::string& folder) {
  return !folder.empty() && QFileInfo(QString::fromStdString(folder)).isDir();
}

}  // namespace

TCustBrushForm::TCustBrushForm(QWidget* parent, TimerClock* clock) : QDialog(parent), Timer1(this, clock) {
  setObjectName("CustBrushForm");
  setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
  setFixedSize(kWindowWidth, kWindowHeight);
  CustBrushPreview = new QLabel(this);
  CustBrushPreview->setObjectName("CustBrushPreview");
  CustBrushPreview->setGeometry(3, 3, kPainting4BrushWidth, kPainting4BrushHeight);
  Label1 = new QLabel("1/1", this);
  Label1->setObjectName("Label1");
  Label1->setGeometry(250, 247, 60, 14);
  Button1 = new QPushButton("Load brushes", this);
  Button1->setObjectName("Button1");
  Button1->hide();
  Button2 = new QPushButton("Optimize brushes", this);
  Button2->setObjectName("Button2");
  Button2->hide();
  connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
  connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
  Timer1.OnTimer = [this] { Timer1Timer(); };
  setWindowOpacity(kSeeThrough);
}

void TCustBrushForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Spontaneous show events come from the window system, for example on restoring a minimised
  // window; without this return they would start the load again.
  if (event->spontaneous()) return;
  // The activation runs once the window's loop is running, so the dialogs
  // it opens sit above it.
  QTimer::singleShot(0, this, [this] {
    // The window may have been hidden between the queueing and this call.
    if (isVisible()) FormActivate();
  });
}

void TCustBrushForm::FormActivate() {
  if (ParametersWindow) {
    const QRect p = ParametersWindow->frameGeometry();
    // The absolute value keeps the offset from going negative: under a parameters window 500 wide,
    // this one of 521 starts 10 pixels to the right of its left edge.
    move(p.left() + std::abs(p.width() - width()) / 2, p.top() + kBelowParametersTop);
  }
  Cancel = false;
  if (!OptimiseOnly) Button1Click();
}

void TCustBrushForm::ClearBrushes() {
  rt::CustBrushForm.CustomBrushes.clear();
  rt::CustBrushForm.Memo1.clear();
}

bool TCustBrushForm::AddBrushFile(const std::string& path, std::string* error) {
  if (!AppendPainting4BrushFile(path, error)) return false;
  // The last element is the new brush because a successful append puts it at the end of the list.
  ShowInPreview(rt::CustBrushForm.CustomBrushes.back());
  return true;
}

void TCustBrushForm::Button1Click() {
  // The flag goes off before the list is emptied, so it is never set over an empty list here.
  // Cancelling the file dialog therefore leaves no user brushes at all.
  rt::Form4.UseCustomBrushes = false;
  ClearBrushes();
  if (Main) {
    MainWindowModel& m = Main->WindowModel();
    // A remembered folder that has gone is passed over; BrushDir then keeps its earlier value, and
    // the image folder serves only when that is empty.
    if (FolderExists(m.CustomBrushFolder)) BrushDir = m.CustomBrushFolder;
    if (BrushDir.empty()) BrushDir = m.ImageFolder;
  }
  const QStringList files =
      Dialogs().GetOpenFileNames("Load brushes", QString::fromStdString(BrushDir), kTransparentPngFilter);
  if (files.isEmpty()) {
    StartClose();
    return;
  }
  setWindowOpacity(1.0);
  for (int i = 0; i < files.size(); ++i) {
    std::string error;
    if (!AddBrushFile(QFile::encodeName(files[i]).toStdString(), &error)) {
      // The brushes read so far stay in use; nothing is asked.
      rt::Form4.UseCustomBrushes = !rt::CustBrushForm.CustomBrushes.empty();
      Dialogs().ShowMessage(QString::fromStdString(error));
      StartClose();
      return;
    }
    Label1->setText(QString("%1/%2").arg(i + 1).arg(files.size()));
    ProcessMessages();
  }
  rt::Form4.UseCustomBrushes = true;
  // The folder is remembered only after every chosen file has loaded.
  if (Main) Main->WindowModel().CustomBrushFolder = FolderOf(QFile::encodeName(files.front()).toStdString());
  const char* question = files.size() == 1 ? kOptimizeBrushQuestion : kOptimizeBrushesQuestion;
  if (Dialogs().AskYesNo(question, "Quillography")) {
    setWindowOpacity(1.0);
    Button2Click();
  } else {
    StartClose();
  }
}

void TCustBrushForm::Button2Click() {
  std::vector<Bitmap>& brushes = rt::CustBrushForm.CustomBrushes;
  // The count is read once and events run inside the loop, so nothing may add or remove brushes
  // until it ends.
  const int n = static_cast<int>(brushes.size());
  for (int i = 0; i < n; ++i) {
    Label1->setText(QString("%1/%2").arg(i + 1).arg(n));
    OptimiseBrush(brushes[static_cast<size_t>(i)], kPreviewBrushColour, rt::Form1.PlgBltRotationOK,
                  [this](const Bitmap& frame) {
                    ShowInPreview(frame);
                    ProcessMessages();
                  });
    rt::Repository.Painting4Brush = brushes[static_cast<size_t>(i)];
    // Tested after the brush is stored, so the one in work when Esc was pressed is still finished
    // and kept.
    if (Cancel) break;
  }
  StartClose();
}

void TCustBrushForm::Timer1Timer() {
  Timer1.SetInterval(0);
  setWindowOpacity(kSeeThrough);
  close();
}

void TCustBrushForm::closeEvent(QCloseEvent* event) {
  Timer1.SetInterval(0);
  // Cleared on every close, so the next showing loads files unless its caller sets the flag again.
  OptimiseOnly = false;
  QDialog::closeEvent(event);
  if (OnClosed) OnClosed();
}

void TCustBrushForm::keyPressEvent(QKeyEvent* event) {
  // Esc stops the optimiser after the current brush; the window closes
  // itself when the work is done.
  if (event->key() == Qt::Key_Escape) {
    Cancel = true;
    // Returns without calling the base class, because QDialog answers Esc by rejecting the dialog,
    // which would take the window away while a loop still runs.
    return;
  }
  QDialog::keyPressEvent(event);
}

void TCustBrushForm::ShowInPreview(const Bitmap& Brush) {
  QPixmap shown(kPainting4BrushWidth, kPainting4BrushHeight);
  shown.fill(kPreviewColour);
  if (Brush.Format() == PixelFormat::pf32bit && !Brush.Empty()) {
    // The image wraps the brush's memory without copying it, so it must not outlive Brush; it is
    // gone at the end of this block.
    const QImage view(Brush.Bits(), Brush.Width(), Brush.Height(), static_cast<qsizetype>(Brush.Stride()),
                      QImage::Format_ARGB32_Premultiplied);
    QPainter p(&shown);
    p.drawImage(QRect(0, 0, kPainting4BrushWidth, kPainting4BrushHeight), view);
  }
  CustBrushPreview->setPixmap(shown);
  // Paints at once, where update() would wait for the event loop.
  CustBrushPreview->repaint();
}

void TCustBrushForm::paintEvent(QPaintEvent* event) {
  QDialog::paintEvent(event);
  QPainter p(this);
  p.setPen(QPen(QColor(128, 128, 128), kFrame));
  // The two-pixel pen is centred on the rectangle's line, so an inset of 1 puts it exactly on the
  // window's edge: at width 521 the right side covers 519 to 521.
  p.drawRect(QRectF(1, 1, width() - kFrame, height() - kFrame));
}

}  // namespace quill::app
