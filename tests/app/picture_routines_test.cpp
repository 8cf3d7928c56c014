// The picture routines without widgets: swap, store and retrieve, putting
// the source back and resampling either picture, each with its view steps
// and history pushes in order, its guards and the painting-4 strokes of a
// source that changed size.
#include <QtTest>

#include "app/main/history.h"
#include "app/main/picture_routines.h"
#include "imaging/resample.h"
#include "effects/painting/painting4.h"
#include "imaging/runtime.h"

using namespace quill;
using namespace quill::app;

namespace {

constexpr TColor kYellow = RGB(255, 255, 0);

Bitmap Filled(int w, int h, TColor c) {
  Bitmap b(w, h);
  b.Fill(c);
  return b;
}

// Records what the routines ask of the window, in order.
class RecordingWindow : public PictureRoutineWindow {
 public:
  MainWindowModel model;
  QStringList calls;
  int zoom = 100;

  MainWindowModel& WindowModel() override { return model; }
  void SyncHistoryCommands() override {}
  void SyncStatusBar() override {}
  void RefreshDrawing() override {}
  void CenterImages() override { calls << "centre"; }
  void ImagesNaturalSize() override { calls << "natural"; }
  void ImagesStretched() override { calls << "stretched"; }
  int Zoom() const override { return zoom; }
  void SetZoom(int percent) override {
    if (percent != zoom) calls << QString("zoom %1").arg(percent);
    zoom = percent;
  }
  void PushHistory(int kind) override { calls << QString("push %1").arg(kind); }
  void ResetLivePreviewZoom() override { calls << "preview 100 %"; }
};

}  // namespace

class PictureRoutinesTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    rt::ResetRuntimeState();
    rt::Form1.Image1 = Filled(30, 20, clRed);
    rt::Form1.Image2 = Filled(50, 40, clBlue);
    rt::Form1.DrawingWidth = 50;
    rt::Form1.DrawingHeight = 40;
    rt::Form1.ImageDPI = 300;
  }
  void cleanup() { rt::ResetRuntimeState(); }

  // Swap at 40 %: the pictures and their sizes change places, the status
  // label names the new source, the drawing is a plain picture again, both
  // are pushed, the zoom comes back and the live preview starts over.
  void swapExchangesEverything() {
    RecordingWindow w;
    w.zoom = 40;
    w.model.SourceName = "photo.jpg";
    w.model.SourceWidth = 30;
    w.model.SourceHeight = 20;
    w.model.DrawingEffectName = "Painting 1";
    rt::Form1.Label4.Caption = "Painting 1   ";
    rt::Form4.PreviewLeft = 70;
    rt::Form4.PreviewTop = 9;
    rt::Form4.PreviewZoom = 40;
    swapimages(w);
    QCOMPARE(rt::Form1.Image1.Pixel(0, 0), clBlue);
    QCOMPARE(rt::Form1.Image2.Pixel(0, 0), clRed);
    QCOMPARE(QSize(w.model.SourceWidth, w.model.SourceHeight), QSize(50, 40));
    QCOMPARE(QSize(rt::Form1.DrawingWidth, rt::Form1.DrawingHeight), QSize(30, 20));
    QCOMPARE(QString::fromStdString(rt::Form1.Label1.Caption), QString("photo.jpg - 50x40 - 300 dpi"));
    QVERIFY(w.model.DrawingUnprocessed);
    QVERIFY(w.model.DrawingEffectName.empty());
    QVERIFY(rt::Form1.Label4.Caption.empty());
    QCOMPARE(w.calls, QStringList({"zoom 100", "natural", "stretched", "centre", "push 1", "push 2", "zoom 40",
                                   "preview 100 %"}));
    QCOMPARE(QPoint(rt::Form4.PreviewLeft, rt::Form4.PreviewTop), QPoint(0, 0));
    QCOMPARE(rt::Form4.PreviewZoom, 100);
  }

  // Swapping twice gives back both pictures byte for byte.
  void swapTwiceRestores() {
    RecordingWindow w;
    rt::Form1.Image1.SetPixel(3, 4, clLime);
    const Bitmap source = rt::Form1.Image1, drawing = rt::Form1.Image2;
    swapimages(w);
    swapimages(w);
    QVERIFY(BitmapsEqual(rt::Form1.Image1, source));
    QVERIFY(BitmapsEqual(rt::Form1.Image2, drawing));
  }

  void swapNothingWhileBusy() {
    RecordingWindow w;
    rt::Form1.Busy = true;
    swapimages(w);
    QCOMPARE(rt::Form1.Image1.Pixel(0, 0), clRed);
    QVERIFY(w.calls.isEmpty());
  }

  // Store keeps a copy (a later change of the picture does not reach it);
  // retrieve puts it on either side by a case-blind name, with the sizes.
  void storeAndRetrieve_data() {
    QTest::addColumn<QString>("side");
    QTest::addColumn<int>("changed");  // 0 nothing, 1 source, 2 drawing
    QTest::newRow("left") << "left" << 1;
    QTest::newRow("LEFT in capitals") << "LEFT" << 1;
    QTest::newRow("right") << "Right" << 2;
    QTest::newRow("any other side does nothing") << "middle" << 0;
    QTest::newRow("an empty side does nothing") << "" << 0;
  }
  void storeAndRetrieve() {
    QFETCH(QString, side);
    QFETCH(int, changed);
    RecordingWindow w;
    w.model.SourceName = "photo.jpg";
    StoredPicture store;
    Bitmap kept = Filled(12, 8, kYellow);
    Storeimage(store, kept);
    kept.Fill(clBlack);
    Retrieveimage(w, store, side.toStdString());
    QCOMPARE(rt::Form1.Image1.Pixel(0, 0), changed == 1 ? kYellow : clRed);
    QCOMPARE(rt::Form1.Image2.Pixel(0, 0), changed == 2 ? kYellow : clBlue);
    if (changed == 1) {
      QCOMPARE(QSize(w.model.SourceWidth, w.model.SourceHeight), QSize(12, 8));
      QCOMPARE(QString::fromStdString(rt::Form1.Label1.Caption), QString("photo.jpg - 12x8 - 300 dpi"));
    }
    if (changed == 2) QCOMPARE(QSize(rt::Form1.DrawingWidth, rt::Form1.DrawingHeight), QSize(12, 8));
    const QStringList pushed = changed ? QStringList{QString("push %1").arg(changed)} : QStringList{};
    QCOMPARE(w.calls.filter("push"), pushed);
  }

  // Nothing is kept before the first store: retrieving changes nothing.
  void retrieveWithNothingStored() {
    RecordingWindow w;
    Retrieveimage(w, StoredPicture{}, "left");
    QCOMPARE(rt::Form1.Image1.Pixel(0, 0), clRed);
    QVERIFY(w.calls.isEmpty());
  }

  // Putting the source back: a 24-bit copy, sizes and label, history kind 1.
  void restoreSource() {
    RecordingWindow w;
    w.zoom = 250;
    w.model.SourceName = "start.png";
    Bitmap start = Filled(16, 9, clGreen);
    start.SetPixelFormat(PixelFormat::pf32bit);
    RestoreSourceBitmap(w, start);
    QCOMPARE(rt::Form1.Image1.Format(), PixelFormat::pf24bit);
    QCOMPARE(rt::Form1.Image1.Pixel(15, 8), clGreen);
    QCOMPARE(QSize(w.model.SourceWidth, w.model.SourceHeight), QSize(16, 9));
    QCOMPARE(QString::fromStdString(rt::Form1.Label1.Caption), QString("start.png - 16x9 - 300 dpi"));
    QCOMPARE(w.calls, QStringList({"zoom 100", "natural", "stretched", "centre", "push 1"}));
  }

  // Resampling: under 2 pixels either way changes no picture (the view
  // stays at 100 % and natural size, nothing is pushed); otherwise the
  // picture takes the size, the source with its preview corner and the
  // opened file's path in the label.
  void resize_data() {
    QTest::addColumn<bool>("left");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<QSize>("size");  // of the picture resized
    QTest::newRow("source to 400 x 300") << true << 400 << 300 << QSize(400, 300);
    QTest::newRow("source to 2 x 2") << true << 2 << 2 << QSize(2, 2);
    QTest::newRow("source width 1") << true << 1 << 400 << QSize(30, 20);
    QTest::newRow("source height 0") << true << 400 << 0 << QSize(30, 20);
    QTest::newRow("drawing to 90 x 60") << false << 90 << 60 << QSize(90, 60);
    QTest::newRow("drawing width -5") << false << -5 << 60 << QSize(50, 40);
  }
  void resize() {
    QFETCH(bool, left);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(QSize, size);
    RecordingWindow w;
    w.zoom = 60;
    w.model.SourcePath = "/pictures/photo.jpg";
    w.model.SourceName = "photo.jpg";
    rt::Form1.Label1.Caption = "before";
    rt::Form4.PreviewLeft = rt::Form4.PreviewTop = 5;
    left ? resizeleftimage(w, width, height) : resizerightimage(w, width, height);
    const Bitmap& resized = left ? rt::Form1.Image1 : rt::Form1.Image2;
    const bool done = width >= 2 && height >= 2;
    QCOMPARE(QSize(resized.Width(), resized.Height()), size);
    QCOMPARE(resized.Pixel(size.width() - 1, size.height() - 1), left ? clRed : clBlue);
    QStringList calls{"zoom 100", "natural"};
    if (done) calls << "stretched" << "centre" << (left ? "push 1" : "push 2");
    QCOMPARE(w.calls, calls);
    if (left && done) {
      QCOMPARE(QSize(w.model.SourceWidth, w.model.SourceHeight), size);
      QCOMPARE(rt::Form4.PreviewLeft, width <= 200 ? 0 : width / 2 - 100);
      QCOMPARE(rt::Form4.PreviewTop, 0);
      QCOMPARE(QString::fromStdString(rt::Form1.Label1.Caption),
               QString("/pictures/photo.jpg - %1x%2 - 300 dpi").arg(width).arg(height));
    } else {
      QCOMPARE(QString::fromStdString(rt::Form1.Label1.Caption), QString("before"));
      QCOMPARE(rt::Form4.PreviewLeft, 5);
    }
    if (!left && done) QCOMPARE(QSize(rt::Form1.DrawingWidth, rt::Form1.DrawingHeight), size);
  }

  // A source opened otherwise than by the Open dialog keeps its label.
  void resizeWithoutOpenedFileKeepsLabel() {
    RecordingWindow w;
    rt::Form1.Label1.Caption = "pasted";
    resizeleftimage(w, 10, 10);
    QCOMPARE(QString::fromStdString(rt::Form1.Label1.Caption), QString("pasted"));
  }

  // The painting-4 strokes belong to a source of one size: a routine that
  // changes the source's size forgets them and hides the HD and SVG
  // buttons; one that keeps the size keeps them.
  void strokesFollowTheSourceSize_data() {
    QTest::addColumn<QString>("routine");
    QTest::addColumn<bool>("kept");
    QTest::newRow("swap of pictures of different sizes") << "swap" << false;
    QTest::newRow("resize of the source") << "resize left" << false;
    QTest::newRow("resize of the drawing") << "resize right" << true;
    QTest::newRow("source put back at its size") << "restore same" << true;
    QTest::newRow("source put back at another size") << "restore other" << false;
  }
  void strokesFollowTheSourceSize() {
    QFETCH(QString, routine);
    QFETCH(bool, kept);
    RecordingWindow w;
    rt::RecordedStrokes.resize(3);
    rt::Form1.SVGMemo = {"<polygon />"};
    rt::Form4.Image12.Visible = rt::Form4.Image13.Visible = true;
    if (routine == "swap") swapimages(w);
    if (routine == "resize left") resizeleftimage(w, 60, 40);
    if (routine == "resize right") resizerightimage(w, 60, 40);
    if (routine == "restore same") RestoreSourceBitmap(w, Filled(30, 20, clGreen));
    if (routine == "restore other") RestoreSourceBitmap(w, Filled(31, 20, clGreen));
    QCOMPARE(rt::RecordedStrokes.size(), kept ? size_t(3) : size_t(0));
    QCOMPARE(rt::Form1.SVGMemo.size(), kept ? size_t(1) : size_t(0));
    QCOMPARE(rt::Form4.Image12.Visible, kept);
    QCOMPARE(rt::Form4.Image13.Visible, kept);
  }
};

QTEST_GUILESS_MAIN(PictureRoutinesTest)
#include "picture_routines_test.moc"
