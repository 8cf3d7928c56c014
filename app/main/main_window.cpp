#include "app/main/main_window.h"
#include "app/main/picture_commands.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QFrame>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <algorithm>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QProgressBar>
#include <QScreen>
#include <QScrollArea>
#include <QThread>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>

#include "app/eventloop/idle_hook.h"
#include "app/eventloop/pump.h"
#include "app/localisation/splash_window.h"
#include "app/main/dispatcher.h"
#include "app/main/picture_pane.h"
#include "app/parameters/effect_table.h"
#include "imaging/progress.h"
#include "app/main/start_picture.h"
#include "app/main/styles.h"
#include "app/parameters/parameters_window.h"
#include "app/tools/frames_window.h"
#include "app/tools/text_window.h"
#include "app/localisation/about_window.h"
#include "app/windows.h"
#include "imaging/runtime.h"

namespace quill::app {

namespace {

constexpr int kHintHidePauseMs = 2500;
constexpr int kStopMarkerReach = 100;  // pixels above the status panel
constexpr int kCollapsedDockLeft = 11;
constexpr int kCollapsedDockTop = 112;

void SetShown(QWidget* w, bool visible) {
  if (w && w->isHidden() == visible) w->setVisible(visible);
}

void SetText(QLabel* label, const std::string& text) {
  const QString t = QString::fromStdString(text);
  if (label->text() != t) label->setText(t);
}

// The stop-percentage marker: a small pointer at the status bar's edge.
class StopMarker : public QWidget {
 public:
  explicit StopMarker(TForm1* form, QWidget* parent) : QWidget(parent), form_(form) {
    setFixedSize(20, 22);
    setCursor(Qt::PointingHandCursor);
  }

 protected:
  void mousePressEvent(QMouseEvent*) override { form_->StopCursorMouseDown(); }
  void mouseReleaseEvent(QMouseEvent*) override { form_->StopCursorMouseUp(); }
  void mouseMoveEvent(QMouseEvent*) override {
    // From the pointer's current position, not the event's.
    form_->StopCursorMouseMove(parentWidget()->mapFromGlobal(QCursor::pos()).x());
  }
  void paintEvent(QPaintEvent*) override {
    QPainter g(this);
    g.setRenderHint(QPainter::Antialiasing);
    g.setPen(Qt::NoPen);
    g.setBrush(palette().color(QPalette::Highlight));
    const QPointF tri[3] = {QPointF(3, 4), QPointF(17, 4), QPointF(10, 18)};
    g.drawPolygon(tri, 3);
  }

 private:
  TForm1* form_;
};

}  // namespace

bool TForm1::SplashAnimationEnabled = true;

TForm1::TForm1(const QStringList& Args, QWidget* parent)
    : QMainWindow(parent), Timer1(this), Timer2(this), MaxForm1Timer(this) {
  setObjectName("Form1");
  setWindowTitle(kDesignCaption);
  Model.FirstArgument = Args.isEmpty() ? std::string() : Args.first().toStdString();
  BuildMenus();
  BuildPanes();
  BuildStatusPanel();
  resize(1100, 720);

  Timer2.OnTimer = [this] { Timer2Timer(); };
  Timer1.OnTimer = [this] { Timer1Timer(); };
  MaxForm1Timer.SetEnabled(false);
  MaxForm1Timer.SetInterval(kMaximiseDelayMs);
  MaxForm1Timer.OnTimer = [this] { MaxForm1TimerTimer(); };
  InstallPictureCommands(*this);

  FormCreate();
}

TForm1::~TForm1() {
  IdleHook::Instance().SetHandler(nullptr);
  qApp->removeEventFilter(this);
}

void TForm1::BuildMenus() {
  menu_container_ = new QWidget(this);
  auto* box = new QVBoxLayout(menu_container_);
  box->setContentsMargins(0, 0, 0, 0);
  box->setSpacing(0);

  ActionMainMenuBar1 = new QMenuBar(menu_container_);
  ActionMainMenuBar1->setObjectName("ActionMainMenuBar1");
  ActionMainMenuBar1->setNativeMenuBar(false);
  FileMenu = ActionMainMenuBar1->addMenu("File");
  EditMenu = ActionMainMenuBar1->addMenu("Edit");
  HelpMenu = ActionMainMenuBar1->addMenu("Help");

  Quitter1 = new QAction("Quit", this);
  Quitter1->setObjectName("Quitter1");
  Quitter1->setShortcut(QKeySequence("Ctrl+Q"));
  connect(Quitter1, &QAction::triggered, this, [this] { Quit1Click(); });
  FileMenu->addAction(Quitter1);

  Cancel1 = new QAction("Undo", this);
  Cancel1->setObjectName("Cancel1");
  Cancel1->setShortcut(QKeySequence("Ctrl+Z"));
  Retablir1 = new QAction("Redo", this);
  Retablir1->setObjectName("Retablir1");
  Retablir1->setShortcut(QKeySequence("Ctrl+Alt+Z"));
  EditMenu->addAction(Cancel1);
  EditMenu->addAction(Retablir1);

  RotLeft1 = new QAction("Rotate left", this);
  RotLeft1->setObjectName("RotLeft1");
  RotRight1 = new QAction("Rotate right", this);
  RotRight1->setObjectName("RotRight1");

  ActionMainMenuBar2 = new QMenuBar(menu_container_);
  ActionMainMenuBar2->setObjectName("ActionMainMenuBar2");
  ActionMainMenuBar2->setNativeMenuBar(false);
  CancelProcess1 = ActionMainMenuBar2->addAction(QString::fromStdString(rt::Texts.CancelOperationCaption));
  CancelProcess1->setObjectName("CancelProcess1");
  connect(CancelProcess1, &QAction::triggered, this, [this] {
    rt::Canceloperation1Click();
    SyncStatusBar();
  });

  box->addWidget(ActionMainMenuBar1);
  box->addWidget(ActionMainMenuBar2);
  setMenuWidget(menu_container_);

  PopupActionBar1 = new QMenu(this);
  PopupActionBar1->setObjectName("PopupActionBar1");
  connect(PopupActionBar1, &QMenu::aboutToShow, this, [this] { PopupActionBar1Popup(); });
  PopupActionBar2 = new QMenu(this);
  PopupActionBar2->setObjectName("PopupActionBar2");
}

void TForm1::BuildPanes() {
  auto* central = new QWidget(this);
  auto* column = new QVBoxLayout(central);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  Panel1 = new QFrame(central);
  Panel1->setObjectName("Panel1");
  auto* toolRow = new QHBoxLayout(Panel1);
  toolRow->setContentsMargins(6, 0, 6, 0);
  highlight = new QWidget(Panel1);
  highlight->setObjectName("highlight");
  highlight->hide();
  column->addWidget(Panel1);

  auto* panes = new QWidget(central);
  auto* row = new QHBoxLayout(panes);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(2);
  ScrollBox1 = new QScrollArea(panes);
  ScrollBox1->setObjectName("ScrollBox1");
  ScrollBox2 = new QScrollArea(panes);
  ScrollBox2->setObjectName("ScrollBox2");
  Image1 = new PicturePane(rt::Form1.Image1);
  Image1->setObjectName("Image1");
  Image1->SetShadowOffset(true);
  Image2 = new PicturePane(rt::Form1.Image2);
  Image2->setObjectName("Image2");
  for (auto [box, pane] : {std::pair{ScrollBox1, Image1}, std::pair{ScrollBox2, Image2}}) {
    box->setWidgetResizable(true);
    box->setFrameShape(QFrame::NoFrame);
    box->setWidget(pane);
    row->addWidget(box, 1);
  }
  column->addWidget(panes, 1);
  setCentralWidget(central);
}

void TForm1::BuildStatusPanel() {
  Panel2 = new QFrame(centralWidget());
  Panel2->setObjectName("Panel2");
  Panel2->setFixedHeight(28);
  auto* row = new QHBoxLayout(Panel2);
  row->setContentsMargins(10, 2, 8, 2);
  row->setSpacing(10);
  Label1 = new QLabel(Panel2);
  Label1->setObjectName("Label1");
  ProgressBar1 = new QProgressBar(Panel2);
  ProgressBar1->setObjectName("ProgressBar1");
  ProgressBar1->setTextVisible(false);
  ProgressBar1->setFixedWidth(320);
  ProgressBar1->setFixedHeight(14);
  Label3 = new QLabel(Panel2);
  Label3->setObjectName("Label3");
  Label4 = new QLabel(Panel2);
  Label4->setObjectName("Label4");
  StopCursor = new StopMarker(this, Panel2);
  StopCursor->setObjectName("StopCursor");
  StopPercentEdit = new QLabel(Panel2);
  StopPercentEdit->setObjectName("StopPercentEdit");
  row->addWidget(Label1);
  row->addWidget(ProgressBar1);
  row->addWidget(Label3);
  row->addStretch(1);
  row->addWidget(Label4);
  row->addSpacing(40);
  // The marker and its value are placed by hand: their position is the value.
  QFont stopFont("Arial");
  stopFont.setPixelSize(13);
  stopFont.setBold(true);
  StopPercentEdit->setFont(stopFont);
  StopPercentEdit->setStyleSheet("color: red;");
  Panel2->installEventFilter(this);
  static_cast<QVBoxLayout*>(centralWidget()->layout())->addWidget(Panel2);
}

QString TForm1::StatusText(const std::string& name, int width, int height, int dpi) {
  return QString::fromStdString(name) + " - " + QString::number(width) + "x" + QString::number(height) + " - " +
         QString::number(dpi) + " dpi";
}

// ---- FormCreate ----

void TForm1::FormCreate() {
  rt::TForm1State& f = rt::Form1;
  // The run-time services first: the built-in pictures the steps below make
  // 24-bit, the stroke-direction table and the rotation self-test
  // (PlgBltRotationOK). None of them depends on a field set here.
  rt::InitialiseRuntime();
  SetFormCreateStartValues(Model);
  f.ActionMainMenuBar2.Visible = false;

  // Hints are centred on the pointer (AppShowHint).
  qApp->installEventFilter(this);

  IdleHook::Instance().SetHandler([this] { AppIdle(); });

  if (!f.Image3.Empty()) f.Image3.SetPixelFormat(PixelFormat::pf24bit);
  if (!f.PencilImage.Empty()) f.PencilImage.SetPixelFormat(PixelFormat::pf24bit);

  RotLeft1->setShortcut(QKeySequence(Qt::Key_L));
  RotRight1->setShortcut(QKeySequence(Qt::Key_R));

  PaintBox1Pen = QPen(Qt::black, 1, Qt::DotLine);
  PaintBox2Pen = QPen(Qt::black, 1, Qt::DotLine);

  Image1->setCursor(Qt::OpenHandCursor);
  Image2->setCursor(Qt::OpenHandCursor);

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

void TForm1::ApplyMenuFont() {
  const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
  const int dpi = s ? qRound(s->logicalDotsPerInch()) : 96;
  QFont menuFont = font();
  menuFont.setPointSize(MenuFontPoints(dpi));
  QApplication::setFont(menuFont, "QMenu");
  QApplication::setFont(menuFont, "QMenuBar");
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

  ApplyStyleOfSkin(Model.SkinNumber);
  Image1->update();
  Image2->update();

  rt::RandomSeed = static_cast<uint32_t>(rt::host().ClockMilliseconds());

  first_idle_width_ = r.width;
  if (r.width == -1) {
    MaxForm1Timer.SetEnabled(true);
  } else if (!(windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen))) {
    resize(r.width, r.height);
    move(r.left, r.top);
  }

  if (!Model.FirstArgument.empty() && Services.LoadImageatStartup)
    Services.LoadImageatStartup(*this, QString::fromStdString(Model.FirstArgument));

  if (r.width != -1) {
    setWindowOpacity(1.0);
    if (IsSilentStart(Model)) showMinimized(); else show();
  }

  setWindowTitle(QString::fromStdString(PrefixedCaption(windowTitle().toStdString())));
}

void TForm1::ApplyStyleOfSkin(int skin) {
  // The window styles of the three style commands.
  switch (skin) {
    case 1: SetApplicationStyle(kStyleCharcoal); break;
    case 2: SetApplicationStyle(kStyleEmerald); break;
    case 3: SetApplicationStyle(kStyleObsidian); break;
    default: break;
  }
}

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

void TForm1::MaxForm1TimerTimer() {
  MaxForm1Timer.SetEnabled(false);
  setWindowOpacity(1.0);
  showMaximized();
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

void TForm1::PopupActionBar1Popup() {
  if (rt::Form1.Busy) QTimer::singleShot(0, PopupActionBar1, &QMenu::close);
}

void TForm1::Quit1Click() { close(); }

void TForm1::Timer2Timer() {
  Timer2.SetInterval(0);
  Model.FullScreenShown = false;
  Model.Panning = false;
  Model.DraggingText = false;
}

// ---- Bindings ----

void TForm1::SyncStatusBar() {
  const rt::TForm1State& f = rt::Form1;
  SetText(Label1, f.Label1.Caption);
  SetShown(Label1, f.Label1.Visible);
  SetText(Label3, f.Label3.Caption);
  SetShown(Label3, f.Label3.Visible);
  SetText(Label4, f.Label4.Caption);
  SetShown(Label4, f.Label4.Visible);
  if (ProgressBar1->maximum() != f.ProgressBar1.Max || ProgressBar1->minimum() != f.ProgressBar1.Min)
    ProgressBar1->setRange(f.ProgressBar1.Min, f.ProgressBar1.Max);
  if (ProgressBar1->value() != f.ProgressBar1.Position()) ProgressBar1->setValue(f.ProgressBar1.Position());
  SetShown(ProgressBar1, f.ProgressBar1.Visible);
  SetShown(StopCursor, f.StopCursor.Visible);
  SetText(StopPercentEdit, f.StopPercentEdit.Caption);
  SetShown(StopPercentEdit, f.StopPercentEdit.Visible);
  SetShown(ActionMainMenuBar1, f.ActionMainMenuBar1.Visible);
  SetShown(ActionMainMenuBar2, f.ActionMainMenuBar2.Visible);
}

void TForm1::RefreshDrawing() {
  Image2->update();
  Image1->update();
}

void TForm1::CenterImages() {
  Image1->update();
  Image2->update();
}

void TForm1::ResetStopMarker() {
  SyncStatusBar();
  PlaceStopMarker();
}

// ---- Rendering ----

namespace {

// The dispatcher's pane work on the main window.
class WindowPanes : public DispatcherPanes {
 public:
  explicit WindowPanes(TForm1& form) : form_(form) {}
  void CenterImages() override { form_.CenterImages(); }
  void RefreshPanes() override {
    form_.RefreshDrawing();
    form_.SyncStatusBar();
  }
  void DisarmTimer1() override { form_.Timer1.SetInterval(0); }
  void SaveToHistory(int kind, const std::string&) override {
    if (form_.SaveToHistory) form_.SaveToHistory(kind);
  }

 private:
  TForm1& form_;
};

}  // namespace

void TForm1::Timer1Timer() {
  if (!panes_) panes_ = std::make_unique<WindowPanes>(*this);
  Dispatcher d{Model, TheParameterModel(), *panes_};
  try {
    quill::app::Timer1Timer(d);
  } catch (const std::exception& e) {
    rt::Form1.Busy = false;
    rt::host().ShowMessage(e.what());
  }
  Image2->setVisible(rt::Form1.Image2Visible);
  SyncStatusBar();
  RefreshDrawing();
}

void TForm1::EscapeWhileBusy() {
  if (!rt::Form1.Busy || rt::Form2.Visible) return;
  if (rt::host().AskStopQuestion(rt::Texts.StopProcessMsg, rt::Texts.CancelOperationCaption)) {
    rt::Form2.StopRequested = true;
    rt::host().ShowParametersWindow();
  }
}

void TForm1::StopCursorMouseDown() { Model.StopCursorDragging = true; }
void TForm1::StopCursorMouseUp() { Model.StopCursorDragging = false; }

void TForm1::StopCursorMouseMove(int panelX) {
  if (!Model.StopCursorDragging) return;
  const int width = Panel2->width();
  int left = panelX - 10;
  if (left > width - 15) left = width - 15;
  if (left < Panel2->x() - 5) left = Panel2->x() - 5;
  StopCursor->move(left, StopCursor->y());
  StopPercentEdit->move(left + 20, StopPercentEdit->y());
  // The value is clamped to 1..100 so that a marker dragged to the far left
  // never asks to stop before the run has begun.
  const int value = std::clamp(width > 0 ? (left + 15) * 100 / width : 100, 1, 100);
  rt::Form1.StopPercentEdit.Caption = std::to_string(value);
  SetText(StopPercentEdit, rt::Form1.StopPercentEdit.Caption);
}

void TForm1::PlaceStopMarker() {
  const int width = Panel2->width();
  int p = rt::CaptionNumber(rt::Form1.StopPercentEdit.Caption);
  if (p == 0 && rt::Form1.StopPercentEdit.Caption != "0") p = 100;
  int left = width * p / 100 - 10;
  if (left > width - 15) left = width - 15;
  if (left < Panel2->x() - 5) left = Panel2->x() - 5;
  StopCursor->move(left, -2 + (Panel2->height() - StopCursor->height()) / 2 + 2);
  StopCursor->raise();
  StopPercentEdit->adjustSize();
  StopPercentEdit->move(left + 20, (Panel2->height() - StopPercentEdit->height()) / 2);
}

// ---- Events ----

void TForm1::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  rt::Form1.Visible = isVisible();
}

void TForm1::hideEvent(QHideEvent* event) {
  QMainWindow::hideEvent(event);
  rt::Form1.Visible = isVisible();
}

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

void TForm1::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  FormConstrainedResize();
}

void TForm1::moveEvent(QMoveEvent* event) {
  QMainWindow::moveEvent(event);
  FormConstrainedResize();
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
  if (watched == Panel2 && event->type() == QEvent::Resize) PlaceStopMarker();
  auto* target = qobject_cast<QWidget*>(watched);
  if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape &&
      rt::Form1.Busy && target && target->window() == this) {
    EscapeWhileBusy();
    return true;
  }
  if (watched == Panel2 && event->type() == QEvent::Leave) Model.StopCursorDragging = false;
  if (event->type() == QEvent::ToolTip) {
    auto* w = qobject_cast<QWidget*>(watched);
    if (w && !w->toolTip().isEmpty()) {
      // AppShowHint: the hint is centred on the pointer.
      auto* help = static_cast<QHelpEvent*>(event);
      const int half = QFontMetrics(font()).horizontalAdvance(w->toolTip()) / 2;
      QToolTip::showText(help->globalPos() - QPoint(half, 0), w->toolTip(), w, {}, kHintHidePauseMs);
      return true;
    }
  }
  return QMainWindow::eventFilter(watched, event);
}

}  // namespace quill::app
