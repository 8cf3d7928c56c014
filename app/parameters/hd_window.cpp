/*
 * Drives the modal dialog that picks an enlargement in percent and replays the recorded strokes at
 * it. Showing it runs FormShow, which resets the controls and calls TrackBar1Change; that method
 * caps the slider's value and copies it to rt::Form17 and the labels. OK renders inside
 * Button1Click, so that method is still on the stack if a cancel arrives, and the dialog must stay
 * alive until RenderHD returns. Cancel, Esc and reject end in Button2Click, which raises
 * rt::Form2.StopRequested before closing. rendering_ bars a second rendering and in_change_ bars a
 * nested slider change.
 */
#include "app/parameters/hd_window.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHideEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QShowEvent>
#include <QSlider>
#include <QTimer>
#include <cmath>

#include "app/parameters/hd_scale.h"
#include "app/parameters/parameters_main_window.h"
#include "effects/painting/painting4.h"
#include "effects/painting/render_hd.h"
#include "imaging/runtime.h"

namespace quill::app {

namespace {

constexpr int kClientWidth = 236;
constexpr int kClientHeight = 127;
constexpr int kIconSide = 48;
// The caption follows the rendering's progress this often.
constexpr int kCaptionMs = 50;
// TLoaderForm::FormPaint counts an opacity of 10 of 255 or less as gone, so a window at this value
// also makes the spinner close.
constexpr double kNearlyTransparent = 2.0 / 255.0;

QPixmap HdIcon() {
  QPixmap p(kIconSide, kIconSide);
  // A new QPixmap holds undefined pixels, so it is cleared before the rounded frame is drawn.
  p.fill(Qt::transparent);
  QPainter g(&p);
  g.setRenderHint(QPainter::Antialiasing);
  g.setPen(QPen(QColor(230, 230, 230), 2));
  g.setBrush(QColor(70, 110, 160));
  g.drawRoundedRect(QRectF(3, 9, 42, 30), 5, 5);
  QFont f = g.font();
  f.setBold(true);
  f.setPixelSize(17);
  g.setFont(f);
  g.drawText(QRect(3, 9, 42, 30), Qt::AlignCenter, "HD");
  return p;
}

// The resize window's OK and Cancel carry the active language's texts.
QString ResizeButtonText(const char* name, const QString& fallback) {
  // Without a Form10 among the top-level windows, or with an empty caption on its button, the
  // search falls through to the fallback.
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w->objectName() != "Form10") continue;
    if (auto* b = w->findChild<QAbstractButton*>(name); b && !b->text().isEmpty()) return b->text();
  }
  return fallback;
}

}  // namespace

TForm17::TForm17(QWidget* parent) : QDialog(parent) {
  setObjectName("Form17");
  // CustomizeWindowHint drops the default title bar buttons, which leaves a title without a close
  // button.
  setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  setModal(true);
  setFixedSize(kClientWidth, kClientHeight);
  QPalette dark = palette();
  dark.setColor(QPalette::Window, QColor(45, 45, 48));
  dark.setColor(QPalette::WindowText, QColor(235, 235, 235));
  setPalette(dark);
  setAutoFillBackground(true);

  Image1 = new QLabel(this);
  Image1->setGeometry(10, 10, kIconSide, kIconSide);
  Image1->setPixmap(HdIcon());
  TrackBar1 = new QSlider(Qt::Horizontal, this);
  TrackBar1->setObjectName("TrackBar1");
  TrackBar1->setGeometry(66, 12, 160, 26);
  TrackBar1->setRange(kHdMinScale, kHdMaxScale);
  TrackBar1->setSingleStep(kHdLineStep);
  TrackBar1->setPageStep(kHdPageStep);
  TrackBar1->setTickInterval(kHdPageStep);
  TrackBar1->setTickPosition(QSlider::TicksBelow);
  TrackBar1->setCursor(Qt::PointingHandCursor);
  // Set before valueChanged is connected, so TrackBar1Change does not run here; the label texts
  // below stand until FormShow.
  TrackBar1->setValue(kHdStartScale);
  Label1 = new QLabel("200 %", this);
  Label1->setObjectName("Label1");
  Label1->setGeometry(66, 44, 60, 18);
  Label2 = new QLabel("20000", this);
  Label2->setObjectName("Label2");
  Label2->setGeometry(130, 44, 50, 18);
  Label3 = new QLabel("20000", this);
  Label3->setObjectName("Label3");
  Label3->setGeometry(184, 44, 50, 18);
  // The buttons take their captions when the dialog shows (FormShow).
  Button1 = new QPushButton(this);
  Button1->setObjectName("Button1");
  Button1->setGeometry(40, 88, 75, 27);
  Button1->setDefault(true);
  Button2 = new QPushButton(this);
  Button2->setObjectName("Button2");
  Button2->setGeometry(124, 88, 75, 27);

  connect(TrackBar1, &QSlider::valueChanged, this, [this] { TrackBar1Change(); });
  connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
  connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
  for (QWidget* w : {static_cast<QWidget*>(TrackBar1), static_cast<QWidget*>(Button1), static_cast<QWidget*>(Button2)})
    w->installEventFilter(this);
  caption_timer_ = new QTimer(this);
  caption_timer_->setInterval(kCaptionMs);
  connect(caption_timer_, &QTimer::timeout, this,
          [this] { setWindowTitle(QString::fromStdString(rt::Form17.Caption)); });
}

void TForm17::FormShow() {
  rt::Form17.Caption.clear();
  setWindowTitle("");
  Label1->show();
  Button1->setText(ResizeButtonText("Button1", "OK"));
  Button2->setText(ResizeButtonText("Button2", "Cancel"));
  TrackBar1->setEnabled(true);
  Button1->setEnabled(true);
  // Called directly because the slider keeps its position between shows: with no new value
  // valueChanged stays silent, yet the source's size may differ.
  TrackBar1Change();
  if (ParametersWindow) ParametersWindow->setWindowOpacity(kNearlyTransparent);
  TrackBar1->show();
}

void TForm17::TrackBar1Change() {
  if (in_change_) return;
  const int64_t w = rt::Form1.Image1.Width();
  const int64_t h = rt::Form1.Image1.Height();
  const int position = CappedHdScale(w, h, TrackBar1->value());
  if (position != TrackBar1->value()) {
    in_change_ = true;
    // setValue emits valueChanged at once and so re-enters this method; in_change_ makes the inner
    // call return, and the outer one updates the state and labels once.
    TrackBar1->setValue(position);
    in_change_ = false;
  }
  rt::Form17.TrackBar1.SetPositionSilently(position);
  Label1->setText(QString::number(position) + "%");
  Label2->setText(QString::number(HdSide(w, position)));
  Label3->setText(QString::number(HdSide(h, position)));
}

void TForm17::Button1Click() {
  if (rendering_) return;
  if (Main) {
    Main->SetZoom(100);
    Main->CenterImages();
  }
  TrackBar1->setEnabled(false);
  Button1->setEnabled(false);
  rt::Form1.Busy = true;
  const int position = TrackBar1->value();
  const double scale = position / 100.0;
  // What the rendering refuses (no strokes, a picture over the budget) it
  // says itself, and the drawing and its history stay as they were.
  const bool renders =
      !rt::RecordedStrokes.empty() &&
      FitsPixelBudget(static_cast<int64_t>(std::nearbyint(rt::Form1.Image1.Width() * scale)),
                      static_cast<int64_t>(std::nearbyint(rt::Form1.Image1.Height() * scale)));
  rendering_ = true;
  caption_timer_->start();
  RenderHD(scale);
  caption_timer_->stop();
  rendering_ = false;
  // The timer may have missed the last caption written, so the title is set once more after it
  // stops.
  setWindowTitle(QString::fromStdString(rt::Form17.Caption));
  if (renders && Main) {
    rt::Form1.Label1.Caption = Main->WindowModel().SourceName + "_HD - " +
                               std::to_string(rt::Form1.DrawingWidth) + "x" + std::to_string(rt::Form1.DrawingHeight);
    Main->SyncStatusBar();
    Main->PushPictureToHistory(2);
  }
  rt::Form1.Busy = false;
  // The result follows renders alone, so a rendering stopped midway still passes Accepted.
  done(renders ? Accepted : Rejected);
}

void TForm17::Button2Click() {
  rt::Form2.StopRequested = true;
  // Calls done rather than reject, because reject is overridden to come back here and would
  // recurse without end.
  QDialog::done(Rejected);
}

void TForm17::reject() { Button2Click(); }

// Arrows go through setValue, so the range and the cap in TrackBar1Change still apply. While a
// rendering has the slider disabled they change nothing but still count as used, and Esc keeps
// working.
bool TForm17::FormKeyDown(int key) {
  switch (key) {
    case Qt::Key_Right:
      if (TrackBar1->isEnabled()) TrackBar1->setValue(TrackBar1->value() + 1);
      return true;
    case Qt::Key_Left:
      if (TrackBar1->isEnabled()) TrackBar1->setValue(TrackBar1->value() - 1);
      return true;
    case Qt::Key_Escape:
      Button2Click();
      return true;
    default:
      return false;
  }
}

void TForm17::keyPressEvent(QKeyEvent* event) {
  if (!FormKeyDown(event->key())) QDialog::keyPressEvent(event);
}

// Installed on the slider and both buttons, since the focused child gets a key before the dialog's
// keyPressEvent does.
bool TForm17::eventFilter(QObject* watched, QEvent* event) {
  // The dialog sees the keys first; Left and Right never move the focus.
  if (event->type() == QEvent::KeyPress && FormKeyDown(static_cast<QKeyEvent*>(event)->key())) return true;
  // The slider hands the keyboard on to OK.
  if (watched == TrackBar1 && event->type() == QEvent::FocusIn) Button1->setFocus();
  return QDialog::eventFilter(watched, event);
}

void TForm17::FormClose() {
  TrackBar1->show();
  if (ParametersWindow) ParametersWindow->setWindowOpacity(1.0);
}

void TForm17::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Minimising and restoring is the window manager's, not a hide or show.
  if (event->spontaneous()) return;
  // The spinner's FormPaint reads this flag and closes while it is true.
  rt::Form17.Visible = true;
  FormShow();
}

void TForm17::hideEvent(QHideEvent* event) {
  QDialog::hideEvent(event);
  if (event->spontaneous()) return;
  rt::Form17.Visible = false;
  FormClose();
}

}  // namespace quill::app
