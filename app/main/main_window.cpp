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
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QProgressBar>
#include <QScreen>
#include <QRegularExpressionValidator>
#include <QSlider>
#include <QThread>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "app/eventloop/idle_hook.h"
#include "app/eventloop/pump.h"
#include "app/localisation/splash_window.h"
#include "app/main/dispatcher.h"
#include "app/main/pane_layout.h"
#include "app/main/picture_pane.h"
#include "app/main/toolbar.h"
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

// The split bar: 8 px, split cursor, filled with the style's window colour;
// the pointer is captured while a button is held, so x is relative to the
// bar and may be negative.
class SplitBar : public QWidget {
 public:
  explicit SplitBar(TForm1* form, QWidget* parent) : QWidget(parent), form_(form) {
    setCursor(Qt::SplitHCursor);
    setAttribute(Qt::WA_OpaquePaintEvent);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter g(this);
    g.fillRect(rect(), palette().color(QPalette::Window));
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    form_->ResizeImageMouseMove(qRound(e->position().x()), (e->buttons() & Qt::LeftButton) != 0);
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (e->button() == Qt::LeftButton) form_->ResizeImageMouseUp(qRound(e->position().x()));
  }
  void mouseDoubleClickEvent(QMouseEvent* e) override {
    if (e->button() == Qt::LeftButton) form_->ResizeImageDblClick();
  }

 private:
  TForm1* form_;
};

// A one-pixel outline around a control (clear inside, grey 91).
class FrameShape : public QWidget {
 public:
  explicit FrameShape(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter g(this);
    g.setPen(QColor(91, 91, 91));
    g.setBrush(Qt::NoBrush);
    g.drawRect(0, 0, width() - 1, height() - 1);
  }
};

void Place(QWidget* w, const PaneRect& r) {
  if (w) w->setGeometry(r.Left, r.Top, r.Width, r.Height);
}

PaneRect RectOf(const QWidget* w) { return {w->x(), w->y(), w->width(), w->height()}; }

PaneStyle StyleOfPanes() {
  const QString style = ActiveStyleName();
  if (style == kStyleObsidian) return PaneStyle::Obsidian;
  if (style == kStyleCharcoal) return PaneStyle::Charcoal;
  return PaneStyle::Slate;
}

constexpr int kToolbarHeight = 50;
constexpr int kStatusHeight = 20;
constexpr int kZoomEditWidth = 50;

}  // namespace

bool TForm1::SplashAnimationEnabled = true;

TForm1::TForm1(const QStringList& Args, QWidget* parent)
    : QMainWindow(parent), Timer3(this), AccelTimer(this), Timer1(this), Timer2(this), MaxForm1Timer(this) {
  setObjectName("Form1");
  setWindowTitle(kDesignCaption);
  Model.FirstArgument = Args.isEmpty() ? std::string() : Args.first().toStdString();
  BuildMenus();
  BuildPanes();
  BuildStatusPanel();
  BuildZoomControls();
  resize(1100, 720);

  Timer2.OnTimer = [this] { Timer2Timer(); };
  Timer1.OnTimer = [this] { Timer1Timer(); };
  Timer3.OnTimer = [this] { Timer3Timer(); };
  AccelTimer.OnTimer = [this] { AccelTimerTimer(); };
  MaxForm1Timer.SetEnabled(false);
  MaxForm1Timer.SetInterval(kMaximiseDelayMs);
  MaxForm1Timer.OnTimer = [this] { MaxForm1TimerTimer(); };
  InstallPictureCommands(*this);
  BuildToolbar(*this);

  FormCreate();
}

TForm1::~TForm1() {
  IdleHook::Instance().SetHandler(nullptr);
  qApp->removeEventFilter(this);
}

void TForm1::BuildMenus() {
  // Everything lies on one client widget and is placed by the layout pass,
  // the menu bars included (their height enters the layout).
  client_ = new QWidget(this);
  client_->setObjectName("client");
  client_->installEventFilter(this);
  setCentralWidget(client_);
  menu_container_ = new QWidget(client_);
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

  PopupActionBar1 = new QMenu(this);
  PopupActionBar1->setObjectName("PopupActionBar1");
  connect(PopupActionBar1, &QMenu::aboutToShow, this, [this] { PopupActionBar1Popup(); });
  PopupActionBar2 = new QMenu(this);
  PopupActionBar2->setObjectName("PopupActionBar2");
}

void TForm1::BuildPanes() {
  // Bottom of the stack first: the frames, the split bar, then the panes
  // (each overlaps the bar by a pixel) and the toolbar above the bar.
  Shape1 = new FrameShape(client_);
  Shape2 = new FrameShape(client_);
  Shape3 = new FrameShape(client_);
  Shape4 = new FrameShape(client_);
  Shape1->setObjectName("Shape1");
  Shape2->setObjectName("Shape2");
  Shape3->setObjectName("Shape3");
  Shape4->setObjectName("Shape4");
  ResizeImage = new SplitBar(this, client_);
  ResizeImage->setObjectName("ResizeImage");

  ScrollBox1 = new PaneBox(rt::Form1.Image1, client_);
  ScrollBox1->setObjectName("ScrollBox1");
  ScrollBox2 = new PaneBox(rt::Form1.Image2, client_);
  ScrollBox2->setObjectName("ScrollBox2");
  PaintBox1 = ScrollBox1->PaintBox;
  PaintBox1->setObjectName("PaintBox1");
  PaintBox2 = ScrollBox2->PaintBox;
  PaintBox2->setObjectName("PaintBox2");
  Image1 = ScrollBox1->Image;
  Image1->setObjectName("Image1");
  Image2 = ScrollBox2->Image;
  Image2->setObjectName("Image2");
  PaintBox1->Describe = [this] { return DescribeBackground(true); };
  PaintBox2->Describe = [this] { return DescribeBackground(false); };
  const auto enterPane = [this] {
    if (SkinEdit1 && SkinEdit1->isVisible()) {
      SkinEdit1->hide();
      writezoomvalue();
    }
    SetShown(highlight, false);
  };
  PaintBox1->OnMouseEnter = enterPane;
  PaintBox2->OnMouseEnter = enterPane;
  Image2->OnMouseEnter = [this] {
    if (SkinEdit1 && SkinEdit1->isVisible()) SkinEdit1->hide();
    writezoomvalue();
  };
  Image1->OnMouseDown = [this](Qt::MouseButton b, QPoint p) { Image1MouseDown(b, p); };
  Image1->OnMouseMove = [this](QPoint p) { Image1MouseMove(p); };
  Image1->OnMouseUp = [this](Qt::MouseButton b) { Image1MouseUp(b); };
  Image2->OnMouseDown = [this](Qt::MouseButton b, QPoint p) { Image2MouseDown(b, p); };
  Image2->OnMouseMove = [this](QPoint p) { Image2MouseMove(p); };
  Image2->OnMouseUp = [this](Qt::MouseButton b) { Image2MouseUp(b); };

  Panel1 = new QFrame(client_);
  Panel1->setObjectName("Panel1");
  Panel1->setFixedHeight(kToolbarHeight);
  highlight = new QWidget(Panel1);
  highlight->setObjectName("highlight");
  highlight->hide();
  Panel1->setMouseTracking(true);
  Panel1->installEventFilter(this);
  menu_container_->raise();
}

void TForm1::BuildStatusPanel() {
  Panel2 = new QFrame(client_);
  Panel2->setObjectName("Panel2");
  Panel2->setFixedHeight(kStatusHeight);
  auto* row = new QHBoxLayout(Panel2);
  row->setContentsMargins(10, 0, 8, 0);
  row->setSpacing(10);
  Label1 = new QLabel(Panel2);
  Label1->setObjectName("Label1");
  ProgressBar1 = new QProgressBar(Panel2);
  ProgressBar1->setObjectName("ProgressBar1");
  ProgressBar1->setTextVisible(false);
  ProgressBar1->setFixedWidth(320);
  ProgressBar1->setFixedHeight(12);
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
}

void TForm1::BuildZoomControls() {
  TrackBar3 = new QSlider(Qt::Horizontal, Panel1);
  TrackBar3->setObjectName("TrackBar3");
  TrackBar3->setRange(kZoomMin, kZoomMax);
  TrackBar3->setValue(kZoomNatural);
  TrackBar3->hide();
  connect(TrackBar3, &QSlider::valueChanged, this, [this] { TrackBar3Change(); });

  Label2 = new QLabel("100%", Panel1);
  Label2->setObjectName("Label2");
  Label2->setCursor(Qt::PointingHandCursor);
  Label2->installEventFilter(this);

  SkinEdit1 = new QLineEdit(Panel1);
  SkinEdit1->setObjectName("SkinEdit1");
  SkinEdit1->setFrame(false);
  SkinEdit1->setFixedWidth(kZoomEditWidth);
  SkinEdit1->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), SkinEdit1));
  SkinEdit1->installEventFilter(this);
  SkinEdit1->hide();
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
  // Effects call this often while they paint: the backgrounds (and the
  // shadow) are rebuilt only when a picture's size or visibility changed.
  bool moved = Image1->FollowBitmap();
  moved = Image2->FollowBitmap() || moved;
  if (Image2->isHidden() == rt::Form1.Image2Visible) {
    Image2->setVisible(rt::Form1.Image2Visible);
    moved = true;
  }
  Image2->update();
  Image1->update();
  if (moved) RefreshBackgrounds();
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
  void NaturalSize() override { form_.ImagesNaturalSize(); }
  int Zoom() const override { return form_.TrackBar3->value(); }
  void SetZoom(int percent) override { form_.TrackBar3->setValue(percent); }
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
  const int left = StopMarkerLeft(Panel2->width(), Panel2->x(), rt::Form1.StopPercentEdit.Caption);
  StopCursor->move(left, -2);
  StopCursor->raise();
  StopPercentEdit->adjustSize();
  StopPercentEdit->move(left + 20, (Panel2->height() - StopPercentEdit->height()) / 2);
}


// ---- Pane layout and painting ----

PaneBackgroundInput TForm1::DescribeBackground(bool source) const {
  const PicturePane* image = source ? Image1 : Image2;
  PaneBackgroundInput in;
  in.WindowWidth = frameGeometry().width();
  in.Style = StyleOfPanes();
  in.PictureVisible = !image->isHidden();
  in.Picture = RectOf(image);
  in.SourcePane = source;
  in.ContinuousZoom = Timer3.Interval() != 0;
  return in;
}

void TForm1::FormResize() {
  if (!client_) return;
  LayoutInput in;
  in.ClientWidth = client_->width();
  in.ClientHeight = client_->height();
  in.MenuHeight = menu_container_->sizeHint().height();
  in.ToolbarHeight = Panel1->height();
  in.StatusHeight = Panel2->height();
  in.SplitOffset = Model.SplitOffset;
  in.ToolbarInset = Panel1->width() - Panel1->contentsRect().width();
  in.ZoomEditWidth = SkinEdit1->width();
  in.StopPercentText = rt::Form1.StopPercentEdit.Caption;
  const LayoutResult r = FormResizeLayout(in);
  Model.SplitOffset = r.SplitOffset;

  menu_container_->setGeometry(0, 0, in.ClientWidth, in.MenuHeight);
  Place(ResizeImage, r.ResizeImage);
  Place(Panel1, r.Panel1);
  const int iconTop = (Panel1->height() - 32) / 2;
  if (icon17) icon17->move(r.icon17Left, icon17->y() ? icon17->y() : iconTop);
  if (icon16) icon16->move(r.icon16Left, icon16->y() ? icon16->y() : iconTop);
  if (icon15) icon15->move(r.icon15Left, icon15->y() ? icon15->y() : iconTop);
  const int textTop = (Panel1->height() - SkinEdit1->sizeHint().height()) / 2;
  SkinEdit1->move(r.SkinEdit1Left, textTop);
  Label2->adjustSize();
  Label2->move(r.Label2Left, (Panel1->height() - Label2->height()) / 2);
  Place(ScrollBox2, r.ScrollBox2);
  Place(ScrollBox1, r.ScrollBox1);
  CenterImages();
  Place(Panel2, r.Panel2);
  ResizeImage->update();
  Place(Shape3, r.Shape3);
  Place(Shape2, r.Shape2);
  Place(Shape1, r.Shape1);
  Place(Shape4, r.Shape4);
  StopCursor->move(r.StopCursorLeft, r.StopCursorTop);
  StopCursor->raise();
  StopPercentEdit->adjustSize();
  StopPercentEdit->move(r.StopPercentEditLeft, (Panel2->height() - StopPercentEdit->height()) / 2);
}

void TForm1::FormPaint() {
  // The split bar takes the style's window colour whenever it paints.
  writezoomvalue();
}

void TForm1::RefreshBackgrounds() {
  PaintBox1->update();
  PaintBox2->update();
}

void TForm1::CenterImages() {
  if (rt::Form1.ManualBrushMode) return;
  for (PaneBox* pane : {ScrollBox1, ScrollBox2}) {
    PicturePane* image = pane->Image;
    image->FollowBitmap();
    image->move(CentredPosition(pane->width(), image->width()), CentredPosition(pane->height(), image->height()));
  }
  PaintBox2->repaint();
  PaintBox1->repaint();
  ProcessMessages();
}

void TForm1::BoundImages() {
  for (PaneBox* pane : {ScrollBox1, ScrollBox2}) {
    PicturePane* image = pane->Image;
    image->move(BoundPosition(image->x(), pane->width(), image->width()),
                BoundPosition(image->y(), pane->height(), image->height()));
  }
}

void TForm1::ImagesNaturalSize() {
  Image1->SetNaturalSize(true);
  Image2->SetNaturalSize(true);
}

void TForm1::FitZoom() {
  const bool source = ScrollBox1->width() > ScrollBox2->width();
  const PaneBackground* box = source ? PaintBox1 : PaintBox2;
  const int w = source ? Model.SourceWidth : rt::Form1.DrawingWidth;
  const int h = source ? Model.SourceHeight : rt::Form1.DrawingHeight;
  TrackBar3->setValue(OpeningFitZoom(box->width(), box->height(), w, h));
}

void TForm1::ResizeImageMouseMove(int x, bool leftDown) {
  if (!leftDown) return;
  // The guide shows where the split will go; the panes stay put.
  if (x < 0) {
    PaintBox2->SetGuide(-1);
    PaintBox1->Pen = PaintBox1Pen;
    PaintBox1->SetGuide(PaintBox1->width() + x);
  } else {
    PaintBox1->SetGuide(-1);
    PaintBox2->Pen = PaintBox2Pen;
    PaintBox2->SetGuide(x - kSplitBarWidth);
  }
}

void TForm1::ResizeImageMouseUp(int x) {
  PaintBox1->SetGuide(-1);
  PaintBox2->SetGuide(-1);
  Model.SplitOffset = SplitOffsetOnRelease(Model.SplitOffset, client_->width(), ResizeImage->x(), x);
  FormResize();
}

void TForm1::ResizeImageDblClick() { Model.SplitOffset = kSplitCentreMarker; }

namespace {
// One double line per step across the collapsing pane, overpainted by the
// background's repaint of the same step.
void Sweep(PaneBackground* box, const QPen& pen, const std::vector<int>& xs, int second) {
  box->Pen = pen;
  for (int x : xs) {
    box->SetGuide(x, second);
    box->repaint();
    box->SetGuide(-1);
    box->repaint();
  }
}
}  // namespace

void TForm1::SplitToFarRight() {
  const int cw = client_->width();
  Sweep(PaintBox2, PaintBox2Pen, SplitSweep(Model.SplitOffset, cw, PaintBox2->width(), true), -1);
  Model.SplitOffset = SplitFarRight(cw);
  FormResize();
  ProcessMessages();
}

void TForm1::SplitToFarLeft() {
  const int cw = client_->width();
  Sweep(PaintBox1, PaintBox1Pen, SplitSweep(Model.SplitOffset, cw, PaintBox2->width(), false), 1);
  Model.SplitOffset = SplitFarLeft(cw);
  FormResize();
  ProcessMessages();
}

void TForm1::SplitToMiddle() {
  Model.SplitOffset = 0;
  FormResize();
}

// ---- Zoom ----

void TForm1::TrackBar3Change() {
  const int Z = TrackBar3->value();
  SkinEdit1->hide();
  if (!rt::Form1.Busy) {
    const QSize old1 = Image1->size(), old2 = Image2->size();
    Image1->SetNaturalSize(false);
    Image2->SetNaturalSize(false);
    const QSize new1(DisplayedExtent(Model.SourceWidth, Z), DisplayedExtent(Model.SourceHeight, Z));
    const QSize new2(DisplayedExtent(rt::Form1.DrawingWidth, Z), DisplayedExtent(rt::Form1.DrawingHeight, Z));
    Image1->resize(new1);
    Image2->resize(new2);
    writezoomvalue();
    Image1->move(KeepCentre(Image1->x(), old1.width(), new1.width()),
                 KeepCentre(Image1->y(), old1.height(), new1.height()));
    Image2->move(KeepCentre(Image2->x(), old2.width(), new2.width()),
                 KeepCentre(Image2->y(), old2.height(), new2.height()));
    BoundImages();
    RefreshBackgrounds();
  }
  SkinEdit1->setText(QString::number(Z));
  writezoomvalue();
}

void TForm1::writezoomvalue() {
  if (!isVisible()) return;
  const QString text = QString::number(TrackBar3->value()) + " %";
  if (Label2->text() != text) {
    Label2->setText(text);
    Label2->adjustSize();
  }
}

void TForm1::Label2Click() {
  SkinEdit1->setText(QString::number(TrackBar3->value()));
  SkinEdit1->show();
  SkinEdit1->raise();
  SkinEdit1->setFocus();
}

bool TForm1::SkinEdit1KeyPress(int key) {
  if (key == Qt::Key_Return || key == Qt::Key_Enter) {
    int value = TrackBar3->value();
    const QString text = SkinEdit1->text();
    bool digits = true;
    for (QChar c : text) digits = digits && c >= '0' && c <= '9';
    if (digits) {
      // Empty text reads as 1, which the range check then refuses.
      bool ok = false;
      const int read = text.toInt(&ok);
      value = ok ? read : 1;
    }
    if (value >= kZoomMin && value <= kZoomMax) TrackBar3->setValue(value);
    return true;
  }
  if (key == Qt::Key_Escape) {
    SkinEdit1->hide();
    return true;
  }
  return false;
}

void TForm1::Timer3Timer() {
  if (rt::Form1.Busy) return;
  TrackBar3->setValue(ContinuousZoomTick(TrackBar3->value(), Model.ZoomStep, Model.ZoomDirection));
  ++Model.ZoomStep;
}

void TForm1::FormMouseWheel(int WheelDelta) {
  if (rt::Form1.Busy) return;
  TrackBar3->setValue(WheelZoom(TrackBar3->value(), WheelDelta));
}

void TForm1::ZoomIconPress(int icon, Qt::MouseButton button) {
  if (icon == kZoom100Icon) {
    AccelTimer.SetInterval(0);
    return;
  }
  if (icon != kZoomOutIcon && icon != kZoomInIcon) return;
  Model.ZoomDirection = icon == kZoomOutIcon ? kZoomOut : kZoomIn;
  if (button != Qt::RightButton) {
    AccelTimer.SetInterval(0);
    Timer3.SetInterval(kIconZoomTickMs);
  }
}

void TForm1::ZoomIconRelease(int icon, Qt::MouseButton button) {
  if (rt::Form1.Busy) return;
  Model.ZoomDirection = kZoomNone;
  Model.ZoomStep = 1;
  Timer3.SetInterval(0);
  const bool right = button == Qt::RightButton;
  switch (icon) {
    case kZoomOutIcon:
      if (right) TrackBar3->setValue(ZoomOutStep(TrackBar3->value()));
      RefreshBackgrounds();
      break;
    case kZoomInIcon:
      if (right) TrackBar3->setValue(ZoomInStep(TrackBar3->value()));
      RefreshBackgrounds();
      break;
    case kZoom100Icon:
      if (right) {
        const bool source = ScrollBox1->width() > ScrollBox2->width();
        const PaneBackground* box = source ? PaintBox1 : PaintBox2;
        const int w = source ? Model.SourceWidth : rt::Form1.DrawingWidth;
        const int h = source ? Model.SourceHeight : rt::Form1.DrawingHeight;
        TrackBar3->setValue(FitZoomValue(box->width(), box->height(), w, h));
      } else {
        TrackBar3->setValue(kZoomNatural);
      }
      CenterImages();
      break;
    default: break;
  }
}

// ---- Panning ----

void TForm1::PanBy(int dx, int dy) {
  Image1->move(Image1->pos() + QPoint(dx, dy));
  Image2->move(Image2->pos() + QPoint(dx, dy));
  BoundImages();
}

void TForm1::PanMove(QPoint screen) {
  const int dx = screen.x() - DragStartX, dy = screen.y() - DragStartY;
  PanBy(dx, dy);
  PanVelocityX = 2 * dx;
  PanVelocityY = 2 * dy;
  DragStartX = screen.x();
  DragStartY = screen.y();
  RefreshBackgrounds();
  Image1->update();
  Image2->update();
}

void TForm1::Image1MouseDown(Qt::MouseButton button, QPoint screen) {
  if (Model.FullScreenShown || Model.CropMode) return;
  if (button == Qt::LeftButton) Model.Panning = true;
  PanVelocityX = PanVelocityY = 0;
  DragStartX = screen.x();
  DragStartY = screen.y();
  if (button == Qt::RightButton && !rt::Form1.Busy) PopupActionBar1->popup(screen);
}

void TForm1::Image1MouseMove(QPoint screen) {
  if (rt::Form1.SuppressProgress || !Model.Panning) return;
  PanMove(screen);
}

void TForm1::Image1MouseUp(Qt::MouseButton) {
  if (Model.CropMode) return;
  Model.Panning = false;
  if (InertiaStarts(PanVelocityX, PanVelocityY, kSourceInertiaThreshold)) AccelTimer.SetInterval(kInertiaTickMs);
}

void TForm1::Image2MouseDown(Qt::MouseButton button, QPoint screen) {
  if (Model.FullScreenShown) return;
  Model.ShowDrawingHint = false;
  if (button == Qt::LeftButton && !rt::Form1.ManualBrushMode && !Model.CropMode) {
    Model.Panning = true;
    PanVelocityX = PanVelocityY = 0;
    DragStartX = screen.x();
    DragStartY = screen.y();
  }
  if (button == Qt::RightButton && !rt::Form1.Busy && !Model.CropMode) PopupActionBar2->popup(screen);
}

void TForm1::Image2MouseMove(QPoint screen) {
  if (rt::Form1.SuppressProgress || !Model.Panning) return;
  PanMove(screen);
}

void TForm1::Image2MouseUp(Qt::MouseButton) {
  Model.Panning = false;
  Model.DraggingText = false;
  if (rt::Form1.Busy || rt::Form4.PreviewBusyEffect != 0) return;
  if (InertiaStarts(PanVelocityX, PanVelocityY, kDrawingInertiaThreshold)) AccelTimer.SetInterval(kInertiaTickMs);
}

void TForm1::AccelTimerTimer() {
  if (Model.Panning || Model.DraggingText) return;
  if (std::abs(PanVelocityX) <= 1 && std::abs(PanVelocityY) <= 1) AccelTimer.SetInterval(0);
  PanBy(PanVelocityX, PanVelocityY);
  RefreshBackgrounds();
  ProcessMessages();
  PanVelocityX = DecayVelocity(PanVelocityX);
  PanVelocityY = DecayVelocity(PanVelocityY);
}

// ---- Keyboard ----

bool TForm1::FormKeyDown(int key, bool keypad) {
  if (Model.ZoomKeyHeld) return true;
  const bool plus = keypad && key == Qt::Key_Plus, minus = keypad && key == Qt::Key_Minus;
  if ((plus || minus) && !rt::Form1.Busy) {
    Model.ZoomKeyHeld = true;
    Model.ZoomDirection = plus ? kZoomIn : kZoomOut;
    AccelTimer.SetInterval(0);
    Timer3.SetInterval(kKeyZoomTickMs);
    return true;
  }
  return false;
}

bool TForm1::FormKeyUp(int key, bool keypad) {
  if (keypad && (key == Qt::Key_Plus || key == Qt::Key_Minus) && !rt::Form1.Busy) {
    Model.ZoomKeyHeld = false;
    Timer3.SetInterval(0);
    return true;
  }
  // The split keys work even while an effect runs; the zoom edit keeps its
  // own arrows and blanks.
  if (SkinEdit1->hasFocus()) return false;
  switch (key) {
    case Qt::Key_Right: SplitToFarRight(); return true;
    case Qt::Key_Left: SplitToFarLeft(); return true;
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Space: SplitToMiddle(); return true;
    default: return false;
  }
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

void TForm1::paintEvent(QPaintEvent* event) {
  QMainWindow::paintEvent(event);
  FormPaint();
}

void TForm1::wheelEvent(QWheelEvent* event) {
  FormMouseWheel(event->angleDelta().y());
  event->accept();
}

void TForm1::moveEvent(QMoveEvent* event) {
  QMainWindow::moveEvent(event);
  FormConstrainedResize();
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
  auto* target = qobject_cast<QWidget*>(watched);
  if (watched == client_ && event->type() == QEvent::Resize) FormResize();
  if (watched == client_ && event->type() == QEvent::Paint) FormPaint();
  if (watched == Panel2 && event->type() == QEvent::Resize) PlaceStopMarker();
  if (watched == Label2 && event->type() == QEvent::MouseButtonPress) {
    Label2Click();
    return true;
  }
  if (watched == SkinEdit1 && event->type() == QEvent::KeyPress &&
      SkinEdit1KeyPress(static_cast<QKeyEvent*>(event)->key()))
    return true;
  if (watched == Panel1 && event->type() == QEvent::MouseMove && SkinEdit1->isVisible()) {
    const int x = static_cast<QMouseEvent*>(event)->position().toPoint().x();
    if (x < SkinEdit1->x() - 10 || x > SkinEdit1->x() + SkinEdit1->width() + 10) SkinEdit1->hide();
  }
  if (watched == Panel1 && event->type() == QEvent::Leave) SetShown(highlight, false);
  if ((event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) && target &&
      target->window() == this) {
    auto* k = static_cast<QKeyEvent*>(event);
    const bool keypad = (k->modifiers() & Qt::KeypadModifier) != 0;
    // An auto-repeated release is not the key coming up.
    const bool up = event->type() == QEvent::KeyRelease;
    if (!(up && k->isAutoRepeat()) && (up ? FormKeyUp(k->key(), keypad) : FormKeyDown(k->key(), keypad)))
      return true;
  }
  if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape &&
      rt::Form1.Busy && target && target->window() == this) {
    EscapeWhileBusy();
    return true;
  }
  if (watched == Panel2 && event->type() == QEvent::Leave) Model.StopCursorDragging = false;
  if (watched == Panel2 && event->type() == QEvent::Enter) {
    rt::Form1.StopCursor.Visible = true;
    rt::Form1.StopPercentEdit.Visible = true;
    SyncStatusBar();
  }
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
