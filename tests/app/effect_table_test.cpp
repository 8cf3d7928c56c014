// The effect table and its parameter model: which effect each list row
// selects, the factory values, the ranges of the sliders, the min/max rule
// of the square and dot effects, and loading an effect without side effects.
#include <QtTest>

#include "app/parameters/effect_table.h"
#include "imaging/runtime.h"
#include "support/recording_host.h"

using namespace quill;
using namespace quill::app;

namespace {
void SelectEffect(ParameterModel& m, int effect) { ListBox1Click(m, RowOfEffect(effect)); }
}  // namespace

class EffectTableTest : public QObject {
  Q_OBJECT

 private:
  test::RecordingHost* host_ = nullptr;
  ParameterModel* model_ = nullptr;

 private slots:
  void init() {
    rt::ResetRuntimeState();
    host_ = new test::RecordingHost;
    model_ = new ParameterModel;
    std::vector<int>* debounces = &debounce_;
    debounce_.clear();
    preview_.clear();
    model_->Hooks.ArmDebounceTimer = [debounces](int ms) { debounces->push_back(ms); };
    model_->Hooks.ArmPreviewTimer = [this](int ms) { preview_.push_back(ms); };
    InitialiseParameterModel(*model_);
    rt::Form2.StopRequested = false;
  }
  void cleanup() {
    delete model_;
    delete host_;
    rt::ResetRuntimeState();
  }

  void listRowsSelectTheirEffects() {
    const int expected[kListRowCount] = {14, 0,  1,  2,  16, 23, 24, 14, 3,  21, 14, 4,  5,  6,  7,  8,  9,  15, 20,
                                         27, 28, 30, 14, 10, 11, 17, 18, 22, 25, 26, 29, 14, 12, 19, 13, 14, 14};
    const int categories[] = {0, 7, 10, 22, 31, 35};
    for (int row = 0; row < kListRowCount; ++row) QCOMPARE(EffectOfRow(row), expected[row]);
    for (int row : categories) QVERIFY(IsCategoryRow(row));
    QCOMPARE(EnglishRowText(36), QString("Frame, texture and text only").append(QString(53, ' ')).toStdString());
    // Every effect has exactly one row.
    for (int e = 0; e < rt::kEffectCount; ++e) QCOMPARE(EffectOfRow(RowOfEffect(e)), e);

    // A category row leaves selection, effect and list as they were.
    SelectEffect(*model_, 19);
    model_->ListVisible = true;
    ListBox1Click(*model_, 22);
    QCOMPARE(model_->ListItemIndex, 33);
    QCOMPARE(rt::Form4.EffectIndex, 19);
    QVERIFY(model_->ListVisible);
    // A category row met by the selection operation means no effect.
    model_->ListItemIndex = 10;
    Edit1Change(*model_);
    QCOMPARE(rt::Form4.EffectIndex, 14);
  }

  void mergeRowNeedsPicturesOfOneSize() {
    rt::Form1.Image1 = Bitmap(48, 40);
    rt::Form1.Image2 = Bitmap(60, 40);
    ListBox1Click(*model_, kMergeRow);
    QCOMPARE(model_->ListItemIndex, kNoEffectRow);
    QCOMPARE(rt::Form4.EffectIndex, 14);
    QCOMPARE(model_->Edit1, EnglishRowText(kNoEffectRow));
    rt::Form1.Image2 = Bitmap(48, 40);
    ListBox1Click(*model_, kMergeRow);
    QCOMPARE(rt::Form4.EffectIndex, 13);
  }

  void factoryValuesOfAllEffects() {
    const int factory[rt::kEffectCount][rt::kSlotCount] = {
        {20, 100, 80, 160, 25}, {7, 127, 30, 127, 0},   {10, 200, 20, 50, 50},   {50, 50, 90, 110, 0},
        {90, 110, 25, 140, 50}, {135, 80, 25, 135, 135}, {35, 5, 30, 140, 0},    {20, 80, 25, 0, 30},
        {200, 10, 60, 160, 70}, {200, 10, 60, 140, 50}, {65, 100, 55, 15, 180},  {65, 100, 55, 15, 180},
        {35, 100, 55, 128, 20}, {127, 0, 50, 0, 0},     {200, 10, 60, 160, 70},  {10, 200, 50, 30, 190},
        {0, 200, 20, 100, 200}, {225, 70, 55, 220, 127}, {30, 30, 10, 127, 0},   {255, 127, 50, 220, 140},
        {50, 25, 70, 85, 215},  {40, 160, 40, 0, 0},    {100, 80, 30, 25, 130},  {20, 100, 25, 10, 140},
        {50, 150, 25, 128, 200}, {130, 100, 10, 15, 180}, {12, 45, 100, 0, 0},   {7, 170, 90, 127, 10},
        {50, 50, 50, 130, 130}, {150, 15, 55, 127, 127}, {10, 100, 20, 0, 127}};
    // At creation effect 0 is selected with its factory values.
    QCOMPARE(rt::Form4.EffectIndex, 0);
    QCOMPARE(model_->ListItemIndex, 1);
    for (int e = 0; e < rt::kEffectCount; ++e) {
      SelectEffect(*model_, e);
      for (int s = 0; s < rt::kSlotCount; ++s) {
        QCOMPARE(rt::Form4.DefaultParams[e][s], factory[e][s]);
        QCOMPARE(rt::Form4.Params[e][s], factory[e][s]);
        QCOMPARE(rt::Form4.SliderOfSlot(s).Position(), factory[e][s]);
        QCOMPARE(rt::Form4.ValueLabels[s].Caption, std::to_string(factory[e][s]));
      }
    }
    // Hidden sliders: none for effect 0, slot 2 of effect 3 (caption kept),
    // all five for effect 14.
    SelectEffect(*model_, 3);
    QVERIFY(!model_->SlotVisible[2] && !model_->SlotVisible[4] && model_->SlotVisible[3]);
    QCOMPARE(model_->CaptionLabels[2], std::string("Stroke length"));
    SelectEffect(*model_, 14);
    for (bool shown : model_->SlotVisible) QVERIFY(!shown);
    SelectEffect(*model_, 4);
    QCOMPARE(model_->CaptionLabels[0], std::string("Color blending "));
  }

  void rangesFollowTheEffect() {
    SelectEffect(*model_, 6);
    QCOMPARE(rt::Form4.TrackBar2.Min(), 1);
    QCOMPARE(rt::Form4.TrackBar2.Max(), 10);
    QCOMPARE(model_->TickFrequency[1], 1);
    QCOMPARE(rt::Form4.TrackBar2.Position(), 5);
    SelectEffect(*model_, 26);
    QCOMPARE(rt::Form4.TrackBar2.Max(), 360);
    QCOMPARE(model_->TickFrequency[1], 7);
    QCOMPARE(rt::Form4.TrackBar1.Max(), 255);
    QCOMPARE(rt::Form4.TrackBar5.Max(), 100);

    // The angle 300 survives a visit to effect 0, whose slot 1 keeps its own.
    rt::Form4.TrackBar2.SetPosition(300);
    QCOMPARE(rt::Form4.Params[26][1], 300);
    SelectEffect(*model_, 0);
    QCOMPARE(rt::Form4.TrackBar2.Max(), 255);
    QCOMPARE(rt::Form4.TrackBar2.Position(), 100);
    QCOMPARE(rt::Form4.Params[0][1], 100);
    SelectEffect(*model_, 26);
    QCOMPARE(rt::Form4.TrackBar2.Position(), 300);

    // A stored value outside the range shows at its end and stays stored.
    rt::Form4.Params[6][1] = 40;
    SelectEffect(*model_, 6);
    QCOMPARE(rt::Form4.TrackBar2.Position(), 10);
    QCOMPARE(rt::Form4.Params[6][1], 40);
  }

  void loadingStartsNothing() {
    SelectEffect(*model_, 19);
    rt::Form2.StopRequested = false;
    rt::Form4.Image12.Visible = true;
    debounce_.clear();
    SelectEffect(*model_, 5);  // every slider moves
    QVERIFY(debounce_.empty());
    QVERIFY(rt::Form4.Image12.Visible);
    QCOMPARE(rt::Form4.Params[19][0], 255);
    // A user's move runs the whole handler.
    rt::Form2.StopRequested = false;
    rt::Form4.TrackBar1.SetPosition(3);
    QCOMPARE(rt::Form4.Params[5][0], 3);
    QCOMPARE(rt::Form4.ValueLabels[0].Caption, std::string("3"));
    QVERIFY(rt::Form2.StopRequested);
    QVERIFY(!rt::Form4.Image12.Visible);
    QCOMPARE(debounce_, std::vector<int>{200});
    // Slot 3 leaves the HD button alone.
    rt::Form4.Image12.Visible = true;
    rt::Form4.TrackBar3.SetPosition(4);
    QVERIFY(rt::Form4.Image12.Visible);
    // The preview is armed only while the window shows, longer while busy.
    preview_.clear();
    SelectEffect(*model_, 0);
    QVERIFY(preview_.empty());
    rt::Form4.Visible = true;
    SelectEffect(*model_, 1);
    rt::Form1.Busy = true;
    SelectEffect(*model_, 2);
    QCOMPARE(preview_, (std::vector<int>{400, 800}));
  }

  void minMaxRuleOfSquaresAndDots() {
    // Loaded after an effect whose slot 4 is 0: slot 3 keeps its 15.
    SelectEffect(*model_, 3);
    QCOMPARE(rt::Form4.TrackBar4.Position(), 0);
    SelectEffect(*model_, 10);
    QCOMPARE(rt::Form4.TrackBar3.Position(), 15);
    QCOMPARE(rt::Form4.Params[10][3], 15);
    // Stored minimum above maximum (a parameter file): both show the maximum.
    rt::Form4.Params[11][3] = 200;
    rt::Form4.Params[11][4] = 100;
    SelectEffect(*model_, 11);
    QCOMPARE(rt::Form4.TrackBar3.Position(), 100);
    QCOMPARE(rt::Form4.TrackBar4.Position(), 100);
    QCOMPARE(rt::Form4.Params[11][3], 100);
    // The user drags the maximum below the minimum: the minimum follows.
    rt::Form4.TrackBar3.SetPosition(60);
    rt::Form4.TrackBar4.SetPosition(40);
    QCOMPARE(rt::Form4.TrackBar3.Position(), 40);
    QCOMPARE(rt::Form4.Params[11][3], 40);
    // The minimum moved above the maximum is pulled back.
    rt::Form4.TrackBar3.SetPosition(90);
    QCOMPARE(rt::Form4.TrackBar3.Position(), 40);
    QCOMPARE(rt::Form4.Params[11][3], 40);
    // No rule for other effects.
    SelectEffect(*model_, 12);
    rt::Form4.TrackBar4.SetPosition(10);
    QCOMPARE(rt::Form4.TrackBar3.Position(), 128);
  }

  void captionLabelsAndShortcuts() {
    SelectEffect(*model_, 19);
    for (int s = 0; s < rt::kSlotCount; ++s) rt::Form4.SliderOfSlot(s).SetPosition(7 + s);
    CaptionLabelDblClick(*model_, 3);
    QCOMPARE(rt::Form4.Params[19][3], 220);
    QCOMPARE(rt::Form4.TrackBar3.Position(), 220);
    QCOMPARE(rt::Form4.Params[19][0], 7);
    QCOMPARE(rt::Form4.Params[19][4], 11);
    QCOMPARE(model_->ActiveSlot, 3);
    CaptionLabelClick(*model_, 1);
    QCOMPARE(model_->ActiveSlot, 1);

    SelectEffect(*model_, 0);
    Label6Click(*model_);
    QCOMPARE(rt::Form4.TrackBar2.Position(), 100);
    QCOMPARE(rt::Form4.Label6.Caption, std::string("100"));

    SelectEffect(*model_, 22);
    QVERIFY(model_->Image4Visible);
    Image4Click(*model_);
    QCOMPARE(rt::Form4.TrackBar2.Position(), 255);
    QCOMPARE(rt::Form4.Label6.Caption, std::string("MAX"));
    rt::Form4.TrackBar2.SetPosition(90);
    QCOMPARE(rt::Form4.Label6.Caption, std::string("90"));
    QCOMPARE(model_->Image4Left, 469);

    SelectEffect(*model_, 15);
    QVERIFY(rt::Form4.CheckBox6.Visible && !rt::Form4.EraseBkCheckBox.Visible);
    Label7Click(*model_);
    QCOMPARE(rt::Form4.TrackBar5.Position(), 100);
    QCOMPARE(rt::Form4.Label7.Caption, std::string("MAX"));
    SelectEffect(*model_, 27);
    QVERIFY(rt::Form4.EraseBkCheckBox.Visible && !rt::Form4.CheckBox6.Visible);

    // Reset brings every effect back to its factory values.
    Resetparameters1Click(*model_);
    QCOMPARE(rt::Form4.Params, rt::Form4.DefaultParams);
  }

 private:
  std::vector<int> debounce_;
  std::vector<int> preview_;
};

QTEST_GUILESS_MAIN(EffectTableTest)
#include "effect_table_test.moc"
