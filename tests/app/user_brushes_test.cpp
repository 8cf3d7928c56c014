// User brushes without a window: the painting-11 atlas (sizes, placement,
// the 240 cap), the single brush of paintings 7 and 8, the content box and
// the optimiser of painting 4, and the files that are refused.
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>

#include "app/parameters/user_brushes.h"
#include "imaging/codecs.h"
#include "imaging/runtime.h"

using namespace quill;
using namespace quill::app;

namespace {

// A 32-bit picture, transparent, with an opaque black block.
Bitmap Block(int w, int h, int x0, int y0, int x1, int y1) {
  Bitmap b(w, h, PixelFormat::pf32bit);
  for (int y = 0; y < h; ++y) {
    uint8_t* p = b.ScanLine(y);
    for (int x = 0; x < w; ++x, p += 4) {
      const bool in = x >= x0 && x < x1 && y >= y0 && y < y1;
      p[0] = p[1] = p[2] = 0;
      p[3] = in ? 255 : 0;
    }
  }
  return b;
}

// A brush frame holding a bar through its centre, tilted by Degrees (y
// downwards), 20 pixels thick.
Bitmap TiltedBar(double Degrees) {
  Bitmap b(kPainting4BrushWidth, kPainting4BrushHeight, PixelFormat::pf32bit);
  const double a = Degrees * M_PI / 180.0;
  const double cx = b.Width() / 2.0, cy = b.Height() / 2.0;
  for (int y = 0; y < b.Height(); ++y) {
    uint8_t* p = b.ScanLine(y);
    for (int x = 0; x < b.Width(); ++x, p += 4) {
      const double along = (x - cx) * std::cos(a) + (y - cy) * std::sin(a);
      const double across = -(x - cx) * std::sin(a) + (y - cy) * std::cos(a);
      p[0] = p[1] = p[2] = 0;
      p[3] = (std::abs(across) < 10 && std::abs(along) < 120) ? 255 : 0;
    }
  }
  return b;
}

QString WritePng(const QTemporaryDir& dir, const QString& name, const Bitmap& picture) {
  std::vector<uint8_t> bytes;
  std::string error;
  if (!EncodePng(picture, bytes, &error)) qFatal("%s", error.c_str());
  const QString path = dir.filePath(name);
  if (!WriteFileAtomically(path.toStdString(), bytes, &error)) qFatal("%s", error.c_str());
  return path;
}

}  // namespace

class UserBrushesTest : public QObject {
  Q_OBJECT

 private slots:
  void cleanup() { SetPixelBudget(rt_budget_); }
  void initTestCase() { rt_budget_ = PixelBudget(); }

  // The atlas: two cell rows for 8 files, 30 rows from 240 on, never more
  // than 240 brushes.
  void atlasSizes_data() {
    QTest::addColumn<int>("files");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("count");
    QTest::newRow("one") << 1 << 256 << 1;
    QTest::newRow("eight: the second row empty") << 8 << 512 << 8;
    QTest::newRow("nine") << 9 << 512 << 9;
    QTest::newRow("239") << 239 << 7680 << 239;
    QTest::newRow("240") << 240 << 7680 << 240;
    QTest::newRow("300: the first 240") << 300 << 7680 << 240;
  }
  void atlasSizes() {
    QFETCH(int, files);
    QFETCH(int, height);
    QFETCH(int, count);
    QCOMPARE(AtlasHeight(files), height);
    QTemporaryDir dir;
    const QString small = WritePng(dir, "b.png", Block(12, 12, 2, 2, 10, 10));
    std::vector<std::string> names(static_cast<size_t>(files), small.toStdString());
    Bitmap atlas;
    int placed = -1;
    std::string error;
    int pumps = 0;
    QVERIFY2(BuildBrushAtlas(names, atlas, placed, &error, [&] { ++pumps; }), error.c_str());
    QCOMPARE(atlas.Width(), 2048);
    QCOMPARE(atlas.Height(), height);
    QCOMPARE(atlas.Format(), PixelFormat::pf32bit);
    QCOMPARE(placed, count);
    QCOMPARE(pumps, count);
    // The last brush placed is in column k mod 8, row k div 8; the cell
    // after it is empty.
    const int k = count - 1;
    QCOMPARE(int(atlas.Alpha(256 * (k % 8) + 128, 256 * (k / 8) + 128)), 255);
    QCOMPARE(int(atlas.Alpha(256 * (k % 8) + 2, 256 * (k / 8) + 2)), 0);
    if (count < 240) QCOMPARE(int(atlas.Alpha(256 * (count % 8) + 128, 256 * (count / 8) + 128)), 0);
  }

  // The largest size of the same proportions, centred in the cell.
  void atlasPlacement_data() {
    QTest::addColumn<int>("w");
    QTest::addColumn<int>("h");
    QTest::addColumn<QRect>("placed");
    QTest::newRow("wide") << 600 << 300 << QRect(0, 64, 256, 128);
    QTest::newRow("tall") << 300 << 600 << QRect(64, 0, 128, 256);
    QTest::newRow("square, small") << 16 << 16 << QRect(0, 0, 256, 256);
    QTest::newRow("a line") << 1000 << 1 << QRect(0, 128, 256, 0);
  }
  void atlasPlacement() {
    QFETCH(int, w);
    QFETCH(int, h);
    QFETCH(QRect, placed);
    const CellPlacement p = AtlasCellPlacement(w, h);
    QCOMPARE(p.Left, placed.left());
    QCOMPARE(p.Width, placed.width() == 0 ? 1 : placed.width());  // never under one pixel
    QCOMPARE(p.Height, placed.height() == 0 ? 1 : placed.height());
    if (placed.height() > 0) QCOMPARE(p.Top, placed.top());
  }

  // A 600 x 300 PNG lands as 256 x 128 at (0, 64) of its cell.
  void atlasCellContent() {
    QTemporaryDir dir;
    const QString path = WritePng(dir, "wide.png", Block(600, 300, 0, 0, 600, 300));
    Bitmap atlas;
    int placed = 0;
    std::string error;
    QVERIFY(BuildBrushAtlas({path.toStdString()}, atlas, placed, &error));
    QCOMPARE(int(atlas.Alpha(0, 63)), 0);
    QCOMPARE(int(atlas.Alpha(0, 64)), 255);
    QCOMPARE(int(atlas.Alpha(255, 191)), 255);
    QCOMPARE(int(atlas.Alpha(255, 192)), 0);
    QCOMPARE(int(atlas.Alpha(256, 100)), 0);  // the next cell
  }

  // A file that is not a PNG stops the atlas with a message naming it; the
  // atlas in use stays.
  void atlasRefusesWhatIsNoPng() {
    QTemporaryDir dir;
    const QString good = WritePng(dir, "good.png", Block(20, 20, 0, 0, 20, 20));
    const QString bad = dir.filePath("photo.png");
    {
      std::vector<uint8_t> jpeg;
      std::string error;
      QVERIFY(EncodeJpeg(Bitmap(30, 30), 90, jpeg, &error));
      QVERIFY(WriteFileAtomically(bad.toStdString(), jpeg, &error));
    }
    Bitmap atlas(7, 7);
    int placed = 3;
    std::string error;
    QVERIFY(!BuildBrushAtlas({good.toStdString(), bad.toStdString()}, atlas, placed, &error));
    QVERIFY2(error.find("\"" + bad.toStdString() + "\"") != std::string::npos, error.c_str());
    QCOMPARE(atlas.Width(), 7);
    QCOMPARE(placed, 3);
  }

  // The single brush: a white square 1.42 times the longer side with the
  // picture in its middle.
  void singleBrush() {
    Bitmap picture(100, 50);
    picture.Fill(static_cast<TColor>(0x204080));
    Bitmap brush;
    QVERIFY(MakeSingleCustomBrush(picture, brush));
    QCOMPARE(brush.Width(), 142);
    QCOMPARE(brush.Height(), 142);
    QCOMPARE(brush.Format(), PixelFormat::pf24bit);
    QCOMPARE(brush.Pixel(21, 46), static_cast<TColor>(0x204080));
    QCOMPARE(brush.Pixel(120, 95), static_cast<TColor>(0x204080));
    QCOMPARE(brush.Pixel(20, 46), clWhite);
    QCOMPARE(brush.Pixel(21, 45), clWhite);
    QCOMPARE(brush.Pixel(121, 95), clWhite);
    QCOMPARE(brush.Pixel(120, 96), clWhite);
    // 1 x 1 gives 1 x 1.
    QVERIFY(MakeSingleCustomBrush(Bitmap(1, 1), brush));
    QCOMPARE(brush.Width(), 1);
    // A picture whose square would be over the pixel budget changes nothing.
    SetPixelBudget(100 * 100);
    Bitmap kept(3, 3);
    QVERIFY(!MakeSingleCustomBrush(Bitmap(90, 90), kept));
    QCOMPARE(kept.Width(), 3);
  }

  // The single brush is decoded by its extension; the codecs' limits hold.
  void singleBrushFiles() {
    QTemporaryDir dir;
    const QString png = WritePng(dir, "p.PNG", Block(40, 20, 0, 0, 40, 20));
    Bitmap out;
    std::string error;
    QVERIFY2(ReadSingleBrushPicture(png.toStdString(), out, &error), error.c_str());
    QCOMPARE(out.Width(), 40);
    QCOMPARE(out.Format(), PixelFormat::pf24bit);
    // A PNG named .bmp is read as BMP, which it is not.
    QVERIFY(QFile::copy(png, dir.filePath("p.bmp")));
    const std::string bmp = dir.filePath("p.bmp").toStdString();
    QVERIFY(!ReadSingleBrushPicture(bmp, out, &error));
    QVERIFY2(error.find("\"" + bmp + "\"") != std::string::npos, error.c_str());
    // Over the pixel budget: the out-of-memory message, nothing changed.
    SetPixelBudget(20 * 20);
    QVERIFY(!ReadSingleBrushPicture(png.toStdString(), out, &error));
    QVERIFY2(error.find(kNotEnoughMemoryMsg) != std::string::npos, error.c_str());
    QVERIFY(!ReadBrushPng(png.toStdString(), out, &error));
    QVERIFY2(error.find(kNotEnoughMemoryMsg) != std::string::npos, error.c_str());
    QCOMPARE(out.Width(), 40);
  }

  // The content box: the first filled line from each side (alpha adding
  // up to 2500), the whole picture when none.
  void contentBox() {
    const ContentBox b = BrushContentBox(Block(40, 20, 5, 4, 35, 16));
    QCOMPARE(b.Left, 5);
    QCOMPARE(b.Top, 4);
    QCOMPARE(b.Right, 34);
    QCOMPARE(b.Bottom, 15);
    // Rows of 9 opaque pixels add up to 2295: not filled.
    const ContentBox thin = BrushContentBox(Block(40, 20, 0, 0, 9, 20));
    QCOMPARE(thin.Top, 0);
    QCOMPARE(thin.Bottom, 19);
    const ContentBox none = BrushContentBox(Block(40, 20, 0, 0, 0, 0));
    QCOMPARE(none.Left, 0);
    QCOMPARE(none.Top, 0);
    QCOMPARE(none.Right, 39);
    QCOMPARE(none.Bottom, 19);
    // Row 0 and the last row are never content edges.
    QCOMPARE(BrushContentBox(Block(40, 20, 0, 0, 40, 20)).Top, 1);
  }

  // A box of no width or height still cuts one column or row.
  void emptyCutKeepsOnePixel() {
    Bitmap frame(8, 4, PixelFormat::pf32bit);
    const Bitmap t = Block(10, 10, 5, 0, 6, 10);
    CutContentInto(t, ContentBox{5, 3, 5, 3}, frame);
    QCOMPARE(int(frame.Alpha(0, 0)), 255);
    QCOMPARE(int(frame.Alpha(7, 3)), 255);
  }

  // The optimiser: a tilted bar comes out lying flat and filling much more
  // of its frame; a brush that fills its frame keeps angle 0 (90 degrees
  // fills it as well, and the smaller angle wins the tie); a transparent
  // brush gives the same count everywhere and stays at 0. Every trial is
  // shown, and the result is the same on every run.
  void optimiser() {
    for (bool plgBlt : {false, true}) {
      Bitmap bar = TiltedBar(30);
      const int before = CountCoveredPixels(bar);
      int trials = 0;
      const int angle = OptimiseBrush(bar, clGray, plgBlt, [&](const Bitmap& f) {
        QCOMPARE(f.Width(), 512);
        QCOMPARE(f.Height(), 256);
        ++trials;
      });
      QCOMPARE(trials, 91);
      QVERIFY2(std::abs(angle - 30) <= 4 || std::abs(angle - 150) <= 4, qPrintable(QString::number(angle)));
      QVERIFY(angle % 2 == 0);
      QCOMPARE(bar.Width(), 512);
      QCOMPARE(bar.Height(), 256);
      QVERIFY2(CountCoveredPixels(bar) > 4 * before, qPrintable(QString::number(CountCoveredPixels(bar))));
      Bitmap again = TiltedBar(30);
      QCOMPARE(OptimiseBrush(again, clGray, plgBlt), angle);
      QVERIFY(std::equal(bar.Bits(), bar.Bits() + bar.Stride() * 256, again.Bits()));

      Bitmap full = Block(512, 256, 0, 0, 512, 256);
      QCOMPARE(OptimiseBrush(full, clGray, plgBlt), 0);
      Bitmap clear = Block(512, 256, 0, 0, 0, 0);
      QCOMPARE(OptimiseBrush(clear, clGray, plgBlt), 0);
      QCOMPARE(CountCoveredPixels(clear), 0);
    }
  }

  // A painting-4 brush keeps the file's alpha, scaled into 512 x 256.
  void painting4BrushFromFile() {
    QTemporaryDir dir;
    const QString path = WritePng(dir, "stroke.png", Block(100, 40, 50, 0, 100, 40));
    Bitmap picture;
    std::string error;
    QVERIFY2(ReadBrushPng(path.toStdString(), picture, &error), error.c_str());
    const Bitmap brush = MakePainting4Brush(picture);
    QCOMPARE(brush.Width(), 512);
    QCOMPARE(brush.Height(), 256);
    QCOMPARE(int(brush.Alpha(255, 100)), 0);
    QCOMPARE(int(brush.Alpha(256, 100)), 255);
    // An opaque PNG comes out opaque.
    Bitmap opaque(10, 10);
    const QString flat = WritePng(dir, "flat.png", opaque);
    QVERIFY(ReadBrushPng(flat.toStdString(), picture, &error));
    QCOMPARE(picture.Format(), PixelFormat::pf32bit);
    QCOMPARE(int(picture.Alpha(5, 5)), 255);
  }

 private:
  int64_t rt_budget_ = 0;
};

QTEST_GUILESS_MAIN(UserBrushesTest)
#include "user_brushes_test.moc"
