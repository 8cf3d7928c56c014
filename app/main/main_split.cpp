// The split bar between the panes: dragging it shows a guide line and moves
// the split on release, a double-click asks for the middle; the split keys
// (arrows, space) send it to either side with a sweep, or to the middle.
// The arithmetic is pane_layout's.
#include "app/main/main_window.h"

#include <QMouseEvent>
#include <QPainter>
#include <vector>

#include "app/eventloop/pump.h"

namespace quill::app {

namespace {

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

void TForm1::BuildSplitBar() {
  ResizeImage = new SplitBar(this, client_);
  ResizeImage->setObjectName("ResizeImage");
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

}  // namespace quill::app
