// Widgets bound to the core's run-time state: a user's change reaches the
// state through the track bar's change handler; a change the core made
// reaches the widget on the next sync and starts nothing.
#include <QCheckBox>
#include <QLabel>
#include <QSlider>
#include <QtTest>

#include "app/parameters/state_binding.h"
#include "imaging/runtime.h"

using namespace quill;
using namespace quill::app;

class BindingsTest : public QObject {
  Q_OBJECT

 private slots:
  void init() { rt::ResetRuntimeState(); }
  void cleanup() { rt::ResetRuntimeState(); }

  void sliderFollowsTrackBarBothWays() {
    QWidget window;
    auto* slider = new QSlider(Qt::Horizontal, &window);
    rt::TrackBar bar(2, 0, 100);
    bar.SetPositionSilently(40);
    int changes = 0;
    bar.OnChange = [&](rt::TrackBar&) { ++changes; };
    SliderBinding binding(slider, bar);
    QCOMPARE(slider->maximum(), 100);
    QCOMPARE(slider->value(), 40);
    QCOMPARE(changes, 0);  // binding starts nothing

    slider->setValue(55);  // the user moves it
    QCOMPARE(bar.Position(), 55);
    QCOMPARE(changes, 1);

    bar.SetPositionSilently(12);  // an effect corrects its own slider
    bar.SetRange(1, 10);
    binding.SyncFromState();
    QCOMPARE(slider->value(), 10);
    QCOMPARE(slider->minimum(), 1);
    QCOMPARE(changes, 1);  // no change handler for the core's own write
    QCOMPARE(bar.Position(), 10);
  }

  void checkBoxFollowsState() {
    QWidget window;
    auto* box = new QCheckBox("Soften edges", &window);
    CheckBinding binding(box, rt::Form4.CheckBox2);
    QVERIFY(!box->isChecked());
    box->setChecked(true);
    QVERIFY(rt::Form4.CheckBox2.Checked);
    rt::Form4.CheckBox2.Checked = false;
    rt::Form4.CheckBox2.Visible = false;
    int toggles = 0;
    connect(box, &QCheckBox::toggled, [&] { ++toggles; });
    binding.SyncFromState();
    QVERIFY(!box->isChecked());
    QVERIFY(box->isHidden());
    QCOMPARE(toggles, 0);
  }

  void labelShowsState() {
    QWidget window;
    auto* label = new QLabel(&window);
    LabelBinding binding(label, rt::Form4.Label6);
    rt::Form4.Label6.Caption = "MAX";
    binding.SyncFromState();
    QCOMPARE(label->text(), QString("MAX"));
  }
};

QTEST_MAIN(BindingsTest)
#include "bindings_test.moc"
