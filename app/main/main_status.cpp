// The main window's status panel: the picture's name, size and density and
// the drawing's effect name, or, while an operation runs, the progress bar
// and its percentage; the stop-percentage marker dragged along the panel;
// and the menu bar's two faces, all bound to rt::Form1.
#include "app/main/main_window.h"

#include <QCursor>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QPainter>
#include <QProgressBar>
#include <algorithm>

#include "imaging/runtime.h"

namespace quill::app {

namespace {

constexpr int kStatusHeight = 20;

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

void TForm1::ResetStopMarker() {
  SyncStatusBar();
  PlaceStopMarker();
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
  // The value is clamped to 1..100 so that a marker dragged to the far left
  // never asks to stop before the run has begun.
  const int value = std::clamp(width > 0 ? (left + 15) * 100 / width : 100, 1, 100);
  rt::Form1.StopPercentEdit.Caption = std::to_string(value);
  SetText(StopPercentEdit, rt::Form1.StopPercentEdit.Caption);
  StopPercentEdit->adjustSize();
  StopPercentEdit->move(StopLabelLeft(left, StopPercentEdit->width(), width), StopPercentEdit->y());
}

void TForm1::PlaceStopMarker() {
  const int left = StopMarkerLeft(Panel2->width(), Panel2->x(), rt::Form1.StopPercentEdit.Caption);
  StopCursor->move(left, -2);
  StopCursor->raise();
  StopPercentEdit->adjustSize();
  StopPercentEdit->move(StopLabelLeft(left, StopPercentEdit->width(), Panel2->width()),
                        (Panel2->height() - StopPercentEdit->height()) / 2);
}

}  // namespace quill::app
