// The effect table of the drawing-parameters window: the rows of the effect
// list and the effect each one selects, the slot captions, factory values,
// slider ranges and extra controls of every effect, and the operations that
// move values between the stored tables and the five sliders. No widget
// here: the window binds its widgets to this model and to rt::Form4.
#pragma once

#include <array>
#include <functional>
#include <string>

#include "imaging/runtime.h"

namespace quill::app {

constexpr int kListRowCount = 37;
constexpr int kNoEffect = 14;       // "Frame, texture and text only"
constexpr int kMergeRow = 34;       // merge source and result
constexpr int kNoEffectRow = 36;
constexpr int kEffectListFirstRow = 1;

// True for the six rows that name a group and select nothing.
bool IsCategoryRow(int row);
// The effect a list row selects; 14 for category rows and rows outside the list.
int EffectOfRow(int row);
// The list row of an effect (-1 outside 0..30).
int RowOfEffect(int effect);
// The thumbnail of a list row: the row minus the category rows above it
// (0 for row 1 ... 30 for row 36, in effect-row order; a category row gets
// the thumbnail of the effect row below it); -1 outside the list.
int ThumbnailOfRow(int row);
constexpr int kThumbnailCount = 31;
// The English text of a list row ("" outside the list).
const std::string& EnglishRowText(int row);
// The English caption of a slot of an effect; "" where no language gives one.
const std::string& EnglishSlotCaption(int effect, int slot);
// Factory values of an effect in slot order.
const std::array<int, rt::kSlotCount>& FactoryValues(int effect);
// Whether a slot's slider, caption and value label show for an effect.
bool SlotShown(int effect, int slot);

struct SliderRange {
  int Min = 0;
  int Max = 255;
  int Frequency = 5;
};
// The range and tick frequency of a slot while an effect is selected.
SliderRange RangeOf(int effect, int slot);

// The controls beyond the five sliders that an effect shows.
struct ExtraControls {
  bool EraseBkCheckBox = false;
  bool UserBrushButtons = false;  // Button6, Button7
  bool CheckBox6 = false;         // "X 2" of painting 7
  bool CheckBox8 = false;         // "X 2" of painting 10
  bool SingleBrushButtons = false;  // spSkinButton1, spSkinButton2
  int Image4BesideSlot = -1;      // the MAX button beside slot 1 or 2 (-1: hidden)
};
ExtraControls ExtraControlsOf(int effect);

// What the model asks of the window around it.
struct ParameterWindowHooks {
  // The live preview's timer (renders when it fires).
  std::function<void(int ms)> ArmPreviewTimer;
  // The debounce timer armed by every slider change.
  std::function<void(int ms)> ArmDebounceTimer;
  // The widgets must show the model again (captions, ranges, visibility).
  std::function<void()> Changed;
};

// The window's own state beside rt::Form4: list, name box, captions,
// visibility of the per-effect controls.
struct ParameterModel {
  int ListItemIndex = -1;  // ListBox1's selected row
  bool ListVisible = false;
  std::string Edit1;       // name of the selected effect
  std::array<std::string, kListRowCount> RowTexts;
  std::array<std::array<std::string, rt::kSlotCount>, rt::kEffectCount> ParamLabels;
  std::array<std::string, rt::kSlotCount> CaptionLabels;  // Label1, Label2, Label4, Label8, Label16
  std::array<bool, rt::kSlotCount> SlotVisible{true, true, true, true, true};
  std::array<int, rt::kSlotCount> TickFrequency{5, 5, 5, 5, 5};
  ExtraControls Extras;
  bool Image4Visible = false;
  int Image4Left = 469;
  int ActiveSlot = 0;  // ActiveTrackBar
  // Set while the sliders are being loaded from the tables: changes are
  // not the user's and run none of the change handlers' side effects.
  bool Loading = false;
  ParameterWindowHooks Hooks;
};

// The program's one parameter model, beside rt::Form4.
ParameterModel& TheParameterModel();

// Installs the slider change handlers of the model on the five sliders of
// rt::Form4 (replacing the plain ones) and runs the factory initialisation:
// factory values, English captions and row texts, row 1 selected, every
// effect reset. Call again after rt::ResetRuntimeState.
void InitialiseParameterModel(ParameterModel& m);

// Source and drawing differ in width or height (merge is not offered then).
bool PicturesDifferInSize();

// A click on a list row (also the scripts' way of choosing a row). Category
// rows change nothing; the merge row while source and drawing differ in size
// selects the no-effect row.
void ListBox1Click(ParameterModel& m, int row);
// The list steps onto a row by key (category rows too): the row becomes the
// selected one and the name box takes its text, which runs the selection
// operation when the text changes (a category row selects effect 14). Rows
// outside the list change nothing.
void StepToRow(ParameterModel& m, int row);
// The selection operation: the selected row's effect becomes the current
// one; captions, ranges, extra controls and the five sliders follow (loaded
// without side effects), then the min/max rule of effects 10 and 11; the
// preview timer is armed while the window shows.
void Edit1Change(ParameterModel& m);
// The change handler of a slider (slot 0..4), for every change that is not
// a load: the min/max rule of effects 10 and 11, the stored value, the value
// label, the stop flag, the HD and SVG buttons, the debounce timer.
void SliderChange(ParameterModel& m, int slot);
// Reset parameters: factory values for every effect, then the selection
// operation.
void Resetparameters1Click(ParameterModel& m);
// Caption-label click (the slot becomes the one the arrow keys move) and
// double-click (the slot's factory value comes back).
void CaptionLabelClick(ParameterModel& m, int slot);
void CaptionLabelDblClick(ParameterModel& m, int slot);
// The MAX shortcuts: slot 1 of effects 22 and 25, slot 2 of effect 15.
void Label6Click(ParameterModel& m);
void Label7Click(ParameterModel& m);
void Image4Click(ParameterModel& m);

}  // namespace quill::app
