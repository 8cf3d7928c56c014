// The two small windows of the parameters window: the effect thumbnail
// popup (its fade on a fake clock, its 31 built-in thumbnails, the keys it
// hands on) and the busy spinner (the order of its frames, the cell it
// copies, closing itself once the parameters window is gone).
#include <QKeyEvent>
#include <QSet>
#include <QtTest>

#include "app/eventloop/armable_timer.h"
#include "app/parameters/effect_table.h"
#include "app/parameters/loader_window.h"
#include "app/parameters/thumbnail_window.h"
#include "imaging/runtime.h"

using namespace quill;
using namespace quill::app;

namespace {

// Records the keys it receives.
class KeySink : public QWidget {
 public:
  QList<int> keys;

 protected:
  void keyPressEvent(QKeyEvent* e) override { keys << e->key(); }
};

// Two cells of the spinner's strip hold the same picture.
bool SameCells(const Bitmap& strip, int a, int b) {
  for (int y = 0; y < kSpinnerSide; ++y) {
    const uint8_t* row = strip.ScanLine(y);
    if (std::memcmp(row + static_cast<size_t>(a) * kSpinnerSide * 4, row + static_cast<size_t>(b) * kSpinnerSide * 4,
                    static_cast<size_t>(kSpinnerSide) * 4) != 0)
      return false;
  }
  return true;
}

// A frame is cell `cell` of the strip, `shift` pixels to the right of the
// cell's edge; columns beyond the strip are clear.
bool SameCell(const Bitmap& strip, int cell, const Bitmap& frame, int shift) {
  for (int y = 0; y < kSpinnerSide; ++y) {
    for (int x = 0; x < kSpinnerSide; ++x) {
      const int sx = cell * kSpinnerSide + x + shift;
      const uint8_t* f = frame.ScanLine(y) + static_cast<size_t>(x) * 4;
      if (sx >= strip.Width()) {
        if (f[0] || f[1] || f[2] || f[3]) return false;
        continue;
      }
      if (std::memcmp(f, strip.ScanLine(y) + static_cast<size_t>(sx) * 4, 4) != 0) return false;
    }
  }
  return true;
}

}  // namespace

class PopupSpinnerTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    rt::ResetRuntimeState();
    rt::Form4.Visible = true;
  }
  void cleanup() { rt::ResetRuntimeState(); }

  // Shown: 750 ms of nothing, then +5 every 30 ms up to 225, then the timer
  // goes off (45 steps).
  void popupFadesInAfterItsDelay() {
    FakeTimerClock clock;
    TForm16 popup(nullptr, &clock);
    QCOMPARE(popup.AlphaBlendValue(), 0);
    QVERIFY(!popup.Timer1.Enabled());
    popup.show();
    clock.Advance(749);
    QCOMPARE(popup.AlphaBlendValue(), 0);
    clock.Advance(1);
    QCOMPARE(popup.AlphaBlendValue(), 5);
    clock.Advance(30 * 10);
    QCOMPARE(popup.AlphaBlendValue(), 55);
    clock.Advance(30 * 34);
    QCOMPARE(popup.AlphaBlendValue(), 225);
    clock.Advance(30);
    QVERIFY(!popup.Timer1.Enabled());
    QCOMPARE(popup.Timer1.Interval(), kThumbnailFadeDelayMs);
    clock.Advance(5000);
    QCOMPARE(popup.AlphaBlendValue(), 225);
  }

  // Hidden halfway through the fade and shown again: from 0, after 750 ms.
  void hidingMidFadeStartsAgain() {
    FakeTimerClock clock;
    TForm16 popup(nullptr, &clock);
    popup.show();
    clock.Advance(750 + 30 * 9);
    QCOMPARE(popup.AlphaBlendValue(), 50);
    popup.hide();
    QCOMPARE(popup.AlphaBlendValue(), 0);
    QVERIFY(!popup.Timer1.Enabled());
    clock.Advance(2000);
    QCOMPARE(popup.AlphaBlendValue(), 0);
    popup.show();
    clock.Advance(749);
    QCOMPARE(popup.AlphaBlendValue(), 0);
    clock.Advance(1);
    QCOMPARE(popup.AlphaBlendValue(), 5);
  }

  // The thumbnails built into the program: 31 of 195 x 195, each its own.
  void thirtyOneDifferentThumbnails() {
    TForm16 popup;
    QCOMPARE(static_cast<int>(popup.ImageList1.size()), kThumbnailCount);
    QSet<QByteArray> seen;
    for (const QImage& t : popup.ImageList1) {
      QCOMPARE(t.size(), QSize(kThumbnailSide, kThumbnailSide));
      // Not a flat picture: an effect drawn on a photograph.
      QVERIFY(t.pixel(20, 20) != t.pixel(170, 170) || t.pixel(20, 170) != t.pixel(170, 20));
      seen.insert(QByteArray(reinterpret_cast<const char*>(t.constBits()), static_cast<int>(t.sizeInBytes())));
    }
    QCOMPARE(seen.size(), kThumbnailCount);
    popup.ShowThumbnail(30);
    QCOMPARE(popup.Thumbnail(), 30);
    popup.ShowThumbnail(31);
    QCOMPARE(popup.Thumbnail(), -1);
  }

  // Up and Down go on to the list's window; other keys go nowhere.
  void arrowKeysGoToTheList() {
    TForm16 popup;
    KeySink sink;
    popup.KeyTarget = &sink;
    for (int key : {Qt::Key_Up, Qt::Key_Left, Qt::Key_Down, Qt::Key_A}) QTest::keyClick(&popup, static_cast<Qt::Key>(key));
    QCOMPARE(sink.keys, (QList<int>{Qt::Key_Up, Qt::Key_Down}));
  }

  void thumbnailOfRow_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("thumbnail");
    QTest::newRow("first effect") << 1 << 0;
    QTest::newRow("pencil sketch 5") << 6 << 5;
    QTest::newRow("below one more category") << 8 << 6;
    QTest::newRow("painting 1") << 11 << 8;
    QTest::newRow("pixelation") << 23 << 19;
    QTest::newRow("vivify") << 32 << 27;
    QTest::newRow("vintage") << 33 << 28;
    QTest::newRow("merge") << 34 << 29;
    QTest::newRow("no effect") << 36 << 30;
    QTest::newRow("category row: the effect below") << 7 << 6;
    QTest::newRow("outside") << 37 << -1;
  }
  void thumbnailOfRow() {
    QFETCH(int, row);
    QFETCH(int, thumbnail);
    QCOMPARE(ThumbnailOfRow(row), thumbnail);
  }

  // Eight different frames; after the show the first tick shows frame 1,
  // then 2 ... 7, 0, 1; each is its strip cell taken one pixel to the right.
  void spinnerFramesInOrder() {
    FakeTimerClock clock;
    TLoaderForm spinner(nullptr, &clock);
    QCOMPARE(spinner.Image1.Width(), kSpinnerSide * kSpinnerFrames);
    QCOMPARE(spinner.Image1.Height(), kSpinnerSide);
    QCOMPARE(spinner.Image1.Format(), PixelFormat::pf32bit);
    for (int a = 0; a < kSpinnerFrames; ++a)
      for (int b = a + 1; b < kSpinnerFrames; ++b) QVERIFY(!SameCells(spinner.Image1, a, b));

    SpinnerFrame = 0;
    spinner.FormShow();
    QVERIFY(spinner.Shown());
    QList<int> frames;
    for (int i = 0; i < 9; ++i) {
      clock.Advance(kSpinnerTickMs);
      frames << SpinnerFrame;
      QVERIFY(SameCell(spinner.Image1, SpinnerFrame, rt::LoaderForm.Image13, 1));
    }
    QCOMPARE(frames, (QList<int>{1, 2, 3, 4, 5, 6, 7, 0, 1}));
    // Closed, the frame stays where it is; shown again it goes on from there.
    spinner.FormClose();
    clock.Advance(1000);
    QCOMPARE(SpinnerFrame, 1);
    spinner.FormShow();
    clock.Advance(kSpinnerTickMs);
    QCOMPARE(SpinnerFrame, 2);
  }

  // The parameters window hidden while a preview runs: the next paint (the
  // next frame) closes the spinner, and it stays still.
  void spinnerClosesOnceTheWindowIsGone() {
    FakeTimerClock clock;
    TLoaderForm spinner(nullptr, &clock);
    spinner.FormShow();
    clock.Advance(kSpinnerTickMs);
    QVERIFY(spinner.Shown());
    rt::Form4.Visible = false;
    clock.Advance(kSpinnerTickMs);
    QVERIFY(!spinner.Shown());
    QVERIFY(!spinner.Timer1.Enabled());
    const int frame = SpinnerFrame;
    clock.Advance(1000);
    QCOMPARE(SpinnerFrame, frame);
    // The HD dialog over it closes it the same way.
    rt::Form4.Visible = true;
    spinner.FormShow();
    rt::Form17.Visible = true;
    clock.Advance(kSpinnerTickMs);
    QVERIFY(!spinner.Shown());
  }
};

QTEST_MAIN(PopupSpinnerTest)
#include "popup_spinner_test.moc"
