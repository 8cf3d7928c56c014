/*
 * Runs a fixed-size window whose widgets mirror values kept in rt::Form5, rt::Form4 and rt::Form1.
 * A user's change is written into that state and arms Timer1, and when the timer fires Timer1Timer
 * draws the preview from the state, so a burst of changes ends in one drawing. SyncFromState
 * carries values the other way, with syncing_ raised so that the edits, sliders and frame-type
 * list do not write back or arm the timer. Showing or activating the window goes through
 * FormActivate, which takes the type from rt::Form1.FrameStyle. BuildWidgets has to come first in
 * the constructor, since the later steps dereference the widgets.
 */
#include "app/tools/frames_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCursor>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>
#include <QToolTip>

#include "app/eventloop/dialogs.h"
#include "app/eventloop/guard.h"
#include "app/eventloop/pump.h"
#include "app/localisation/interface_texts.h"
#include "app/localisation/languages.h"
#include "app/main/qt_bitmap.h"
#include "app/tools/drop_down_list.h"
#include "app/tools/number_text.h"
#include "app/tools/up_down.h"
#include "effects/frames/frame_preview.h"
#include "imaging/codecs.h"
#include "imaging/runtime.h"

namespace quill::app {

namespace {

constexpr int kClientWidth = 345;
constexpr int kClientHeight = 316;
constexpr int kBackground = 14737632;  // 0x00E0E0E0
constexpr int kPreviewX = 115, kPreviewY = 46;
constexpr int kUpDownX = 281, kUpDownY = 9;
constexpr int kUpDownWidth = 34, kUpDownHeight = 19;
constexpr int kSwatchSide = 43;
constexpr int kMarginMaxChars = 5;
constexpr int kShiftRange = 255;

// The preview delays of the controls.
constexpr int kShowDelayMs = 200;
// For a change of frame type, not for typing: keys pressed in the two edits use kKeyDelayMs.
constexpr int kTypeDelayMs = 500;
constexpr int kColourDelayMs = 200;
constexpr int kExchangeDelayMs = 50;
constexpr int kNumberDelayMs = 300;
constexpr int kBrushstrokeReleaseDelayMs = 100;
constexpr int kKeyDelayMs = 500;
constexpr int kShiftDelayMs = 200;
constexpr int kPictureDelayMs = 500;

const char* const kCustomFrameFilter = "Portable Network Graphics (*.png)|*.png";

// Red sits in the low byte and blue in the third. 55552 is 0x00D900, so it gives red 0, green 217,
// blue 0; 16725815 is 0xFF3737, so red 55, green 55, blue 255.
QColor QColourOf(unsigned c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }
// The inverse of QColourOf; alpha is dropped, so the top byte is 0.
unsigned ColourOf(const QColor& q) {
  return static_cast<unsigned>(q.red()) | static_cast<unsigned>(q.green()) << 8 | static_cast<unsigned>(q.blue()) << 16;
}

// Which type-specific controls a frame type shows.
struct TypeControls {
  bool realisticNumber, colouredNumber, lineColour, shifts, customPicture, autoFit, exchange, panelDistance;
};
TypeControls ControlsOfType(int row) {
  // Value-initialised, so a type without a case below, or a row outside the list, gets none of the
  // specific controls.
  TypeControls c{};
  switch (row) {
    case rt::kLinedFrame: c.lineColour = c.exchange = true; break;
    case rt::kRealisticFrame: c.realisticNumber = true; break;
    case rt::kColoredFrame: c.colouredNumber = c.shifts = true; break;
    case rt::kTriptychFrame: c.panelDistance = true; break;
    case rt::kCustomFrame: c.customPicture = c.autoFit = true; break;
    default: break;
  }
  return c;
}

// The colour-exchange picture: two arrows between the swatches.
QPixmap ExchangePicture() {
  // The same size as Image2's geometry in BuildWidgets; change both together or the arrows are
  // clipped.
  QPixmap pm(35, 79);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(70, 70, 70), 2));
  p.drawLine(10, 12, 10, 66);
  p.drawLine(24, 12, 24, 66);
  p.setBrush(QColor(70, 70, 70));
  p.drawPolygon(QPolygon({QPoint(10, 5), QPoint(4, 15), QPoint(16, 15)}));
  p.drawPolygon(QPolygon({QPoint(24, 74), QPoint(18, 64), QPoint(30, 64)}));
  return pm;
}

QSlider* ShiftBar(QWidget* parent) {
  auto* s = new QSlider(Qt::Horizontal, parent);
  s->setRange(-kShiftRange, kShiftRange);
  // A click in the groove or a page key moves the shift by 1 instead of Qt's default of 10, so
  // single values can be reached without dragging.
  s->setPageStep(1);
  s->setTickPosition(QSlider::NoTicks);
  return s;
}

QLabel* ShiftSwatch(QWidget* parent, unsigned colour) {
  auto* l = new QLabel(parent);
  QPixmap pm(16, 16);
  pm.fill(QColourOf(colour));
  l->setPixmap(pm);
  return l;
}

}  // namespace

ColourSwatch::ColourSwatch(QWidget* parent) : QLabel(parent) { setCursor(Qt::PointingHandCursor); }

void ColourSwatch::SetColour(unsigned colour) {
  // Only stored here; update() queues a repaint and paintEvent reads the value then, so several
  // calls in a row may cost one painting.
  colour_ = colour;
  update();
}

// The colour with a grey rim, whatever the window style paints labels with.
void ColourSwatch::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), QColor(128, 128, 128));
  // The grey fill covers the whole label and the colour is inset by one pixel a side, so a 43 x 43
  // swatch shows 41 x 41 of colour.
  p.fillRect(rect().adjusted(1, 1, -1, -1), QColourOf(colour_));
}

void ColourSwatch::mousePressEvent(QMouseEvent* event) {
  QLabel::mousePressEvent(event);
  if (OnPress) GuardedCall(OnPress);
}

bool TForm5::IsNumber(std::string_view text) { return app::IsNumber(text); }

TForm5::TForm5(QWidget* parent, TimerClock* clock) : QDialog(parent), Timer1(this, clock) {
  setObjectName("Form5");
  setWindowTitle("Frames");
  setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint);
  setFixedSize(kClientWidth, kClientHeight);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, QColourOf(kBackground));
  setPalette(pal);
  setAutoFillBackground(true);
  BuildWidgets();
  Timer1.OnTimer = [this] { GuardedCall([this] { Timer1Timer(); }); };
  // The preview: white with the black double border until the first change.
  rt::Form5.Image1 = Bitmap(kFramePreviewSide, kFramePreviewSide);
  DrawPreviewBorder(rt::Form5.Image1);
  ShowPreview();
  SyncFromState();
  // ApplyTexts writes into labels, buttons and the list, so it may be registered only after
  // BuildWidgets.
  RegisterWindowTexts(this, TextStep::Frames, [this](const TextTable& t, const QString& n) { ApplyTexts(t, n); });
}

void TForm5::BuildWidgets() {
  const auto label = [this](const char* text, int x, int y) {
    auto* l = new QLabel(QString::fromLatin1(text), this);
    l->move(x, y);
    l->adjustSize();
    return l;
  };
  Label1 = label("Frame style", 8, 12);
  FrameType = new DropDownList(this, 115, 9, 150, 165, 95);
  QStringList rows;
  for (const std::string& s : rt::Form5.ListOfFrames.Items) rows << QString::fromStdString(s);
  FrameType->SetItems(rows);
  FrameType->OnEditChanged = [this] {
    // While syncing_ is set the edit's text changes without a choice by the user, and the type and
    // the timer must stay as they are.
    if (!syncing_) GuardedCall([this] { FrameTypeEditChange(); });
  };

  Image1 = new QLabel(this);
  Image1->setGeometry(kPreviewX, kPreviewY, kFramePreviewSide, kFramePreviewSide);

  Label3 = label("Fill colour", 8, 46);
  Shape1 = new ColourSwatch(this);
  Shape1->setGeometry(8, 62, kSwatchSide, kSwatchSide);
  Shape1->OnPress = [this] { Shape1MouseDown(); };
  Label4 = label("Line colour", 8, 112);
  Shape2 = new ColourSwatch(this);
  Shape2->setGeometry(8, 128, kSwatchSide, kSwatchSide);
  Shape2->OnPress = [this] { Shape2MouseDown(); };
  Image2 = new QLabel(this);
  Image2->setPixmap(ExchangePicture());
  Image2->setGeometry(58, 78, 35, 79);
  Image2->setCursor(Qt::PointingHandCursor);
  // A QLabel has no clicked signal, so the release is caught in eventFilter.
  Image2->installEventFilter(this);

  Label2 = label("Margin size", 8, 180);
  Edit1 = new QLineEdit("150", this);
  Edit1->setMaxLength(kMarginMaxChars);
  Edit1->setGeometry(8, 196, 56, 21);
  Edit1->installEventFilter(this);
  UpDown1 = new UpDown(this, 0, 5000, 150);
  UpDown1->setGeometry(66, 196, kUpDownWidth, 21);
  // The text is stored even when it is empty or not a number, while the position follows numbers
  // only: "12a" is kept as text and the up-down stays where it was. Nothing is armed here; a typed
  // key arms the timer in eventFilter and a click on the arrows does so in OnChanging.
  connect(Edit1, &QLineEdit::textChanged, this, [this](const QString& t) {
    if (syncing_) return;
    rt::Form5.Edit1 = t.toStdString();
    // The up-down reads its edit: a number moves it, anything else leaves it.
    if (!t.isEmpty() && app::IsNumber(rt::Form5.Edit1)) {
      rt::Form5.UpDown1.SetPosition(NumberValue(rt::Form5.Edit1, rt::Form5.UpDown1.Position));
      UpDown1->SetPosition(rt::Form5.UpDown1.Position);
    }
  });
  UpDown1->OnChanging = [this](int v) {
    rt::Form5.UpDown1.SetPosition(v);
    // Changing the text runs the textChanged handler above, and that is what stores the new text
    // in rt::Form5.Edit1.
    Edit1->setText(QString::number(v));
    if (rt::Form5.ListOfFrames.ItemIndex != rt::kBrushstrokeFrame) Arm(kNumberDelayMs);
  };
  // The brushstroke preview paints strokes: it waits for the release.
  UpDown1->OnMouseUp = [this] {
    if (rt::Form5.ListOfFrames.ItemIndex == rt::kBrushstrokeFrame) Arm(kBrushstrokeReleaseDelayMs);
  };

  Label5 = label("Panel distance", 8, 224);
  Edit2 = new QLineEdit("75", this);
  Edit2->setGeometry(8, 240, 56, 21);
  Edit2->installEventFilter(this);
  UpDown5 = new UpDown(this, 0, 500, 75);
  UpDown5->setGeometry(66, 240, kUpDownWidth, 21);
  connect(Edit2, &QLineEdit::textChanged, this, [this](const QString& t) {
    if (syncing_) return;
    rt::Form5.Edit2 = t.toStdString();
    // IsNumber accepts the empty text, so emptiness needs its own test; otherwise clearing the
    // edit would be read as a number.
    if (!t.isEmpty() && app::IsNumber(rt::Form5.Edit2)) {
      rt::Form5.UpDown5.SetPosition(NumberValue(rt::Form5.Edit2, rt::Form5.UpDown5.Position));
      UpDown5->SetPosition(rt::Form5.UpDown5.Position);
    }
  });
  UpDown5->OnChanging = [this](int v) {
    rt::Form5.UpDown5.SetPosition(v);
    Edit2->setText(QString::number(v));
    Arm(kNumberDelayMs);
  };

  // These three share one place right of the frame-type list. SetVisibleByType shows at most one
  // of them.
  UpDown2 = new UpDown(this, 1, 12, 1);
  UpDown3 = new UpDown(this, 1, 5, 1);
  UpDown4 = new UpDown(this, 1, 5, 1);
  const std::pair<UpDown*, rt::RangeControl*> numbers[] = {
      {UpDown2, &rt::Form5.UpDown2}, {UpDown3, &rt::Form5.UpDown3}, {UpDown4, &rt::Form5.UpDown4}};
  for (const auto& [w, state] : numbers) {
    w->setGeometry(kUpDownX, kUpDownY, kUpDownWidth, kUpDownHeight);
    // A plain pointer for the lambda, because a structured binding cannot be captured before
    // C++20. It points into rt::Form5, so it stays valid after the loop and its array are gone.
    rt::RangeControl* position = state;
    w->OnChanging = [this, position](int v) {
      position->SetPosition(v);
      Arm(kNumberDelayMs);
    };
  }
  UpDown2->OnMouseUp = [this] { NumberReleased(rt::kRealisticFrame); };
  UpDown3->OnMouseUp = [this] { NumberReleased(rt::kColoredFrame); };

  TrackBar1 = ShiftBar(this);
  TrackBar2 = ShiftBar(this);
  TrackBar3 = ShiftBar(this);
  Shape3 = ShiftSwatch(this, 0x0000FF);   // red
  Shape4 = ShiftSwatch(this, 55552);      // green
  Shape5 = ShiftSwatch(this, 16725815);   // blue
  const std::pair<QSlider*, QLabel*> bars[] = {{TrackBar1, Shape3}, {TrackBar2, Shape4}, {TrackBar3, Shape5}};
  rt::RangeControl* shifts[] = {&rt::Form5.TrackBar1, &rt::Form5.TrackBar2, &rt::Form5.TrackBar3};
  // Rows are 22 pixels apart, and each 16-pixel swatch starts 2 pixels below its 20-pixel bar to
  // be centred on it. The area is shared with the panel distance and the autofit box, which belong
  // to other frame types and are hidden while the bars show.
  for (int k = 0; k < 3; ++k) {
    bars[k].second->setGeometry(8, 226 + 22 * k, 16, 16);
    bars[k].first->setGeometry(26, 224 + 22 * k, 86, 20);
    QSlider* bar = bars[k].first;
    rt::RangeControl* state = shifts[k];
    connect(bar, &QSlider::valueChanged, this, [this, bar, state](int v) {
      if (syncing_) return;
      // Stored before ProcessMessages runs: if the bar moves again while events are handled, the
      // nested call writes the newer value and this one only arms the timer after it.
      state->SetPosition(v);
      bar->setToolTip(QString::number(v));
      if (isVisible()) QToolTip::showText(QCursor::pos(), bar->toolTip(), bar);
      ProcessMessages();
      Arm(kShiftDelayMs);
    });
  }

  CustomFramePicto = new QPushButton(QString::fromUtf8("\xe2\x80\xa6"), this);
  CustomFramePicto->setGeometry(287, 2, 42, 37);
  CustomFramePicto->setCursor(Qt::PointingHandCursor);
  connect(CustomFramePicto, &QPushButton::clicked, this, [this] { GuardedCall([this] { CustomFramePictoClick(); }); });
  AutoFitCheckBox = new QCheckBox("Autofit", this);
  AutoFitCheckBox->setGeometry(8, 226, 100, 20);
  // clicked is emitted for the user's clicks and not for setChecked, so SyncFromState can set the
  // box without a syncing_ test here.
  connect(AutoFitCheckBox, &QCheckBox::clicked, this, [this](bool on) {
    rt::Form5.AutoFitCheckBox.Checked = on;
    Arm(kNumberDelayMs);
  });

  Button1 = new QPushButton("OK", this);
  Button1->setGeometry(115, 262, 200, 43);
  Button1->setCursor(Qt::PointingHandCursor);
  // There is nothing to commit: each control has already written its value into the state, so OK
  // just closes.
  connect(Button1, &QPushButton::clicked, this, [this] { close(); });
  // Widgets created later stack above earlier siblings, so without this the preview label, which
  // lies under the arrow and edit, would cover the open list.
  FrameType->List->raise();
}

// Keeps the visibility flags in rt::Form5 and the widgets themselves in step. The margin controls
// are not touched, as they apply to every type, and the fill colour is shown for each type too.
void TForm5::SetVisibleByType(int row) {
  const TypeControls c = ControlsOfType(row);
  rt::TForm5State& f = rt::Form5;
  f.AutoFitCheckBox.Visible = false;
  f.UpDown2.Visible = c.realisticNumber;
  f.UpDown3.Visible = c.colouredNumber;
  f.UpDown4.Visible = false;
  f.UpDown5.Visible = c.panelDistance;
  f.TrackBar1.Visible = f.TrackBar2.Visible = f.TrackBar3.Visible = c.shifts;
  f.AutoFitCheckBox.Visible = c.autoFit;
  AutoFitCheckBox->setVisible(c.autoFit);
  UpDown2->setVisible(c.realisticNumber);
  UpDown3->setVisible(c.colouredNumber);
  UpDown4->setVisible(false);
  Label4->setVisible(c.lineColour);
  Shape2->setVisible(c.lineColour);
  Image2->setVisible(c.exchange);
  Label3->setVisible(true);
  Shape1->setVisible(true);
  for (QWidget* w : std::initializer_list<QWidget*>{Shape3, Shape4, Shape5, TrackBar1, TrackBar2, TrackBar3})
    w->setVisible(c.shifts);
  CustomFramePicto->setVisible(c.customPicture);
  for (QWidget* w : std::initializer_list<QWidget*>{Label5, Edit2, UpDown5}) w->setVisible(c.panelDistance);
}

void TForm5::FrameTypeEditChange() {
  // Row() may be negative when nothing is selected; that counts as the first type.
  const int row = std::max(0, FrameType->Row());
  rt::Form5.ListOfFrames.ItemIndex = row;
  SetVisibleByType(row);
  rt::Form1.FrameStyle = row;
  Arm(kTypeDelayMs);
}

void TForm5::FormActivate() {
  // Brings a stored style into the list's range: -1 becomes row 0, and a value past the end
  // becomes the last row.
  const int row = rt::Form1.FrameStyle < 0 ? 0 : std::min(rt::Form1.FrameStyle, rt::kFrameTypeCount - 1);
  rt::Form5.ListOfFrames.ItemIndex = row;
  FrameType->PickRow(row);
  // The same text puts nothing new in the edit: the type is applied anyway.
  FrameTypeEditChange();
}

void TForm5::Shape1MouseDown() {
  QColor c = QColourOf(rt::Form4.FrameFillColor);
  // On a refused dialog both colours stay as they were; the swatch is still repainted and the
  // preview armed. On acceptance the rt::Form4 colour and its rt::Form5 copy change together, and
  // Image2Click relies on the two being equal.
  if (Dialogs().GetColor(c)) {
    rt::Form4.FrameFillColor = ColourOf(c);
    rt::Form5.Shape1Color = rt::Form4.FrameFillColor;
  }
  Shape1->SetColour(rt::Form5.Shape1Color);
  Arm(kColourDelayMs);
}

void TForm5::Shape2MouseDown() {
  QColor c = QColourOf(rt::Form4.FrameLineColor);
  if (Dialogs().GetColor(c)) {
    rt::Form4.FrameLineColor = ColourOf(c);
    rt::Form5.Shape2Color = rt::Form4.FrameLineColor;
  }
  Shape2->SetColour(rt::Form5.Shape2Color);
  Arm(kColourDelayMs);
}

void TForm5::Image2Click() {
  // No temporary is needed, because rt::Form5 still holds the old pair while rt::Form4 is
  // overwritten crosswise. With fill A and line B, the first two lines make rt::Form4 B and A, and
  // the next two copy that back. Updating a rt::Form5 colour earlier would lose one of them.
  rt::Form4.FrameFillColor = rt::Form5.Shape2Color;
  rt::Form4.FrameLineColor = rt::Form5.Shape1Color;
  rt::Form5.Shape1Color = rt::Form4.FrameFillColor;
  rt::Form5.Shape2Color = rt::Form4.FrameLineColor;
  Shape1->SetColour(rt::Form5.Shape1Color);
  Shape2->SetColour(rt::Form5.Shape2Color);
  Arm(kExchangeDelayMs);
}

// The window stays up under the open dialog, which opens above it: hiding
// it would end the modal run of the parameters window's "..." and leave it
// modal behind that window with nothing running it.
void TForm5::CustomFramePictoClick() {
  ProcessMessages();
  const QString file = Dialogs().GetOpenFileName(QString(), QString(), QString::fromLatin1(kCustomFrameFilter));
  if (!file.isEmpty()) {
    Bitmap picture;
    std::string error;
    // Read into a local bitmap, so a file that fails half-way cannot damage the custom frame in
    // use.
    if (ReadPictureFile(QFile::encodeName(file).toStdString(), picture, &error, true)) {
      // Converted before the move, so the frame handed over has 32 bits per pixel whatever the
      // file's own format.
      picture.SetPixelFormat(PixelFormat::pf32bit);
      rt::Form1.TransparentFrame = std::move(picture);
    } else {
      Dialogs().ShowMessage(QString::fromStdString(error));
    }
  }
  Arm(kPictureDelayMs);
}

// Handles the realistic and the coloured type; any other value would be treated as coloured. With
// the number at 4, the row's name becomes the type's text followed by " 4". PickRow then changes
// the edit's text, which runs FrameTypeEditChange and arms the timer anew with kTypeDelayMs.
// Releasing on an unchanged number leaves the text, and so the timer, alone.
void TForm5::NumberReleased(int type) {
  if (rt::Form5.ListOfFrames.ItemIndex != type) return;
  const bool realistic = type == rt::kRealisticFrame;
  const QString text = (realistic ? Messages().RealisticFrameText : Messages().ColoredFrameText) + " " +
                       QString::number(realistic ? rt::Form5.UpDown2.Position : rt::Form5.UpDown3.Position);
  rt::Form5.ListOfFrames.Items[type] = text.toStdString();
  FrameType->SetItemText(type, text);
  FrameType->PickRow(type);
}

void TForm5::Timer1Timer() {
  // Stopped before the drawing rather than after it, so that a change arming the timer while the
  // preview is being drawn keeps its own later drawing.
  Timer1.SetInterval(0);
  rt::Form5.Shape1Color = rt::Form4.FrameFillColor;
  rt::Form5.Shape2Color = rt::Form4.FrameLineColor;
  Shape1->SetColour(rt::Form5.Shape1Color);
  Shape2->SetColour(rt::Form5.Shape2Color);
  DrawFramePreview(rt::Form5.Image1, rt::Form1.Image1, isVisible(), [this] {
    ShowPreview();
    // setPixmap only queues a paint, which would wait until this function returns to the event
    // loop; repaint() puts the intermediate picture on screen at once.
    Image1->repaint();
  });
  ShowPreview();
}

// The label gets its own copy of the bitmap, so drawing into rt::Form5.Image1 stays unseen until
// this runs again.
void TForm5::ShowPreview() { Image1->setPixmap(QPixmap::fromImage(ImageFromBitmap(rt::Form5.Image1))); }

void TForm5::SyncFromState() {
  syncing_ = true;
  const rt::TForm5State& f = rt::Form5;
  QStringList rows;
  for (const std::string& s : f.ListOfFrames.Items) rows << QString::fromStdString(s);
  if (rows != FrameType->Items()) FrameType->SetItems(rows);
  // Selects the row without changing the edit's text; FormActivate brings the text in line through
  // PickRow.
  FrameType->SetRow(f.ListOfFrames.ItemIndex);
  const std::pair<UpDown*, const rt::RangeControl*> updowns[] = {
      {UpDown1, &f.UpDown1}, {UpDown2, &f.UpDown2}, {UpDown3, &f.UpDown3}, {UpDown4, &f.UpDown4}, {UpDown5, &f.UpDown5}};
  for (const auto& [w, s] : updowns) {
    // Limits go in before the position, so the position is set when its own range already applies.
    w->SetRange(s->Min, s->Max);
    w->SetPosition(s->Position);
  }
  TrackBar1->setValue(f.TrackBar1.Position);
  TrackBar2->setValue(f.TrackBar2.Position);
  TrackBar3->setValue(f.TrackBar3.Position);
  // syncing_ keeps the text from being parsed here, so the up-down keeps the stored position even
  // if the stored text is empty or says something else.
  Edit1->setText(QString::fromStdString(f.Edit1));
  Edit2->setText(QString::fromStdString(f.Edit2));
  AutoFitCheckBox->setChecked(f.AutoFitCheckBox.Checked);
  rt::Form5.Shape1Color = rt::Form4.FrameFillColor;
  rt::Form5.Shape2Color = rt::Form4.FrameLineColor;
  // f refers to rt::Form5 itself, so it already sees the colours assigned just above.
  Shape1->SetColour(f.Shape1Color);
  Shape2->SetColour(f.Shape2Color);
  SetVisibleByType(std::max(0, f.ListOfFrames.ItemIndex));
  syncing_ = false;
}

void TForm5::ApplyTexts(const TextTable& Memo, const QString& LanguageName) {
  Button1->setText(OkButtonText(LanguageName));
  setWindowTitle(Memo.Line(115));
  Label1->setText(Memo.Line(116));
  Label3->setText(Memo.Line(117));
  Label4->setText(Memo.Line(118));
  Label2->setText(Memo.Line(119));
  Label5->setText(Memo.Line(120));
  // The labels are placed by hand, without a layout, so they must be resized to the new text or a
  // longer translation would be cut off.
  for (QLabel* l : {Label1, Label2, Label3, Label4, Label5}) l->adjustSize();
  const int lines[] = {121, 122, 123, 124, 125, 232, 240};
  for (int row = 0; row < rt::kFrameTypeCount; ++row) {
    // This also replaces a name NumberReleased had extended with a number.
    rt::Form5.ListOfFrames.Items[static_cast<size_t>(row)] = Memo.Line(lines[row]).toStdString();
    FrameType->SetItemText(row, Memo.Line(lines[row]));
  }
  // A change of language must not pass for a choice of type, which would write the frame style and
  // arm the preview.
  syncing_ = true;
  FrameType->Edit->setText(Memo.Line(123));
  syncing_ = false;
}

void TForm5::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  rt::Form5.Visible = true;
  rt::Form5.WindowClosed = false;
  Arm(kShowDelayMs);
  FormActivate();
}

void TForm5::hideEvent(QHideEvent* event) {
  QDialog::hideEvent(event);
  rt::Form5.Visible = false;
  // Drops a pending preview, so hiding the window does not leave a drawing to run for it.
  Timer1.SetInterval(0);
}

void TForm5::closeEvent(QCloseEvent* event) {
  // Set ahead of the base class call, which hides the dialog, so the flag is already up when
  // hideEvent runs. A plain hide leaves it down, which tells the two apart.
  rt::Form5.WindowClosed = true;
  Timer1.SetInterval(0);
  QDialog::closeEvent(event);
}

void TForm5::changeEvent(QEvent* event) {
  QDialog::changeEvent(event);
  // The event comes both on gaining and on losing activation; only the gain applies the frame
  // style again.
  if (event->type() == QEvent::ActivationChange && isActiveWindow() && isVisible()) FormActivate();
}

bool TForm5::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonRelease) {
    if (watched == Image2) GuardedCall([this] { Image2Click(); });
  }
  if (event->type() == QEvent::KeyPress && (watched == Edit1 || watched == Edit2)) {
    // The filter sees the key before the edit does, so the text is still the old one here; the
    // delay lets the edit take the key before the preview reads the state.
    Arm(kKeyDelayMs);
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      close();
      // Enter is consumed so that it does not travel on to the dialog and press its default
      // button. The timer armed just above is stopped again by closeEvent.
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

}  // namespace quill::app
