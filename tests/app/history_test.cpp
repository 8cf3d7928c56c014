// The undo history: the time line walked entry by entry, the oldest entry
// dropped at 510 with its snapshot, lossy restores and the mean colour.
#include <QtTest>
#include <cstring>

#include "app/main/history.h"
#include "imaging/codecs.h"
#include "imaging/runtime.h"

using namespace quill;
using namespace quill::app;

namespace {

Bitmap Flat(int w, int h, TColor c) {
  Bitmap b(w, h);
  b.Fill(c);
  return b;
}

// A picture with detail, so a lossy restore differs from a flat one.
Bitmap Ramp(int w, int h) {
  Bitmap b(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Unsigned, so the high bits of large pictures wrap instead of overflowing.
      const uint32_t ux = static_cast<uint32_t>(x), uy = static_cast<uint32_t>(y);
      b.SetPixel(x, y, static_cast<TColor>((ux * 13) | ((uy * 29) << 8) | ((ux * uy) << 16)));
    }
  return b;
}

bool Same(const Bitmap& a, const Bitmap& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
  for (int y = 0; y < a.Height(); ++y)
    if (std::memcmp(a.ScanLine(y), b.ScanLine(y), static_cast<size_t>(a.Width()) * 3) != 0) return false;
  return true;
}

}  // namespace

class HistoryTest : public QObject {
  Q_OBJECT

 private slots:
  void init() { rt::ResetRuntimeState(); }
  void cleanup() { rt::ResetRuntimeState(); }

  // Push, undo and redo sequences over a time line of kinds: the position,
  // both tops, the command states and which snapshot each step restored.
  void sequences_data() {
    QTest::addColumn<QString>("script");  // p1 p2 = push kind; u = undo; r = redo
    QTest::addColumn<int>("pos");
    QTest::addColumn<int>("srcTop");
    QTest::addColumn<int>("drwTop");
    QTest::addColumn<bool>("undo");
    QTest::addColumn<bool>("redo");
    QTest::addColumn<QString>("lastRestored");  // name of the last restored snapshot
    QTest::newRow("start pair") << "p1 p2" << 2 << 0 << 0 << false << false << "";
    QTest::newRow("open enables undo") << "p1 p2 p1 p2" << 4 << 1 << 1 << true << false << "";
    QTest::newRow("effect then undo") << "p1 p2 p1 p2 p2 u" << 4 << 1 << 1 << true << true << "d1";
    QTest::newRow("undo then redo") << "p1 p2 p1 p2 p2 u r" << 5 << 1 << 2 << true << false << "d2";
    QTest::newRow("undo walks the time line") << "p1 p2 p1 p2 p2 u u" << 3 << 1 << 0 << true << true << "d0";
    QTest::newRow("third undo restores old source") << "p1 p2 p1 p2 p2 u u u" << 2 << 0 << 0 << false << true
                                                    << "s0";
    QTest::newRow("undo at the start pair re-restores") << "p1 p2 u" << 2 << 0 << 0 << false << true << "d0";
    QTest::newRow("redo with nothing after") << "p1 p2 p2 r" << 3 << 0 << 1 << true << false << "";
    QTest::newRow("push after undo replaces redo snapshot")
        << "p1 p2 p2 p2 u p2 r" << 4 << 0 << 2 << true << false << "";
  }
  void sequences() {
    QFETCH(QString, script);
    PictureHistory h;
    int s = 0, d = 0;
    QString last;
    for (const QString& op : script.split(' ')) {
      if (op == "p1") QVERIFY(h.SaveToHistory(1, Flat(4, 3, 0x102030), "s" + std::to_string(s++), nullptr));
      if (op == "p2") QVERIFY(h.SaveToHistory(2, Flat(4, 3, 0x405060), "d" + std::to_string(d++), nullptr));
      if (op == "u" || op == "r") {
        const PictureHistory::Step step = op == "u" ? h.undo() : h.redo();
        last = step.name ? QString::fromStdString(*step.name) : QString();
      }
    }
    QTEST(h.HistoryPos, "pos");
    QTEST(h.SourceHistoryTop, "srcTop");
    QTEST(h.DrawingHistoryTop, "drwTop");
    QTEST(h.UndoEnabled, "undo");
    QTEST(h.RedoEnabled, "redo");
    QTEST(last, "lastRestored");
  }

  // 600 pushes: the 90 oldest entries dropped one by one with their
  // snapshots; every remaining entry still has its own snapshot.
  void trimsAt510() {
    PictureHistory h;
    const Bitmap pic = Flat(2, 2, 0);
    for (int i = 0; i < 600; ++i) QVERIFY(h.SaveToHistory(i % 3 == 0 ? 1 : 2, pic, std::to_string(i), nullptr));
    QCOMPARE(h.HistoryPos, 510);
    QCOMPARE(h.SourceHistoryTop + 1 + h.DrawingHistoryTop + 1, 510);
    QCOMPARE(static_cast<int>(h.SourceHistory.size()), h.SourceHistoryTop + 1);
    QCOMPARE(static_cast<int>(h.DrawingHistory.size()), h.DrawingHistoryTop + 1);
    QCOMPARE(h.HistoryKinds[511], 0);
    // Entry i holds push 90 + i - 1: kinds and names line up.
    int s = 0, d = 0;
    for (int i = 1; i <= 510; ++i) {
      const int push = 90 + i - 1;
      QCOMPARE(h.HistoryKinds[i], push % 3 == 0 ? 1 : 2);
      const std::string& name = h.HistoryKinds[i] == 1 ? h.SourceHistoryNames[s++] : h.DrawingHistoryNames[d++];
      QCOMPARE(name, std::to_string(push));
    }
    // Walking back restores the newest first.
    const PictureHistory::Step step = h.undo();
    QCOMPARE(*step.name, std::string("598"));
  }

  // A picture taller or wider than JPEG's 65500 pixels enters the history
  // as a lossless snapshot: undo and redo give it back exactly.
  void picturesJpegCannotHoldAreKeptLosslessly() {
    rt::InitialiseRuntime();
    MainWindowModel m;
    PictureHistory h;
    rt::TForm1State& f = rt::Form1;
    const Bitmap tall = Ramp(2, 70000), wide = Ramp(65501, 1), small = Ramp(30, 20);
    for (const Bitmap* pic : {&tall, &wide, &small}) {
      f.Image1 = *pic;
      std::string error;
      QVERIFY2(PushPicture(h, m, 1, "", &error), error.c_str());
    }
    const std::vector<uint8_t>& first = h.SourceHistory[0];
    QVERIFY(first.size() > 8 && std::memcmp(first.data(), "\x89PNG", 4) == 0);
    QVERIFY(UndoPictures(h, m, nullptr));
    QVERIFY(Same(f.Image1, wide));
    QVERIFY(UndoPictures(h, m, nullptr));
    QVERIFY(Same(f.Image1, tall));
    QCOMPARE(m.SourceHeight, 70000);
    QVERIFY(RedoPictures(h, m, nullptr));
    QVERIFY(RedoPictures(h, m, nullptr));
    QVERIFY(!Same(f.Image1, small));  // an ordinary picture stays a JPEG snapshot, lossy
    QCOMPARE(f.Image1.Width(), 30);
  }

  // Restores are the JPEG-decoded pictures; undoing a source change brings
  // back its mean colour and name; the drawing's effect name returns with
  // three blanks on the label.
  void bindingRestoresPicturesAndMeanColour() {
    rt::InitialiseRuntime();
    MainWindowModel m;
    PictureHistory h;
    rt::TForm1State& f = rt::Form1;
    f.Image1 = Flat(16, 8, 0x204080);  // red 0x80, green 0x40, blue 0x20
    f.Image2 = f.Image1;
    m.SourceName = "first.png";
    m.DrawingUnprocessed = true;
    QVERIFY(PushPicture(h, m, 1, "ignored", nullptr));
    QVERIFY(PushPicture(h, m, 2, "ignored", nullptr));
    QCOMPARE(h.DrawingHistoryNames[0], std::string());

    f.Image1 = Flat(20, 10, 0xF0F0F0);
    m.SourceName = "second.png";
    QVERIFY(PushPicture(h, m, 1, "", nullptr));
    QCOMPARE(f.AverageRed, int64_t{0xF0});
    m.DrawingUnprocessed = false;
    f.Image2 = Ramp(20, 10);
    QVERIFY(PushPicture(h, m, 2, "Pencil sketch 1", nullptr));

    QVERIFY(UndoPictures(h, m, nullptr));  // drawing back to the plain copy
    QCOMPARE(f.Label4.Caption, std::string("   "));
    QVERIFY(f.Image2.Width() == 16);
    QVERIFY(rt::Form2.StopRequested);
    QVERIFY(UndoPictures(h, m, nullptr));  // source back to the first picture
    QCOMPARE(m.SourceName, std::string("first.png"));
    QCOMPARE(m.SourceWidth, 16);
    QCOMPARE(f.Label1.Caption, std::string("first.png - 16x8 - 300 dpi"));
    QVERIFY(std::abs(f.AverageRed - 0x80) <= 2);
    QVERIFY(std::abs(f.AverageGreen - 0x40) <= 2);
    QVERIFY(std::abs(f.AverageBlue - 0x20) <= 2);

    QVERIFY(RedoPictures(h, m, nullptr));
    QVERIFY(RedoPictures(h, m, nullptr));
    QCOMPARE(m.DrawingEffectName, std::string("Pencil sketch 1"));
    QCOMPARE(f.Label4.Caption, std::string("Pencil sketch 1   "));
    // The restored drawing is the JPEG-decoded version of the pushed one.
    std::vector<uint8_t> jpeg;
    Bitmap expected;
    QVERIFY(EncodeJpeg(Ramp(20, 10), 95, jpeg, nullptr));
    QVERIFY(DecodeJpeg(jpeg.data(), jpeg.size(), expected, nullptr));
    QVERIFY(Same(f.Image2, expected));
  }
};

QTEST_GUILESS_MAIN(HistoryTest)
#include "history_test.moc"
