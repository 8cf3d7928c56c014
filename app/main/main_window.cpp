// Building the main window and routing its events to the handlers of each
// concern (see main_window.h for which file holds which).
#include "app/main/main_window.h"

#include <QApplication>
#include <QFrame>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QToolTip>
#include <QWheelEvent>

#include "app/eventloop/idle_hook.h"
#include "app/localisation/languages.h"
#include "app/main/dispatcher.h"
#include "app/parameters/parameters_window.h"
#include "app/tools/modify_source_window.h"
#include "app/tools/resize_window.h"
#include "app/tools/text_window.h"
#include "imaging/runtime.h"

namespace quill::app {

namespace {

// Passed to QToolTip::showText as the display time, so a hint stays up for 2.5 seconds.
constexpr int kHintHidePauseMs = 2500;

}  // namespace

// Shared by all instances and read by FormCreate, which the constructor runs: set it before making
// a window.
bool TForm1::SplashAnimationEnabled = true;

TForm1::TForm1(const QStringList& Args, QWidget* parent)
    : QMainWindow(parent), Timer3(this), AccelTimer(this), Timer1(this), Timer2(this), MaxForm1Timer(this) {
  setObjectName("Form1");
  setWindowTitle(kDesignCaption);
  Model.FirstArgument = Args.isEmpty() ? std::string() : Args.first().toStdString();
  // The menus come before BuildToolbar because the tool bar's hints copy the captions of their
  // actions.
  BuildMenus();
  BuildPanes();
  BuildStatusPanel();
  BuildZoomControls();
  resize(1100, 720);

  ConnectTimers();
  // The hooks below are static members and capture this, so the destructor has to clear them. Kind
  // 2 is the drawing; SaveToHistory is looked up at each call, so a routine assigned to it later
  // is used as well.
  SaveToHistory = [this](int kind) { PushToHistory(*this, kind); };
  TForm9::PushDrawingToHistory = [this] { SaveToHistory(2); };
  TForm10::ResizeSource = [this](int w, int h) { resizesource(w, h); };
  TForm11::ShowSourceBusy = [this](bool shown) { ShowBusyCover(true, shown); };
  AcceptDroppedFiles();
  BuildToolbar(*this);
  KeepLanguageNameIn(this, &Model.LanguageName);
  RegisterWindowTexts(this, TextStep::MainWindow,
                      [this](const TextTable& t, const QString& name) { ApplyTexts(t, name); });

  // Runs last, when the widgets, timers and hooks set up above are in place.
  FormCreate();
}

TForm1::~TForm1() {
  IdleHook::Instance().SetHandler(nullptr);
  qApp->removeEventFilter(this);
  // Cleared only when it points at this window, so another window registered there keeps its
  // place.
  if (TForm4::MainWindow == this) TForm4::MainWindow = nullptr;
  TForm9::PushDrawingToHistory = nullptr;
  TForm10::ResizeSource = nullptr;
  TForm11::ShowSourceBusy = nullptr;
}

bool TForm1::LoadPictureFile(const std::string& path) { return LoadImageFile(*this, path); }
void TForm1::StepBack() { Annuler1Click(*this); }
void TForm1::PushPictureToHistory(int kind) { PushToHistory(*this, kind); }

// For example "cat.png", 640, 480 and 72 give "cat.png - 640x480 - 72 dpi".
QString TForm1::StatusText(const std::string& name, int width, int height, int dpi) {
  return QString::fromStdString(name) + " - " + QString::number(width) + "x" + QString::number(height) + " - " +
         QString::number(dpi) + " dpi";
}

void TForm1::SetShown(QWidget* w, bool visible) {
  // isHidden is the widget's own state; isVisible would also be false under a hidden parent and
  // cause needless calls. A null widget is ignored.
  if (w && w->isHidden() == visible) w->setVisible(visible);
}

void TForm1::SetText(QLabel* label, const std::string& text) {
  const QString t = QString::fromStdString(text);
  // Comparing first spares a repaint when the text is unchanged. Unlike in SetShown, the label
  // must not be null.
  if (label->text() != t) label->setText(t);
}

void TForm1::BringMainWindowForward() {
  raise();
  activateWindow();
  if (Panel1) Panel1->setFocus();
}

// ---- Events ----

void TForm1::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  rt::Form1.Visible = isVisible();
}

void TForm1::hideEvent(QHideEvent* event) {
  QMainWindow::hideEvent(event);
  // Asked of Qt, not simply set to false: a window minimised by the system gets a hide event but
  // still counts as visible.
  rt::Form1.Visible = isVisible();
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
  // Vertical turn in eighths of a degree, 120 for a usual wheel notch; a purely sideways scroll
  // passes 0.
  FormMouseWheel(event->angleDelta().y());
  event->accept();
}

void TForm1::moveEvent(QMoveEvent* event) {
  QMainWindow::moveEvent(event);
  FormConstrainedResize();
}

// The filter is installed while the window is still being built: a widget
// not made yet is null and matches no event's target.
bool TForm1::eventFilter(QObject* watched, QEvent* event) {
  // These layout and paint reactions do not consume the event: the client area still handles it
  // after the filter.
  if (watched == client_ && event->type() == QEvent::Resize) FormResize();
  if (watched == client_ && event->type() == QEvent::Paint) FormPaint();
  if (watched == Panel2 && event->type() == QEvent::Resize) PlaceStopMarker();
  if (watched == Label2 && event->type() == QEvent::MouseButtonPress) {
    Label2Click();
    return true;
  }
  // Comes before FilterKeys, so a key the zoom entry consumes, Enter or Esc, never acts as a
  // window key too.
  if (watched == SkinEdit1 && event->type() == QEvent::KeyPress &&
      SkinEdit1KeyPress(static_cast<QKeyEvent*>(event)->key()))
    return true;
  if (watched == Panel1 && event->type() == QEvent::MouseMove && SkinEdit1 && SkinEdit1->isVisible()) {
    const int x = static_cast<QMouseEvent*>(event)->position().toPoint().x();
    // The entry survives within 10 pixels of its sides: at x 600 and width 50 it stays open from
    // 590 to 660 and hides at 589.
    if (x < SkinEdit1->x() - 10 || x > SkinEdit1->x() + SkinEdit1->width() + 10) SkinEdit1->hide();
  }
  if (watched == Panel1 && event->type() == QEvent::Leave) SetShown(highlight, false);
  if (FilterKeys(watched, event)) return true;
  if (watched == Panel2 && event->type() == QEvent::Leave) Model.StopCursorDragging = false;
  if (watched == Panel2 && event->type() == QEvent::Enter) {
    // Both flags are set before SyncStatusBar, which brings the panel in line with rt::Form1.
    rt::Form1.StopCursor.Visible = true;
    rt::Form1.StopPercentEdit.Visible = true;
    SyncStatusBar();
  }
  if (event->type() == QEvent::ToolTip) {
    auto* w = qobject_cast<QWidget*>(watched);
    if (w && !w->toolTip().isEmpty()) {
      // AppShowHint: the hint is centred on the pointer.
      auto* help = static_cast<QHelpEvent*>(event);
      // Half the text's width in this window's font: a hint 120 pixels wide is shown from 60
      // pixels left of the pointer. Returning true keeps Qt from showing its own tip as well.
      const int half = QFontMetrics(font()).horizontalAdvance(w->toolTip()) / 2;
      QToolTip::showText(help->globalPos() - QPoint(half, 0), w->toolTip(), w, {}, kHintHidePauseMs);
      return true;
    }
  }
  return QMainWindow::eventFilter(watched, event);
}

}  // namespace quill::app
