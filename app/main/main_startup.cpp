// The main window's life: the creation steps, the splash animation, the
// first idle (settings, language, style, window rectangle, the command-line
// picture), the housekeeping of every idle, and closing.
#include "app/main/main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QFrame>
#include <QLabel>
#include <QScreen>
#include <QThread>
#include <QTimer>

#include "app/eventloop/idle_hook.h"
#include "app/eventloop/pump.h"
#include "app/localisation/about_window.h"
#include "app/localisation/splash_window.h"
#include "app/main/start_picture.h"
#include "app/parameters/parameters_window.h"
#include "app/parameters/retouch_brush.h"
#include "app/tools/frames_window.h"
#include "app/tools/text_window.h"
#include "app/windows.h"
#include "imaging/runtime.h"

namespace quill::app {

namespace {

constexpr int kStopMarkerReach = 100;  // pixels above the status panel
constexpr int kCollapsedDockLeft = 11;
constexpr int kCollapsedDockTop = 112;
constexpr int kFrameWatchTickMs = 50;
constexpr int kFrameWatchTicks = 60;  // three seconds

// The stored corner is the frame's (what x() and y() gave when the file was
// written), but before its first show a window's frame is not known yet and
// the window system may take the corner for the client area's: the title
// bar then lands above the stored place and the window climbs by a title
// bar at every start. Once the window manager has framed the window, a
// client area found on the stored corner is moved so that the frame is
// there. A window without a frame (none ever appears) is left where it is.
void PutFrameOnCornerWhenFramed(QWidget& window, QPoint corner) {
  auto* watch = new QTimer(&window);
  watch->setInterval(kFrameWatchTickMs);
  QObject::connect(watch, &QTimer::timeout, &window, [&window, watch, corner, ticks = 0]() mutable {
    const bool framed = window.isVisible() && window.frameGeometry().topLeft() != window.geometry().topLeft();
    const bool placeable = !window.isMaximized() && !window.isMinimized() && !window.isFullScreen();
    // Only a client area on the frame's corner is the fault; a window the
    // user (or a command) has moved meanwhile stays where it was put.
    if (framed && placeable && window.geometry().topLeft() == corner) window.move(corner);
    if (framed || ++ticks >= kFrameWatchTicks) {
      watch->stop();
      watch->deleteLater();
    }
  });
  watch->start();
}

}  // namespace

// ---- Creation ----

void TForm1::FormCreate() {
  rt::TForm1State& f = rt::Form1;
  // The run-time services first: the stroke-direction table and the rotation
  // self-test (PlgBltRotationOK). None of them depends on a field set here.
  // The built-in pictures are painted when an effect or window first needs
  // them, already 24-bit where the steps below would convert them.
  rt::InitialiseRuntime();
  SetFormCreateStartValues(Model);
  f.ActionMainMenuBar2.Visible = false;

  // Hints are centred on the pointer (AppShowHint).
  qApp->installEventFilter(this);

  IdleHook::Instance().SetHandler([this] { AppIdle(); });

  if (!f.Image3.Empty()) f.Image3.SetPixelFormat(PixelFormat::pf24bit);
  if (!f.PencilImage.Empty()) f.PencilImage.SetPixelFormat(PixelFormat::pf24bit);

  PaintBox1Pen = QPen(Qt::black, 1, Qt::DotLine);
  PaintBox2Pen = QPen(Qt::black, 1, Qt::DotLine);

  Image1->setCursor(Qt::OpenHandCursor);
  Image2->setCursor(Qt::OpenHandCursor);
  // The picture controls start at their pictures' natural size, as laid out.
  ImagesNaturalSize();

  if (!f.Image4.Empty()) f.Image4.SetPixelFormat(PixelFormat::pf24bit);

  f.Image2 = PaintStartPicture();
  f.Image1 = PaintStartPicture();
  Model.SourceWidth = f.Image1.Width();
  Model.SourceHeight = f.Image1.Height();
  f.DrawingWidth = f.Image2.Width();
  f.DrawingHeight = f.Image2.Height();
  f.Label1.Caption = StatusText(Model.SourceName, Model.SourceWidth, Model.SourceHeight, f.ImageDPI).toStdString();

  ApplyMenuFont();

  if (IsSilentStart(Model)) {
    setWindowState(windowState() | Qt::WindowMinimized);
    AppMinimize();
  }

  if (SplashAnimationEnabled && SplashForm) SplashAnimation();

  SaveToHistory(1);
  SaveToHistory(2);
  Cancel1->setEnabled(false);
  Retablir1->setEnabled(false);

  SyncStatusBar();
}

void TForm1::SplashAnimation() {
  TSplashForm* s = SplashForm;
  s->Label1->setVisible(true);
  ProcessMessages();
  int shownGrey = -1;
  for (int i = 0; i <= 15750; ++i) {
    // The colour and position change every 114 and 250 steps: writing them
    // only then draws the same and keeps the loop light.
    const int grey = 42 + i / 114;
    if (grey != shownGrey) {
      shownGrey = grey;
      s->Label1->setStyleSheet(QString("color: rgb(%1,%1,%1); background: transparent;").arg(grey));
    }
    if (s->Label1->x() != 127 + i / 250) s->Label1->move(127 + i / 250, s->Label1->y());
    if (i % 30 == 0) {
      s->Label2->setText(QString::number((i / 10) / 30) + " %");
      ProcessMessages();
    }
    if (i % 155 == 0) QThread::msleep(5);
  }
  for (int i = 0; i <= 125; ++i) {
    s->DrawLogoStep();
    if (i % 5 == 0) s->Label2->setText(QString::number((i * 10) / 25 + 50) + " %");
    ProcessMessages();
    QThread::msleep(5);
  }
  QFont bold = s->Label2->font();
  bold.setBold(true);
  s->Label2->setFont(bold);
  s->Image1->SetAnimate(false);
  ProcessMessages();
}

// ---- Idle ----

void TForm1::AppIdle() {
  if (Model.StartupPending) FirstIdle();

  IdleSurroundings s;
  s.mainWindowVisible = [this] { return isVisible(); };
  s.mainWindowInFront = [this] { return isActiveWindow(); };
  s.batchWindowVisible = [] { return rt::Form2.Visible; };
  s.showParametersWindow = [] { rt::host().ShowParametersWindow(); };
  s.releaseRetouchMask = [] { Retouch().Mask.Free(); };
  IdleHousekeeping(Model, s);
  PointerChecks();
  if (Form4) Form4->SyncFromState();
}

void TForm1::FirstIdle() {
  Model.StartupPending = false;

  setAcceptDrops(true);
  ScrollBox1->setAcceptDrops(true);

  const QScreen* monitor = screen() ? screen() : QGuiApplication::primaryScreen();
  const QSize m = monitor ? monitor->geometry().size() : QSize(1280, 800);
  WindowRect r = DefaultWindowRect(m.width(), m.height());
  if (Services.LoadIniFile) Services.LoadIniFile(*this, r.left, r.top, r.width, r.height);

  if (Model.LanguageName == kNoLanguage) {
    if (Services.DetectDefaultLanguage) Services.DetectDefaultLanguage(*this);
    ProcessMessages();
  }
  if (Services.ApplyStoredLanguage) Services.ApplyStoredLanguage(*this);

  StyleCommand(Model.SkinNumber);
  Image1->update();
  Image2->update();

  rt::RandomSeed = static_cast<uint32_t>(rt::host().ClockMilliseconds());

  first_idle_width_ = r.width;
  if (r.width == -1) {
    MaxForm1Timer.SetEnabled(true);
  } else if (!(windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen))) {
    resize(r.width, r.height);
    move(r.left, r.top);
    PutFrameOnCornerWhenFramed(*this, QPoint(r.left, r.top));
  }

  const auto showAtStart = [this, &r] {
    if (r.width == -1) return;
    setWindowOpacity(1.0);
    if (IsSilentStart(Model)) showMinimized(); else show();
  };
  // A download may take a while: the window shows first, with the
  // download's progress in its status panel.
  const QString argument = QString::fromStdString(Model.FirstArgument);
  const bool download = argument.left(7).toLower() == "http://";
  if (download) showAtStart();
  if (!argument.isEmpty() && Services.LoadImageatStartup) Services.LoadImageatStartup(*this, argument);
  if (!download) showAtStart();

  setWindowTitle(QString::fromStdString(PrefixedCaption(windowTitle().toStdString())));
}

// The hover frame goes when the pointer has left the tool bar, and the stop
// marker shows only while the pointer is near the status panel.
void TForm1::PointerChecks() {
  const QPoint global = QCursor::pos();
  const QRect toolbar(Panel1->mapToGlobal(QPoint(0, 0)), Panel1->size());
  if (!toolbar.contains(global)) SetShown(highlight, false);

  const int y = mapFromGlobal(global).y();
  const int statusTop = Panel2->mapTo(this, QPoint(0, 0)).y();
  const bool near = y > statusTop - kStopMarkerReach;
  rt::TForm1State& f = rt::Form1;
  if (f.StopCursor.Visible != near || f.StopPercentEdit.Visible != near) {
    f.StopCursor.Visible = near;
    f.StopPercentEdit.Visible = near;
    SyncStatusBar();
  }
}

void TForm1::AppMinimize() {
  // The taskbar button belongs to the application's own window on the
  // original platform; here the main window is the only one, and the
  // silent start keeps it minimised.
}

void TForm1::FormConstrainedResize() {
  if (!IsSilentStart(Model)) setMinimumSize(kMinimumWidth, kMinimumHeight);
  if (Form4 && Form4->isVisible() && Form4->CollapsedToThumbnail()) {
    const QRect frame = frameGeometry();
    Form4->move(frame.left() + kCollapsedDockLeft, frame.top() + kCollapsedDockTop);
  }
}

// ---- Closing ----

void TForm1::closeEvent(QCloseEvent* event) {
  rt::Form2.StopRequested = true;
  if (Services.SaveIniFile) {
    try {
      Services.SaveIniFile(*this);
    } catch (...) {
      // A settings file that cannot be written is not reported on exit.
    }
  }
  if (Form9) Form9->close();
  if (Form5) Form5->close();
  if (Form3) Form3->close();
  event->accept();
  QCoreApplication::quit();
}

}  // namespace quill::app
