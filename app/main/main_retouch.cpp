// The retouch brush on the drawing pane: the brush's branches of the
// drawing's press, move and release (a stroke starts, stamps the brush and
// renders the chosen effect under it at the end), the edge scrolling while
// the brush is over the pane, the retouch cursor (with the ring drawn over
// the picture where it is too large for a pointer) and what the retouch
// window asks of the main window. The brush's model is retouch_brush.h.
#include "app/main/main_window.h"

#include <QPainter>
#include <cstdlib>

#include "app/eventloop/guard.h"
#include "app/eventloop/pump.h"
#include "app/parameters/effect_table.h"
#include "app/parameters/parameters_window.h"
#include "app/parameters/retouch_brush.h"
#include "app/parameters/retouch_brush_window.h"
#include "app/windows.h"
#include "imaging/runtime.h"

namespace quill::app {

namespace {

constexpr int kEdgeBand = 50;
constexpr int kEdgeSpeedDivisor = 3;
constexpr int kCloseParametersWaitMs = 200;
const char* const kEffectNameGap = "   ";

// The retouch ring over the drawing, for cursors too large for a pointer.
class RetouchRingOverlay : public QWidget {
 public:
  RetouchRingOverlay(QWidget* parent, QWidget* picture) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    hide();
    picture->installEventFilter(this);
  }
  void SetPicture(const QImage& picture) {
    picture_ = picture;
    resize(picture.size());
    update();
  }
  // The ring centred on p (coordinates of the parent).
  void CentreOn(QPoint p) {
    move(p.x() - width() / 2, p.y() - height() / 2);
    if (isHidden()) show();
    raise();
  }

 protected:
  // The pointer left the picture: the ring goes with it.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Leave) hide();
    return QWidget::eventFilter(watched, event);
  }
  void paintEvent(QPaintEvent*) override {
    QPainter g(this);
    g.drawImage(0, 0, picture_);
  }

 private:
  QImage picture_;
};

int DrawingPixel(int paneX, int zoom) { return paneX * 100 / zoom; }

}  // namespace

// ---- The retouch window's side of the main window ----

void TForm1::DrawingPaneCursor(bool retouch) {
  // Moves reach the pane without a button too: the ring and the edge
  // scrolling follow the pointer.
  Image2->setMouseTracking(true);
  if (!retouch || !Form13 || !Form13->HasCursor()) {
    Image2->setCursor(Qt::OpenHandCursor);
    if (RetouchRing) RetouchRing->hide();
    return;
  }
  Image2->setCursor(Form13->RetouchCursor());
  if (Form13->RingOnPane()) {
    if (!RetouchRing) RetouchRing = new RetouchRingOverlay(ScrollBox2, Image2);
    static_cast<RetouchRingOverlay*>(RetouchRing)->SetPicture(Form13->CursorPicture());
  } else if (RetouchRing) {
    RetouchRing->hide();
  }
}

void TForm1::PushDrawingToHistory() {
  if (SaveToHistory) SaveToHistory(2);
}

void TForm1::RetouchModeEnded() {
  // A stroke cut short by the end of the mode takes its tints away.
  RetouchBrushState& r = Retouch();
  Bitmap& drawing = rt::Form1.Image2;
  if (Model.ManualBrushStrokeActive && r.StrokeStart.Width() == drawing.Width() &&
      r.StrokeStart.Height() == drawing.Height()) {
    drawing = r.StrokeStart;
    RefreshDrawing();
  }
  Model.ManualBrushStrokeActive = false;
  RetouchLeftDown = false;
  r.Brush = Bitmap();
  r.StrokeStart = Bitmap();
  if (RetouchRing) RetouchRing->hide();
}

void TForm1::RebuildRetouchCursor() {
  if (!Form13) return;
  Form13->DestroyCursor();
  Form13->CreateCursor();
  DrawingPaneCursor(true);
}

// ---- The brush's branches of the drawing pane's handlers ----

bool TForm1::RetouchMouseDown(Qt::MouseButton button, QPoint screen) {
  if (!Model.ManualBrushStrokeActive && !rt::Form1.ManualBrushMode) return false;
  // A press during a stroke that a busy release left open starts nothing,
  // but its drag adds marks to that stroke.
  RetouchLeftDown = button == Qt::LeftButton;
  RetouchPointer = screen;
  if (Model.ManualBrushStrokeActive) return true;
  Model.ManualBrushStrokeActive = true;
  RetouchBrushState& r = Retouch();
  const Bitmap& drawing = rt::Form1.Image2;
  r.Mask.Reset(drawing.Width(), drawing.Height());
  r.Brush = BrushAtSize(r.Shape, r.StrokeSide());
  // The drawing as the stroke finds it, taken back at the stroke's end.
  r.StrokeStart = drawing;
  if (Form4 && Form4->isVisible()) {
    // Any running preview ends before the stroke.
    rt::Form2.StopRequested = true;
    Form4->close();
    ProcessMessages();
    Delay(kCloseParametersWaitMs);
    ProcessMessages();
  }
  return true;
}

bool TForm1::RetouchMouseMove(QPoint screen) {
  if (!rt::Form1.ManualBrushMode || Model.Panning) return false;
  RetouchPointer = screen;
  const int zoom = std::max(1, Zoom());
  const QPoint p = Image2->mapFromGlobal(screen);
  const int a = DrawingPixel(p.x(), zoom), b = DrawingPixel(p.y(), zoom);
  if (RetouchLeftDown && Model.ManualBrushStrokeActive && !rt::Form1.Busy) {
    rt::Form1.Busy = true;
    StampAt(Retouch(), rt::Form1.Image2, a, b);
    rt::Form1.Busy = false;
    Image2->update();
  }
  if (RetouchRing && Form13 && Form13->RingOnPane())
    static_cast<RetouchRingOverlay*>(RetouchRing)->CentreOn(ScrollBox2->mapFromGlobal(screen));
  RetouchEdgeScroll(ScrollBox2->mapFromGlobal(screen));
  return true;
}

void TForm1::RetouchEdgeScroll(QPoint pane) {
  const int px = pane.x(), py = pane.y();
  const int PW = ScrollBox2->width(), PH = ScrollBox2->height();
  int left = Image2->x(), top = Image2->y();
  bool moved = false;
  if (py < kEdgeBand && top < 0) {
    top += (kEdgeBand - py) / kEdgeSpeedDivisor + 1;
    moved = true;
  }
  if (px < kEdgeBand && left < 0) {
    left += (kEdgeBand - px) / kEdgeSpeedDivisor + 1;
    moved = true;
  }
  if (py > PH - kEdgeBand) {
    top -= std::abs((PH - py - kEdgeBand) / kEdgeSpeedDivisor) + 1;
    moved = true;
  }
  if (px > PW - kEdgeBand) {
    left -= std::abs((PW - px - kEdgeBand) / kEdgeSpeedDivisor) + 1;
    moved = true;
  }
  if (!moved) return;
  Image2->move(left, top);
  Image1->move(left + (Image2->width() - Image1->width()) / 2, top + (Image2->height() - Image1->height()) / 2);
  RefreshBackgrounds();
  Image1->update();
  Image2->update();
}

bool TForm1::RetouchMouseUp() {
  if (!rt::Form1.ManualBrushMode) return false;
  RetouchLeftDown = false;
  // A release while an effect or a preview runs renders nothing and keeps
  // the stroke: the next handled release renders all its marks.
  if (rt::Form1.Busy || rt::Form4.PreviewBusyEffect != 0) return true;
  const QPoint screen = RetouchPointer;
  rt::Form4.PreviewBusyEffect = rt::Form4.EffectIndex;
  rt::Form1.Busy = true;
  const int zoom = std::max(1, Zoom());
  const QPoint p = Image2->mapFromGlobal(screen);
  StrokeEnd end;
  end.rx = DrawingPixel(p.x(), zoom);
  end.ry = DrawingPixel(p.y(), zoom);
  // A framed drawing is larger than the source both ways: the source lies
  // in its middle.
  if (Image1->width() < Image2->width() && Image1->height() < Image2->height()) {
    end.ox = (Image2->width() - Image1->width()) / 2 * 100 / zoom;
    end.oy = (Image2->height() - Image1->height()) / 2 * 100 / zoom;
  }
  RetouchBrushState& r = Retouch();
  const auto endStroke = [&] {
    Model.ManualBrushStrokeActive = false;
    r.Brush = Bitmap();
    r.StrokeStart = Bitmap();
  };
  bool rendered = false;
  const bool ok = GuardedCall([&] {
    rendered = RenderStroke(r, end, [] {
      if (Form4) Form4->hide();
    });
  });
  RefreshDrawing();
  if (!ok || !rendered) {
    // Nothing was painted: the drawing is as the stroke found it, nothing
    // enters the history, and the next press starts afresh.
    rt::Form1.Busy = false;
    rt::Form4.PreviewBusyEffect = 0;
    endStroke();
    return true;
  }
  rt::Form1.Label4.Caption = TheParameterModel().Edit1 + kEffectNameGap;
  SyncStatusBar();
  rt::Form1.Busy = false;
  if (rt::Form4.EffectIndex == 13) rt::Form4.PreviewBusyEffect = 0;
  PushDrawingToHistory();
  if (Form13 && Form13->isVisible()) Form13->activateWindow();
  endStroke();
  return true;
}

}  // namespace quill::app
