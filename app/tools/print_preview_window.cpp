/*
 * Shows the current drawing on a small picture of the printer's page and prints it from there.
 * FormActivate is the one redraw: the controls, window activation and a timer running twice a
 * second end up in it, and it reads page, scale and offsets afresh. The scale lives in UpDown1 and
 * the offsets in the texts of Label3 and Label4, and Button2Click prints from these same values.
 * NoPrinter, set when a printer is selected, keeps the handlers away from the port.
 */
#include "app/tools/print_preview_window.h"

#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

#include "app/eventloop/guard.h"
#include "app/localisation/interface_texts.h"
#include "app/localisation/languages.h"
#include "app/main/qt_bitmap.h"
#include "app/tools/number_text.h"
#include "app/tools/up_down.h"
#include "app/windows.h"
#include "imaging/runtime.h"

namespace quill::app {

namespace {

constexpr int kClientWidth = 456;
constexpr int kClientHeight = 329;
// No alpha byte is needed: QColor ignores the alpha of a QRgb and makes the colour opaque.
constexpr QRgb kBackground = 0xDFDFDF;  // 14671839
constexpr QRgb kShadow = 0x646464;      // 6579300
constexpr int kRefreshMs = 500;
constexpr int kOffsetRange = 200;
constexpr int kStartScale = 100;
// An offset label that does not hold a number counts as this.
constexpr int kLenientOffset = 100;

// The main window's print command, which stays off without a printer.
QAction* PrintCommand() {
  // Null when there is no main window or when it has no such action.
  QWidget* main = FindMainWindow();
  return main ? main->findChild<QAction*>("Impression1") : nullptr;
}

QString Percent(int scale) { return QString::number(scale) + "%"; }

}  // namespace

// The order matters: choosing a printer writes its name into Memo1, so the widgets must exist
// first, and the timer is started only once a port is in place to ask for the page.
TForm6::TForm6(QWidget* parent, std::unique_ptr<PrinterPort> Port) : QDialog(parent), Timer1(this) {
  setObjectName("Form6");
  setWindowTitle("Print preview");
  setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowCloseButtonHint);
  setFixedSize(kClientWidth, kClientHeight);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, QColor(kBackground));
  setPalette(pal);
  setAutoFillBackground(true);
  BuildWidgets();
  SetPrinter(Port ? std::move(Port) : std::make_unique<QtPrinterPort>());
  // The refresh runs from creation on, also while the window is hidden.
  Timer1.OnTimer = [this] { GuardedCall([this] { Timer1Timer(); }); };
  Timer1.SetInterval(kRefreshMs);
  RegisterWindowTexts(this, TextStep::PrintPreview,
                      [this](const TextTable& t, const QString& n) { ApplyTexts(t, n); });
}

TForm6::~TForm6() = default;

void TForm6::BuildWidgets() {
  Label6 = new QLabel("Printer", this);
  Label6->setGeometry(8, 6, 170, 16);
  Memo1 = new QLineEdit(this);
  Memo1->setObjectName("Memo1");
  Memo1->setReadOnly(true);
  Memo1->setGeometry(8, 22, 159, 22);
  Memo1->setCursor(Qt::PointingHandCursor);
  Memo1->installEventFilter(this);
  BitBtn1 = new QToolButton(this);
  BitBtn1->setObjectName("BitBtn1");
  BitBtn1->setText("...");
  BitBtn1->setGeometry(169, 22, 24, 22);
  BitBtn1->setCursor(Qt::PointingHandCursor);
  connect(BitBtn1, &QToolButton::clicked, this, [this] { GuardedCall([this] { BitBtn1Click(); }); });

  RadioGroup1 = new QGroupBox("Orientation", this);
  // Radio buttons exclude each other among the children of one parent, so the two group boxes keep
  // the orientation choice apart from the position choice.
  RadioGroup1->setGeometry(8, 52, 185, 48);
  RadioButton4 = new QRadioButton("Vertical", RadioGroup1);
  RadioButton4->setObjectName("RadioButton4");
  RadioButton4->setGeometry(8, 20, 84, 20);
  RadioButton5 = new QRadioButton("Horizontal", RadioGroup1);
  RadioButton5->setObjectName("RadioButton5");
  RadioButton5->setGeometry(94, 20, 88, 20);
  // The clicked signal comes from the user and not from setChecked, so FormShow and BitBtn1Click
  // can bring the buttons into line with the printer without setting the orientation again.
  connect(RadioButton4, &QRadioButton::clicked, this, [this] { GuardedCall([this] { Orientation(true); }); });
  connect(RadioButton5, &QRadioButton::clicked, this, [this] { GuardedCall([this] { Orientation(false); }); });

  GroupBox1 = new QGroupBox("Position and size of image", this);
  GroupBox1->setGeometry(8, 106, 185, 178);
  RadioButton1 = new QRadioButton("Full page", GroupBox1);
  RadioButton1->setObjectName("RadioButton1");
  RadioButton1->setGeometry(8, 20, 170, 20);
  RadioButton2 = new QRadioButton("Center image", GroupBox1);
  RadioButton2->setObjectName("RadioButton2");
  RadioButton2->setGeometry(8, 40, 170, 20);
  RadioButton2->setChecked(true);
  RadioButton3 = new QRadioButton("User-defined position", GroupBox1);
  RadioButton3->setObjectName("RadioButton3");
  RadioButton3->setGeometry(8, 60, 170, 20);
  connect(RadioButton1, &QRadioButton::clicked, this, [this] { GuardedCall([this] { RadioButton1Click(); }); });
  connect(RadioButton2, &QRadioButton::clicked, this, [this] { GuardedCall([this] { RadioButton2Click(); }); });

  Label2 = new QLabel("X :", GroupBox1);
  Label2->setGeometry(10, 88, 20, 16);
  Label3 = new QLabel("0", GroupBox1);
  Label3->setObjectName("Label3");
  Label3->setGeometry(30, 88, 30, 16);
  UpDown2 = new UpDown(GroupBox1, -kOffsetRange, kOffsetRange, 0);
  UpDown2->setObjectName("UpDown2");
  UpDown2->setGeometry(60, 85, 30, 22);
  Label5 = new QLabel("Y :", GroupBox1);
  Label5->setGeometry(100, 88, 20, 16);
  Label4 = new QLabel("0", GroupBox1);
  Label4->setObjectName("Label4");
  Label4->setGeometry(120, 88, 30, 16);
  UpDown3 = new UpDown(GroupBox1, -kOffsetRange, kOffsetRange, 0);
  UpDown3->setObjectName("UpDown3");
  UpDown3->setGeometry(150, 85, 30, 22);
  // The label is written before the redraw because OffsetX reads the offset back from its text.
  // Choosing the user-defined position first also stops the timer from imposing the full-page
  // scale.
  UpDown2->OnChanging = [this](int p) {
    RadioButton3->setChecked(true);
    Label3->setText(QString::number(p));
    GuardedCall([this] { FormActivate(); });
  };
  UpDown3->OnChanging = [this](int p) {
    RadioButton3->setChecked(true);
    Label4->setText(QString::number(p));
    GuardedCall([this] { FormActivate(); });
  };

  Label1 = new QLabel("Image scale", GroupBox1);
  Label1->setGeometry(10, 118, 170, 16);
  Edit1 = new QLineEdit(Percent(kStartScale), GroupBox1);
  Edit1->setObjectName("Edit1");
  Edit1->setGeometry(10, 138, 64, 22);
  UpDown1 = new UpDown(GroupBox1, kMinScale, kMaxScale, kStartScale);
  UpDown1->setObjectName("UpDown1");
  UpDown1->setGeometry(78, 138, 30, 22);
  // No redraw is asked for here: writing the edit sends textChanged, and that handler redraws.
  UpDown1->OnChanging = [this](int p) {
    RadioButton3->setChecked(true);
    Edit1->setText(Percent(p));
  };
  // Any change of the text, typed or written, hands its number to the
  // up-down (which holds it in 5 .. 1000).
  connect(Edit1, &QLineEdit::textChanged, this, [this](const QString& t) {
    UpDown1->SetPosition(ScaleOfText(t.toStdString()));
    if (isVisible()) GuardedCall([this] { FormActivate(); });
  });

  Shape1 = new QLabel(this);
  Shape1->setObjectName("Shape1");
  // Its own style sheet: the window styles' sheets leave labels clear.
  Shape1->setStyleSheet(QString("background-color: %1; border: none;").arg(QColor(kShadow).name()));
  Image1 = new QLabel(this);
  Image1->setObjectName("Image1");
  // Only a starting size; FormActivate gives the label the page picture's real place and size.
  Image1->setGeometry(253, 14, 300, 300);

  Button2 = new QPushButton("OK", this);
  Button2->setObjectName("Button2");
  Button2->setGeometry(270, 294, 75, 27);
  connect(Button2, &QPushButton::clicked, this, [this] { GuardedCall([this] { Button2Click(); }); });
  Button3 = new QPushButton("Cancel", this);
  Button3->setObjectName("Button3");
  Button3->setGeometry(352, 294, 95, 27);
  connect(Button3, &QPushButton::clicked, this, [this] { Button3Click(); });
}

// Takes ownership and drops the previous port. The port must not be null, since it is asked for
// its default printer straight away.
void TForm6::SetPrinter(std::unique_ptr<PrinterPort> Port) {
  port_ = std::move(Port);
  SelectDefaultPrinter();
}

// The flag is cleared first so that a new port gets its chance after an earlier one had no
// printer. A port that throws counts as having none.
void TForm6::SelectDefaultPrinter() {
  NoPrinter = false;
  try {
    if (!port_->SelectDefault()) NoPrinter = true;
    ShowPrinterName();
  } catch (const std::exception&) {
    NoPrinter = true;
  }
}

void TForm6::ShowPrinterName() {
  const QString name = NoPrinter ? QString() : port_->Name();
  Memo1->setText(name);
  // The name's start shows; the whole of it in the hint.
  Memo1->setCursorPosition(0);
  Memo1->setToolTip(name);
}

int TForm6::OffsetX() const { return IntegerOr(Label3->text().toStdString(), kLenientOffset); }
int TForm6::OffsetY() const { return IntegerOr(Label4->text().toStdString(), kLenientOffset); }
// Taken from the up-down and not from the edit, so a text such as "3" counts as the lowest scale,
// 5.
int TForm6::Scale() const { return UpDown1->Position(); }

// Safe to run at any moment to the extent that it changes no setting: it only reads the controls
// and the port. Without a printer its sole effect is to switch the print command off.
void TForm6::FormActivate() {
  if (NoPrinter) {
    if (QAction* print = PrintCommand()) print->setEnabled(false);
    return;
  }
  // A printer that stops answering leaves the picture as far as it got.
  try {
    const PrinterPage page = port_->Page();
    const TRect place = PagePicturePlace(page, port_->Portrait(), width(), height());
    // A page without a usable size leaves the last picture standing.
    if (place.Width() < 1 || place.Height() < 1) return;
    Image1->setGeometry(place.Left, place.Top, place.Width(), place.Height());
    Shape1->setGeometry(place.Left + kPageShadowOffset, place.Top + kPageShadowOffset, place.Width(),
                        place.Height());
    // Below its siblings, the shadow shows only as a strip 7 pixels wide along the page's right
    // and bottom edges.
    Shape1->lower();
    QImage picture(place.Width(), place.Height(), QImage::Format_RGB32);
    picture.fill(Qt::white);
    const Bitmap& drawing = rt::Form1.Image2;
    const TRect r = PreviewDrawingPlace(page, place.Width(), place.Height(), rt::Form1.DrawingWidth,
                                        rt::Form1.DrawingHeight, Scale(), OffsetX(), OffsetY());
    if (!drawing.Empty() && r.Width() > 0 && r.Height() > 0) {
      // The drawing's rows as they are, without a copy: this runs twice a
      // second.
      const bool rgb = drawing.Format() == PixelFormat::pf24bit;
      // The view borrows the bitmap's memory, so it must not outlive this block or a change of the
      // drawing. The stride is passed because rows may be padded beyond their pixels.
      const QImage view(drawing.Bits(), drawing.Width(), drawing.Height(), static_cast<qsizetype>(drawing.Stride()),
                        rgb ? QImage::Format_BGR888 : QImage::Format_ARGB32_Premultiplied);
      QPainter g(&picture);
      g.setRenderHint(QPainter::SmoothPixmapTransform);
      // The rectangle may reach past the page picture, with a large scale or offset; the painter
      // cuts off what lies outside the image, as the paper's edge would.
      g.drawImage(QRect(r.Left, r.Top, r.Width(), r.Height()), view);
    }
    Image1->setPixmap(QPixmap::fromImage(picture));
  } catch (const std::exception&) {
  }
}

// Prints with the scale and offsets on show and closes the window only when the whole document
// went through.
void TForm6::Button2Click() {
  if (NoPrinter) return;
  const Bitmap& drawing = rt::Form1.Image2;
  const PrinterPage page = port_->Page();
  // The offsets are counted in page-picture pixels, so Image1's current size is needed to scale
  // them up to the page.
  const TRect place = PrintedDrawingPlace(page, Image1->width(), Image1->height(), drawing.Width(),
                                          drawing.Height(), Scale(), OffsetX(), OffsetY());
  port_->BeginDoc();
  // The document ends on every way out; an error then reaches the message
  // box and the window stays open.
  struct Ends {
    PrinterPort& port;
    bool done = false;
    // Runs while an error from drawing is on its way out; a second exception leaving the
    // destructor then would end the program, so it is swallowed.
    ~Ends() {
      if (done) return;
      try {
        port.EndDoc();
      } catch (...) {
      }
    }
  } ends{*port_};
  port_->FillPage();
  if (!drawing.Empty() && place.Width() > 0 && place.Height() > 0) port_->StretchDraw(place, ImageFromBitmap(drawing));
  // Set before the call and not after it: if EndDoc itself throws, the destructor must not end the
  // document a second time, and the error goes on to GuardedCall.
  ends.done = true;
  port_->EndDoc();
  close();
}

void TForm6::Button3Click() { close(); }

// The labels hold the offsets that the layout reads, and the up-downs hold where the next click
// starts from, so both go back to 0; otherwise the next click would jump to the old offset.
void TForm6::RadioButton1Click() {
  Label3->setText("0");
  Label4->setText("0");
  UpDown2->SetPosition(0);
  UpDown3->SetPosition(0);
  if (!NoPrinter) {
    const int scale = FullPageScale(port_->Page(), rt::Form1.DrawingWidth, rt::Form1.DrawingHeight);
    // The up-down may hold a different number than it was given: a tiny drawing that would need
    // 1200 % stays at 1000, which is why the edit is filled from its position.
    UpDown1->SetPosition(scale);
    // The edit shows the scale the up-down keeps.
    Edit1->setText(Percent(UpDown1->Position()));
  }
  // Needed although a new edit text redraws by itself, because an unchanged scale sends no signal
  // while the offsets may have moved.
  FormActivate();
}

// Only the offsets are reset; the scale stays as the user left it.
void TForm6::RadioButton2Click() {
  Label3->setText("0");
  Label4->setText("0");
  UpDown2->SetPosition(0);
  UpDown3->SetPosition(0);
  FormActivate();
}

void TForm6::Orientation(bool portrait) {
  if (!NoPrinter) port_->SetPortrait(portrait);
  FormActivate();
}

// The setup can leave another printer, page or orientation behind, so the name and the orientation
// buttons are read back from the port, and a full-page scale is computed again for the new page.
void TForm6::BitBtn1Click() {
  if (NoPrinter) return;
  port_->Setup();
  ShowPrinterName();
  if (port_->Portrait())
    RadioButton4->setChecked(true);
  else
    RadioButton5->setChecked(true);
  if (RadioButton1->isChecked()) RadioButton1Click();
  FormActivate();
}

void TForm6::Timer1Timer() {
  if (RadioButton1->isChecked() && !NoPrinter) {
    // Keeps the full-page scale right while the drawing or the page changes behind the window's
    // back.
    UpDown1->SetPosition(FullPageScale(port_->Page(), rt::Form1.DrawingWidth, rt::Form1.DrawingHeight));
    const QString text = Percent(UpDown1->Position());
    // Setting an equal text would still move the cursor and drop the selection in the edit, twice
    // a second.
    if (Edit1->text() != text) Edit1->setText(text);
  }
  // Hidden, the page picture is not drawn (nobody sees it, and the next
  // showing draws it afresh); without a printer the print command still
  // goes off.
  if (!isVisible() && !NoPrinter) return;
  FormActivate();
}

void TForm6::FormShow() {
  if (!NoPrinter) {
    try {
      // Landscape only when the drawing is wider than high: 800 x 600 lies down, while 600 x 600
      // stands. The buttons then follow what the port reports and not what was asked of it.
      port_->SetPortrait(!(rt::Form1.DrawingHeight < rt::Form1.DrawingWidth));
      if (port_->Portrait())
        RadioButton4->setChecked(true);
      else
        RadioButton5->setChecked(true);
    } catch (const std::exception&) {
    }
  }
  // Outside the try block, so the picture is attempted even when the printer refused the
  // orientation.
  FormActivate();
}

void TForm6::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  GuardedCall([this] { FormShow(); });
}

void TForm6::changeEvent(QEvent* event) {
  if (event->type() == QEvent::ActivationChange && isActiveWindow() && isVisible())
    GuardedCall([this] { FormActivate(); });
  QDialog::changeEvent(event);
}

bool TForm6::eventFilter(QObject* watched, QEvent* event) {
  if (watched == Memo1 && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::KeyPress)) {
    GuardedCall([this] { BitBtn1Click(); });
    // The press or key is consumed here, so the read-only name field acts as a second button for
    // the printer setup.
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

void TForm6::ApplyTexts(const TextTable& Memo, const QString& LanguageName) {
  // The OK text depends on the language's name and not on a line of the table; the other texts are
  // looked up by line position.
  Button2->setText(OkButtonText(LanguageName));
  setWindowTitle(Memo.Line(126));
  Label6->setText(Memo.Line(127));
  Label1->setText(Memo.Line(128));
  Button3->setText(Memo.Line(137));
  RadioButton4->setText(Memo.Line(129));
  RadioButton5->setText(Memo.Line(130));
  GroupBox1->setTitle(Memo.Line(131));
  RadioButton1->setText(Memo.Line(132));
  RadioButton2->setText(Memo.Line(133));
  RadioButton3->setText(Memo.Line(134));
  RadioGroup1->setTitle(Memo.Line(190));
}

}  // namespace quill::app
