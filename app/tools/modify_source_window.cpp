/*
 * Lets the user try out changes to the source picture on a small detail before the whole picture
 * takes them. A moved slider arms Timer2, which waits for the mouse button to come up and then
 * arms Timer1, whose tick runs Proceed on a fresh copy of the detail. Button2Click runs the same
 * Proceed with CheckBox1 set, and that sends the adjustments to rt::Form1.Image1 itself. Since
 * renders and applies pump messages, proceeding_ and rt::Form1.Busy keep one from starting inside
 * another. Showing the window resets the detail and the sliders, and closing it stops both timers.
 */
#include "app/tools/modify_source_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QConicalGradient>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>

#include "app/eventloop/guard.h"
#include "app/eventloop/pump.h"
#include "app/localisation/languages.h"
#include "app/main/picture_routines.h"
#include "app/main/qt_bitmap.h"
#include "app/parameters/parameters_window.h"
#include "app/windows.h"
#include "imaging/colour.h"
#include "imaging/runtime.h"

namespace quill::app {

// Calling an empty std::function throws, so the calls here test it first; a new call must do the
// same.
std::function<void(bool)> TForm11::ShowSourceBusy;

namespace {

constexpr int kClientWidth = 438;
constexpr int kClientHeight = 370;
// The last slider row starts at 6 + 4 * 39 = 162 and its bar ends at 162 + 16 + 22 = 200, so the
// preview at 205 clears it. A sixth row or a taller one would run into the preview.
constexpr int kPreviewLeft = 8;
constexpr int kPreviewTop = 205;
// A slider change waits this long for the mouse button's release, and the
// release this long before the preview renders; a drag of the detail and
// the vibrancy wait before the adjusted preview comes back.
constexpr int kButtonCheckMs = 200;
constexpr int kRenderDelayMs = 200;
constexpr int kAfterVibranceMs = 500;
// The parameters window's live preview follows a changed source after this.
constexpr int kLivePreviewFollowMs = 100;
constexpr int kVibranceSide = 32;

// The captions are what the window shows until ApplyTexts replaces them with the chosen language's
// lines.
struct SliderRow {
  const char* caption;
  int min, max;
};
// TrackBar1 .. TrackBar5, in their order on the window.
constexpr SliderRow kRows[5] = {
    {"Luminosity", -100, 100},
    {"Contrast", -100, 100},
    {"Saturation", -100, 100},
    {"Blur/Sharpen", -5, 5},
    {"Simplification (median filter)", 0, 9},
};

// Null when there is no main window or when it is not a PictureRoutineWindow, so callers test the
// result before using it.
PictureRoutineWindow* MainWindow() { return dynamic_cast<PictureRoutineWindow*>(FindMainWindow()); }

// The vibrancy button's picture: a ring of saturated hues around white.
QPixmap VibranceIcon() {
  QPixmap p(kVibranceSide - 6, kVibranceSide - 6);
  p.fill(Qt::transparent);
  QPainter g(&p);
  g.setRenderHint(QPainter::Antialiasing);
  QConicalGradient hues(p.rect().center(), 90);
  // Seven stops 60 degrees of hue apart; the modulo turns the last one, 360, back into 0, so the
  // ring ends on the red it began with and shows no seam.
  for (int i = 0; i <= 6; ++i) hues.setColorAt(i / 6.0, QColor::fromHsv((i * 60) % 360, 255, 255));
  g.setPen(Qt::NoPen);
  g.setBrush(hues);
  g.drawEllipse(p.rect().adjusted(1, 1, -1, -1));
  // White fades from opaque at the centre to clear at the rim, which leaves the hues strongest at
  // the edge.
  QRadialGradient middle(p.rect().center(), p.width() / 2.0);
  middle.setColorAt(0, Qt::white);
  middle.setColorAt(0.45, QColor(255, 255, 255, 200));
  middle.setColorAt(1, QColor(255, 255, 255, 0));
  g.setBrush(middle);
  g.drawEllipse(p.rect().adjusted(1, 1, -1, -1));
  return p;
}

// Busy for the length of a render or an apply, also when an adjustment
// throws (the error then reaches the handler's message box).
struct BusyWhile {
  // The destructor clears the flag and does not restore an earlier value, so two of these must not
  // overlap: the first to end would show the program as idle.
  BusyWhile() { rt::Form1.Busy = true; }
  ~BusyWhile() { rt::Form1.Busy = false; }
};

}  // namespace

// The widgets are built before the texts are registered, because ApplyTexts writes through their
// pointers. Timer1's handler is guarded since a render can throw; Timer2's only looks at the mouse
// and arms Timer1.
TForm11::TForm11(QWidget* parent) : QDialog(parent), Timer1(this), Timer2(this) {
  setObjectName("Form11");
  setWindowTitle("Source image modifications");
  setWindowFlags(Qt::Tool | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowStaysOnTopHint | Qt::WindowCloseButtonHint);
  setFixedSize(kClientWidth, kClientHeight);
  BuildWidgets();
  Timer1.OnTimer = [this] { GuardedCall([this] { Timer1Timer(); }); };
  Timer2.OnTimer = [this] { Timer2Timer(); };
  RegisterWindowTexts(this, TextStep::ModifySource, [this](const TextTable& t, const QString&) { ApplyTexts(t); });
}

void TForm11::BuildWidgets() {
  // These arrays hold the addresses of the named members, so one loop can fill both the named
  // pointers and the indexed sliders_ and values_ that the handlers use.
  QLabel** captions[5] = {&Label7, &Label8, &Label9, &Label10, &Label11};
  QSlider** bars[5] = {&TrackBar1, &TrackBar2, &TrackBar3, &TrackBar4, &TrackBar5};
  QLabel** values[5] = {&Label1, &Label2, &Label3, &Label4, &Label5};
  for (int i = 0; i < 5; ++i) {
    const int top = 6 + i * 39;
    QLabel* caption = new QLabel(kRows[i].caption, this);
    caption->setObjectName(QString("Label%1").arg(7 + i));
    caption->setGeometry(12, top, 330, 16);
    QSlider* bar = new QSlider(Qt::Horizontal, this);
    bar->setObjectName(QString("TrackBar%1").arg(1 + i));
    bar->setRange(kRows[i].min, kRows[i].max);
    bar->setValue(0);
    // A page step of 10 suits the -100 .. 100 rows; on the short ranges, up to 5 and up to 9, it
    // would cross the scale in one or two steps.
    bar->setPageStep(kRows[i].max > 10 ? 10 : 1);
    bar->setGeometry(8, top + 16, 370, 22);
    bar->setCursor(Qt::PointingHandCursor);
    bar->installEventFilter(this);
    QLabel* value = new QLabel("0", this);
    value->setObjectName(QString("Label%1").arg(1 + i));
    value->setGeometry(386, top + 18, 44, 18);
    // Counted from 1 like the slider names, and captured by value because each connection needs
    // its own number after the loop has moved on.
    const int number = i + 1;
    connect(bar, &QSlider::valueChanged, this, [this, number](int v) { TrackBarChange(number, v); });
    *captions[i] = caption;
    *bars[i] = bar;
    *values[i] = value;
    sliders_[i] = bar;
    values_[i] = value;
  }

  Image1 = new QLabel(this);
  Image1->setObjectName("Image1");
  Image1->setGeometry(kPreviewLeft, kPreviewTop, kModifyPreviewSide, kModifyPreviewSide);
  Image1->setCursor(Qt::OpenHandCursor);
  // A QLabel has no signals for mouse presses and moves, so the drag is picked up in eventFilter.
  Image1->installEventFilter(this);

  Vibrance = new QToolButton(this);
  Vibrance->setObjectName("Vibrance");
  Vibrance->setGeometry(kPreviewLeft + kModifyPreviewSide + 16, kPreviewTop, kVibranceSide, kVibranceSide);
  Vibrance->setIcon(VibranceIcon());
  Vibrance->setIconSize(QSize(kVibranceSide - 6, kVibranceSide - 6));
  Vibrance->setToolTip("Color vibrancy!");
  Vibrance->setCursor(Qt::PointingHandCursor);
  connect(Vibrance, &QToolButton::clicked, this, [this] { GuardedCall([this] { VibranceClick(); }); });

  Button3 = new QPushButton("Reset values", this);
  Button3->setObjectName("Button3");
  Button3->setGeometry(222, 262, 208, 28);
  connect(Button3, &QPushButton::clicked, this, [this] { GuardedCall([this] { Button3Click(); }); });
  Button1 = new QPushButton("Cancel", this);
  Button1->setObjectName("Button1");
  Button1->setGeometry(222, 296, 208, 28);
  connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
  Button2 = new QPushButton("Apply changes", this);
  Button2->setObjectName("Button2");
  Button2->setGeometry(222, 330, 208, 30);
  Button2->setDefault(true);
  connect(Button2, &QPushButton::clicked, this, [this] { GuardedCall([this] { Button2Click(); }); });
}

// Read when a render starts and not when a slider moved, so one render covers whatever was changed
// during the delays.
SourceAdjustments TForm11::Settings() const {
  SourceAdjustments s;
  s.Luminosity = TrackBar1->value();
  s.Contrast = TrackBar2->value();
  s.Saturation = TrackBar3->value();
  s.BlurSharpen = TrackBar4->value();
  s.Simplification = TrackBar5->value();
  return s;
}

void TForm11::ShowPreview() { Image1->setPixmap(QPixmap::fromImage(ImageFromBitmap(PreviewPicture))); }

// Starts again from the source's own pixels, which discards any adjustment PreviewPicture still
// carries.
void TForm11::ShowRawDetail() {
  CopyPreviewDetail(rt::Form1.Image1, CropLeft, CropTop, PreviewPicture);
  FramePreview(PreviewPicture);
  ShowPreview();
}

// An apply adjusts the source first, so the detail copied from it afterwards already shows the
// result and must not be adjusted again. A preview goes the other way round: it copies the
// untouched detail and adjusts only the copy. Without that fresh copy, two renders at luminosity
// 10 would add up.
void TForm11::Proceed() {
  BusyWhile busy;
  Bitmap& source = rt::Form1.Image1;
  if (CheckBox1 && ChangedSlider > 0) {
    AdjustSourcePicture(source, Settings());
    ShowRawDetail();
    // Marks the sliders as used up: another apply without a new slider change falls through to the
    // preview branch and leaves the source alone.
    ChangedSlider = -1;
    if (Form4) Form4->Timer1.SetInterval(kLivePreviewFollowMs);
    return;
  }
  ShowRawDetail();
  AdjustSourcePicture(PreviewPicture, Settings());
  // The adjustments run over the whole small picture, the frame included, so the frame is drawn
  // again on top.
  FramePreview(PreviewPicture);
  ShowPreview();
}

// Runs for a drag and also when Button3Click moves a slider, but Qt sends valueChanged only for a
// real change, so a slider already at 0 arms nothing. The number counts from 1, the arrays from 0.
void TForm11::TrackBarChange(int number, int position) {
  values_[number - 1]->setText(QString::number(position));
  ChangedSlider = number;
  Timer2.SetInterval(kButtonCheckMs);
}

// Returning early leaves Timer2 armed, so the check repeats until the button is up. A change made
// with no button held passes at the first tick and reaches the render after about 200 + 200 = 400
// ms.
void TForm11::Timer2Timer() {
  // While the user still holds a slider, nothing is rendered.
  if (QGuiApplication::mouseButtons() & Qt::LeftButton) return;
  Timer2.SetInterval(0);
  Timer1.SetInterval(kRenderDelayMs);
}

void TForm11::Timer1Timer() {
  // A render pumps messages as it goes; a slider moved meanwhile renders
  // again once this one is done.
  if (proceeding_ || rt::Form1.Busy) return;
  // Disarmed before the render and not after it; otherwise a request that arrives while Proceed
  // pumps messages would be wiped out and the preview would stay behind the sliders.
  Timer1.SetInterval(0);
  proceeding_ = true;
  // Clears the flag even when Proceed throws; a flag left set would block later renders, applies
  // and vibrancy clicks.
  struct Done {
    bool& flag;
    ~Done() { flag = false; }
  } done{proceeding_};
  Proceed();
}

void TForm11::Image1MouseDown(int x, int y) {
  PreviewDragging = true;
  DragStartX = x;
  DragStartY = y;
}

// The picture follows the hand, so the corner moves against the mouse: with CropLeft at 110, a
// drag from x = 60 to x = 80 gives 110 + 60 - 80 = 90. While dragging, the detail is shown
// unadjusted, which spares a full render for each move.
void TForm11::Image1MouseMove(int x, int y) {
  if (!PreviewDragging) return;
  const Bitmap& source = rt::Form1.Image1;
  CropLeft = ClampPreviewCorner(CropLeft + DragStartX - x, source.Width());
  CropTop = ClampPreviewCorner(CropTop + DragStartY - y, source.Height());
  ShowRawDetail();
  // The start point moves along with the mouse, so the next event adds only its own step; keeping
  // the first point would count the earlier distance again.
  DragStartX = x;
  DragStartY = y;
}

void TForm11::Image1MouseUp() {
  PreviewDragging = false;
  // Brings the adjusted preview back, as the drag left the raw detail on show.
  Timer1.SetInterval(kRenderDelayMs);
}

// The sliders have touched only PreviewPicture, so closing is enough to leave the source without
// their adjustments.
void TForm11::Button1Click() { close(); }

void TForm11::Button2Click() {
  // Not in the middle of a preview's render (it pumps messages).
  if (proceeding_) return;
  PictureRoutineWindow* main = MainWindow();
  // Sends Proceed down its apply branch. The guard below unticks it on an error too, so a later
  // preview render cannot change the source.
  CheckBox1 = true;
  struct Unticked {
    bool& box;
    ~Unticked() { box = false; }
  } unticked{CheckBox1};
  if (main) main->CenterImages();
  if (ShowSourceBusy) ShowSourceBusy(true);
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // Locals are destroyed in reverse order before an exception reaches GuardedCall, so the normal
  // cursor and the uncovered source pane are back by the time the error is reported.
  struct BusyDisplayEnds {
    ~BusyDisplayEnds() {
      QApplication::restoreOverrideCursor();
      if (ShowSourceBusy) ShowSourceBusy(false);
    }
  } busyDisplay;
  // The veil is painted before the work starts.
  ProcessMessages();
  // A preview still pending from the last slider move would otherwise render after the apply and
  // put the same adjustments on top of the adjusted source's detail.
  Timer1.SetInterval(0);
  Timer2.SetInterval(0);
  proceeding_ = true;
  struct Done {
    bool& flag;
    ~Done() { flag = false; }
  } done{proceeding_};
  Proceed();
  CheckBox1 = false;
  if (main) {
    main->RefreshDrawing();
    main->PushHistory(1);
  }
  // Proceed pumps messages, so the user may already have closed the window by now.
  if (isVisible()) close();
}

// Each slider that really moves goes through TrackBarChange, which updates its number and arms the
// delayed render.
void TForm11::Button3Click() {
  for (QSlider* bar : sliders_) bar->setValue(0);
}

void TForm11::VibranceClick() {
  // Not while this window renders, nor while an effect draws from the
  // source it would change.
  if (proceeding_ || rt::Form1.Busy) return;
  Bitmap& source = rt::Form1.Image1;
  // The source is both input and output, so this takes effect at once and Cancel does not take it
  // back; the history entry below records it.
  ApplyVibrance(source, source, kVibranceAmount);
  PictureRoutineWindow* main = MainWindow();
  if (main) {
    main->RefreshDrawing();
    main->PushHistory(1);
  }
  // The sliders keep their positions, so the detail has to be rendered anew from the changed
  // source.
  Timer1.SetInterval(kAfterVibranceMs);
}

void TForm11::FormShow() {
  if (Form4 && Form4->isVisible()) Form4->hide();
  ChangedSlider = -1;
  // The detail starts at (110, 0), moved left as far as a narrower source
  // needs to fill it.
  CropLeft = ClampPreviewCorner(kModifyPreviewStartLeft, rt::Form1.Image1.Width());
  CropTop = ClampPreviewCorner(kModifyPreviewStartTop, rt::Form1.Image1.Height());
  // Puts a picture up at once; if the reset below moves a slider, the timers render again later.
  ShowRawDetail();
  Button3Click();
}

void TForm11::FormActivate() {
  if (Form4 && Form4->isVisible()) Form4->hide();
  Button3->setFocus();
  rt::Form2.StopRequested = true;
}

// Runs for Cancel, for a finished apply and for the title bar's close button alike, since they all
// arrive through closeEvent. The timers are stopped so that no render starts for a closed window.
void TForm11::FormClose() {
  rt::Form1.SuppressProgress = false;
  if (ShowSourceBusy) ShowSourceBusy(false);
  Timer1.SetInterval(0);
  Timer2.SetInterval(0);
  PreviewDragging = false;
  if (Form4) Form4->show();
}

void TForm11::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  GuardedCall([this] { FormShow(); });
}

void TForm11::closeEvent(QCloseEvent* event) {
  // The parameters window shown now activates windows; this one, still on
  // the screen, must not take that for its own activation and hide it.
  closing_ = true;
  FormClose();
  QDialog::closeEvent(event);
}

// Once hidden, the window can no longer mistake an activation for its own, so the next showing
// reacts normally again.
void TForm11::hideEvent(QHideEvent* event) {
  QDialog::hideEvent(event);
  closing_ = false;
}

void TForm11::changeEvent(QEvent* event) {
  // Qt sends ActivationChange for losing the activation as well as for gaining it; isActiveWindow
  // keeps only the gain.
  if (event->type() == QEvent::ActivationChange && isActiveWindow() && isVisible() && !closing_) FormActivate();
  QDialog::changeEvent(event);
}

bool TForm11::eventFilter(QObject* watched, QEvent* event) {
  if (watched == Image1) {
    const QEvent::Type type = event->type();
    if (type == QEvent::MouseButtonPress || type == QEvent::MouseMove || type == QEvent::MouseButtonRelease) {
      auto* mouse = static_cast<QMouseEvent*>(event);
      const QPoint at = mouse->position().toPoint();
      if (type == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton) {
        Image1MouseDown(at.x(), at.y());
        Image1->setCursor(Qt::ClosedHandCursor);
      } else if (type == QEvent::MouseMove) {
        GuardedCall([&] { Image1MouseMove(at.x(), at.y()); });
      } else if (type == QEvent::MouseButtonRelease && mouse->button() == Qt::LeftButton) {
        Image1MouseUp();
        Image1->setCursor(Qt::OpenHandCursor);
      }
    }
    // The event is passed on and not swallowed, so the label still gets its normal handling.
    return QDialog::eventFilter(watched, event);
  }
  // The sliders never keep the keyboard: entering one and releasing the
  // mouse on it give it to OK.
  for (QSlider* bar : sliders_)
    if (watched == bar && (event->type() == QEvent::FocusIn || event->type() == QEvent::MouseButtonRelease))
      Button2->setFocus();
  return QDialog::eventFilter(watched, event);
}

void TForm11::ApplyTexts(const TextTable& Memo) {
  setWindowTitle(Memo.Line(158));
  Label7->setText(Memo.Line(159));
  Label8->setText(Memo.Line(160));
  Label9->setText(Memo.Line(161));
  Label10->setText(Memo.Line(162));
  Label11->setText(Memo.Line(163));
  Button3->setText(Memo.Line(164));
  Button1->setText(Memo.Line(137));
  Button2->setText(Memo.Line(165));
  Vibrance->setToolTip(Memo.Line(242));
}

}  // namespace quill::app
