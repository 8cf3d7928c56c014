/*
 * Holds the constant tables behind the effect list and carries values between the stored
 * parameters in rt::Form4 and its five sliders. Choosing a row runs ListBox1Click, StepToRow and
 * Edit1Change, which load the effect's ranges, captions and values into the sliders. A slider
 * moved by the user goes the other way, through SliderChange into the stored table.
 * ParameterModel::Loading keeps the two directions apart. InitialiseParameterModel has to run
 * first, since it installs the slider handlers and fills the defaults and texts that the rest
 * reads.
 */
#include "app/parameters/effect_table.h"

#include "imaging/runtime.h"

namespace quill::app {
namespace {

constexpr int kCategory = -1;

struct Row {
  int effect;
  const char* text;
};

// The position is the list row and the number is the effect, and the two orders differ: row 4 is
// effect 16. kMergeRow (34) and kNoEffectRow (36) are positions in this table, so adding, removing
// or moving a row means changing them and kListRowCount too.
const std::array<Row, kListRowCount> kRows = {{
    {kCategory, "Pencil sketch effects"},
    {0, "Pencil sketch 1"},
    {1, "Pencil sketch 2 (b&w)"},
    {2, "Pencil sketch 3 (color)"},
    {16, "Oil pastel sketch (color)"},
    {23, "Pencil sketch 4"},
    {24, "Pencil sketch 5"},
    {kCategory, "Pen & Ink sketch effects"},
    {3, "Pen & Ink sketch 1"},
    {21, "Pen & Ink sketch 2"},
    {kCategory, "Painting effects"},
    {4, "Painting 1 (watercolor)"},
    {5, "Painting 2 (brushstrokes)"},
    {6, "Painting 3 (median + bilateral filter)"},
    {7, "Painting 4 (brushstrokes)"},
    {8, "Painting 5 (watercolor)"},
    {9, "Painting 6 (oil painting)"},
    {15, "Painting 7 (brushstrokes)"},
    {20, "Painting 8 (expressive brushstrokes)"},
    {27, "Painting 9 (watercolor)"},
    {28, "Painting 10 (brushstrokes)"},
    {30, "Painting 11 (brushstrokes)"},
    {kCategory, "Stylized effects"},
    {10, "Pixelation"},
    {11, "Colored dots"},
    {17, "Cartoon 1"},
    {18, "Cartoon 2"},
    {22, "Emergence"},
    {25, "Emergence 2"},
    {26, "Linear halftoning"},
    {29, "Abstract"},
    {kCategory, "Miscellaneous effects"},
    {12, "Vivify photo"},
    {19, "Vintage photo"},
    {13, "Merge source and result images"},
    {kCategory, "No effect"},
    {14, nullptr},  // "Frame, texture and text only" padded with 53 blanks
}};

const std::string& NoEffectRowText() {
  static const std::string text = "Frame, texture and text only" + std::string(53, ' ');
  return text;
}

// One effect's five slots, with captions and factory values matched by position. A hidden slot
// still has a factory value, which is stored and loaded like the others.
struct EffectRow {
  std::array<const char*, rt::kSlotCount> captions;  // nullptr: slider hidden
  std::array<int, rt::kSlotCount> factory;
};

const char* const kEdgeThreshold = "Edge threshold";
const char* const kEdgeIntensity = "Edge intensity";
const char* const kColorIntensity = "Color intensity";
const char* const kDarkenLighten = "Darken/Lighten";
const char* const kContrast = "Level of contrast";
const char* const kStrokeLength = "Stroke length";
const char* const kColorBlending = "Color blending ";
const char* const kStrength = "Strength of effect";
const char* const kBrushstrokes = "Brushstrokes intensity";
const char* const kAbstraction = "Level of abstraction";
const char* const kSimplification = "Image simplification";
const char* const kMinBrush = "Minimum brush size";
const char* const kMaxBrush = "Maximum brush size";
const char* const kNumStrokes = "Number of brushstrokes";
const char* const kBlending = "Blending intensity";
const char* const kPrecision = "Brushstroke precision";
const char* const kIterations = "Number of iterations";
const char* const kMinRadius = "Minimum radius";
const char* const kMaxRadius = "Maximum radius";

// Indexed by effect number, not by list row. Each factory value lies inside its slot's range from
// RangeOf, so slot 2 holds nothing above 100; a larger one would show at the slider's end while
// the stored number differed.
const std::array<EffectRow, rt::kEffectCount> kEffects = {{
    /* 0 */ {{kEdgeThreshold, kEdgeIntensity, kColorIntensity, kDarkenLighten, kContrast}, {20, 100, 80, 160, 25}},
    /* 1 */ {{kEdgeThreshold, kEdgeIntensity, kStrokeLength, kDarkenLighten, nullptr}, {7, 127, 30, 127, 0}},
    /* 2 */ {{kEdgeThreshold, kEdgeIntensity, kStrokeLength, kDarkenLighten, kColorIntensity}, {10, 200, 20, 50, 50}},
    /* 3 */ {{kEdgeThreshold, kEdgeIntensity, "", kDarkenLighten, nullptr}, {50, 50, 90, 110, 0}},
    /* 4 */ {{kColorBlending, kEdgeIntensity, kStrength, kDarkenLighten, kBrushstrokes}, {90, 110, 25, 140, 50}},
    /* 5 */ {{kStrokeLength, kNumStrokes, kAbstraction, kColorIntensity, kBrushstrokes}, {135, 80, 25, 135, 135}},
    /* 6 */ {{kColorBlending, "Size of paintbrush (1..10)", kStrength, kDarkenLighten, nullptr}, {35, 5, 30, 140, 0}},
    /* 7 */ {{kMinBrush, kMaxBrush, kNumStrokes, kBlending, kPrecision}, {20, 80, 25, 0, 30}},
    /* 8 */ {{kStrength, kSimplification, kColorIntensity, kDarkenLighten, kBrushstrokes}, {200, 10, 60, 160, 70}},
    /* 9 */ {{kStrength, kSimplification, kColorIntensity, kDarkenLighten, kBrushstrokes}, {200, 10, 60, 140, 50}},
    /* 10 */ {{kAbstraction, "Number of squares", kColorIntensity, "Minimum square size", "Maximum square size"},
              {65, 100, 55, 15, 180}},
    /* 11 */ {{kAbstraction, "Number of circles", kColorIntensity, kMinRadius, kMaxRadius}, {65, 100, 55, 15, 180}},
    /* 12 */ {{kEdgeThreshold, kEdgeIntensity, kColorIntensity, kDarkenLighten, kContrast}, {35, 100, 55, 128, 20}},
    /* 13 */ {{kBlending, "Multiplication", kDarkenLighten, nullptr, nullptr}, {127, 0, 50, 0, 0}},
    /* 14 */ {{nullptr, nullptr, nullptr, nullptr, nullptr}, {200, 10, 60, 160, 70}},
    /* 15 */ {{kMinBrush, kMaxBrush, kNumStrokes, kEdgeIntensity, kPrecision}, {10, 200, 50, 30, 190}},
    /* 16 */ {{"Minimum stroke size", "Maximum stroke size", kIterations, kEdgeIntensity, "Filter precision"},
              {0, 200, 20, 100, 200}},
    /* 17 */ {{kStrength, kSimplification, kDarkenLighten, kEdgeIntensity, kColorIntensity}, {225, 70, 55, 220, 127}},
    /* 18 */ {{kColorBlending, kEdgeIntensity, kStrength, kDarkenLighten, nullptr}, {30, 30, 10, 127, 0}},
    /* 19 */ {{kStrength, "Blur strength", "Old paper defects", "Sepia coloring", kDarkenLighten},
              {255, 127, 50, 220, 140}},
    /* 20 */ {{kMaxBrush, kNumStrokes, kPrecision, kContrast, "Level of details"}, {50, 25, 70, 85, 215}},
    /* 21 */ {{"Level of details", kDarkenLighten, kSimplification, nullptr, nullptr}, {40, 160, 40, 0, 0}},
    /* 22 */ {{kAbstraction, kIterations, kContrast, kMinRadius, kMaxRadius}, {100, 80, 30, 25, 130}},
    /* 23 */ {{kEdgeThreshold, kIterations, kStrokeLength, kAbstraction, kColorIntensity}, {20, 100, 25, 10, 140}},
    /* 24 */ {{kEdgeThreshold, kEdgeIntensity, kBlending, kDarkenLighten, kColorIntensity}, {50, 150, 25, 128, 200}},
    /* 25 */ {{kAbstraction, kIterations, kContrast, kMinRadius, kMaxRadius}, {130, 100, 10, 15, 180}},
    /* 26 */ {{kAbstraction, "Angle (0..360)", kColorIntensity, nullptr, nullptr}, {12, 45, 100, 0, 0}},
    /* 27 */ {{kIterations, "Size of paintbrush", "Precision of paintbrush", kEdgeIntensity, kDarkenLighten},
              {7, 170, 90, 127, 10}},
    /* 28 */ {{kMinBrush, kIterations, kAbstraction, kStrength, "Saturation"}, {50, 50, 50, 130, 130}},
    /* 29 */ {{kMaxRadius, kIterations, kColorIntensity, kDarkenLighten, kContrast}, {150, 15, 55, 127, 127}},
    /* 30 */ {{kMinBrush, kMaxBrush, kNumStrokes, kBlending, kAbstraction}, {10, 100, 20, 0, 127}},
}};

bool ValidEffect(int effect) { return effect >= 0 && effect < rt::kEffectCount; }

// The slider handlers run inside these while the tables are loaded into
// the sliders; they do nothing then.
struct LoadingScope {
  // Remembers the earlier state instead of assuming false, so that leaving an inner scope does not
  // end the loading of an outer one.
  explicit LoadingScope(ParameterModel& m) : m_(m), was_(m.Loading) { m_.Loading = true; }
  ~LoadingScope() { m_.Loading = was_; }
  ParameterModel& m_;
  bool was_;
};

void Notify(ParameterModel& m) {
  // Calling an empty std::function throws, so the hooks are tested first; the model also works
  // with no window attached.
  if (m.Hooks.Changed) m.Hooks.Changed();
}

void ArmPreview(ParameterModel& m, int ms) {
  if (m.Hooks.ArmPreviewTimer) m.Hooks.ArmPreviewTimer(ms);
}

// In effects 10 and 11, slots 3 and 4 are the smallest and largest size of the shapes, and the
// smallest may not exceed the largest.
bool HasMinMaxRule(int effect) { return effect == 10 || effect == 11; }

// The value label of a slot shows the slider's position.
void ShowValue(int slot) {
  rt::Form4.ValueLabels[slot].Caption = std::to_string(rt::Form4.SliderOfSlot(slot).Position());
}

// Loads the stored values of an effect into the sliders: positions and
// value labels only. A value outside a range shows at its end; the stored
// value stays.
void LoadSlidersSilently(ParameterModel& m, int effect) {
  LoadingScope loading(m);
  for (int s = 0; s < rt::kSlotCount; ++s) {
    rt::Form4.SliderOfSlot(s).SetPositionSilently(rt::Form4.Params[effect][s]);
    ShowValue(s);
  }
}

void ApplyRanges(ParameterModel& m, int effect) {
  // Only slots 0 and 1 are set here; for slots 2 to 4 RangeOf gives the same answer whatever the
  // effect.
  for (int s = 0; s < 2; ++s) {
    const SliderRange r = RangeOf(effect, s);
    rt::Form4.SliderOfSlot(s).SetRange(r.Min, r.Max);
    m.TickFrequency[s] = r.Frequency;
  }
}

void ApplyExtras(ParameterModel& m, int effect) {
  m.Extras = ExtraControlsOf(effect);
  rt::Form4.EraseBkCheckBox.Visible = m.Extras.EraseBkCheckBox;
  rt::Form4.CheckBox6.Visible = m.Extras.CheckBox6;
  rt::Form4.CheckBox8.Visible = m.Extras.CheckBox8;
  // A slot of -1 means that the effect has no MAX button.
  m.Image4Visible = m.Extras.Image4BesideSlot >= 0;
}

}  // namespace

bool IsCategoryRow(int row) { return row >= 0 && row < kListRowCount && kRows[row].effect == kCategory; }

// Headings give the no-effect number rather than an error value, so the result can always index
// the effect tables.
int EffectOfRow(int row) {
  if (row < 0 || row >= kListRowCount || kRows[row].effect == kCategory) return kNoEffect;
  return kRows[row].effect;
}

int ThumbnailOfRow(int row) {
  if (row < 0 || row >= kListRowCount) return -1;
  int above = 0;
  // Row 11 has the headings 0, 7 and 10 above it and gets thumbnail 8. Heading 10 has two above it
  // and gets 8 as well.
  for (int r = 0; r < row; ++r) above += IsCategoryRow(r) ? 1 : 0;
  return row - above;
}

int RowOfEffect(int effect) {
  for (int r = 0; r < kListRowCount; ++r)
    if (kRows[r].effect == effect) return r;
  return -1;
}

const std::string& EnglishRowText(int row) {
  // Filled once, on the first call; the references handed out stay valid for the rest of the run.
  static const std::array<std::string, kListRowCount> texts = [] {
    std::array<std::string, kListRowCount> t;
    for (int r = 0; r < kListRowCount; ++r) t[r] = kRows[r].text ? kRows[r].text : NoEffectRowText();
    return t;
  }();
  static const std::string none;
  return row >= 0 && row < kListRowCount ? texts[row] : none;
}

const std::string& EnglishSlotCaption(int effect, int slot) {
  // Hidden slots become empty strings here, because a std::string cannot be made from a null
  // pointer. Whether a slot shows must therefore be asked of SlotShown, not read from an empty
  // caption.
  static const auto captions = [] {
    std::array<std::array<std::string, rt::kSlotCount>, rt::kEffectCount> c;
    for (int e = 0; e < rt::kEffectCount; ++e)
      for (int s = 0; s < rt::kSlotCount; ++s) c[e][s] = kEffects[e].captions[s] ? kEffects[e].captions[s] : "";
    c[3][2] = "Stroke length";  // kept, though the slider is hidden
    return c;
  }();
  static const std::string none;
  return ValidEffect(effect) && slot >= 0 && slot < rt::kSlotCount ? captions[effect][slot] : none;
}

const std::array<int, rt::kSlotCount>& FactoryValues(int effect) {
  // A number outside the table gets the values of effect 14 instead of reading past the end.
  return kEffects[ValidEffect(effect) ? effect : kNoEffect].factory;
}

bool SlotShown(int effect, int slot) {
  if (!ValidEffect(effect) || slot < 0 || slot >= rt::kSlotCount) return false;
  // This slot's table caption is an empty string, not nullptr, so the test below would show it.
  if (effect == 3 && slot == 2) return false;
  return kEffects[effect].captions[slot] != nullptr;
}

// The two exceptions for slot 1 agree with the limits written in their captions, 1..10 and 0..360;
// change both together.
SliderRange RangeOf(int effect, int slot) {
  if (slot == 1 && effect == 6) return {1, 10, 1};
  if (slot == 1 && effect == 26) return {0, 360, 7};
  if (slot == 2) return {0, 100, 5};
  return {0, 255, 5};
}

ExtraControls ExtraControlsOf(int effect) {
  ExtraControls c;
  // Effects without a case keep the defaults, which show no extra control.
  switch (effect) {
    case 7:
      c.EraseBkCheckBox = true;
      c.UserBrushButtons = true;
      break;
    case 15:
      c.CheckBox6 = true;
      c.SingleBrushButtons = true;
      c.Image4BesideSlot = 2;
      break;
    case 20:
      c.SingleBrushButtons = true;
      break;
    case 22:
    case 25:
      c.Image4BesideSlot = 1;
      break;
    case 27:
      c.EraseBkCheckBox = true;
      break;
    case 28:
      c.CheckBox8 = true;
      c.UserBrushButtons = true;
      break;
    case 30:
      c.EraseBkCheckBox = true;
      c.UserBrushButtons = true;
      break;
    default:
      break;
  }
  return c;
}

ParameterModel& TheParameterModel() {
  static ParameterModel model;
  return model;
}

// The order matters: the reset at the end copies DefaultParams and runs the selection operation,
// which reads the row and caption texts, so all of these are filled before it. The slider handlers
// hold a reference to the model, which must live as long as they are installed.
void InitialiseParameterModel(ParameterModel& m) {
  for (int s = 0; s < rt::kSlotCount; ++s)
    rt::Form4.SliderOfSlot(s).OnChange = [&m](rt::TrackBar& bar) { SliderChange(m, bar.Slot); };
  for (int e = 0; e < rt::kEffectCount; ++e)
    for (int s = 0; s < rt::kSlotCount; ++s) rt::Form4.DefaultParams[e][s] = kEffects[e].factory[s];
  for (int r = 0; r < kListRowCount; ++r) m.RowTexts[r] = EnglishRowText(r);
  for (int e = 0; e < rt::kEffectCount; ++e)
    for (int s = 0; s < rt::kSlotCount; ++s) m.ParamLabels[e][s] = EnglishSlotCaption(e, s);
  m.ListItemIndex = kEffectListFirstRow;
  // The name is set directly, not through StepToRow, so the selection operation runs just once,
  // from the reset.
  m.Edit1 = m.RowTexts[kEffectListFirstRow];
  m.ActiveSlot = 0;
  Resetparameters1Click(m);
}

bool PicturesDifferInSize() {
  return rt::Form1.Image1.Width() != rt::Form1.Image2.Width() || rt::Form1.Image1.Height() != rt::Form1.Image2.Height();
}

void ListBox1Click(ParameterModel& m, int row) {
  // Headings are refused here but not in StepToRow, because the keys may rest on a heading while a
  // click may not choose one.
  if (row < 0 || row >= kListRowCount || IsCategoryRow(row)) return;
  if (row == kMergeRow && PicturesDifferInSize()) row = kNoEffectRow;
  m.ListVisible = false;
  StepToRow(m, row);
}

void StepToRow(ParameterModel& m, int row) {
  if (row < 0 || row >= kListRowCount) return;
  m.ListItemIndex = row;
  const std::string& text = m.RowTexts[row];
  // The text decides whether the selection changed, so each row needs a text of its own: stepping
  // between two rows with equal texts would move the list but leave the old effect in force.
  // Choosing the current row again only refreshes the widgets.
  if (text != m.Edit1) {
    m.Edit1 = text;
    Edit1Change(m);
  } else {
    Notify(m);
  }
}

void Edit1Change(ParameterModel& m) {
  // The extra controls go off before messages are processed below, so those of the previous effect
  // are not left showing meanwhile; ApplyExtras turns on the ones the new effect has.
  rt::Form4.CheckBox6.Visible = false;
  rt::Form4.CheckBox8.Visible = false;
  rt::Form4.EraseBkCheckBox.Visible = false;
  m.Extras.UserBrushButtons = false;
  // With no row selected, the current effect and its slider values stay as they were.
  if (m.ListItemIndex < 0) {
    Notify(m);
    return;
  }
  // The stop is requested before messages are processed, so whatever runs during them already
  // finds the flag set.
  rt::Form2.StopRequested = true;
  rt::host().ProcessMessages();
  rt::host().RefreshPreview();

  // Read after the messages have run, since they may have moved the selection.
  const int id = EffectOfRow(m.ListItemIndex);
  rt::Form4.EffectIndex = id;
  for (int s = 0; s < rt::kSlotCount; ++s) {
    m.CaptionLabels[s] = m.ParamLabels[id][s];
    m.SlotVisible[s] = SlotShown(id, s);
    // A slot the effect does not use shows no value either.
    rt::Form4.ValueLabels[static_cast<size_t>(s)].Visible = m.SlotVisible[s];
  }
  // Ranges come before positions, because a slider holds its position within its range. Going from
  // effect 6 to effect 26, a stored angle of 45 would otherwise be cut to 10, the old maximum.
  ApplyRanges(m, id);
  ApplyExtras(m, id);
  LoadSlidersSilently(m, id);

  // Stored values may break the rule, since each is loaded separately. With a minimum of 200 and a
  // maximum of 180, the minimum becomes 180 in the slider, the stored table and the label.
  if (HasMinMaxRule(id) && rt::Form4.TrackBar3.Position() > rt::Form4.TrackBar4.Position()) {
    LoadingScope loading(m);
    rt::Form4.TrackBar3.SetPositionSilently(rt::Form4.TrackBar4.Position());
    rt::Form4.Params[id][3] = rt::Form4.TrackBar3.Position();
    ShowValue(3);
  }

  if (rt::Form4.Visible) {
    // A drawing still at work gets twice the time to stop before the preview timer fires.
    if (rt::Form1.Busy) {
      rt::Form2.StopRequested = true;
      ArmPreview(m, 800);
    } else {
      ArmPreview(m, 400);
    }
  }
  Notify(m);
}

void SliderChange(ParameterModel& m, int slot) {
  // Values being loaded come from the stored table; writing them back could replace a stored value
  // that lies outside the range with the clamped position.
  if (m.Loading) return;
  rt::TForm4State& f = rt::Form4;
  const int id = f.EffectIndex;
  // The minimum gives way whichever slider moved. With the minimum at 100, dragging the maximum to
  // 80 pulls the minimum to 80, and dragging the minimum past the maximum stops it there. The
  // plain SetPosition is used so that slot 3's own handler stores its new value; by then the two
  // are equal and the rule does not apply again.
  if (HasMinMaxRule(id) && (slot == 3 || slot == 4) && f.TrackBar4.Position() < f.TrackBar3.Position())
    f.TrackBar3.SetPosition(f.TrackBar4.Position());
  rt::TrackBar& bar = f.SliderOfSlot(slot);
  // Read after the rule above, so a minimum that was held back is stored as corrected.
  if (ValidEffect(id)) f.Params[id][slot] = bar.Position();
  ShowValue(slot);
  // The button stands beside the value label, which has three digits from 100 on; it then sits at
  // 466 instead of 469.
  if ((slot == 1 || slot == 2) && m.Image4Visible && m.Extras.Image4BesideSlot == slot)
    m.Image4Left = bar.Position() < 100 ? 469 : 466;
  rt::Form2.StopRequested = true;
  if (slot != 3) {
    f.Image12.Visible = false;
    f.Image13.Visible = false;
  }
  if (m.Hooks.ArmDebounceTimer) m.Hooks.ArmDebounceTimer(200);
  Notify(m);
}

void Resetparameters1Click(ParameterModel& m) {
  // Replaces the values of every effect, not just the selected one; Edit1Change then brings the
  // sliders into line.
  rt::Form4.Params = rt::Form4.DefaultParams;
  Edit1Change(m);
}

void CaptionLabelClick(ParameterModel& m, int slot) {
  if (slot >= 0 && slot < rt::kSlotCount) m.ActiveSlot = slot;
}

void CaptionLabelDblClick(ParameterModel& m, int slot) {
  const int id = rt::Form4.EffectIndex;
  if (!ValidEffect(id) || slot < 0 || slot >= rt::kSlotCount) return;
  rt::Form4.Params[id][slot] = rt::Form4.DefaultParams[id][slot];
  rt::Form4.SliderOfSlot(slot).SetPosition(rt::Form4.DefaultParams[id][slot]);
  // The selection operation reloads all five sliders and applies the minimum/maximum rule, so a
  // factory value can still be lowered: in effect 10 with the maximum at 10, the factory minimum
  // of 15 ends as 10.
  Edit1Change(m);
  m.ActiveSlot = slot;
}

namespace {
void MaxShortcut(ParameterModel& m, rt::TrackBar& bar, int value) {
  rt::Form2.StopRequested = true;
  bar.SetPosition(value);
  // Written after SetPosition, because the change handler puts the number into this label and
  // would overwrite the word.
  rt::Form4.ValueLabels[bar.Slot].Caption = "MAX";
  ArmPreview(m, 200);
  Notify(m);
}
}  // namespace

void Label6Click(ParameterModel& m) {
  const int id = rt::Form4.EffectIndex;
  // 255 is the top of slot 1's range in these two effects.
  if (id == 22 || id == 25) MaxShortcut(m, rt::Form4.TrackBar2, 255);
}

void Label7Click(ParameterModel& m) {
  // TrackBar5 serves slot 2, whose range ends at 100; the slider names do not follow the slot
  // numbers.
  if (rt::Form4.EffectIndex == 15) MaxShortcut(m, rt::Form4.TrackBar5, 100);
}

void Image4Click(ParameterModel& m) {
  // Both targets check the current effect themselves, so a call while the effect has no MAX button
  // changes nothing.
  if (m.Extras.Image4BesideSlot == 1)
    Label6Click(m);
  else
    Label7Click(m);
}

}  // namespace quill::app
