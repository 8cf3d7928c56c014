// The effect dispatcher run headless: every effect renders a drawing of the
// source's size and names it; the stop percentage and the cancel question;
// an error inside an effect leaves the drawing as it was.
#include <QtTest>

#include "app/main/dispatcher.h"
#include "imaging/builtin_pictures.h"
#include "imaging/progress.h"
#include "imaging/runtime.h"
#include "support/recording_host.h"

using namespace quill;
using namespace quill::app;

namespace {

// Records what the dispatcher asks of the panes.
class RecordingPanes : public DispatcherPanes {
 public:
  // Counts the calls instead of stopping a timer: a test that finds 0 knows the dispatcher
  // returned early and left the timer armed.
  void DisarmTimer1() override { ++disarms; }
  void SaveToHistory(int kind, const std::string& name) override { history.emplace_back(kind, name); }
  int disarms = 0;
  std::vector<std::pair<int, std::string>> history;
};

// Remembers the percentage shown when the stop question comes.
class QuestionHost : public test::RecordingHost {
 public:
  // The percentage is read before the base class answers, so asked_at holds what the user would
  // see while the question is up. The caption's last character is not part of the number and is
  // cut off, so "42%" would give 42.
  bool AskStopQuestion(const std::string& text, const std::string& caption) override {
    asked_at.push_back(rt::CaptionNumber(rt::Form1.Label3.Caption.substr(0, rt::Form1.Label3.Caption.size() - 1)));
    return RecordingHost::AskStopQuestion(text, caption);
  }
  std::vector<int> asked_at;
};

// The sides differ so that a mix-up of width and height fails the size checks.
constexpr int kW = 48, kH = 40;

}  // namespace

// Each test picks an effect, calls Timer1Timer() directly in place of a real timer, then reads the
// result from the global rt:: forms and from what the recording panes and host collected.
class DispatcherTest : public QObject {
  Q_OBJECT

 private:
  // These live for one test function: init() makes them and cleanup() deletes them. The dispatcher
  // works on the same model and panes the tests look at.
  QuestionHost* host_ = nullptr;
  ParameterModel* params_ = nullptr;
  MainWindowModel* model_ = nullptr;
  RecordingPanes* panes_ = nullptr;
  Dispatcher* d_ = nullptr;

  // Goes through the list row, as a user's click does. StopRequested has to be clear afterwards,
  // because Timer1Timer() does nothing while it is set.
  void Choose(int effect) {
    ListBox1Click(*params_, RowOfEffect(effect));
    rt::Form2.StopRequested = false;  // the idle handler's part after a selection
  }

 private slots:
  // Runs once for the whole class. The runtime is global and is reset as a whole only here, so
  // init() must set again the fields that one test could leave changed for the next.
  void initTestCase() {
    rt::ResetRuntimeState();
    rt::InitialiseRuntime();
    LoadBuiltinPictures();
  }

  void init() {
    host_ = new QuestionHost;
    params_ = new ParameterModel;
    model_ = new MainWindowModel;
    panes_ = new RecordingPanes;
    d_ = new Dispatcher{*model_, *params_, *panes_};
    InitialiseParameterModel(*params_);
    rt::Form1.Image1 = test::MakeTestPicture(kW, kH, 7);
    rt::Form1.Image2 = rt::Form1.Image1;
    rt::Form1.Busy = false;
    // At 100 a run goes to its end without the stop question.
    rt::Form1.StopPercentEdit.Caption = "100";
    rt::Form2.StopRequested = false;
    rt::Form4.Visible = false;
    rt::Form4.PreviewBusyEffect = 0;
  }
  void cleanup() {
    // The dispatcher goes first, since it was built on the three objects deleted after it.
    delete d_;
    delete panes_;
    delete model_;
    delete params_;
    delete host_;
    rt::Form2.StopRequested = false;
  }

  void everyEffectRendersAndIsNamed() {
    const Bitmap source = rt::Form1.Image1;
    for (int effect = 0; effect < rt::kEffectCount; ++effect) {
      Choose(effect);
      rt::Form1.Image2 = source;
      // A plain blue page makes an effect that draws nothing show up as unchanged in the
      // comparison with before.
      rt::Form1.Image2.Fill(clBlue);  // the previous drawing
      const Bitmap before = rt::Form1.Image2;
      // An unusual zoom, so that the check after the run proves the dispatcher left it alone or
      // put it back.
      panes_->SetZoom(250);
      panes_->history.clear();
      host_->messages.clear();
      Timer1Timer(*d_);
      const QByteArray which = QByteArray::number(effect);
      QVERIFY2(test::SamePixels(rt::Form1.Image1, source), which);  // the user's source never changes
      QCOMPARE(panes_->Zoom(), 250);
      QVERIFY2(!rt::Form1.Busy, which);
      QVERIFY2(rt::Form1.Image2Visible, which);
      QVERIFY2(host_->messages.empty(), which);
      QCOMPARE(rt::Form1.Image2.Width(), kW);
      QCOMPARE(rt::Form1.Image2.Height(), kH);
      QCOMPARE(rt::Form1.DrawingWidth, kW);
      QCOMPARE(rt::Form1.DrawingHeight, kH);
      QVERIFY2(!test::SamePixels(rt::Form1.Image2, before), which);
      QCOMPARE(rt::Form1.Label4.Caption, EnglishRowText(RowOfEffect(effect)) + "   ");
      QCOMPARE(panes_->history.size(), size_t{1});
      QCOMPARE(panes_->history[0].first, 2);
      QVERIFY(!model_->DrawingUnprocessed);
      rt::Form2.StopRequested = false;
    }
  }

  // A pending stop and a busy preview each block the run without disarming the timer, so a later
  // tick can try again. The third call, with both cleared, disarms once and records once.
  void waitsWhileStopOrPreviewPending() {
    Choose(1);
    rt::Form2.StopRequested = true;
    Timer1Timer(*d_);
    rt::Form2.StopRequested = false;
    rt::Form4.PreviewBusyEffect = 3;
    Timer1Timer(*d_);
    QCOMPARE(panes_->disarms, 0);
    QVERIFY(panes_->history.empty());
    rt::Form4.PreviewBusyEffect = 0;
    Timer1Timer(*d_);
    QCOMPARE(panes_->disarms, 1);
    QCOMPARE(panes_->history.size(), size_t{1});
  }

  void effectOutsideTheTableStillRecords() {
    // The table ends at effect 30, so 31 matches no effect. The drawing stays as it is, yet the
    // run is still recorded, and its label comes from Edit1 rather than from a list row.
    rt::Form4.EffectIndex = 31;
    params_->Edit1 = "odd";
    const Bitmap before = rt::Form1.Image2;
    panes_->SetZoom(70);
    Timer1Timer(*d_);
    QVERIFY(test::SamePixels(rt::Form1.Image2, before));
    QCOMPARE(panes_->Zoom(), 70);
    QCOMPARE(panes_->history.size(), size_t{1});
    QCOMPARE(rt::Form1.Label4.Caption, std::string("odd   "));
  }

  void stopPercentageStopsTheRun() {
    Choose(1);  // pencil sketch 2 reports row by row; it does not reseed
    // The seed is fixed here and again before the last run, so that both complete runs draw the
    // same random numbers and can be compared pixel by pixel.
    rt::RandomSeed = 5;
    Timer1Timer(*d_);
    const Bitmap whole = rt::Form1.Image2;

    rt::Form1.Image2 = rt::Form1.Image1;
    rt::Form1.StopPercentEdit.Caption = "40";
    host_->answer_ok = true;
    Timer1Timer(*d_);
    QCOMPARE(host_->asked_at.size(), size_t{1});
    // One row of a 40-row picture is 2.5 percent, so progress moves in steps and the question may
    // come a little after 40.
    QVERIFY(host_->asked_at[0] >= 40 && host_->asked_at[0] < 45);
    QVERIFY(rt::Form2.StopRequested);
    QVERIFY(!test::SamePixels(rt::Form1.Image2, whole));  // stopped part way
    QCOMPARE(rt::Form1.StopPercentEdit.Caption, std::string("40"));
    QVERIFY(rt::Form1.ActionMainMenuBar1.Visible && !rt::Form1.ActionMainMenuBar2.Visible);
    QVERIFY(!rt::Form1.ProgressBar1.Visible);

    // Answered Cancel, the run goes on to the end and the value is 100 again.
    rt::Form2.StopRequested = false;
    rt::Form1.Image2 = rt::Form1.Image1;
    host_->answer_ok = false;
    rt::RandomSeed = 5;
    Timer1Timer(*d_);
    // One question from the stopped run and one from this run: after Cancel it does not come back
    // at the later rows.
    QCOMPARE(host_->asked_at.size(), size_t{2});
    QVERIFY(!rt::Form2.StopRequested);
    QCOMPARE(rt::Form1.StopPercentEdit.Caption, std::string("100"));
    QVERIFY(test::SamePixels(rt::Form1.Image2, whole));
  }

  void paintingsSevenAndEightKeepTheirSource() {
    const Bitmap source = rt::Form1.Image1;
    for (int effect : {15, 20}) {
      Choose(effect);
      Timer1Timer(*d_);
      QVERIFY(test::SamePixels(rt::Form1.Image1, source));
    }
    // Painting 7 lowers its smallest stroke to the largest, silently.
    Choose(15);
    rt::Form4.TrackBar1.SetPosition(150);
    rt::Form4.TrackBar2.SetPosition(60);
    // Moving a slider requests a stop, which would make the next Timer1Timer() call wait.
    rt::Form2.StopRequested = false;
    Timer1Timer(*d_);
    QCOMPARE(rt::Form4.TrackBar1.Position(), 60);
    QCOMPARE(rt::Form4.Params[15][0], 60);
    // Two runs from the loop and this one.
    QCOMPARE(panes_->history.size(), size_t{3});
  }

  void paintingFourOverAFramedDrawing() {
    // Without erasing, a drawing larger than the source is resampled to the
    // source's size and painted over; the run asks for a fresh page next time.
    Choose(7);
    rt::Form1.EraseBackground = false;
    // The drawing is 78x70 over a 48x40 source.
    rt::Form1.Image2 = Bitmap(kW + 30, kH + 30);
    Timer1Timer(*d_);
    QCOMPARE(rt::Form1.Image2.Width(), kW);
    QCOMPARE(rt::Form1.Image2.Height(), kH);
    QVERIFY(rt::Form1.EraseBackground);
    QCOMPARE(panes_->history.size(), size_t{1});
  }

  void cartoonTwoAsksForTheWindowAgain() {
    Choose(18);
    // Cleared first, so that only the run can have set it.
    model_->ShowParamsOnNextIdle = false;
    Timer1Timer(*d_);
    QVERIFY(model_->ShowParamsOnNextIdle);
  }

  void finalizeCutsAFramedDrawingBack() {
    rt::Form1.Image2 = Bitmap(kW + 20, kH + 10);
    // The cut is centred: a 68x50 drawing over a 48x40 source loses (68-48)/2 = 10 columns on the
    // left and (50-40)/2 = 5 rows at the top. The red pixel at (10, 5) must therefore arrive at
    // (0, 0).
    rt::Form1.Image2.SetPixel(10, 5, clRed);
    rt::Form1.Busy = true;
    Finalize(*d_);
    QCOMPARE(rt::Form1.Image2.Width(), kW);
    QCOMPARE(rt::Form1.Image2.Height(), kH);
    QCOMPARE(rt::Form1.Image2.Pixel(0, 0), clRed);
    QVERIFY(!rt::Form1.Busy);
  }
};

// Runs on a QCoreApplication, so the test needs no display; code reached from here must not create
// widgets.
QTEST_GUILESS_MAIN(DispatcherTest)
#include "dispatcher_test.moc"
