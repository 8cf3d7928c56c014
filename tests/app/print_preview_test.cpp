// Printing: the page layout (the page picture, the drawing's place on it
// and on paper, the full-page scale, the scale edit's number) on A4 and
// Letter pages both ways up; the print-preview window driven through its
// widgets on a recording printer (the orientation chosen at showing, the
// placement buttons and arrows, the set-up, OK with its one page, a failed
// print, no printer at all); and a drawing printed into a real PDF file.
#include <QAction>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>
#include <stdexcept>

#include "app/main/main_window.h"
#include "app/tools/print_layout.h"
#include "app/tools/print_preview_window.h"
#include "app/tools/printer_port.h"
#include "app/tools/up_down.h"
#include "app/windows.h"
#include "imaging/runtime.h"
#include "tests/app/source_tools_fixture.h"

using namespace quill;
using namespace quill::app;

namespace {

// Whole sheets at 300 pixels per inch.
constexpr PrinterPage kA4{2480, 3508, 300, 300};
constexpr PrinterPage kLetter{2550, 3300, 300, 300};
PrinterPage Lying(PrinterPage p) { return PrinterPage{p.Height, p.Width, p.DpiX, p.DpiY}; }

QRect Q(const TRect& r) { return QRect(r.Left, r.Top, r.Width(), r.Height()); }

// A printer that records what it is asked to do.
struct RecordingPrinter : PrinterPort {
  PrinterPage upright = kLetter;
  bool portrait = true;
  bool available = true;
  bool failDrawing = false;
  QString name = "Office laser";
  QStringList calls;
  TRect place;
  QImage drawn;
  int setups = 0;

  bool SelectDefault() override { return available; }
  QString Name() const override { return name; }
  PrinterPage Page() const override { return portrait ? upright : Lying(upright); }
  bool Portrait() const override { return portrait; }
  void SetPortrait(bool p) override { portrait = p; }
  void Setup() override {
    ++setups;
    name = "Studio inkjet";
    upright = kA4;
  }
  void BeginDoc() override { calls << "begin"; }
  void FillPage() override { calls << "fill"; }
  void StretchDraw(const TRect& r, const QImage& image) override {
    if (failDrawing) throw std::runtime_error("The printer ran out of paper");
    calls << "draw";
    place = r;
    drawn = image;
  }
  void EndDoc() override { calls << "end"; }
};

void SetDrawing(const Bitmap& drawing) { SetSource(drawing); }

using Window = StartedWindows;

// The window on a recording printer, shown by Ctrl+P's command.
RecordingPrinter& OpenOnRecorder(const Bitmap& drawing, std::function<void(RecordingPrinter&)> adjust = {}) {
  auto printer = std::make_unique<RecordingPrinter>();
  RecordingPrinter& p = *printer;
  if (adjust) adjust(p);
  // The drawing first: placing it pumps events, and a refresh then, on a
  // window without a printer, would already have turned the command off.
  SetDrawing(drawing);
  Form6->SetPrinter(std::move(printer));
  Form1->Impression1->trigger();
  if (!Form6->isVisible()) qFatal("the print-preview window did not open");
  return p;
}

}  // namespace

class PrintPreviewTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { TForm1::SplashAnimationEnabled = false; }

  // The page picture: 130 across an upright page, 130 high a lying one,
  // centred right of the 180-pixel column of controls in 456 x 329.
  void pagePicture_data() {
    QTest::addColumn<bool>("a4");
    QTest::addColumn<bool>("portrait");
    QTest::addColumn<QRect>("expected");
    // r = 3508 * 100 div 2480 = 141: 130 x 183.
    QTest::newRow("A4 portrait") << true << true << QRect(253, 73, 130, 183);
    // r = 70: 130 * 100 div 70 = 185 across.
    QTest::newRow("A4 landscape") << true << false << QRect(225, 99, 185, 130);
    // r = 129: 130 x 167.
    QTest::newRow("Letter portrait") << false << true << QRect(253, 81, 130, 167);
    // r = 77: 168 x 130.
    QTest::newRow("Letter landscape") << false << false << QRect(234, 99, 168, 130);
  }
  void pagePicture() {
    QFETCH(bool, a4);
    QFETCH(bool, portrait);
    QFETCH(QRect, expected);
    const PrinterPage page = portrait ? (a4 ? kA4 : kLetter) : Lying(a4 ? kA4 : kLetter);
    QCOMPARE(Q(PagePicturePlace(page, portrait, 456, 329)), expected);
  }

  // The drawing on paper: 3 printer pixels a screen pixel at 300 dpi,
  // 94 % of that, centred, moved by offsets scaled from the page picture.
  void printedPlace_data() {
    QTest::addColumn<bool>("a4");
    QTest::addColumn<bool>("portrait");
    QTest::addColumn<QSize>("drawing");
    QTest::addColumn<int>("scale");
    QTest::addColumn<QPoint>("offset");
    QTest::addColumn<QRect>("expected");
    // 800 x 3 x 94 % = 2256 by 1692.
    QTest::newRow("A4 portrait") << true << true << QSize(800, 600) << 100 << QPoint() << QRect(112, 908, 2256, 1692);
    QTest::newRow("A4 landscape") << true << false << QSize(800, 600) << 100 << QPoint()
                                  << QRect(626, 394, 2256, 1692);
    QTest::newRow("Letter portrait") << false << true << QSize(800, 600) << 100 << QPoint()
                                     << QRect(147, 804, 2256, 1692);
    QTest::newRow("Letter landscape") << false << false << QSize(800, 600) << 100 << QPoint()
                                      << QRect(522, 429, 2256, 1692);
    QTest::newRow("A4 portrait at 50 %") << true << true << QSize(800, 600) << 50 << QPoint()
                                         << QRect(676, 1331, 1128, 846);
    // 10 x 2480 x 100 div 130 div 100 = 190; -20 x 3508 x 100 div 183
    // div 100 = -383 (truncated towards 0).
    QTest::newRow("A4 portrait moved") << true << true << QSize(800, 600) << 100 << QPoint(10, -20)
                                       << QRect(302, 525, 2256, 1692);
    // The full-page example: 1000 x 500 at 105 % on a lying Letter page.
    QTest::newRow("Letter landscape full page") << false << false << QSize(1000, 500) << 105 << QPoint()
                                                << QRect(169, 535, 2961, 1480);
    // An offset of 10 on the 130-pixel picture of a 2550-pixel page: 196.
    QTest::newRow("Letter portrait moved 10") << false << true << QSize(1000, 500) << 100 << QPoint(10, 0)
                                              << QRect(-135 + 196, (3300 - 1410) / 2, 2820, 1410);
  }
  void printedPlace() {
    QFETCH(bool, a4);
    QFETCH(bool, portrait);
    QFETCH(QSize, drawing);
    QFETCH(int, scale);
    QFETCH(QPoint, offset);
    QFETCH(QRect, expected);
    const PrinterPage page = portrait ? (a4 ? kA4 : kLetter) : Lying(a4 ? kA4 : kLetter);
    const TRect picture = PagePicturePlace(page, portrait, 456, 329);
    QCOMPARE(Q(PrintedDrawingPlace(page, picture.Width(), picture.Height(), drawing.width(), drawing.height(), scale,
                                   offset.x(), offset.y())),
             expected);
  }

  // The drawing on the page picture: no 94 %; the offsets in its own pixels.
  void previewPlace_data() {
    QTest::addColumn<bool>("portrait");
    QTest::addColumn<int>("scale");
    QTest::addColumn<QPoint>("offset");
    QTest::addColumn<QRect>("expected");
    // kx = 310, ky = 584: (13000 div 310) x 3 = 123, (18300 div 584) x 3 = 93.
    QTest::newRow("A4 portrait") << true << 100 << QPoint() << QRect(3, 45, 123, 93);
    // kx = 438, ky = 413: 42 x 3 = 126, 31 x 3 = 93.
    QTest::newRow("A4 landscape") << false << 100 << QPoint() << QRect(29, 18, 126, 93);
    QTest::newRow("A4 portrait moved") << true << 100 << QPoint(10, -20) << QRect(13, 25, 123, 93);
    QTest::newRow("A4 portrait at 200 %") << true << 200 << QPoint() << QRect(-58, -1, 246, 186);
  }
  void previewPlace() {
    QFETCH(bool, portrait);
    QFETCH(int, scale);
    QFETCH(QPoint, offset);
    QFETCH(QRect, expected);
    const PrinterPage page = portrait ? kA4 : Lying(kA4);
    const TRect picture = PagePicturePlace(page, portrait, 456, 329);
    QCOMPARE(Q(PreviewDrawingPlace(page, picture.Width(), picture.Height(), 800, 600, scale, offset.x(), offset.y())),
             expected);
  }

  // The full-page scale fits the longer side, less 5 %; a printer under 96
  // pixels per inch counts one printer pixel a screen pixel, so it neither
  // divides by zero nor prints a drawing of no size.
  void fullPageScaleAndLowResolution() {
    QCOMPARE(FullPageScale(Lying(kLetter), 1000, 500), 105);
    QCOMPARE(FullPageScale(kA4, 600, 800), 350800 / 2400 - 5);
    QCOMPARE(FullPageScale(kA4, 0, 800), 0);
    const PrinterPage coarse{595, 842, 72, 72};
    QCOMPARE(PrinterPixelsPerScreenPixel(72), 1);
    QCOMPARE(PrinterPixelsPerScreenPixel(0), 1);
    QCOMPARE(PrinterPixelsPerScreenPixel(600), 6);
    QCOMPARE(FullPageScale(coarse, 1000, 500), 54);
    const TRect printed = PrintedDrawingPlace(coarse, 130, 183, 1000, 500, 54, 0, 0);
    QCOMPARE(QSize(printed.Width(), printed.Height()), QSize(507, 253));
    const TRect preview = PreviewDrawingPlace(coarse, 130, 183, 1000, 500, 54, 0, 0);
    QVERIFY(preview.Width() > 0 && preview.Height() > 0);
  }

  void scaleText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("expected");
    QTest::newRow("with the sign") << "250%" << 250;
    QTest::newRow("without") << "250" << 250;
    QTest::newRow("letters") << "abc" << 0;
    QTest::newRow("the sign alone") << "%" << 0;
    QTest::newRow("two signs") << "12%%" << 0;
  }
  void scaleText() {
    QFETCH(QString, text);
    QFETCH(int, expected);
    QCOMPARE(ScaleOfText(text.toStdString()), expected);
  }

  // Showing lays a wide drawing's page down and stands a tall one's up;
  // the page picture and its shadow follow the page, and the user's
  // orientation redraws it at once.
  void orientationAtShowing() {
    Window win;
    RecordingPrinter& p = OpenOnRecorder(Ramp(1000, 500));
    TForm6& f = *Form6;
    QVERIFY(!p.portrait);
    QVERIFY(f.RadioButton5->isChecked());
    QCOMPARE(f.Memo1->text(), QString("Office laser"));
    QCOMPARE(f.Image1->geometry(), QRect(234, 99, 168, 130));
    QCOMPARE(f.Shape1->geometry(), QRect(241, 106, 168, 130));
    // The drawing lies in the middle of the white page picture.
    const QImage shown = f.Image1->pixmap().toImage();
    QCOMPARE(shown.pixelColor(0, 0), QColor(Qt::white));
    QVERIFY(shown.pixelColor(84, 65) != QColor(Qt::white));
    QTest::mouseClick(f.RadioButton4, Qt::LeftButton);
    QVERIFY(p.portrait);
    QCOMPARE(f.Image1->geometry(), QRect(253, 81, 130, 167));
    f.close();

    SetDrawing(Ramp(300, 600));
    f.show();
    QVERIFY(p.portrait && f.RadioButton4->isChecked());
    f.close();
  }

  // Full page: offsets to 0 and the scale that fits; OK prints one page
  // (begun, filled white, the drawing, ended) at the computed place and
  // closes the window.
  void fullPageAndPrint() {
    Window win;
    RecordingPrinter& p = OpenOnRecorder(Ramp(1000, 500));
    TForm6& f = *Form6;
    f.Label3->setText("7");
    QTest::mouseClick(f.RadioButton1, Qt::LeftButton);
    QCOMPARE(f.Edit1->text(), QString("105%"));
    QCOMPARE(f.UpDown1->Position(), 105);
    QCOMPARE(f.Label3->text(), QString("0"));
    QTest::mouseClick(f.Button2, Qt::LeftButton);
    QCOMPARE(p.calls, (QStringList{"begin", "fill", "draw", "end"}));
    QCOMPARE(Q(p.place), QRect(169, 535, 2961, 1480));
    QCOMPARE(p.drawn.size(), QSize(1000, 500));
    QVERIFY(!f.isVisible());
  }

  // The arrows choose the user's position and move the drawing; the scale
  // edit hands its number to the up-down, which keeps it in 5 .. 1000.
  void arrowsAndScaleEdit() {
    Window win;
    RecordingPrinter& p = OpenOnRecorder(Ramp(1000, 500));
    TForm6& f = *Form6;
    for (int i = 0; i < 10; ++i) QTest::mouseClick(f.UpDown2->Up, Qt::LeftButton);
    QVERIFY(f.RadioButton3->isChecked());
    QCOMPARE(f.Label3->text(), QString("10"));
    QTest::mouseClick(f.UpDown3->Down, Qt::LeftButton);
    QCOMPARE(f.Label4->text(), QString("-1"));
    f.Edit1->selectAll();
    QTest::keyClicks(f.Edit1, "250%");
    QCOMPARE(f.UpDown1->Position(), 250);
    f.Edit1->selectAll();
    QTest::keyClicks(f.Edit1, "abc");
    QCOMPARE(f.UpDown1->Position(), 5);
    f.Edit1->selectAll();
    QTest::keyClicks(f.Edit1, "100");
    QTest::mouseClick(f.UpDown1->Up, Qt::LeftButton);
    QCOMPARE(f.Edit1->text(), QString("101%"));
    f.Edit1->selectAll();
    QTest::keyClicks(f.Edit1, "100");
    QTest::mouseClick(f.Button2, Qt::LeftButton);
    // 10 x 3300 x 100 div 168 div 100 = 196 to the right of the centre.
    const int centred = (3300 - 1000 * 3 * 94 / 100) / 2;
    QCOMPARE(p.place.Left, centred + 196);
    // An offset label that is not a number counts as 100.
    f.show();
    f.Label3->setText("x");
    QCOMPARE(f.OffsetX(), 100);
    f.close();
  }

  // The set-up (through the button or the printer's name) may bring
  // another printer and page; the window shows its name and redraws.
  void printerSetup() {
    Window win;
    RecordingPrinter& p = OpenOnRecorder(Ramp(1000, 500));
    TForm6& f = *Form6;
    QTest::mouseClick(f.BitBtn1, Qt::LeftButton);
    QCOMPARE(p.setups, 1);
    QCOMPARE(f.Memo1->text(), QString("Studio inkjet"));
    QCOMPARE(f.Image1->geometry(), QRect(225, 99, 185, 130));  // A4 lying
    QTest::mouseClick(f.Memo1, Qt::LeftButton);
    QCOMPARE(p.setups, 2);
    f.close();
  }

  // A print that fails ends its document, names the reason and leaves the
  // window open.
  void failedPrint() {
    Window win;
    RecordingPrinter& p = OpenOnRecorder(Ramp(400, 300), [](RecordingPrinter& r) { r.failDrawing = true; });
    TForm6& f = *Form6;
    QTest::mouseClick(f.Button2, Qt::LeftButton);
    QCOMPARE(p.calls, (QStringList{"begin", "fill", "end"}));
    QCOMPARE(win.s.dialogs.messages, QStringList{"The printer ran out of paper"});
    QVERIFY(f.isVisible());
    f.close();
  }

  // Without a printer the window shows nothing and the print command goes
  // off at the next refresh, also with the window hidden.
  void noPrinter() {
    Window win;
    OpenOnRecorder(Ramp(400, 300), [](RecordingPrinter& r) { r.available = false; });
    TForm6& f = *Form6;
    QVERIFY(f.NoPrinter);
    QVERIFY(f.Memo1->text().isEmpty());
    f.close();
    Form1->Impression1->setEnabled(true);
    QVERIFY(RunMainLoopUntil([] { return !Form1->Impression1->isEnabled(); }, 3000));
  }

  // While hidden the refresh leaves the page picture alone; showing draws
  // the drawing as it is then.
  void hiddenWindowDrawsNothing() {
    Window win;
    OpenOnRecorder(Ramp(400, 300));
    TForm6& f = *Form6;
    f.close();
    const qint64 before = f.Image1->pixmap().cacheKey();
    Bitmap plain(400, 300);
    plain.Fill(RGB(200, 30, 30));
    SetDrawing(plain);
    RunMainLoopFor(1200);
    QCOMPARE(f.Image1->pixmap().cacheKey(), before);
    f.show();
    const QImage shown = f.Image1->pixmap().toImage();
    QCOMPARE(shown.pixelColor(shown.width() / 2, shown.height() / 2), QColor(200, 30, 30));
    f.close();
  }

  // A real print into a PDF file: one A4 page, the file complete under
  // its own name and nothing left beside it.
  void printsAPdf() {
    Window win;
    QTemporaryDir dir;
    const QString path = dir.filePath("drawing.pdf");
    auto port = std::make_unique<QtPrinterPort>();
    QtPrinterPort& printer = *port;
    Form6->SetPrinter(std::move(port));
    printer.Printer().setOutputFormat(QPrinter::PdfFormat);
    printer.Printer().setOutputFileName(path);
    printer.Printer().setPageSize(QPageSize(QPageSize::A4));
    SetDrawing(Ramp(640, 480));
    Form1->Impression1->trigger();
    TForm6& f = *Form6;
    QVERIFY(f.isVisible() && f.RadioButton5->isChecked());
    QTest::mouseClick(f.Button2, Qt::LeftButton);
    QVERIFY(!f.isVisible());
    QVERIFY(win.s.dialogs.messages.isEmpty());
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray pdf = file.readAll();
    QVERIFY(pdf.startsWith("%PDF-1."));
    QVERIFY(pdf.trimmed().endsWith("%%EOF"));
    const QString text = QString::fromLatin1(pdf);
    QCOMPARE(text.count(QRegularExpression("/Type\\s*/Page(?![s\\w])")), 1);
    // A4 lying: 842 x 595 points.
    const QRegularExpressionMatch box =
        QRegularExpression("/MediaBox\\s*\\[\\s*0\\s+0\\s+([0-9.]+)\\s+([0-9.]+)\\s*\\]").match(text);
    QVERIFY(box.hasMatch());
    QCOMPARE(qRound(box.captured(1).toDouble()), 842);
    QCOMPARE(qRound(box.captured(2).toDouble()), 595);
    QVERIFY(!QFile::exists(path + ".part"));
    QCOMPARE(printer.Printer().outputFileName(), path);
  }
};

QTEST_MAIN(PrintPreviewTest)
#include "print_preview_test.moc"
