/*
 * Lets the user set the retouch brush's size and strength and turns retouch mode on and off. A
 * slider change is copied into the shared Retouch() state, from which the cursor picture, the
 * preview and the pane's cursor are rebuilt, in that order. Turning the mode on shows the window,
 * builds the cursor and sizes the mask; the button and the window's close both end it through
 * EndRetouchMode. The main window pointer may be null, so it is tested before use.
 */
#include "app/parameters/retouch_brush_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QLabel>
#include <QPixmap>
#include <QShowEvent>
#include <QSlider>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>

#include "app/main/qt_bitmap.h"
#include "app/parameters/parameters_main_window.h"
#include "app/parameters/retouch_brush.h"
#include "app/windows.h"
#include "imaging/canvas.h"
#include "imaging/resample.h"
#include "imaging/runtime.h"

namespace quill::app {

namespace {

constexpr int kPlaceLeft = 25;
constexpr int kPlaceTop = 140;
constexpr int kSmallCrossSide = 17;

ParametersMainWindow* Main() { return TForm13::MainWindow; }

int MainZoom() { return Main() ? Main()->Zoom() : 100; }

// The two pictures of the cursor drawn as a pointer with an AND mask and a
// colour: where the mask is black the colour shows, elsewhere the screen.
QImage CursorImage(int side) {
  Bitmap colour(side, side), mask(side, side);
  DrawCursorBitmaps(side, colour, mask);
  QImage out(side, side, QImage::Format_ARGB32);
  for (int y = 0; y < side; ++y) {
    // Pixels are three bytes, blue first. One mask byte per pixel is enough, as the mask is only
    // black or white.
    const uint8_t* c = colour.ScanLine(y);
    const uint8_t* m = mask.ScanLine(y);
    auto* o = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < side; ++x)
      o[x] = m[3 * x] == 0 ? qRgba(c[3 * x + 2], c[3 * x + 1], c[3 * x], 255) : qRgba(0, 0, 0, 0);
  }
  return out;
}

}  // namespace

ParametersMainWindow* TForm13::MainWindow = nullptr;

TForm13::TForm13(QWidget* parent) : QDialog(parent) {
  setObjectName("Form13");
  setWindowTitle("Retouch brush");
  setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  FirstRun = false;
  // The brush as the window comes: its default size and strength, no mask.
  RetouchBrushState& r = Retouch();
  // Building the window resets the shared state, settings and mask included; the shape is made
  // afterwards because the reset empties that too.
  r = RetouchBrushState{};
  r.Shape = MakeBrushShape();

  auto* root = new QVBoxLayout(this);
  Image1 = new QLabel(this);
  Image1->setObjectName("Image1");
  Image1->setFixedSize(kBrushShapeSide, kBrushShapeSide);
  root->addWidget(Image1);
  const auto slider = [&](const char* name, int min, int max, int value) {
    auto* s = new QSlider(Qt::Horizontal, this);
    s->setObjectName(name);
    s->setRange(min, max);
    // The value is set before the signal is connected: TrackBar1Change reads both sliders, and
    // neither pointer is assigned while the first is being built.
    s->setValue(value);
    s->setTickInterval(kBrushTickFrequency);
    s->setTickPosition(QSlider::TicksBelow);
    // The sliders never keep the keyboard, and the wheel over them is the
    // window's (the brush size), not theirs.
    s->setFocusPolicy(Qt::NoFocus);
    s->installEventFilter(this);
    root->addWidget(s);
    connect(s, &QSlider::valueChanged, this, [this] { TrackBar1Change(); });
    return s;
  };
  TrackBar1 = slider("TrackBar1", kBrushSizeMin, kBrushSizeMax, r.Settings.Size);
  TrackBar2 = slider("TrackBar2", kBrushStrengthMin, kBrushStrengthMax, r.Settings.Strength);
  CheckBox1 = new QCheckBox("X 2", this);
  CheckBox1->setObjectName("CheckBox1");
  CheckBox1->setChecked(r.Settings.Doubled);
  root->addWidget(CheckBox1);
  connect(CheckBox1, &QCheckBox::clicked, this, [this] { CheckBox1Click(); });
  root->setSizeConstraint(QLayout::SetFixedSize);
}

void TForm13::PaneCursor(bool retouch) {
  if (Main()) Main()->DrawingPaneCursor(retouch);
}

void TForm13::CreateCursor() {
  const RetouchSettings& s = Retouch().Settings;
  cursor_picture_ = CursorImage(CursorSide(MainZoom(), s.Size, s.Doubled));
  has_cursor_ = true;
}

void TForm13::DestroyCursor() {
  has_cursor_ = false;
  cursor_picture_ = QImage();
}

QCursor TForm13::RetouchCursor() const {
  if (!has_cursor_) return QCursor(Qt::CrossCursor);
  if (RingOnPane()) {
    // The pane draws the ring; the pointer is the cross at its middle.
    const int mid = cursor_picture_.width() / 2;
    // A 300-pixel picture has its middle at 150, so the cut runs from 142 to 158 and the middle
    // lands on 8, the hotspot.
    const QImage cross = cursor_picture_.copy(mid - kSmallCrossSide / 2, mid - kSmallCrossSide / 2, kSmallCrossSide,
                                              kSmallCrossSide);
    return QCursor(QPixmap::fromImage(cross), kSmallCrossSide / 2, kSmallCrossSide / 2);
  }
  const int hot = cursor_picture_.width() / 2;
  return QCursor(QPixmap::fromImage(cursor_picture_), hot, hot);
}

// Serves both sliders. The picture is rebuilt before the pane is switched back to it, because
// RetouchCursor falls back to a plain cross while there is none.
void TForm13::TrackBar1Change() {
  RetouchBrushState& r = Retouch();
  r.Settings.Size = TrackBar1->value();
  r.Settings.Strength = TrackBar2->value();
  DestroyCursor();
  PaneCursor(false);
  CreateCursor();
  ShowBrush();
  PaneCursor(true);
}

void TForm13::ShowBrush() {
  const RetouchBrushState& r = Retouch();
  const int S = r.Settings.Size, T = r.Settings.Strength;
  Bitmap shape = r.Shape;
  Bitmap brush(S, S);
  ResizeBilinearFloat(shape, brush);
  for (int y = 0; y < S; ++y) {
    uint8_t* row = brush.ScanLine(y);
    // At strength 50 a black brush pixel shows as 127 and a white one as 254; at 100 the shape is
    // unchanged. The result stays within 0..255, so the cast loses nothing.
    for (int i = 0; i < 3 * S; ++i) row[i] = static_cast<uint8_t>(MaskStrength(T, row[i]));
  }
  Bitmap display(kBrushShapeSide, kBrushShapeSide);
  display.Fill(clWhite);
  // Size 99 starts at 100 - 49 = 51 and covers 51..149; the largest, 199, starts at 1 and still
  // fits.
  display.GetCanvas().Draw(kBrushShapeSide / 2 - S / 2, kBrushShapeSide / 2 - S / 2, brush);
  Image1->setPixmap(QPixmap::fromImage(ImageFromBitmap(display)));
}

// The preview is left alone here, since ShowBrush draws the undoubled size.
void TForm13::CheckBox1Click() {
  Retouch().Settings.Doubled = CheckBox1->isChecked();
  DestroyCursor();
  PaneCursor(false);
  CreateCursor();
  PaneCursor(true);
}

// From 7 a notch up gives 5, not 2. At either limit setValue changes nothing and emits no signal,
// so nothing is rebuilt.
void TForm13::FormMouseWheel(int WheelDelta) {
  if (WheelDelta > 0) TrackBar1->setValue(std::max(kBrushSizeMin, TrackBar1->value() - kBrushSizeWheelStep));
  else if (WheelDelta < 0) TrackBar1->setValue(std::min(kBrushSizeMax, TrackBar1->value() + kBrushSizeWheelStep));
}

void TForm13::wheelEvent(QWheelEvent* event) {
  FormMouseWheel(event->angleDelta().y());
  event->accept();
}

bool TForm13::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Wheel && (watched == TrackBar1 || watched == TrackBar2)) {
    wheelEvent(static_cast<QWheelEvent*>(event));
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

void TForm13::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!event->spontaneous()) FormShow();
}

void TForm13::FormShow() {
  // Later shows keep the window where the user left it; RetouchButtonClick rebuilds the cursor for
  // them.
  if (FirstRun) return;
  rt::Form4.Image12.Visible = false;
  rt::Form4.Image13.Visible = false;
  if (Main()) move(Main()->FrameOrigin() + QPoint(kPlaceLeft, kPlaceTop));
  TrackBar1Change();
  FirstRun = true;
  raise();
}

// QDialog's own closeEvent is not called: it would call reject, which here closes the window
// again.
void TForm13::closeEvent(QCloseEvent* event) {
  EndRetouchMode();
  rt::host().ShowParametersWindow();
  event->accept();
}

void TForm13::reject() {
  // Esc closes the window like its close box, ending the mode.
  close();
}

// With the window visible, RetouchButtonClick runs this twice, once through closeEvent and once
// directly, so each step must bear repeating. Settings and shape survive for the next time; the
// stroke's bitmaps are dropped.
void EndRetouchMode() {
  rt::Form1.ManualBrushMode = false;
  rt::Form2.StopRequested = true;
  if (Form13) Form13->DestroyCursor();
  if (TForm13::MainWindow) {
    TForm13::MainWindow->RetouchModeEnded();
    TForm13::MainWindow->DrawingPaneCursor(false);
  }
  Retouch().Brush = Bitmap();
  Retouch().StrokeStart = Bitmap();
}

void RetouchButtonClick() {
  if (rt::Form1.ManualBrushMode) {
    rt::Form1.ManualBrushMode = false;
    Retouch().Mask.Free();
    if (Form13) {
      Form13->DestroyCursor();
      if (Form13->isVisible()) Form13->close();
    }
    EndRetouchMode();
    return;
  }
  rt::Form2.StopRequested = true;
  if (Form13) {
    Form13->show();
    // Only the first show builds a cursor by itself, and closing destroyed the last one, so it is
    // built here before the pane is switched to it.
    Form13->CreateCursor();
  }
  if (TForm13::MainWindow) TForm13::MainWindow->DrawingPaneCursor(true);
  rt::Form1.ManualBrushMode = true;
  // Sized to the drawing picture itself, so every mark has its cell.
  Retouch().Mask.Reset(rt::Form1.Image2.Width(), rt::Form1.Image2.Height());
  if (TForm13::MainWindow) TForm13::MainWindow->PushDrawingToHistory();
}

}  // namespace quill::app
