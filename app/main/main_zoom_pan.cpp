// The main window's zoom and panning. Both panes share one zoom and move
// together: the zoom slider (hidden), its label and edit on the tool bar,
// the mouse wheel, continuous zoom while a zoom key or icon is held, the
// zoom icons' steps and fits; panning and its inertia after release (the
// press, move and release that drive a pan are the panes' mouse handlers).
// The arithmetic is pane_layout's.
#include "app/main/main_window.h"

#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QSlider>
#include <cstdlib>

#include "app/eventloop/pump.h"
#include "app/parameters/retouch_brush_window.h"
#include "app/windows.h"
#include "imaging/runtime.h"

namespace quill::app {

namespace {

constexpr int kZoomEditWidth = 50;

}  // namespace

void TForm1::BuildZoomControls() {
  TrackBar3 = new QSlider(Qt::Horizontal, Panel1);
  TrackBar3->setObjectName("TrackBar3");
  TrackBar3->setRange(kZoomMin, kZoomMax);
  TrackBar3->setValue(kZoomNatural);
  TrackBar3->hide();
  // Connected only after the range and start value are set: those calls can emit valueChanged, and
  // TrackBar3Change uses SkinEdit1 and Label2, which are created further down.
  connect(TrackBar3, &QSlider::valueChanged, this, [this] { TrackBar3Change(); });

  Label2 = new QLabel("100%", Panel1);
  Label2->setObjectName("Label2");
  Label2->setCursor(Qt::PointingHandCursor);
  Label2->installEventFilter(this);

  SkinEdit1 = new QLineEdit(Panel1);
  SkinEdit1->setObjectName("SkinEdit1");
  SkinEdit1->setFrame(false);
  SkinEdit1->setFixedWidth(kZoomEditWidth);
  // Lets digits through, and empty text too; the range 5 .. 1000 is checked in SkinEdit1KeyPress,
  // not here.
  SkinEdit1->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), SkinEdit1));
  SkinEdit1->installEventFilter(this);
  SkinEdit1->hide();
}

// ---- Zoom ----

void TForm1::TrackBar3Change() {
  const int Z = TrackBar3->value();
  SkinEdit1->hide();
  if (!rt::Form1.Busy) {
    // The old sizes are read before the resize because KeepCentre needs the change in extent. The
    // new ones come from the stored dimensions, not the displayed ones, so rounding does not build
    // up: 333 pixels show as 166 at 50 % and as 333 again at 100 %.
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
  // Needed for the busy case, where the block above is skipped but the slider has still moved.
  // Otherwise the label already has this text and stays untouched.
  writezoomvalue();
  if (rt::Form1.ManualBrushMode) RebuildRetouchCursor();
}

int TForm1::Zoom() const { return TrackBar3->value(); }

// The slider holds the value in its range and emits valueChanged only on a change, so setting the
// current zoom again does not run TrackBar3Change.
void TForm1::SetZoom(int percent) { TrackBar3->setValue(percent); }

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

// Returns true when the key was used up here. Enter does not hide the edit itself: TrackBar3Change
// does, and it runs only when the value changes.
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
      // A number too large for int also ends up as 1: 99999999999 is refused like empty text, and
      // the zoom stays.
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
  // ZoomStep grows with each tick, so a long hold speeds up. Zooming in from 100 at step 1 gives
  // 103, 106, 109, then 113 at step 4, where the step starts to add its own share.
  TrackBar3->setValue(ContinuousZoomTick(TrackBar3->value(), Model.ZoomStep, Model.ZoomDirection));
  ++Model.ZoomStep;
}

void TForm1::FormMouseWheel(int WheelDelta) {
  // The brush's size, never the zoom, while the retouch brush is on.
  if (rt::Form1.ManualBrushMode) {
    // The wheel event is used up even when Form13 does not exist.
    if (Form13) Form13->FormMouseWheel(WheelDelta);
    return;
  }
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
  // The right button only records the direction here; its single step is taken in ZoomIconRelease.
  // The other buttons end the panning inertia and start the continuous zoom, which reads the
  // direction set above.
  if (button != Qt::RightButton) {
    AccelTimer.SetInterval(0);
    Timer3.SetInterval(kIconZoomTickMs);
  }
}

void TForm1::ZoomIconRelease(int icon, Qt::MouseButton button) {
  if (rt::Form1.Busy) return;
  Model.ZoomDirection = kZoomNone;
  // Back to 1 so that the next hold starts slowly again.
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
        // The wider pane decides which picture is fitted, since both share the zoom; at equal
        // widths it is the drawing.
        const bool source = ScrollBox1->width() > ScrollBox2->width();
        const PaneBackground* box = source ? PaintBox1 : PaintBox2;
        const int w = source ? Model.SourceWidth : rt::Form1.DrawingWidth;
        const int h = source ? Model.SourceHeight : rt::Form1.DrawingHeight;
        TrackBar3->setValue(FitZoomValue(box->width(), box->height(), w, h));
      } else {
        TrackBar3->setValue(kZoomNatural);
      }
      // Runs after the zoom is set, so that it works on the new sizes, and also when the zoom was
      // already right and TrackBar3Change did not run.
      CenterImages();
      break;
    default: break;
  }
}

void TForm1::FitZoom() {
  const bool source = ScrollBox1->width() > ScrollBox2->width();
  const PaneBackground* box = source ? PaintBox1 : PaintBox2;
  const int w = source ? Model.SourceWidth : rt::Form1.DrawingWidth;
  const int h = source ? Model.SourceHeight : rt::Form1.DrawingHeight;
  TrackBar3->setValue(OpeningFitZoom(box->width(), box->height(), w, h));
}

// ---- Panning ----

void TForm1::PanBy(int dx, int dy) {
  Image1->move(Image1->pos() + QPoint(dx, dy));
  Image2->move(Image2->pos() + QPoint(dx, dy));
  BoundImages();
}

// The position must be in coordinates that do not move with the pictures, or each pan would shift
// the next reading.
void TForm1::PanMove(QPoint screen) {
  const int dx = screen.x() - DragStartX, dy = screen.y() - DragStartY;
  PanBy(dx, dy);
  // Twice the latest move, not an average: a last move of 6 right and 4 down leaves 12 and 8 for
  // the inertia.
  PanVelocityX = 2 * dx;
  PanVelocityY = 2 * dy;
  // The start point follows the pointer, so the next call measures only the new part of the move.
  DragStartX = screen.x();
  DragStartY = screen.y();
  RefreshBackgrounds();
  Image1->update();
  Image2->update();
}

void TForm1::AccelTimerTimer() {
  if (Model.Panning || Model.DraggingText) return;
  // The timer is switched off before the last move of at most one pixel per axis, which is still
  // made below.
  if (std::abs(PanVelocityX) <= 1 && std::abs(PanVelocityY) <= 1) AccelTimer.SetInterval(0);
  PanBy(PanVelocityX, PanVelocityY);
  RefreshBackgrounds();
  ProcessMessages();
  PanVelocityX = DecayVelocity(PanVelocityX);
  PanVelocityY = DecayVelocity(PanVelocityY);
}

}  // namespace quill::app
