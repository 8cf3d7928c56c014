// Modifying the source picture: the adjustment chain step by step on small
// pictures worked by hand, then whole; the preview's detail and frame; and
// the window driven through its sliders, its preview and its buttons on
// the running program: the render that waits for the mouse's release, the
// detail dragged to the source's edge, OK with its veil and history entry,
// Cancel, Reset and the vibrancy button.
#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>
#include <QtTest>

#include "app/main/busy_cover.h"
#include "app/main/dispatcher.h"
#include "app/main/main_window.h"
#include "app/parameters/parameters_window.h"
#include "app/tools/modify_source_model.h"
#include "app/tools/modify_source_window.h"
#include "app/windows.h"
#include "imaging/colour.h"
#include "imaging/filters.h"
#include "imaging/median.h"
#include "imaging/resample.h"
#include "imaging/runtime.h"
#include "tests/app/source_tools_fixture.h"

using namespace quill;
using namespace quill::app;

namespace {

// A picture of one grey with its centre pixel another.
Bitmap Dot(int side, int around, int centre) {
  Bitmap b(side, side);
  b.Fill(RGB(around, around, around));
  b.SetPixel(side / 2, side / 2, RGB(centre, centre, centre));
  return b;
}

int Red(const Bitmap& b, int x, int y) { return GetRValue(b.Pixel(x, y)); }

// Detail that no linear filter keeps: a scatter of unrelated values.
Bitmap Scatter(int w, int h) {
  Bitmap b(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const unsigned v = static_cast<unsigned>(x * x * 31 + y * y * 17 + x * y * 7 + 13);
      b.SetPixel(x, y, RGB(v & 255, (v >> 3) & 255, (v >> 5) & 255));
    }
  return b;
}

SourceAdjustments Only(int SourceAdjustments::*field, int value) {
  SourceAdjustments s;
  s.*field = value;
  return s;
}

using Window = StartedWindows;

// Opens the window through the main window's F9 command.
TForm11& OpenWindow() {
  Form1->ModifySource1->trigger();
  TForm11& f = *Form11;
  if (!f.isVisible()) qFatal("the modify-source window did not open");
  return f;
}

}  // namespace

class ModifySourceTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { TForm1::SplashAnimationEnabled = false; }
  void init() { rt::ResetRuntimeState(); }

  // Each step alone, on pictures small enough to work by hand (red
  // channel shown; the pictures are grey).
  void eachStepAlone_data() {
    QTest::addColumn<int>("field");  // 0..4: luminosity .. simplification
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("around");
    QTest::addColumn<int>("centre");
    QTest::addColumn<int>("expectCentre");
    QTest::addColumn<int>("expectEdge");  // the middle of the top row
    // c + 50 * (255 - c) div 100; c + (-50 * c) div 100.
    QTest::newRow("luminosity +50") << 0 << 50 << 20 << 100 << 177 << 137;
    QTest::newRow("luminosity -50") << 0 << -50 << 20 << 100 << 50 << 10;
    // Below 0 the reduction around 127: 200 + (73 * -30) div 100 = 179.
    QTest::newRow("contrast -30") << 1 << -30 << 27 << 200 << 179 << 57;
    // (200, 200, 200): the pixel's mean is itself, so saturation leaves a
    // grey alone.
    QTest::newRow("saturation +50 on grey") << 2 << 50 << 20 << 100 << 100 << 20;
    // (5 * 100 - 160 div 8) div 4 = 120 inside, the border kept.
    QTest::newRow("sharpen +1") << 3 << 1 << 20 << 100 << 120 << 20;
    // Twice: (5 * 120 - 20) div 4 = 145.
    QTest::newRow("sharpen +2") << 3 << 2 << 20 << 100 << 145 << 20;
    // One softening: ((160 + 100) div 9 + 100) div 2 = 64; the edge row
    // averages left, own, right.
    QTest::newRow("blur -1: one softening") << 3 << -1 << 20 << 100 << 64 << 20;
    // Two: ((160 + 64) div 9 + 64) div 2 = 44.
    QTest::newRow("blur -2: two softenings") << 3 << -2 << 20 << 100 << 44 << 20;
    // -4: a box blur (260 div 9 = 28), then softenings 24, 22, 21.
    QTest::newRow("blur -4: box blur, three softenings") << 3 << -4 << 20 << 100 << 21 << 20;
    // Median 1 is the 3 x 3 median: eight of 20 around the 100.
    QTest::newRow("simplification 1: median of 3") << 4 << 1 << 20 << 100 << 20 << 20;
  }
  void eachStepAlone() {
    QFETCH(int, field);
    QFETCH(int, value);
    QFETCH(int, around);
    QFETCH(int, centre);
    QFETCH(int, expectCentre);
    QFETCH(int, expectEdge);
    int SourceAdjustments::*const fields[] = {&SourceAdjustments::Luminosity, &SourceAdjustments::Contrast,
                                              &SourceAdjustments::Saturation, &SourceAdjustments::BlurSharpen,
                                              &SourceAdjustments::Simplification};
    Bitmap t = Dot(3, around, centre);
    AdjustSourcePicture(t, Only(fields[field], value));
    QCOMPARE(Red(t, 1, 1), expectCentre);
    QCOMPARE(Red(t, 1, 0), expectEdge);
  }

  // Saturation on a colour: (200, 100, 0) has the mean 100, so +50 pushes
  // each channel half its distance from it further away.
  void saturationOnAColour() {
    Bitmap t(2, 2);
    t.Fill(RGB(200, 100, 0));
    AdjustSourcePicture(t, Only(&SourceAdjustments::Saturation, 50));
    QCOMPARE(t.Pixel(1, 1), RGB(250, 100, 0));
    AdjustSourcePicture(t, Only(&SourceAdjustments::Saturation, -100));
    QCOMPARE(t.Pixel(0, 0), RGB(116, 116, 116));
  }

  // Contrast above 0 is the detail enhancement of twice the value: against
  // a mean colour of black, a plain 90 has the reference (0 + 2 * 90) div 3
  // = 60 and becomes 90 + (30 * 60) div 100 = 108; the last row and column
  // are left alone.
  void positiveContrastEnhancesDetail() {
    Bitmap t(14, 14);
    t.Fill(RGB(90, 90, 90));
    rt::Form1.AverageRed = rt::Form1.AverageGreen = rt::Form1.AverageBlue = 0;
    AdjustSourcePicture(t, Only(&SourceAdjustments::Contrast, 30));
    QCOMPARE(Red(t, 4, 4), 108);
    QCOMPARE(Red(t, 13, 4), 90);
    QCOMPARE(Red(t, 4, 13), 90);
  }

  // The simplification's window grows with the slider: 1 is a median of 3,
  // 9 one of 11. On a row of 13 with two bright pixels either side of the
  // middle's 5-pixel reach, only the wide window counts them.
  void simplificationSizes() {
    QCOMPARE(MedianSizeOf(1), 3);
    QCOMPARE(MedianSizeOf(9), 11);
    Bitmap row(13, 1);
    row.Fill(RGB(10, 10, 10));
    for (int x : {0, 1, 2, 3, 9, 10, 11, 12}) row.SetPixel(x, 0, RGB(250, 250, 250));
    Bitmap narrow = row, wide = row;
    AdjustSourcePicture(narrow, Only(&SourceAdjustments::Simplification, 1));
    AdjustSourcePicture(wide, Only(&SourceAdjustments::Simplification, 9));
    // The middle's 3 values are 10; its 11 (columns 1..11) hold six of 250.
    QCOMPARE(Red(narrow, 6, 0), 10);
    QCOMPARE(Red(wide, 6, 0), 250);
  }

  // -5 is two box blurs then three softenings, in that order: on a
  // picture with some detail the other orders give other pixels.
  void strongBlurOrder() {
    const Bitmap start = Scatter(9, 7);
    Bitmap t = start;
    AdjustSourcePicture(t, Only(&SourceAdjustments::BlurSharpen, -5));
    Bitmap expected = start;
    BoxBlur3x3(expected);
    BoxBlur3x3(expected);
    for (int i = 0; i < 3; ++i) SoftenBlur(expected);
    QVERIFY(BitmapsEqual(t, expected));
    Bitmap softFirst = start;
    for (int i = 0; i < 3; ++i) SoftenBlur(softFirst);
    BoxBlur3x3(softFirst);
    BoxBlur3x3(softFirst);
    QVERIFY(!BitmapsEqual(t, softFirst));
  }

  // The whole chain runs median, brightness, contrast, saturation, then
  // blur or sharpen; all at 0 it changes nothing.
  void wholeChain() {
    const Bitmap start = Ramp(24, 20);
    rt::Form1.AverageRed = 120;
    rt::Form1.AverageGreen = 90;
    rt::Form1.AverageBlue = 60;
    SourceAdjustments s;
    s.Simplification = 2;
    s.Luminosity = 20;
    s.Contrast = 15;
    s.Saturation = -40;
    s.BlurSharpen = 1;
    Bitmap t = start;
    AdjustSourcePicture(t, s);
    Bitmap expected = MedianFilter(start, 4);
    AdjustBrightness(expected, 20);
    EnhanceDetail(expected, 30);
    AdjustSaturation(expected, -40);
    Sharpen3x3(expected);
    QVERIFY(BitmapsEqual(t, expected));
    // Brightness and saturation the other way round differ.
    Bitmap swapped = MedianFilter(start, 4);
    AdjustSaturation(swapped, -40);
    AdjustBrightness(swapped, 20);
    EnhanceDetail(swapped, 30);
    Sharpen3x3(swapped);
    QVERIFY(!BitmapsEqual(t, swapped));

    Bitmap untouched = start;
    AdjustSourcePicture(untouched, SourceAdjustments{});
    QVERIFY(BitmapsEqual(untouched, start));
  }

  // The window raises the stop flag to end a live preview; the chain
  // still adjusts every row and applies the median (both stop on the
  // flag), instead of leaving all but the first row as they were.
  void stopFlagLeftRaisedDoesNotCutTheChain() {
    const Bitmap start = Ramp(20, 30);
    rt::Form2.StopRequested = true;
    Bitmap t = start;
    SourceAdjustments s;
    s.Saturation = -100;
    s.Simplification = 1;
    AdjustSourcePicture(t, s);
    Bitmap expected = MedianFilter(start, 3);
    AdjustSaturation(expected, -100);
    QVERIFY(BitmapsEqual(t, expected));
    QCOMPARE(GetRValue(t.Pixel(5, 29)), GetBValue(t.Pixel(5, 29)));
  }

  // The detail's corner stays inside the source; a short side forces 0.
  void previewCorner_data() {
    QTest::addColumn<int>("corner");
    QTest::addColumn<int>("side");
    QTest::addColumn<int>("expected");
    QTest::newRow("inside") << 300 << 1000 << 300;
    QTest::newRow("past the right edge") << 900 << 1000 << 850;
    QTest::newRow("left of the picture") << -20 << 1000 << 0;
    QTest::newRow("exactly the detail") << 5 << 150 << 0;
    QTest::newRow("narrower than the detail") << 110 << 100 << 0;
  }
  void previewCorner() {
    QFETCH(int, corner);
    QFETCH(int, side);
    QFETCH(int, expected);
    QCOMPARE(ClampPreviewCorner(corner, side), expected);
  }

  // The detail copies what the source has, white beyond it, and the frame
  // is two black outlines leaving the last row and column.
  void detailAndFrame() {
    Bitmap source(100, 60);
    source.Fill(RGB(30, 140, 200));
    Bitmap preview;
    CopyPreviewDetail(source, 40, 10, preview);
    QCOMPARE(QSize(preview.Width(), preview.Height()), QSize(150, 150));
    QCOMPARE(preview.Pixel(59, 49), RGB(30, 140, 200));
    QCOMPARE(preview.Pixel(60, 20), clWhite);
    QCOMPARE(preview.Pixel(20, 50), clWhite);
    FramePreview(preview);
    for (auto [x, y] : {std::pair{0, 0}, {1, 1}, {148, 0}, {147, 147}, {0, 148}, {75, 1}})
      QCOMPARE(preview.Pixel(x, y), clBlack);
    QCOMPARE(preview.Pixel(2, 2), RGB(30, 140, 200));
    QCOMPARE(preview.Pixel(149, 10), clWhite);
    QCOMPARE(preview.Pixel(10, 149), clWhite);
  }

  // F9 opens the window on the detail at (110, 0), framed, with the
  // parameters window out of the way; the sliders at 0 and Reset on them
  // renders nothing.
  void showingAndReset() {
    Window win;
    SetSource(Ramp(400, 300));
    Form4->show();
    TForm11& f = OpenWindow();
    QVERIFY(!Form4->isVisible());
    QCOMPARE(QPoint(f.CropLeft, f.CropTop), QPoint(110, 0));
    QCOMPARE(f.ChangedSlider, -1);
    Bitmap expected;
    CopyPreviewDetail(rt::Form1.Image1, 110, 0, expected);
    FramePreview(expected);
    QVERIFY(BitmapsEqual(f.PreviewPicture, expected));
    QTest::mouseClick(f.Button3, Qt::LeftButton);
    QCOMPARE(f.ChangedSlider, -1);
    QVERIFY(!f.Timer1.Armed() && !f.Timer2.Armed());
    QCOMPARE(f.windowTitle(), QString("Source image modifications"));
    QCOMPARE(f.Vibrance->toolTip(), QString("Automatic color vibrancy"));
    f.Button1->click();
    QVERIFY(!f.isVisible());
    QVERIFY(Form4->isVisible());
  }

  // A slider held down renders nothing; once the button is up, one
  // preview follows (the 200 ms button check, then the 200 ms delay), and
  // it is the chain on the framed detail.
  void previewWaitsForTheRelease() {
    Window win;
    SetSource(Ramp(400, 300));
    TForm11& f = OpenWindow();
    const Bitmap before = f.PreviewPicture;
    const QPoint handle = f.TrackBar1->rect().center();
    QTest::mousePress(f.TrackBar1, Qt::LeftButton, {}, handle);
    f.TrackBar1->setValue(40);
    QCOMPARE(f.Label1->text(), QString("40"));
    QCOMPARE(f.ChangedSlider, 1);
    RunMainLoopFor(700);
    QVERIFY(BitmapsEqual(f.PreviewPicture, before));
    QTest::mouseRelease(f.TrackBar1, Qt::LeftButton, {}, handle);
    QVERIFY(f.Button2->hasFocus());
    QVERIFY(RunMainLoopUntil([&] { return !BitmapsEqual(f.PreviewPicture, before); }, 3000));
    Bitmap expected;
    CopyPreviewDetail(rt::Form1.Image1, 110, 0, expected);
    FramePreview(expected);
    AdjustSourcePicture(expected, f.Settings());
    FramePreview(expected);
    QVERIFY(BitmapsEqual(f.PreviewPicture, expected));
    QVERIFY(!f.Timer1.Armed() && !f.Timer2.Armed());
    f.close();
  }

  // Dragging the detail to the far right of a 1000-pixel source stops at
  // 850; the drag shows the raw detail, the release brings the adjusted
  // one back.
  void draggingTheDetail() {
    Window win;
    SetSource(Ramp(1000, 400));
    TForm11& f = OpenWindow();
    QTest::mousePress(f.Image1, Qt::LeftButton, {}, QPoint(140, 70));
    for (int x = 120; x >= 0; x -= 20) QTest::mouseMove(f.Image1, QPoint(x, 20));
    QCOMPARE(f.CropLeft, 110 + 140);
    QCOMPARE(f.CropTop, 50);
    QTest::mouseRelease(f.Image1, Qt::LeftButton, {}, QPoint(0, 20));
    // A move without the button pressed first drags nothing.
    QTest::mouseMove(f.Image1, QPoint(140, 20));
    QCOMPARE(f.CropLeft, 250);
    for (int i = 0; i < 6; ++i) {
      QTest::mousePress(f.Image1, Qt::LeftButton, {}, QPoint(140, 20));
      QTest::mouseMove(f.Image1, QPoint(0, 20));
      if (i < 5) QTest::mouseRelease(f.Image1, Qt::LeftButton, {}, QPoint(0, 20));
    }
    QCOMPARE(f.CropLeft, 850);
    Bitmap raw;
    CopyPreviewDetail(rt::Form1.Image1, 850, 50, raw);
    FramePreview(raw);
    QVERIFY(BitmapsEqual(f.PreviewPicture, raw));
    QTest::mouseRelease(f.Image1, Qt::LeftButton, {}, QPoint(0, 20));
    QVERIFY(f.Timer1.Armed());
    QCOMPARE(f.Timer1.Interval(), 200);
    f.close();
  }

  // Luminosity +50 and OK: the whole source is brightened, under the veil,
  // one source entry joins the history, the window closes, the parameters
  // window comes back and its live preview follows.
  void okAppliesToTheWholeSource() {
    Window win;
    TForm1& w = *Form1;
    const Bitmap start = Ramp(300, 200);
    SetSource(start);
    TForm11& f = OpenWindow();
    f.TrackBar1->setValue(50);
    const int pos = w.History.HistoryPos;
    bool veiled = false;
    struct Watch : ForwardingHost {
      bool* seen;
      void ProcessMessages() override {
        if (Form1->Image17->isVisible() && Form1->Image16->Animated()) *seen = true;
        ForwardingHost::ProcessMessages();
      }
    } watch;
    watch.seen = &veiled;
    QTest::mouseClick(f.Button2, Qt::LeftButton);
    QVERIFY(veiled);
    QVERIFY(!Form1->Image17->isVisible());
    Bitmap expected = start;
    AdjustBrightness(expected, 50);
    QVERIFY(BitmapsEqual(rt::Form1.Image1, expected));
    QCOMPARE(w.History.HistoryPos, pos + 1);
    QCOMPARE(w.History.HistoryKinds[w.History.HistoryPos], 1);
    QVERIFY(!f.isVisible());
    QVERIFY(!f.CheckBox1);
    QCOMPARE(f.ChangedSlider, -1);
    QVERIFY(Form4->isVisible());
    QVERIFY(Form4->Timer1.Armed());
    QVERIFY(!rt::Form1.Busy);
  }

  // Right after showing, OK changes nothing but still pushes and closes;
  // Cancel after a preview leaves the source as it was.
  void okWithoutChangeAndCancel() {
    Window win;
    TForm1& w = *Form1;
    const Bitmap start = Ramp(300, 200);
    SetSource(start);
    TForm11& f = OpenWindow();
    const int pos = w.History.HistoryPos;
    f.Button2->click();
    QVERIFY(BitmapsEqual(rt::Form1.Image1, start));
    QCOMPARE(w.History.HistoryPos, pos + 1);
    QVERIFY(!f.isVisible());

    OpenWindow();
    f.TrackBar3->setValue(-100);
    QVERIFY(RunMainLoopUntil([&] { return f.ChangedSlider == 3 && !f.Timer1.Armed() && !f.Timer2.Armed(); }, 3000));
    f.Button1->click();
    QVERIFY(!f.isVisible());
    QVERIFY(BitmapsEqual(rt::Form1.Image1, start));
    QCOMPARE(w.History.HistoryPos, pos + 1);
  }

  // The vibrancy button changes the whole source at once and pushes it;
  // the preview follows half a second later.
  void vibrancyAtOnce() {
    Window win;
    TForm1& w = *Form1;
    const Bitmap start = Ramp(300, 200);
    SetSource(start);
    TForm11& f = OpenWindow();
    const int pos = w.History.HistoryPos;
    QTest::mouseClick(f.Vibrance, Qt::LeftButton);
    Bitmap expected = start;
    ApplyVibrance(start, expected, 55);
    QVERIFY(BitmapsEqual(rt::Form1.Image1, expected));
    QCOMPARE(w.History.HistoryPos, pos + 1);
    QCOMPARE(f.Timer1.Interval(), 500);
    QVERIFY(f.isVisible());
    f.close();
  }

  // While an effect draws, the vibrancy button is refused as the window's
  // other commands are: the source the effect reads does not change under
  // it and nothing enters the history but the drawing.
  void vibrancyRefusedWhileDrawing() {
    Window win;
    TForm1& w = *Form1;
    const Bitmap start = Ramp(300, 200);
    SetSource(start);
    TForm11& f = OpenWindow();
    RunMainLoopUntil([] { return !rt::Form2.StopRequested; }, 2000);
    struct ClickWhileDrawing : ForwardingHost {
      TForm11* window = nullptr;
      bool clicked = false;
      void ProcessMessages() override {
        if (!clicked && rt::Form1.Busy && Form1->Timer1.Interval() == 0) {
          clicked = true;
          QTest::mouseClick(window->Vibrance, Qt::LeftButton);
        }
        ForwardingHost::ProcessMessages();
      }
    } host;
    host.window = &f;
    rt::Form4.EffectIndex = 0;
    const int renderings = CompletedRenderings().Count;
    const int pos = w.History.HistoryPos;
    w.ArmRendering(1);
    QVERIFY(RunMainLoopUntil([&] { return CompletedRenderings().Count > renderings; }, 20000));
    QVERIFY(host.clicked);
    QVERIFY(BitmapsEqual(rt::Form1.Image1, start));
    QCOMPARE(w.History.HistoryPos, pos + 1);
    QCOMPARE(w.History.HistoryKinds[w.History.HistoryPos], 2);
    QVERIFY(f.Timer1.Interval() != 500);
    // Once the drawing is over the button works again.
    QTest::mouseClick(f.Vibrance, Qt::LeftButton);
    QVERIFY(!BitmapsEqual(rt::Form1.Image1, start));
    f.close();
  }
};

QTEST_MAIN(ModifySourceTest)
#include "modify_source_test.moc"
