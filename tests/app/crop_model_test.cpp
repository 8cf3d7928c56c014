// Cropping without widgets: the rectangle a release keeps (the corner rules,
// the picture's edges, the zoom), the selection drawn into the picture and
// taken out again without a trace, edge scrolling, and where the full-screen
// view puts a picture.
#include <QtTest>

#include "app/main/crop_model.h"

using namespace quill;
using namespace quill::app;

Q_DECLARE_METATYPE(quill::app::PaneRect)

namespace {

// A picture whose every pixel differs from its neighbours.
Bitmap Pattern(int w, int h) {
  Bitmap b(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b.SetPixel(x, y, static_cast<TColor>(((x * 9 + 3) & 0xFF) | (((y * 13 + 5) & 0xFF) << 8) | ((x * y % 251) << 16)));
  return b;
}

bool SameBytes(const Bitmap& a, const Bitmap& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height() || a.Format() != b.Format()) return false;
  for (int y = 0; y < a.Height(); ++y)
    if (std::memcmp(a.ScanLine(y), b.ScanLine(y), static_cast<size_t>(a.Width() * a.BytesPerPixel())) != 0)
      return false;
  return true;
}

// The pixels where two pictures of one size differ, as a bounding box
// (empty when none).
QRect Changed(const Bitmap& a, const Bitmap& b) {
  QRect box;
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x)
      if (a.Pixel(x, y) != b.Pixel(x, y)) box |= QRect(x, y, 1, 1);
  return box;
}

}  // namespace

class CropModelTest : public QObject {
  Q_OBJECT

 private slots:
  // The corner rules on a 100 x 80 picture: a release keeps from the first
  // corner to the pointer's pixel inclusive; a drag towards the top left
  // keeps one pixel further left (the rule as it always was); the picture's
  // last column and row can be kept.
  void cornerTable_data() {
    QTest::addColumn<int>("startX");  // the press, control pixels
    QTest::addColumn<int>("startY");
    QTest::addColumn<int>("x");       // the release, control pixels
    QTest::addColumn<int>("y");
    QTest::addColumn<int>("zoom");
    QTest::addColumn<QRect>("kept");  // left, top, width, height
    QTest::newRow("left to right, columns 10 to 30 keep 21") << 10 << 5 << 30 << 20 << 100 << QRect(10, 5, 21, 16);
    QTest::newRow("right to left, 30 to 10 keeps 9 .. 29") << 30 << 5 << 10 << 20 << 100 << QRect(9, 5, 21, 16);
    QTest::newRow("bottom to top likewise") << 10 << 40 << 30 << 20 << 100 << QRect(10, 19, 21, 21);
    QTest::newRow("a click keeps its pixel") << 40 << 40 << 40 << 40 << 100 << QRect(40, 40, 1, 1);
    QTest::newRow("a click on the last column keeps it") << 99 << 10 << 99 << 10 << 100 << QRect(99, 10, 1, 1);
    QTest::newRow("a click on the last row keeps it") << 10 << 79 << 10 << 79 << 100 << QRect(10, 79, 1, 1);
    QTest::newRow("dragged past the right and bottom edges") << 60 << 50 << 180 << 120 << 100 << QRect(60, 50, 40, 30);
    QTest::newRow("dragged past the left and top edges") << 30 << 20 << -40 << -9 << 100 << QRect(0, 0, 30, 20);
    QTest::newRow("zoom 50 %: control pixels are doubled") << 20 << 10 << 30 << 25 << 50 << QRect(40, 20, 21, 31);
    QTest::newRow("zoom 50 %, past the edge: up to the last column") << 20 << 10 << 75 << 25 << 50 << QRect(40, 20, 60, 31);
    QTest::newRow("zoom 300 %: a third, truncated") << 31 << 62 << 59 << 89 << 300 << QRect(10, 20, 10, 10);
  }
  void cornerTable() {
    QFETCH(int, startX);
    QFETCH(int, startY);
    QFETCH(int, x);
    QFETCH(int, y);
    QFETCH(int, zoom);
    QFETCH(QRect, kept);
    const CropRectangle r =
        CropRectangleOnRelease(PicturePixel(startX, zoom), PicturePixel(startY, zoom), x, y, zoom, 100, 80);
    QCOMPARE(QRect(r.Left, r.Top, r.Width(), r.Height()), kept);
    QVERIFY(!r.Empty());
  }

  // Nothing to keep counts as Cancel: a first corner outside the picture
  // (which the panes cannot give) leaves under one pixel.
  void underOnePixelIsEmpty() {
    QVERIFY(CropRectangleOnRelease(100, 10, 100, 20, 100, 100, 80).Empty());
    QVERIFY(CropRectangleOnRelease(10, 80, 20, 80, 100, 100, 80).Empty());
    QVERIFY(!CropRectangleOnRelease(99, 79, 99, 79, 100, 100, 80).Empty());
  }

  // While the drag moves, only the selection and its outline differ from
  // the picture: lighter inside, black and white dots on its border; the
  // previous selection leaves no trace; the release puts back every byte.
  void selectionDrawnAndTakenOut() {
    const Bitmap original = Pattern(40, 30);
    Bitmap picture = original;
    CropSelection s;
    BeginCropSelection(s, picture, 5, 4, 100);
    QVERIFY(s.Active());
    QVERIFY(SameBytes(picture, original));  // the press draws nothing

    DrawCropSelection(s, picture, 20, 15, 100);
    QCOMPARE(Changed(picture, original), QRect(QPoint(5, 4), QPoint(20, 15)));
    // Inside: lightened 55 % toward white.
    const TColor o = original.Pixel(10, 10), p = picture.Pixel(10, 10);
    for (int shift : {0, 8, 16}) {
      const int c = (o >> shift) & 0xFF;
      QCOMPARE(int((p >> shift) & 0xFF), c + 55 * (255 - c) / 100);
    }
    // The outline's first dots are black, then white, three pixels each.
    QCOMPARE(picture.Pixel(5, 4), TColor(0));
    QCOMPARE(picture.Pixel(7, 4), TColor(0));
    QCOMPARE(picture.Pixel(8, 4), TColor(0xFFFFFF));

    // A smaller selection erases the larger one.
    DrawCropSelection(s, picture, 9, 8, 100);
    QCOMPARE(Changed(picture, original), QRect(QPoint(5, 4), QPoint(9, 8)));
    // Towards the top left of the first corner, and past the picture's edge.
    DrawCropSelection(s, picture, -30, -30, 100);
    QCOMPARE(Changed(picture, original), QRect(QPoint(0, 0), QPoint(5, 4)));
    DrawCropSelection(s, picture, 300, 300, 100);
    QCOMPARE(Changed(picture, original), QRect(QPoint(5, 4), QPoint(39, 29)));

    EndCropSelection(s, picture);
    QVERIFY(SameBytes(picture, original));
    QVERIFY(!s.Active());
    QVERIFY(s.CropFaded.Empty());
  }

  // At 50 % the selection lies at twice the pointer's control position.
  void selectionAtHalfZoom() {
    const Bitmap original = Pattern(40, 30);
    Bitmap picture = original;
    CropSelection s;
    BeginCropSelection(s, picture, 2, 3, 50);
    QCOMPARE(QPoint(s.CropStartX, s.CropStartY), QPoint(4, 6));
    DrawCropSelection(s, picture, 10, 7, 50);
    QCOMPARE(Changed(picture, original), QRect(QPoint(4, 6), QPoint(20, 14)));
    EndCropSelection(s, picture);
    QVERIFY(SameBytes(picture, original));
  }

  // Moves and releases before any press change nothing.
  void nothingBeforeAPress() {
    const Bitmap original = Pattern(10, 10);
    Bitmap picture = original;
    CropSelection s;
    DrawCropSelection(s, picture, 5, 5, 100);
    EndCropSelection(s, picture);
    QVERIFY(SameBytes(picture, original));
  }

  // Edge scrolling in a 300-pixel pane: the pictures move 4 pixels towards
  // the pointer's border while they reach past it.
  void edgeScroll_data() {
    QTest::addColumn<int>("pointer");
    QTest::addColumn<int>("position");  // the picture's left (or top)
    QTest::addColumn<int>("extent");    // its displayed width (or height)
    QTest::addColumn<int>("step");
    QTest::newRow("near the start, picture past it") << 9 << -50 << 600 << 4;
    QTest::newRow("near the start, picture inside") << 9 << 0 << 600 << 0;
    QTest::newRow("10 px from the start is not near") << 10 << -50 << 600 << 0;
    QTest::newRow("outside the pane at the start") << -40 << -1 << 600 << 4;
    QTest::newRow("near the end, picture past it") << 291 << -50 << 600 << -4;
    QTest::newRow("near the end, picture's end on the border") << 291 << -300 << 600 << 0;
    QTest::newRow("10 px from the end is not near") << 290 << -50 << 600 << 0;
    QTest::newRow("a small picture never scrolls") << 295 << 100 << 100 << 0;
    QTest::newRow("middle of the pane") << 150 << -50 << 600 << 0;
  }
  void edgeScroll() {
    QFETCH(int, pointer);
    QFETCH(int, position);
    QFETCH(int, extent);
    QTEST(EdgeScrollStep(pointer, 300, position, extent), "step");
  }

  // The full-screen fit on a 1920 x 1080 screen (and a portrait one).
  void fullScreenFit_data() {
    QTest::addColumn<int>("screenW");
    QTest::addColumn<int>("screenH");
    QTest::addColumn<int>("w");
    QTest::addColumn<int>("h");
    QTest::addColumn<PaneRect>("rect");
    QTest::newRow("the screen's proportions fill it") << 1920 << 1080 << 800 << 450 << PaneRect{0, 0, 1920, 1080};
    QTest::newRow("less than 0.2 apart fills it too") << 1920 << 1080 << 1600 << 1000 << PaneRect{0, 0, 1920, 1080};
    QTest::newRow("wide: full width, centred vertically")
        << 1920 << 1080 << 2000 << 800 << PaneRect{0, 156, 1920, 768};
    QTest::newRow("4:3: too high at full width, so full height")
        << 1920 << 1080 << 1200 << 900 << PaneRect{242, 0, 1436, 1080};
    QTest::newRow("portrait: full height, centred horizontally")
        << 1920 << 1080 << 600 << 800 << PaneRect{555, 0, 810, 1080};
    QTest::newRow("square counts as portrait") << 1920 << 1080 << 500 << 500 << PaneRect{420, 0, 1080, 1080};
    QTest::newRow("portrait screen: too wide at full height, so full width")
        << 1080 << 1920 << 900 << 1000 << PaneRect{0, 361, 1080, 1198};
    QTest::newRow("one column keeps one pixel") << 1920 << 1080 << 1 << 400 << PaneRect{960, 0, 1, 1080};
    QTest::newRow("one row keeps one pixel") << 1920 << 1080 << 400 << 1 << PaneRect{0, 540, 1920, 1};
    QTest::newRow("no picture: the screen, no division") << 1920 << 1080 << 0 << 0 << PaneRect{0, 0, 1920, 1080};
  }
  void fullScreenFit() {
    QFETCH(int, screenW);
    QFETCH(int, screenH);
    QFETCH(int, w);
    QFETCH(int, h);
    QTEST(FullScreenPictureRect(screenW, screenH, w, h), "rect");
  }
};

QTEST_GUILESS_MAIN(CropModelTest)
#include "crop_model_test.moc"
