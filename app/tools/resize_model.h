// The resize window's arithmetic without its widgets: the two pixel edits,
// the two percent edits and the two pixel scroll bars, kept together as
// the user types or drags, with the aspect ratio held when asked. Integer
// arithmetic with truncating division throughout; every number read from
// an edit goes through IntegerOr, a text that is not a number counting as
// 100 where a size is computed and as 0 where a scroll bar is set.
#pragma once

#include <string>

namespace quill::app {

// The largest size offered: three times the current side, 300 %.
constexpr int kResizeMaxFactor = 3;
constexpr int kResizeMaxPercent = 300;
// What a text that is not a number counts as: a size, a bar position.
constexpr int kLenientSize = 100;
constexpr int kLenientPosition = 0;

// The window's fields under its controls' names.
struct ResizeFields {
  std::string Edit1 = "0";    // width in pixels
  std::string Edit2 = "0";    // height in pixels
  std::string Edit3 = "100";  // width in percent
  std::string Edit4 = "100";  // height in percent
  int ScrollBar1 = 1, ScrollBar2 = 1;  // width and height bars
  int Max1 = 10000, Max2 = 10000;      // their maxima (the minimum is 1)
  bool CheckBox1 = true;   // keep image ratio
  bool CheckBox2 = false;  // desktop size
};

class ResizeModel {
 public:
  // The source's size as the main window keeps it (a side under 1 counts
  // as 1, so nothing divides by zero).
  void SetCurrentSize(int Width, int Height);
  int CurrentWidth() const { return width_; }
  int CurrentHeight() const { return height_; }

  // Every activation: the current size at 100 %, bars up to three times
  // the current size, the ratio kept, the desktop size off.
  void Activate();
  // The other side follows when the ratio is kept: Which = 2 after the
  // width changed, 1 after the height; both bars take the edits' values.
  void Synchronize(int Which);
  // The user typed into a pixel edit (Edit1, Edit2), a percent edit
  // (Edit3, Edit4), moved a bar to a position, ticked a box.
  void WidthEdited();
  void HeightEdited();
  void WidthPercentEdited();
  void HeightPercentEdited();
  void WidthBarMoved(int Position);
  void HeightBarMoved(int Position);
  void KeepRatioTicked();
  // The desktop's size: the ratio no longer kept, both sides and percents.
  void DesktopSizeTicked(int DesktopWidth, int DesktopHeight);
  // The size OK hands on: both pixel edits back to the current size when
  // either is not a number, then each read leniently (an empty edit counts
  // as 100 pixels).
  void SizeAtOk(int& Width, int& Height);

  ResizeFields Fields;

 private:
  void PixelsEdited(bool width);
  void PercentEdited(bool width);
  void SetBar(bool width, int Position);

  int width_ = 1, height_ = 1;
};

}  // namespace quill::app
