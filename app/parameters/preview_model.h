// The live preview of the drawing-parameters window, without widgets: the
// source detail it shows (zoom, corner, panning), the debounce of slider
// changes, one preview run with its guards, and the per-effect work that
// runs the same core routines as the full-size rendering on the detail.
// The window binds the timers, the mouse state and the busy spinner
// through PreviewHooks; tests drive it headless.
#pragma once

#include <functional>

#include "imaging/bitmap.h"
#include "imaging/runtime.h"

namespace quill::app {

constexpr int kPreviewSide = 220;      // Image2 is 220 x 220
constexpr int kPreviewCropScale = 22000;  // crop side = 22000 div zoom
constexpr int kPreviewCentreScale = 20000;  // the zoom's re-centring constant
constexpr int kPreviewMinZoom = 25;
constexpr int kPreviewMaxZoom = 100;
constexpr int kZoomSliderSum = 125;    // zoom = 125 - zoom slider position
constexpr int kDebounceMs = 200;

// What the preview asks of the window around it.
struct PreviewHooks {
  // The preview timer (Timer1): its interval and enabled state.
  std::function<int()> Timer1Interval;
  std::function<void(int ms)> SetTimer1Interval;
  std::function<void(bool on)> SetTimer1Enabled;
  // The debounce timer (Timer3).
  std::function<void(int ms)> SetTimer3Interval;
  // The physical left mouse button, wherever the pointer is.
  std::function<bool()> LeftButtonDown;
  // The busy spinner over the preview.
  std::function<void()> ShowBusy;
  std::function<void()> HideBusy;
  // The colour dialog of effects 7, 15, 16 and 30 (right click).
  std::function<void()> OpenColourDialog;
};

struct PreviewModel {
  int PreviewDragX = 0;
  int PreviewDragY = 0;
  bool PreviewPanning = false;
  int ZoomSliderPosition = kPreviewMinZoom;  // TrackBar6; 25 = 100 %
  // Runs that rendered (for the window's status and the tests).
  int RunCount = 0;
  PreviewHooks Hooks;
};

// The side of the source detail at a zoom (22000 div zoom; 220 at 100 %,
// 880 at 25 %). zoom is clamped to 25..100.
int PreviewCropSize(int zoom);

// Clamps rt::Form4's corner to the source picture (rt::Form1.Image1) at the
// current zoom: negatives become 0, the detail stays inside the picture, a
// picture smaller than the detail keeps the corner at 0. Updates the crop
// size fields.
void ClampPreviewCorner();

// The source detail at rt::Form4's corner, crop-sized and 24-bit; parts
// outside the source stay white.
Bitmap CropSourceDetail();

// Draws a crop-sized picture stretched over the 220 x 220 preview
// (rt::Form4.Image2) and repaints it.
void ShowPlainDetail(const Bitmap& crop);

// Resets zoom, corner and drag origin (a new source picture).
void ResetPreviewView(PreviewModel& m);

// The preview timer: one run when nothing forbids it (left button up, not
// busy, window visible, no stop pending, no other preview running).
void Timer1Timer(PreviewModel& m);
// The debounce tick: with the left button up, hands over to the preview
// timer at 200 ms; while it is down keeps ticking.
void Timer3Timer(PreviewModel& m);

// The zoom slider moved to position (25..100).
void TrackBar6Change(PreviewModel& m, int position);
// The zoom slider was grabbed: a running preview stops.
void TrackBar6Enter(PreviewModel& m);
// Panning the preview; X, Y in preview pixels; right: the right button.
void Image2MouseDown(PreviewModel& m, int X, int Y);
void Image2MouseMove(PreviewModel& m, int X, int Y);
void Image2MouseUp(PreviewModel& m, bool right);

// The effect's preview work on a detail: result receives the finished
// preview at crop size (the routine, then the finishing where the effect
// has one). Reads the sliders of rt::Form4; effects whose routine is not
// part of the program leave a white result.
void RunPreviewEffect(int effect, Bitmap& crop, Bitmap& result);

// Two pieces of the effects' preview work that the retouch brush runs too.
// Pencil sketch 1 on a detail: turned by 30 degrees, softened, sketched,
// turned back and cut to the detail's size, its sides mended as the
// full-size drawing's; no finishing.
void PencilSketchDetail(const Bitmap& crop, Bitmap& result);
// Linear halftoning on a detail: the detail with 25-pixel margins copied
// from inside it, turned by TrackBar2 degrees, halftoned, turned back, cut to
// the detail's size, softened and sharpened SharpenPasses times; no
// finishing.
void HalftoneDetail(const Bitmap& crop, Bitmap& result, int SharpenPasses);

// The result shown in the 220 x 220 preview: 1:1 at 100 %, otherwise
// resampled and sharpened once.
void ShowPreviewResult(const Bitmap& result, int zoom);

}  // namespace quill::app
