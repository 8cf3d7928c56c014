// The drawing-parameters window bound to the effect table and the preview:
// the list and sliders follow the model, Draw! hands over to the main
// window, a close while rendering waits, the collapse and growing back.
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QSlider>
#include <QtTest>

#include "app/eventloop/armable_timer.h"
#include "app/parameters/parameters_window.h"
#include "imaging/runtime.h"
#include "support/recording_host.h"

using namespace quill;
using namespace quill::app;

class ParametersWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    rt::ResetRuntimeState();
    rt::InitialiseRuntime();
    rt::Form1.Image1 = test::MakeTestPicture(300, 240, 2);
    rt::Form1.Image2 = rt::Form1.Image1;
  }
  void cleanup() { rt::ResetRuntimeState(); }

  void listAndSlidersFollowTheModel() {
    FakeTimerClock clock;
    TForm4 w(nullptr, &clock);
    QCOMPARE(w.ListBox1->count(), kListRowCount);
    QVERIFY(!(w.ListBox1->item(0)->flags() & Qt::ItemIsSelectable));  // a category
    w.ListBox1->setCurrentRow(RowOfEffect(5));
    QCOMPARE(rt::Form4.EffectIndex, 5);
    QCOMPARE(w.Edit1->text().toStdString(), EnglishRowText(RowOfEffect(5)));
    for (int s = 0; s < rt::kSlotCount; ++s) {
      QCOMPARE(w.Sliders[s]->value(), rt::Form4.Params[5][static_cast<size_t>(s)]);
      QCOMPARE(w.Sliders[s]->isVisibleTo(&w), SlotShown(5, s));
    }
    // The user moves a slider: the value is stored and the debounce armed.
    rt::Form2.StopRequested = false;
    w.Sliders[0]->setValue(w.Sliders[0]->value() == 3 ? 4 : 3);
    QCOMPARE(rt::Form4.Params[5][0], w.Sliders[0]->value());
    QVERIFY(rt::Form2.StopRequested);
    QCOMPARE(w.Timer3.Interval(), kDebounceMs);
    // The core's own arming goes to the debounce as well.
    w.Timer3.SetInterval(0);
    w.ArmPreviewTimer(200);
    QCOMPARE(w.Timer3.Interval(), 200);
  }

  void drawHandsOverAndHides() {
    FakeTimerClock clock;
    TForm4 w(nullptr, &clock);
    w.show();
    QVERIFY(rt::Form4.Visible);
    rt::Form4.EraseBkCheckBox.Checked = false;
    rt::Form1.EraseBackground = true;
    w.SpeedButton1Click();
    QVERIFY(!rt::Form1.EraseBackground);
    QVERIFY(rt::Form2.StopRequested);
    QVERIFY(!w.isVisible());
    QVERIFY(!rt::Form4.Visible);
  }

  void closeWaitsForTheRendering() {
    FakeTimerClock clock;
    TForm4 w(nullptr, &clock);
    w.show();
    rt::Form1.Busy = true;
    w.close();
    QVERIFY(w.isVisible());
    QVERIFY(rt::Form2.StopRequested);
    QVERIFY(w.CloseDeferred);
    rt::Form1.Busy = false;
    clock.Advance(500);
    QVERIFY(!w.isVisible());
    QVERIFY(!w.CloseDeferred);
  }

  void collapseAndGrowBack() {
    FakeTimerClock clock;
    TForm4 w(nullptr, &clock);
    w.show();
    const QSize before = w.size();
    w.Image7Click();
    QVERIFY(w.CollapsedToThumbnail());
    QCOMPARE(w.size(), QSize(80, 80));
    w.Image8MouseEnter();
    QVERIFY(!w.CollapsedToThumbnail());
    QVERIFY(w.PanelCollapsed);  // the wish stays
    QCOMPARE(w.size(), before);
  }

  void showRendersTheFirstPreview() {
    FakeTimerClock clock;
    TForm4 w(nullptr, &clock);
    w.show();
    rt::Form2.StopRequested = false;
    QCOMPARE(w.Timer1.Interval(), 500);
    QCOMPARE(rt::Form4.Image2.Width(), kPreviewSide);
  }
};

QTEST_MAIN(ParametersWindowTest)
#include "parameters_window_test.moc"
