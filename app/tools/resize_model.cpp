/*
 * Keeps the pixel, percent and bar values of a resize consistent in the shared Fields.
 * SetCurrentSize has to come before Activate, which fills the fields from it. A handler for an
 * edit or a bar first settles the side the user touched, then lets Synchronize carry the change to
 * the other side; choosing the desktop size sets both sides itself and drops the ratio.
 */
#include "app/tools/resize_model.h"

#include <algorithm>
#include <cstdint>

#include "app/tools/number_text.h"

namespace quill::app {

namespace {

constexpr int kRatioScale = 1000;

std::string Text(int64_t v) { return std::to_string(v); }

}  // namespace

void ResizeModel::SetCurrentSize(int Width, int Height) {
  width_ = std::max(1, Width);
  height_ = std::max(1, Height);
}

void ResizeModel::Activate() {
  ResizeFields& f = Fields;
  f.Max1 = kResizeMaxFactor * width_;
  f.Max2 = kResizeMaxFactor * height_;
  f.Edit1 = Text(width_);
  f.Edit2 = Text(height_);
  f.Edit3 = f.Edit4 = "100";
  SetBar(true, width_);
  SetBar(false, height_);
  f.CheckBox2 = false;
  f.CheckBox1 = true;
}

// std::clamp needs a lower bound no greater than the upper, hence the inner max. Only the bar is
// held in range here; the edit's text may lie outside it.
void ResizeModel::SetBar(bool width, int Position) {
  ResizeFields& f = Fields;
  if (width)
    f.ScrollBar1 = std::clamp(Position, 1, std::max(1, f.Max1));
  else
    f.ScrollBar2 = std::clamp(Position, 1, std::max(1, f.Max2));
}

// The ratio goes through whole thousandths: with a source of 800x600 and a width of 400, 400 *
// 1000 / 800 = 500 and 500 * 600 / 1000 = 300. A width of 1 ends as height 0, while the height bar
// stays at 1.
void ResizeModel::Synchronize(int Which) {
  ResizeFields& f = Fields;
  if (!f.CheckBox1) return;
  if (Which == 1) {
    const int64_t h = IntegerOr(f.Edit2, kLenientSize);
    f.Edit1 = Text(h * kRatioScale / height_ * width_ / kRatioScale);
    f.Edit3 = f.Edit4;
  } else {
    const int64_t w = IntegerOr(f.Edit1, kLenientSize);
    f.Edit2 = Text(w * kRatioScale / width_ * height_ / kRatioScale);
    f.Edit4 = f.Edit3;
  }
  SetBar(true, IntegerOr(f.Edit1, kLenientPosition));
  SetBar(false, IntegerOr(f.Edit2, kLenientPosition));
}

void ResizeModel::PixelsEdited(bool width) {
  ResizeFields& f = Fields;
  std::string& edit = width ? f.Edit1 : f.Edit2;
  std::string& percent = width ? f.Edit3 : f.Edit4;
  const int side = width ? width_ : height_;
  if (!IsNumber(edit)) {
    edit = Text(side);
    SetBar(width, side);
    percent = "100";
  }
  if (edit.empty()) edit = "0";
  int64_t value = IntegerOr(edit, kLenientSize);
  // A width of 3000 typed for a side of 800 is cut to 2400, which makes the percent 300.
  if (value > int64_t{kResizeMaxFactor} * side) {
    value = int64_t{kResizeMaxFactor} * side;
    edit = Text(value);
  }
  SetBar(width, static_cast<int>(value));
  percent = Text(value * 100 / side);
  Synchronize(width ? 2 : 1);
  f.CheckBox2 = false;
}

void ResizeModel::PercentEdited(bool width) {
  ResizeFields& f = Fields;
  std::string& edit = width ? f.Edit1 : f.Edit2;
  std::string& percent = width ? f.Edit3 : f.Edit4;
  const int side = width ? width_ : height_;
  if (!IsNumber(percent)) {
    edit = Text(side);
    SetBar(width, side);
    percent = "100";
  }
  if (percent.empty()) percent = "0";
  if (IntegerOr(percent, kLenientSize) > kResizeMaxPercent) percent = Text(kResizeMaxPercent);
  SetBar(width, static_cast<int>(int64_t{side} * IntegerOr(percent, kLenientSize) / 100));
  // The pixels are read back from the clamped bar, so 0 % of 800 gives 1 pixel and not 0.
  edit = Text(width ? f.ScrollBar1 : f.ScrollBar2);
  Synchronize(width ? 2 : 1);
  f.CheckBox2 = false;
}

void ResizeModel::WidthEdited() { PixelsEdited(true); }
void ResizeModel::HeightEdited() { PixelsEdited(false); }
void ResizeModel::WidthPercentEdited() { PercentEdited(true); }
void ResizeModel::HeightPercentEdited() { PercentEdited(false); }

void ResizeModel::WidthBarMoved(int Position) {
  ResizeFields& f = Fields;
  SetBar(true, Position);
  f.Edit1 = Text(f.ScrollBar1);
  f.Edit3 = Text(int64_t{f.ScrollBar1} * 100 / width_);
  Synchronize(2);
  f.CheckBox2 = false;
}

void ResizeModel::HeightBarMoved(int Position) {
  ResizeFields& f = Fields;
  SetBar(false, Position);
  f.Edit2 = Text(f.ScrollBar2);
  f.Edit4 = Text(int64_t{f.ScrollBar2} * 100 / height_);
  Synchronize(1);
  f.CheckBox2 = false;
}

void ResizeModel::KeepRatioTicked() {
  Synchronize(2);
  Fields.CheckBox2 = false;
}

void ResizeModel::DesktopSizeTicked(int DesktopWidth, int DesktopHeight) {
  ResizeFields& f = Fields;
  f.CheckBox1 = false;
  f.Edit1 = Text(DesktopWidth);
  f.Edit2 = Text(DesktopHeight);
  // The bars stop at their maxima but the edits keep the full size: 1920 on a source 400 wide puts
  // the bar at 1200 and the percent at 480.
  SetBar(true, DesktopWidth);
  SetBar(false, DesktopHeight);
  f.Edit3 = Text(int64_t{DesktopWidth} * 100 / width_);
  f.Edit4 = Text(int64_t{DesktopHeight} * 100 / height_);
}

void ResizeModel::SizeAtOk(int& Width, int& Height) {
  ResizeFields& f = Fields;
  // One unreadable side resets both, so a typed side is not paired with a default one.
  if (!IsNumber(f.Edit1) || !IsNumber(f.Edit2)) {
    f.Edit1 = Text(width_);
    f.Edit2 = Text(height_);
  }
  Width = IntegerOr(f.Edit1, kLenientSize);
  Height = IntegerOr(f.Edit2, kLenientSize);
}

}  // namespace quill::app
