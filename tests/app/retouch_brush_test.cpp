// The retouch brush without its window: the sizes of the stroke and the
// cursor, the strength mask, the brush shape, the stamps and their tint,
// the rectangle a stroke renders, the blend through the mask, and every
// effect rendered under a stroke on a small drawing.
#include <QtTest>

#include <algorithm>

#include "app/parameters/effect_table.h"
#include "app/parameters/retouch_brush.h"
#include "imaging/builtin_pictures.h"
#include "imaging/colour.h"
#include "imaging/runtime.h"
#include "support/recording_host.h"

using namespace quill;
using namespace quill::app;

namespace {

// Pixel (x, y) of a 24-bit bitmap as B, G, R.
std::array<uint8_t, 3> PixelAt(const Bitmap& b, int x, int y) {
  const uint8_t* p = b.ScanLine(y) + 3 * x;
  return {p[0], p[1], p[2]};
}

bool SameOutside(const Bitmap& a, const Bitmap& b, const TRect& r) {
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x) {
      if (x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom) continue;
      if (PixelAt(a, x, y) != PixelAt(b, x, y)) return false;
    }
  return true;
}

int ChangedInside(const Bitmap& a, const Bitmap& b, const TRect& r) {
  int n = 0;
  for (int y = r.Top; y < r.Bottom; ++y)
    for (int x = r.Left; x < r.Right; ++x) n += PixelAt(a, x, y) != PixelAt(b, x, y);
  return n;
}

// A stroke of the brush state over the drawing: stamps at the points, the
// brush at stroke size, the mask sized to the drawing.
void BeginStroke(RetouchBrushState& s) {
  s.Mask.Reset(rt::Form1.Image2.Width(), rt::Form1.Image2.Height());
  s.Brush = BrushAtSize(s.Shape, s.StrokeSide());
  s.StrokeStart = rt::Form1.Image2;
}

}  // namespace

class RetouchBrushTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    rt::ResetRuntimeState();
    rt::InitialiseRuntime();
    Retouch() = RetouchBrushState{};
    Retouch().Shape = MakeBrushShape();
  }
  void cleanup() {
    Retouch() = RetouchBrushState{};
    rt::ResetRuntimeState();
  }

  void strokeSizes_data() {
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("doubled");
    QTest::addColumn<int>("side");
    QTest::newRow("99 rounds up to 100") << 99 << false << 100;
    QTest::newRow("99 doubled") << 99 << true << 200;
    QTest::newRow("199 doubled: the largest, 400") << 199 << true << 400;
    QTest::newRow("an even size stays") << 50 << false << 50;
    QTest::newRow("the smallest, 5") << 5 << false << 6;
  }
  void strokeSizes() {
    QFETCH(int, size);
    QFETCH(bool, doubled);
    QTEST(StrokeSize(size, doubled), "side");
  }

  void cursorSides_data() {
    QTest::addColumn<int>("zoom");
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("doubled");
    QTest::addColumn<int>("side");
    QTest::newRow("100 %, 99: 82 + 1") << 100 << 99 << false << 83;
    QTest::newRow("100 %, 99, X 2") << 100 << 99 << true << 166;
    QTest::newRow("10 %, 5: 0 raised to 16") << 10 << 5 << false << 17;
    QTest::newRow("1000 %, 199: 1658 lowered to 250") << 1000 << 199 << false << 251;
    QTest::newRow("1000 %, 199, X 2") << 1000 << 199 << true << 502;
  }
  void cursorSides() {
    QFETCH(int, zoom);
    QFETCH(int, size);
    QFETCH(bool, doubled);
    QTEST(CursorSide(zoom, size, doubled), "side");
  }

  void maskStrengths_data() {
    QTest::addColumn<int>("strength");
    QTest::addColumn<int>("p");
    QTest::addColumn<int>("m");
    QTest::newRow("100 %: the brush's grey, black") << 100 << 0 << 0;
    QTest::newRow("100 %: the brush's grey, mid") << 100 << 128 << 128;
    QTest::newRow("100 %: white") << 100 << 255 << 255;
    QTest::newRow("50 %: 0 gives 127") << 50 << 0 << 127;
    QTest::newRow("50 %: 100 gives 177") << 50 << 100 << 177;
    QTest::newRow("50 %: 255 gives 254") << 50 << 255 << 254;
    QTest::newRow("5 %: black barely marks") << 5 << 0 << 242;
  }
  void maskStrengths() {
    QFETCH(int, strength);
    QFETCH(int, p);
    QTEST(MaskStrength(strength, p), "m");
  }

  // The shape is black in the middle, lighter outwards, white from radius
  // 100 on (corners included), and round.
  void brushShapeProfile() {
    const Bitmap s = MakeBrushShape();
    QCOMPARE(s.Width(), kBrushShapeSide);
    QCOMPARE(s.Height(), kBrushShapeSide);
    const auto red = [&](int x, int y) { return int(PixelAt(s, x, y)[2]); };
    QCOMPARE(red(100, 100), 0);
    QCOMPARE(red(100 + 30, 100), 0);
    QVERIFY(red(100 + 60, 100) > 60 && red(100 + 60, 100) < 140);
    QCOMPARE(red(0, 0), 255);
    QVERIFY(red(100, 0) >= kBrushOutside);
    QCOMPARE(red(100 + 50, 100), red(100, 100 + 50));
    for (int x = 100; x < 199; ++x) QVERIFY(red(x + 1, 100) >= red(x, 100));
    QCOMPARE(PixelAt(s, 120, 77)[0], PixelAt(s, 120, 77)[2]);  // grey
  }

  // Every access outside the mask's own size reads untouched and writes
  // nothing; a mask of no size is empty.
  void maskAccessIsCheckedAgainstItsSize() {
    RetouchMask m;
    m.Reset(4, 3);
    m.Lower(-1, 0, 0);
    m.Lower(4, 0, 0);
    m.Lower(0, 3, 0);
    QVERIFY(m.Untouched());
    QCOMPARE(m.At(10, 10), kUntouched);
    m.Lower(3, 2, 100);
    m.Lower(3, 2, 200);  // the stronger mark stays
    QCOMPARE(m.At(3, 2), uint8_t(100));
    m.Clear();
    QVERIFY(m.Untouched());
    m.Reset(0, 5);
    QVERIFY(m.Empty());
    QCOMPARE(m.At(0, 0), kUntouched);
  }

  // A stamp tints only where the brush is below 250 and marks the mask
  // everywhere under its square; at strength 50 the white corners give 254.
  void stampTintsAndMarks() {
    RetouchBrushState& s = Retouch();
    rt::Form1.Image2 = test::FlatPicture(60, 40, clWhite);
    s.Settings.Size = 20;
    s.Settings.Strength = 50;
    BeginStroke(s);
    StampAt(s, rt::Form1.Image2, 30, 20);
    const Bitmap& d = rt::Form1.Image2;
    // The centre: red max(255, 150) stays, green min(255, 0) = 0, blue stays.
    QCOMPARE(PixelAt(d, 30, 20), (std::array<uint8_t, 3>{255, 0, 255}));
    QCOMPARE(s.Mask.At(30, 20), uint8_t(127));
    QCOMPARE(s.Mask.At(20, 10), uint8_t(254));  // the square's corner
    QCOMPARE(PixelAt(d, 20, 10), (std::array<uint8_t, 3>{255, 255, 255}));
    QCOMPARE(s.Mask.At(19, 20), kUntouched);  // left of the square
    QCOMPARE(s.Mask.At(40, 20), kUntouched);  // right edge exclusive
  }

  // A stamp partly past the drawing's edges marks only inside it and
  // leaves the drawing's size alone.
  void stampOnTheEdges() {
    RetouchBrushState& s = Retouch();
    rt::Form1.Image2 = test::FlatPicture(30, 20, clWhite);
    s.Settings.Size = 20;
    BeginStroke(s);
    StampAt(s, rt::Form1.Image2, 0, 0);
    StampAt(s, rt::Form1.Image2, 29, 19);
    QCOMPARE(rt::Form1.Image2.Width(), 30);
    QCOMPARE(s.Mask.At(0, 0), uint8_t(0));
    QCOMPARE(s.Mask.At(29, 19), uint8_t(0));
    const TRect r = MarkedBounds(s.Mask, 30, 20);
    QCOMPARE(r.Left, 0);
    QCOMPARE(r.Top, 0);
    QCOMPARE(r.Right, 30);
    QCOMPARE(r.Bottom, 20);
  }

  // The marks' bounding box widened by 10, clamped to the picture; right
  // and bottom exclusive, so the last marked row plus 10 is left out.
  void markedBounds_data() {
    QTest::addColumn<QRect>("marks");  // cells marked (inclusive rectangle)
    QTest::addColumn<QRect>("bounds");  // left, top, right, bottom as x, y, x2, y2
    QTest::newRow("inside") << QRect(QPoint(30, 40), QPoint(50, 45)) << QRect(QPoint(20, 30), QPoint(60, 55));
    QTest::newRow("along the left edge: left 0") << QRect(QPoint(3, 20), QPoint(5, 60))
                                                   << QRect(QPoint(0, 10), QPoint(15, 70));
    QTest::newRow("along the bottom edge: the height") << QRect(QPoint(20, 95), QPoint(40, 99))
                                                        << QRect(QPoint(10, 85), QPoint(50, 100));
    QTest::newRow("one cell in the last column") << QRect(QPoint(119, 0), QPoint(119, 0))
                                                 << QRect(QPoint(109, 0), QPoint(120, 10));
  }
  void markedBounds() {
    QFETCH(QRect, marks);
    QFETCH(QRect, bounds);
    RetouchMask m;
    m.Reset(120, 100);
    for (int x = marks.left(); x <= marks.right(); ++x)
      for (int y = marks.top(); y <= marks.bottom(); ++y) m.Lower(x, y, 10);
    const TRect r = MarkedBounds(m, 120, 100);
    QCOMPARE(QRect(QPoint(r.Left, r.Top), QPoint(r.Right, r.Bottom)), bounds);
  }

  void markedBoundsOfNoMarkIsEmpty() {
    RetouchMask m;
    m.Reset(50, 50);
    const TRect r = MarkedBounds(m, 50, 50);
    QVERIFY(r.Right <= r.Left || r.Bottom <= r.Top);
    RetouchMask none;
    const TRect n = MarkedBounds(none, 50, 50);
    QVERIFY(n.Right <= n.Left || n.Bottom <= n.Top);
  }

  // (d (255 - m) + a m) div 255 per channel, truncated.
  void blend_data() {
    QTest::addColumn<int>("a");
    QTest::addColumn<int>("d");
    QTest::addColumn<int>("m");
    QTest::addColumn<int>("out");
    QTest::newRow("untouched keeps the drawing") << 200 << 10 << 255 << 200;
    QTest::newRow("full strength takes the effect") << 200 << 10 << 0 << 10;
    QTest::newRow("half: (10 * 128 + 200 * 127) div 255") << 200 << 10 << 127 << 104;
    QTest::newRow("254: nearly the drawing") << 100 << 0 << 254 << 99;
  }
  void blend() {
    QFETCH(int, a);
    QFETCH(int, d);
    QFETCH(int, m);
    Bitmap drawing = test::FlatPicture(4, 4, TColor(a * 0x010101));
    const Bitmap D = test::FlatPicture(2, 2, TColor(d * 0x010101));
    RetouchMask mask;
    mask.Reset(4, 4);
    mask.Lower(2, 3, m);
    BlendThroughMask(drawing, Rect(2, 2, 4, 4), D, mask);
    QTEST(int(PixelAt(drawing, 2, 3)[1]), "out");
    QCOMPARE(int(PixelAt(drawing, 3, 3)[1]), a);  // no mark there
    QCOMPARE(int(PixelAt(drawing, 1, 3)[1]), a);  // outside the rectangle
  }

  // The source rectangle copied clipped: white where it runs past the
  // picture, the picture's pixels where it lies on it.
  void copyRectClipped() {
    const Bitmap pic = test::MakeTestPicture(20, 10);
    const Bitmap c = CopyRectClipped(pic, Rect(-5, 6, 10, 14));
    QCOMPARE(c.Width(), 15);
    QCOMPARE(c.Height(), 8);
    QCOMPARE(PixelAt(c, 0, 0), (std::array<uint8_t, 3>{255, 255, 255}));
    QCOMPARE(PixelAt(c, 5, 0), PixelAt(pic, 0, 6));
    QCOMPARE(PixelAt(c, 14, 3), PixelAt(pic, 9, 9));
    QCOMPARE(PixelAt(c, 14, 4), (std::array<uint8_t, 3>{255, 255, 255}));
    QCOMPARE(CopyRectClipped(pic, Rect(30, 30, 40, 35)).Width(), 10);
  }

  // A stroke over the left half changes only pixels inside its bounding
  // box, takes its tints away, and clears the mask.
  void strokeOverTheLeftHalf() {
    RetouchBrushState& s = Retouch();
    rt::Form1.Image1 = test::MakeTestPicture(120, 80);
    Bitmap drawing = rt::Form1.Image1;
    InvertBitmap(drawing);
    rt::Form1.Image2 = drawing;
    rt::Form4.EffectIndex = 19;  // vintage: a point operation, quick
    s.Settings.Size = 20;
    BeginStroke(s);
    for (int y = 10; y <= 70; y += 5) StampAt(s, rt::Form1.Image2, 25, y);
    const TRect box = MarkedBounds(s.Mask, 120, 80);
    QVERIFY(box.Left >= 5 && box.Right <= 46 && box.Top == 0 && box.Bottom == 80);
    QVERIFY(RenderStroke(s, StrokeEnd{25, 70, 0, 0}, {}));
    QVERIFY(SameOutside(rt::Form1.Image2, drawing, box));
    QVERIFY(ChangedInside(rt::Form1.Image2, drawing, box) > 400);
    QVERIFY(s.Mask.Untouched());
    QVERIFY(PixelAt(rt::Form1.Image2, 25, 40) != PixelAt(drawing, 25, 40));
  }

  // A stroke whose marks all miss the drawing renders nothing and leaves
  // the drawing as the stroke found it, tints gone.
  void strokeOutsideRendersNothing() {
    RetouchBrushState& s = Retouch();
    rt::Form1.Image1 = test::MakeTestPicture(40, 30);
    rt::Form1.Image2 = rt::Form1.Image1;
    const Bitmap before = rt::Form1.Image2;
    s.Settings.Size = 10;
    BeginStroke(s);
    bool called = false;
    QVERIFY(!RenderStroke(s, StrokeEnd{-50, -50, 0, 0}, [&] { called = true; }));
    QVERIFY(!called);
    QVERIFY(test::SamePixels(rt::Form1.Image2, before));
  }

  // A framed drawing (larger than the source both ways) takes the source
  // rectangle shifted by the offset: merge shows the source's pixels of
  // the shifted place.
  void framedDrawingShiftsTheSource() {
    RetouchBrushState& s = Retouch();
    rt::Form1.Image1 = test::MakeTestPicture(60, 40);
    rt::Form1.Image2 = test::FlatPicture(80, 60, clBlack);
    rt::Form4.EffectIndex = 14;  // the source with its finishing (none chosen)
    s.Settings.Size = 10;
    BeginStroke(s);
    QVERIFY(RenderStroke(s, StrokeEnd{40, 30, 10, 10}, {}));
    // The brush's middle at drawing (40, 30) shows source (30, 20).
    QCOMPARE(PixelAt(rt::Form1.Image2, 40, 30), PixelAt(rt::Form1.Image1, 30, 20));
    QCOMPARE(PixelAt(rt::Form1.Image2, 5, 5), (std::array<uint8_t, 3>{0, 0, 0}));
  }

  // Merge blends the source into the drawing's own rectangle.
  void mergeUsesTheDrawing() {
    RetouchBrushState& s = Retouch();
    rt::Form1.Image1 = test::FlatPicture(40, 40, clWhite);
    rt::Form1.Image2 = test::FlatPicture(40, 40, clBlack);
    rt::Form4.EffectIndex = 13;
    rt::Form4.TrackBar1.SetPositionSilently(127);
    s.Settings.Size = 10;
    BeginStroke(s);
    QVERIFY(RenderStroke(s, StrokeEnd{20, 20, 0, 0}, {}));
    const int g = PixelAt(rt::Form1.Image2, 20, 20)[1];
    QVERIFY2(g > 60 && g < 200, qPrintable(QString::number(g)));
  }

  // An error inside the effect leaves the drawing as the stroke found it
  // and the mask cleared.
  void errorInsideTheEffect() {
    RetouchBrushState& s = Retouch();
    rt::Form1.Image1 = test::MakeTestPicture(40, 30);
    rt::Form1.Image2 = rt::Form1.Image1;
    const Bitmap before = rt::Form1.Image2;
    s.Settings.Size = 10;
    BeginStroke(s);
    StampAt(s, rt::Form1.Image2, 10, 10);
    bool thrown = false;
    try {
      RenderStroke(s, StrokeEnd{12, 12, 0, 0}, [] { throw std::runtime_error("no memory"); });
    } catch (const std::runtime_error&) {
      thrown = true;
    }
    QVERIFY(thrown);
    QVERIFY(test::SamePixels(rt::Form1.Image2, before));
    QVERIFY(s.Mask.Untouched());
  }

  // Every effect under the brush on a small drawing: the painted area
  // changes, the rest of the drawing stays byte for byte.
  void everyEffectUnderTheBrush_data() {
    QTest::addColumn<int>("effect");
    for (int e = 0; e < rt::kEffectCount; ++e) QTest::newRow(qPrintable(QString("effect %1").arg(e))) << e;
  }
  void everyEffectUnderTheBrush() {
    QFETCH(int, effect);
    test::RecordingHost host;
    LoadBuiltinPictures();
    rt::Form1.ManualBrushMode = true;
    ParameterModel& params = TheParameterModel();
    ListBox1Click(params, RowOfEffect(effect));
    rt::Form2.StopRequested = false;
    rt::Form1.Image1 = test::MakeTestPicture(96, 72);
    Bitmap drawing = rt::Form1.Image1;
    InvertBitmap(drawing);
    rt::Form1.Image2 = drawing;
    RetouchBrushState& s = Retouch();
    s.Settings.Size = 30;
    BeginStroke(s);
    for (int x = 20; x <= 40; x += 4) StampAt(s, rt::Form1.Image2, x, 30);
    const TRect box = MarkedBounds(s.Mask, 96, 72);
    QVERIFY(RenderStroke(s, StrokeEnd{40, 30, 0, 0}, {}));
    QVERIFY(SameOutside(rt::Form1.Image2, drawing, box));
    QVERIFY2(ChangedInside(rt::Form1.Image2, drawing, Rect(25, 25, 35, 35)) > 50,
             qPrintable(QString("effect %1 left the brushed middle as it was").arg(effect)));
    QCOMPARE(rt::Form1.Image2.Width(), 96);
    QCOMPARE(rt::Form1.Image2.Height(), 72);
  }
};

QTEST_MAIN(RetouchBrushTest)
#include "retouch_brush_test.moc"
