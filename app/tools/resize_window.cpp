/*
 * Shows the resize dialog and carries its result to the main window. A change in a control takes
 * one path: TakeEdits copies the controls into the model, a model method recomputes the fields,
 * and ShowFields writes them back with syncing_ set so the bars do not answer their own update.
 * OK, by button or Enter, passes the size to ResizeSource, closes the window and then resets the
 * live preview and the main window's caption and history. Showing and closing swap Panel1 with the
 * logo, and hide and show Form4 in turn.
 */
#include "app/tools/resize_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>

#include "app/eventloop/guard.h"
#include "app/eventloop/pump.h"
#include "app/localisation/interface_texts.h"
#include "app/localisation/languages.h"
#include "app/localisation/splash_window.h"
#include "app/main/picture_routines.h"
#include "app/parameters/parameters_window.h"
#include "app/tools/modify_source_window.h"
#include "app/windows.h"
#include "imaging/canvas.h"
#include "imaging/runtime.h"

namespace quill::app {

std::function<void(int, int)> TForm10::ResizeSource;
// The virtual geometry spans all the screens of the desktop, not just the primary one. Being a
// std::function, it can be replaced.
std::function<QSize()> TForm10::DesktopSize = [] {
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->virtualGeometry().size() : QSize();
};

namespace {

constexpr int kClientWidth = 345;
constexpr int kClientHeight = 137;
// The pictures at their natural size settle for this long before the resize.
constexpr int kSettleMs = 200;
// The live preview starts again on the new picture after this.
constexpr int kLivePreviewRestartMs = 300;
constexpr int kLivePreviewSide = 220;

// Null when there is no main window or it is of another class, so callers test the result before
// use.
PictureRoutineWindow* MainWindow() { return dynamic_cast<PictureRoutineWindow*>(FindMainWindow()); }

// The emblem with the product's name, on black, filling the window.
QPixmap LogoPicture() {
  QPixmap p(kClientWidth, kClientHeight);
  p.fill(Qt::black);
  QPainter g(&p);
  g.setRenderHint(QPainter::SmoothPixmapTransform);
  const QImage named = PaintNamedEmblem();
  // The emblem gets at most 329x121, a margin of 8 on the tighter side. One of 200x100 becomes
  // 242x121 and is drawn at 51, 8.
  const QSize fitted = named.size().scaled(kClientWidth - 16, kClientHeight - 16, Qt::KeepAspectRatio);
  g.drawImage(QRect(QPoint((kClientWidth - fitted.width()) / 2, (kClientHeight - fitted.height()) / 2), fitted),
              named);
  return p;
}

QString Q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

TForm10::TForm10(QWidget* parent) : QDialog(parent) {
  setObjectName("Form10");
  setWindowTitle("Resize Image");
  setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowCloseButtonHint);
  setFixedSize(kClientWidth, kClientHeight);
  BuildWidgets();
  // The caption is saved before the texts are registered, so that ApplyTexts, whenever it runs,
  // has the last word on it. showEvent sets the title from this field.
  SavedCaption = windowTitle();
  RegisterWindowTexts(this, TextStep::Resize, [this](const TextTable& t, const QString& n) { ApplyTexts(t, n); });
}

void TForm10::BuildWidgets() {
  logo = new QLabel(this);
  logo->setObjectName("logo");
  logo->setGeometry(0, 0, kClientWidth, kClientHeight);
  logo->setPixmap(LogoPicture());
  logo->hide();
  Panel1 = new QWidget(this);
  Panel1->setObjectName("Panel1");
  Panel1->setGeometry(0, 0, kClientWidth, kClientHeight);

  auto edit = [this](const char* name, const char* text, int x, int y, int w) {
    auto* e = new QLineEdit(text, Panel1);
    e->setObjectName(name);
    e->setGeometry(x, y, w, 22);
    // The filter sits on each control rather than on the window, because key events go to the
    // control with the focus.
    e->installEventFilter(this);
    return e;
  };
  auto bar = [this](const char* name, int y) {
    auto* b = new QScrollBar(Qt::Horizontal, Panel1);
    b->setObjectName(name);
    b->setRange(1, 10000);
    b->setValue(1);
    b->setGeometry(150, y, 187, 18);
    b->setFocusPolicy(Qt::StrongFocus);
    b->installEventFilter(this);
    return b;
  };
  Label1 = new QLabel("Width", Panel1);
  Label1->setGeometry(8, 4, 120, 16);
  Edit1 = edit("Edit1", "0", 8, 20, 64);
  Edit3 = edit("Edit3", "100", 80, 20, 40);
  Label3 = new QLabel("%  ", Panel1);
  Label3->setGeometry(124, 23, 22, 16);
  ScrollBar1 = bar("ScrollBar1", 22);
  Label2 = new QLabel("Height", Panel1);
  Label2->setGeometry(8, 48, 120, 16);
  Edit2 = edit("Edit2", "0", 8, 64, 64);
  Edit4 = edit("Edit4", "100", 80, 64, 40);
  Label4 = new QLabel("%  ", Panel1);
  Label4->setGeometry(124, 67, 22, 16);
  ScrollBar2 = bar("ScrollBar2", 66);

  CheckBox1 = new QCheckBox("Keep image ratio", Panel1);
  CheckBox1->setObjectName("CheckBox1");
  CheckBox1->setGeometry(8, 94, 180, 18);
  CheckBox1->setChecked(true);
  CheckBox1->installEventFilter(this);
  CheckBox2 = new QCheckBox("Desktop size", Panel1);
  CheckBox2->setObjectName("CheckBox2");
  CheckBox2->setGeometry(8, 114, 180, 18);
  CheckBox2->installEventFilter(this);
  Button1 = new QPushButton("OK", Panel1);
  Button1->setObjectName("Button1");
  Button1->setGeometry(190, 102, 64, 27);
  Button1->installEventFilter(this);
  Button2 = new QPushButton("Cancel", Panel1);
  Button2->setObjectName("Button2");
  Button2->setGeometry(258, 102, 82, 27);
  Button2->installEventFilter(this);
  // Beside the check boxes there is no room for the usual padding around
  // the longer words for Cancel.
  for (QPushButton* b : {Button1, Button2}) b->setStyleSheet("padding-left: 6px; padding-right: 6px");

  // valueChanged also fires when the program sets a value, so syncing_ is tested first. The edits
  // and boxes are read before the model runs, since it needs the current state of the ratio box.
  connect(ScrollBar1, &QScrollBar::valueChanged, this, [this](int v) {
    if (syncing_) return;
    TakeEdits();
    Model.WidthBarMoved(v);
    ShowFields();
  });
  connect(ScrollBar2, &QScrollBar::valueChanged, this, [this](int v) {
    if (syncing_) return;
    TakeEdits();
    Model.HeightBarMoved(v);
    ShowFields();
  });
  // clicked comes from the user only, not from setChecked, so ShowFields can set the boxes without
  // the syncing_ test the bars need.
  connect(CheckBox1, &QCheckBox::clicked, this, [this] { CheckBox1Click(); });
  connect(CheckBox2, &QCheckBox::clicked, this, [this] { CheckBox2Click(); });
  connect(Button1, &QPushButton::clicked, this, [this] { GuardedCall([this] { Button1Click(); }); });
  connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
}

// The bars are not read here: their handlers pass the new position to the model, which keeps the
// bar values and maxima itself.
void TForm10::TakeEdits() {
  ResizeFields& f = Model.Fields;
  f.Edit1 = Edit1->text().toStdString();
  f.Edit2 = Edit2->text().toStdString();
  f.Edit3 = Edit3->text().toStdString();
  f.Edit4 = Edit4->text().toStdString();
  f.CheckBox1 = CheckBox1->isChecked();
  f.CheckBox2 = CheckBox2->isChecked();
}

void TForm10::ShowFields() {
  const ResizeFields& f = Model.Fields;
  syncing_ = true;
  // Only a text that changed is written, so the caret stays where the user
  // types.
  auto put = [](QLineEdit* e, const std::string& s) {
    if (e->text() != Q(s)) e->setText(Q(s));
  };
  put(Edit1, f.Edit1);
  put(Edit2, f.Edit2);
  put(Edit3, f.Edit3);
  put(Edit4, f.Edit4);
  // The maxima go in before the values, as a scroll bar cuts a value to its present range.
  // Lowering a maximum may itself move the bar and fire valueChanged, which syncing_ covers.
  ScrollBar1->setMaximum(f.Max1);
  ScrollBar2->setMaximum(f.Max2);
  ScrollBar1->setValue(f.ScrollBar1);
  ScrollBar2->setValue(f.ScrollBar2);
  CheckBox1->setChecked(f.CheckBox1);
  CheckBox2->setChecked(f.CheckBox2);
  syncing_ = false;
}

void TForm10::Edited(QLineEdit* edit) {
  TakeEdits();
  if (edit == Edit1) Model.WidthEdited();
  if (edit == Edit2) Model.HeightEdited();
  if (edit == Edit3) Model.WidthPercentEdited();
  if (edit == Edit4) Model.HeightPercentEdited();
  ShowFields();
}

void TForm10::CheckBox1Click() {
  // Unticking changes no numbers; ticking recomputes the height from the width.
  if (!CheckBox1->isChecked()) return;
  ScrollBar1->setFocus();
  TakeEdits();
  Model.KeepRatioTicked();
  ShowFields();
}

void TForm10::CheckBox2Click() {
  if (!CheckBox2->isChecked()) return;
  TakeEdits();
  const QSize desktop = DesktopSize ? DesktopSize() : QSize();
  Model.DesktopSizeTicked(desktop.width(), desktop.height());
  ShowFields();
}

void TForm10::Button1Click() {
  TakeEdits();
  int width = 0, height = 0;
  // The size is fixed in local variables here, before the wait, so later changes to the fields do
  // not alter what ResizeSource receives.
  Model.SizeAtOk(width, height);
  ShowFields();
  PictureRoutineWindow* main = MainWindow();
  if (main) {
    main->SetZoom(100);
    main->ImagesNaturalSize();
  }
  Delay(kSettleMs);
  if (ResizeSource) ResizeSource(width, height);
  // close() runs closeEvent at once, so Form4 is on show again by the time its preview state is
  // reset below.
  close();

  // The live preview starts again, centred on the new picture.
  rt::TForm4State& p = rt::Form4;
  if (!p.PreviewResult.Empty()) {
    Canvas c = p.PreviewResult.GetCanvas();
    c.FillRect(TRect{0, 0, kLivePreviewSide, kLivePreviewSide});
  }
  // Read after ResizeSource has run, so the preview corner is worked out from the picture as it
  // stands then.
  const Bitmap& source = rt::Form1.Image1;
  if (main) main->ResetLivePreviewZoom();
  p.PreviewLeft = PreviewCornerOf(source.Width(), kLivePreviewSide);
  p.PreviewTop = PreviewCornerOf(source.Height(), kLivePreviewSide);
  p.PreviewZoom = 100;
  if (Form4) Form4->Timer1.SetInterval(kLivePreviewRestartMs);

  if (main) {
    const MainWindowModel& m = main->WindowModel();
    rt::Form1.Label1.Caption = m.SourceName + " - " + std::to_string(m.SourceWidth) + "x" +
                               std::to_string(m.SourceHeight);
    main->SyncStatusBar();
    main->PushHistory(1);
    main->PushHistory(2);
  }
}

void TForm10::Button2Click() { close(); }

void TForm10::FormActivate() {
  // The flag goes up before the pending events are handled, so that code they run already sees it.
  rt::Form2.StopRequested = true;
  ProcessMessages();
  if (Form11 && Form11->isVisible()) Form11->close();
  if (Form4 && Form4->isVisible()) Form4->close();
  if (PictureRoutineWindow* main = MainWindow())
    Model.SetCurrentSize(main->WindowModel().SourceWidth, main->WindowModel().SourceHeight);
  else
    Model.SetCurrentSize(rt::Form1.Image1.Width(), rt::Form1.Image1.Height());
  // Activate takes its numbers from the size set just above, so the order matters. It also starts
  // the fields afresh at each activation: anything typed before the user switched away is replaced
  // by the current size at 100 %.
  Model.Activate();
  ShowFields();
  Edit3->setFocus();
  Edit3->selectAll();
}

void TForm10::showEvent(QShowEvent* event) {
  if (Form4 && Form4->isVisible()) Form4->hide();
  logo->hide();
  Panel1->show();
  setWindowTitle(SavedCaption);
  QDialog::showEvent(event);
  // The fields are ready when the window first shows, before the window
  // system activates it.
  GuardedCall([this] { FormActivate(); });
}

void TForm10::closeEvent(QCloseEvent* event) {
  // With the panel hidden, changeEvent ignores an activation that arrives while the logo shows.
  Panel1->hide();
  SavedCaption = windowTitle();
  setWindowTitle(QString());
  logo->show();
  logo->raise();
  if (Form4) Form4->show();
  QDialog::closeEvent(event);
}

void TForm10::changeEvent(QEvent* event) {
  // This event comes both when the window gains and when it loses activation; isActiveWindow keeps
  // the gain. Panel1 is tested last because the constructor's setWindowTitle already sends a
  // change event, of another type, before the panel exists.
  if (event->type() == QEvent::ActivationChange && isActiveWindow() && Panel1->isVisible())
    GuardedCall([this] { FormActivate(); });
  QDialog::changeEvent(event);
}

bool TForm10::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    // Enter anywhere in the window is OK, and goes no further.
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      // This holds for the Cancel button too: with the focus there, Enter still means OK.
      // Returning true keeps the key from also pressing the focused button.
      GuardedCall([this] { Button1Click(); });
      return true;
    }
  }
  if (event->type() == QEvent::KeyRelease) {
    auto* key = static_cast<QKeyEvent*>(event);
    // On release the edit already holds the typed character, so the model reads the new text.
    // Enter is left out because its press has already run OK, and the release would compute the
    // fields again.
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
      for (QLineEdit* e : {Edit1, Edit2, Edit3, Edit4})
        if (watched == e) GuardedCall([this, e] { Edited(e); });
  }
  return QDialog::eventFilter(watched, event);
}

void TForm10::ApplyTexts(const TextTable& Memo, const QString& LanguageName) {
  // The OK text depends on the language's name, while the other texts come from fixed lines of the
  // table.
  Button1->setText(OkButtonText(LanguageName));
  // The caption the window takes at its next showing.
  SavedCaption = Memo.Line(153);
  Label1->setText(Memo.Line(154));
  Label2->setText(Memo.Line(155));
  CheckBox1->setText(Memo.Line(156));
  CheckBox2->setText(Memo.Line(157));
  Button2->setText(Memo.Line(137));
}

}  // namespace quill::app
