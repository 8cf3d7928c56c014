// The live preview without its window: the detail it crops at each zoom,
// the pan limits, the debounce of slider bursts, and the guards that drop a
// preview while the program is busy or another preview runs.
#include <QtTest>

#include "app/eventloop/armable_timer.h"
#include "app/parameters/effect_table.h"
#include "app/parameters/preview_model.h"
#include "imaging/canvas.h"
#include "imaging/runtime.h"
#include "support/recording_host.h"

using namespace quill;
using namespace quill::app;

class PreviewTest : public QObject {
  Q_OBJECT

 private:
  test::RecordingHost* host_ = nullptr;
  FakeTimerClock* clock_ = nullptr;
  ArmableTimer* timer1_ = nullptr;
  ArmableTimer* timer3_ = nullptr;
  ParameterModel* params_ = nullptr;
  PreviewModel* preview_ = nullptr;
  bool left_down_ = false;

  // Time passes in 10 ms messages; after each the idle clears the stop flag.
  void Run(int ms) {
    for (int t = 0; t < ms; t += 10) {
      clock_->Advance(10);
      rt::Form2.StopRequested = false;
    }
  }
  // A list click, then the idle clears the stop flag it raised.
  void Choose(int effect) {
    ListBox1Click(*params_, RowOfEffect(effect));
    rt::Form2.StopRequested = false;
  }
  void Source(int w, int h) {
    rt::Form1.Image1 = test::MakeTestPicture(w, h, 3);
    rt::Form1.Image2 = rt::Form1.Image1;
  }

 private slots:
  void initTestCase() {
    rt::ResetRuntimeState();
    rt::InitialiseRuntime();
  }

  void init() {
    host_ = new test::RecordingHost;
    clock_ = new FakeTimerClock;
    timer1_ = new ArmableTimer(nullptr, clock_);
    timer3_ = new ArmableTimer(nullptr, clock_);
    params_ = new ParameterModel;
    preview_ = new PreviewModel;
    left_down_ = false;
    auto& h = preview_->Hooks;
    h.Timer1Interval = [this] { return timer1_->Interval(); };
    h.SetTimer1Interval = [this](int ms) { timer1_->SetInterval(ms); };
    h.SetTimer1Enabled = [this](bool on) { timer1_->SetEnabled(on); };
    h.SetTimer3Interval = [this](int ms) { timer3_->SetInterval(ms); };
    h.LeftButtonDown = [this] { return left_down_; };
    timer1_->OnTimer = [this] { Timer1Timer(*preview_); };
    timer3_->OnTimer = [this] { Timer3Timer(*preview_); };
    params_->Hooks.ArmPreviewTimer = [this](int ms) { timer1_->SetInterval(ms); };
    params_->Hooks.ArmDebounceTimer = [this](int ms) { timer3_->SetInterval(ms); };
    InitialiseParameterModel(*params_);
    Choose(1);
    timer1_->SetInterval(0);
    Source(300, 260);
    rt::Form1.Busy = false;
    rt::Form2.StopRequested = false;
    rt::Form4.Visible = true;
    rt::Form4.PreviewBusyEffect = 0;
    ResetPreviewView(*preview_);
  }
  void cleanup() {
    delete preview_;
    delete params_;
    delete timer3_;
    delete timer1_;
    delete clock_;
    delete host_;
    rt::ResetRuntimeState();
    rt::InitialiseRuntime();
  }

  void cropSizeFollowsZoom_data() {
    QTest::addColumn<int>("zoom");
    QTest::addColumn<int>("side");
    QTest::newRow("100") << 100 << 220;
    QTest::newRow("75") << 75 << 293;
    QTest::newRow("50") << 50 << 440;
    QTest::newRow("25") << 25 << 880;
  }
  void cropSizeFollowsZoom() {
    QFETCH(int, zoom);
    QFETCH(int, side);
    QCOMPARE(PreviewCropSize(zoom), side);
  }

  // 100 % on 2000 x 1500 at (900, 650): source pixels 900..1119 x 650..869, 1:1.
  void fullZoomShowsTheDetailUnscaled() {
    Source(2000, 1500);
    Choose(kNoEffect);
    rt::Form4.PreviewLeft = 900;
    rt::Form4.PreviewTop = 650;
    Timer1Timer(*preview_);
    QCOMPARE(preview_->RunCount, 1);
    QCOMPARE(rt::Form4.PreviewResult.Width(), 220);
    QCOMPARE(rt::Form4.Image2.Width(), 220);
    Bitmap expected(220, 220);
    expected.GetCanvas().CopyRect(Rect(0, 0, 220, 220), rt::Form1.Image1, Rect(900, 650, 1120, 870));
    // No finishing option is on: the no-effect preview is the detail itself.
    QVERIFY(test::SamePixels(rt::Form4.Image2, expected));
  }

  void zoomKeepsTheDetailCentred() {
    Source(2000, 1500);
    rt::Form4.PreviewLeft = 900;
    rt::Form4.PreviewTop = 650;
    TrackBar6Change(*preview_, 75);  // 50 %
    QCOMPARE(rt::Form4.PreviewZoom, 50);
    QCOMPARE(rt::Form4.PreviewLeft, 810);
    QCOMPARE(rt::Form4.PreviewTop, 560);
    QCOMPARE(rt::Form4.PreviewCropWidth, 440);
    QCOMPARE(timer1_->Interval(), 200);  // the pan step's 100 and the zoom's 100
  }

  void panningFollowsThePointerWithinThePicture() {
    Source(2000, 1500);
    TrackBar6Change(*preview_, 75);  // 50 %
    rt::Form4.PreviewLeft = 100;
    Image2MouseDown(*preview_, 50, 50);
    QVERIFY(rt::Form2.StopRequested);
    QVERIFY(!timer1_->Enabled());
    Image2MouseMove(*preview_, 80, 50);  // 30 px right: 60 source px left
    QCOMPARE(rt::Form4.PreviewLeft, 40);
    Image2MouseMove(*preview_, 110, 50);
    QCOMPARE(rt::Form4.PreviewLeft, 0);  // never below 0
    Image2MouseMove(*preview_, -2000, -2000);  // far the other way: right and bottom edges
    QCOMPARE(rt::Form4.PreviewLeft, 2000 - 440);
    QCOMPARE(rt::Form4.PreviewTop, 1500 - 440);
    Image2MouseUp(*preview_, false);
    QVERIFY(timer1_->Enabled());
    QVERIFY(!preview_->PreviewPanning);
  }

  void smallPictureKeepsTheCornerAtZero() {
    Source(150, 150);
    for (int position : {25, 50, 75, 100}) {
      TrackBar6Change(*preview_, position);
      Image2MouseDown(*preview_, 200, 200);
      Image2MouseMove(*preview_, 0, 0);
      QCOMPARE(rt::Form4.PreviewLeft, 0);
      QCOMPARE(rt::Form4.PreviewTop, 0);
      Image2MouseUp(*preview_, false);
    }
  }

  // Slider changes 50 ms apart while the button is held: nothing renders
  // during the drag, one preview after release (200..400 ms later).
  void sliderBurstRendersOnceAfterRelease() {
    left_down_ = true;
    for (int i = 0; i < 8; ++i) {
      rt::Form4.TrackBar1.SetPosition(10 + i);
      Run(50);
    }
    QCOMPARE(preview_->RunCount, 0);
    left_down_ = false;
    Run(190);
    QCOMPARE(preview_->RunCount, 0);
    Run(220);
    QCOMPARE(preview_->RunCount, 1);
    Run(1000);
    QCOMPARE(preview_->RunCount, 1);
    QCOMPARE(rt::Form4.Params[1][0], 17);
  }

  // Without the button (keyboard, wheel): the debounce is not postponed by
  // the burst, and still one preview.
  void keyboardBurstRendersOnce() {
    for (int i = 0; i < 4; ++i) {
      rt::Form4.TrackBar1.SetPosition(20 + i);
      Run(50);
    }
    Run(400);
    QCOMPARE(preview_->RunCount, 1);
    Run(1000);
    QCOMPARE(preview_->RunCount, 1);
  }

  // A slider change arriving while a preview runs stops it (the stop flag)
  // and the next preview starts after the debounce.
  void changeDuringARunStopsItAndRendersAgain() {
    bool changed = false;
    host_->on_pump = [&](int) {
      if (!changed && rt::Form4.PreviewBusyEffect != 0) {
        changed = true;
        rt::Form4.TrackBar1.SetPosition(77);
        QVERIFY(rt::Form2.StopRequested);
      }
    };
    timer1_->SetInterval(200);
    Run(200);
    QVERIFY(changed);
    QCOMPARE(preview_->RunCount, 1);
    QCOMPARE(rt::Form4.PreviewBusyEffect, 0);
    host_->on_pump = nullptr;
    Run(400);
    QCOMPARE(preview_->RunCount, 2);
  }

  void guardsDropThePreview() {
    rt::Form1.Busy = true;
    timer1_->SetInterval(200);
    Run(1000);
    QCOMPARE(preview_->RunCount, 0);
    QCOMPARE(timer1_->Interval(), 0);  // consumed, not retried
    rt::Form1.Busy = false;
    Run(1000);
    QCOMPARE(preview_->RunCount, 0);

    rt::Form4.PreviewBusyEffect = 5;  // another preview runs
    Timer1Timer(*preview_);
    QCOMPARE(preview_->RunCount, 0);
    rt::Form4.PreviewBusyEffect = 0;

    rt::Form4.Visible = false;
    Timer1Timer(*preview_);
    QCOMPARE(preview_->RunCount, 0);
    rt::Form4.Visible = true;

    left_down_ = true;
    Timer1Timer(*preview_);
    QCOMPARE(preview_->RunCount, 0);
    left_down_ = false;
    Timer1Timer(*preview_);
    QCOMPARE(preview_->RunCount, 1);
  }

  void mergeWithADrawingOfAnotherSizeFallsBack() {
    rt::Form1.Image2 = test::MakeTestPicture(200, 100, 4);
    rt::Form4.EffectIndex = 13;
    Timer1Timer(*preview_);
    QCOMPARE(rt::Form4.EffectIndex, 14);
    QCOMPARE(preview_->RunCount, 1);
  }

  void quarterZoomIsReducedAndSharpened() {
    Source(1000, 900);
    TrackBar6Change(*preview_, 100);  // 25 %
    Choose(kNoEffect);
    Timer1Timer(*preview_);
    QCOMPARE(rt::Form4.PreviewResult.Width(), 880);
    QCOMPARE(rt::Form4.Image2.Width(), 220);
    QCOMPARE(rt::Form4.Image2.Height(), 220);
  }
};

QTEST_GUILESS_MAIN(PreviewTest)
#include "preview_test.moc"
