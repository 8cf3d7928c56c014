/*
 * Renders one effect on a small detail of the source picture and shows it in the preview square.
 * Dragging and zooming move the corner kept in rt::Form4, show the bare detail at once and push
 * back Timer1's interval. Timer1Timer later does the costly part: it cuts the detail, lets
 * RunPreviewEffect fill a result of the same size and hands that to ShowPreviewResult. Corner,
 * zoom, crop size and result live in rt::Form4, the drag origin and slider position in
 * PreviewModel. A run pumps messages midway, so its guards come before any work.
 */
#include "app/parameters/preview_model.h"

#include <algorithm>

#include "effects/drawing/abstract.h"
#include "effects/drawing/cartoon2.h"
#include "effects/drawing/dots.h"
#include "effects/drawing/halftone.h"
#include "effects/drawing/emergence.h"
#include "effects/drawing/merge.h"
#include "effects/drawing/oil_pastel.h"
#include "effects/drawing/pen_and_ink.h"
#include "effects/drawing/pencil_sketch.h"
#include "effects/drawing/pencil_sketch4.h"
#include "effects/drawing/pencil_sketch5.h"
#include "effects/drawing/sobel_sketch.h"
#include "effects/drawing/vintage.h"
#include "effects/painting/cartoon1.h"
#include "effects/painting/painting1.h"
#include "effects/painting/painting2.h"
#include "effects/painting/painting3.h"
#include "effects/painting/painting4.h"
#include "effects/painting/painting8.h"
#include "effects/painting/painting9.h"
#include "effects/painting/painting10.h"
#include "effects/painting/painting11.h"
#include "effects/painting/random_strokes.h"
#include "effects/painting/region_growing.h"
#include "effects/painting/vivify.h"
#include "imaging/canvas.h"
#include "imaging/filters.h"
#include "imaging/finishing.h"
#include "imaging/resample.h"
#include "imaging/rotate.h"

namespace quill::app {

namespace {

// Width of the strips HalftoneDetail mirrors outwards; a detail must be at least this wide and
// high for the strips to come from real picture content.
constexpr int kHalftoneMargin = 25;
constexpr int kPencilTurn = 30;
constexpr int kPainting4Scale = 7;
// Upper limits for AddToTimer1: however many mouse moves arrive, the next run is not put off
// beyond these intervals.
constexpr int kPanStepMaxMs = 500;
constexpr int kZoomStepMaxMs = 700;
constexpr int kReleaseMaxMs = 700;

void Pump() { rt::host().ProcessMessages(); }
int Slot(int s) { return rt::Form4.SliderPositions()[static_cast<size_t>(s)]; }

// Puts the next run off by add milliseconds, up to cap. With an interval of 450, adding 100 under
// a cap of 500 gives 500; an interval already above the cap is brought down to it. Without a
// reading hook the current interval counts as 0.
void AddToTimer1(PreviewModel& m, int add, int cap) {
  if (!m.Hooks.SetTimer1Interval) return;
  const int now = m.Hooks.Timer1Interval ? m.Hooks.Timer1Interval() : 0;
  m.Hooks.SetTimer1Interval(std::min(now + add, cap));
}

Bitmap CopyOf(const Bitmap& crop) { return crop; }

// Effects 7, 27 and 30 tick erase-background when the drawing is still the
// source: painting over it would change nothing.
void EraseRuleOfPainting() {
  // The box is ticked here but not cleared when the pictures differ, so a tick set by the user
  // stays.
  if (BitmapsEqual(rt::Form1.Image1, rt::Form1.Image2)) rt::Form4.EraseBkCheckBox.Checked = true;
}

// The w x h rectangle of Picture at the preview's corner, white where it
// runs past Picture's edge.
Bitmap DetailAtCorner(const Bitmap& Picture, int w, int h) {
  Bitmap out(w, h);
  out.Fill(clWhite);
  const int l = rt::Form4.PreviewLeft, t = rt::Form4.PreviewTop;
  // The part of the rectangle that lies inside Picture. With Picture 300 wide, l = 200 and w =
  // 220, cw is 100 and the other 120 columns stay white; a corner past the edge makes cw or ch
  // zero or negative and nothing is copied.
  const int cw = std::min(w, Picture.Width() - l), ch = std::min(h, Picture.Height() - t);
  if (cw > 0 && ch > 0) out.GetCanvas().CopyRect(Rect(0, 0, cw, ch), Picture, Rect(l, t, l + cw, t + ch));
  return out;
}

// The same rectangle of the drawing as the detail of the source.
Bitmap DrawingDetail(int w, int h) { return DetailAtCorner(rt::Form1.Image2, w, h); }

// Paints a detail reduced to a seventh and tells ApplyPainting4 the scale. The picture that gets
// finished is read back from rt::Form4.PreviewResult, not from small2, so Timer1Timer must have
// given PreviewResult its crop size beforehand.
void Painting4Preview(Bitmap& crop, Bitmap& result) {
  rt::Form1.Busy = false;
  EraseRuleOfPainting();
  result.GetCanvas().FillRect(Rect(0, 0, kPreviewSide, kPreviewSide));
  // A 220 pixel detail becomes 31 pixels wide, an 880 pixel one 125; the lower limit of 1 keeps a
  // tiny detail from giving an empty bitmap.
  const int sw = std::max(1, crop.Width() / kPainting4Scale), sh = std::max(1, crop.Height() / kPainting4Scale);
  Bitmap small1(sw, sh);
  ResizeBilinear(crop, small1);
  Bitmap small2 = small1;
  // TrackBar1 may not stand above TrackBar2: with 8 and 5 it is pulled down to 5 before the
  // painting starts.
  if (rt::Form4.TrackBar2.Position() < rt::Form4.TrackBar1.Position())
    rt::Form4.TrackBar1.SetPosition(rt::Form4.TrackBar2.Position());
  ApplyPainting4(small1, small2, Slot(0), Slot(1), Slot(2), Slot(3), Slot(4), kPainting4Scale, true,
                 TPoint{rt::Form4.PreviewLeft, rt::Form4.PreviewTop});
  result = rt::Form4.PreviewResult;
  ApplyFinishing(result, result);
}

void Painting9Preview(Bitmap& crop, Bitmap& result) {
  // The source is copied first because the branch without erasing replaces crop by the drawing's
  // detail, while the painting must still read the source.
  Bitmap s = CopyOf(crop);
  Bitmap r(crop.Width(), crop.Height());
  if (rt::Form1.EraseBackground) {
    r = crop;
  } else {
    crop = DrawingDetail(crop.Width(), crop.Height());
    ShowPlainDetail(crop);
  }
  EraseRuleOfPainting();
  ApplyPainting9(s, r, Slot(0), Slot(1), Slot(2), Slot(3), Slot(4));
  ApplyFinishing(r, result);
}

// Copies A and B of the detail, the routine A -> B, the finishing B -> result.
template <typename Routine>
void OnCopies(Bitmap& crop, Bitmap& result, Routine routine) {
  // Both copies start as the source detail, so pixels the routine leaves alone in b reach the
  // finishing as source pixels, and crop itself stays unchanged.
  Bitmap a = CopyOf(crop), b = CopyOf(crop);
  routine(a, b);
  ApplyFinishing(b, result);
}

void Finish(Bitmap& result) { ApplyFinishing(result, result); }

}  // namespace

// The two bitmaps swap roles at each step: b is turned into a, a is sketched into b, and b is
// turned back into a. The strokes are thus drawn at an angle to the picture.
void PencilSketchDetail(const Bitmap& crop, Bitmap& result) {
  Bitmap b = CopyOf(crop);
  Bitmap a(crop.Width(), crop.Height());
  RotateBitmapChecked(b, a, kPencilTurn);
  Pump();
  SoftenBlur(a);
  ApplyPencilSketch(a, b);
  Pump();
  RotateBitmapChecked(b, a, -kPencilTurn);
  // b gets its final size before the offsets are worked out from it. A turned canvas 300 wide over
  // a detail of 220 is drawn at -40, which cuts the same amount from both sides.
  b.SetSize(crop.Width(), crop.Height());
  b.GetCanvas().Draw((b.Width() - a.Width()) / 2, (b.Height() - a.Height()) / 2, a);
  // The detail's sides as the full-size drawing's: no frame of the turned
  // canvas's border.
  MendTurnedBorder(b, PencilSketchTurn::Checked);
  result = std::move(b);
}

// Turning would pull blank corners into the detail, so it is first framed with picture content.
// The frame and the turned canvas's surplus are cut off again by the centred draw near the end.
void HalftoneDetail(const Bitmap& crop, Bitmap& result, int SharpenPasses) {
  const int w = crop.Width(), h = crop.Height(), m = kHalftoneMargin;
  Bitmap p(w + 2 * m, h + 2 * m), q(w + 2 * m, h + 2 * m);
  const int pw = p.Width(), ph = p.Height();
  Canvas c = p.GetCanvas();
  c.Draw(m, m, crop);
  // Source and target strips do not overlap, so p can be copied onto itself. The order matters for
  // the corners: the top strip reuses the left one, the right strip reuses the top one, and the
  // bottom strip runs the full width over both finished sides.
  c.CopyRect(Rect(0, 0, m, ph - 1), p, Rect(m, 0, 2 * m, ph - 1));
  c.CopyRect(Rect(0, 0, pw - 1, m), p, Rect(0, m, pw - 1, 2 * m));
  c.CopyRect(Rect(pw - m, 0, pw - 1, ph - 1), p, Rect(pw - 2 * m, 0, pw - m - 1, ph - 1));
  c.CopyRect(Rect(0, ph - m, pw - 1, ph - 1), p, Rect(0, ph - 2 * m, pw - 1, ph - m - 1));
  const int angle = rt::Form4.TrackBar2.Position();
  RotateWithProgress(p, q, angle);
  // p is reused as the target of the halftoning, so it must take the size of the turned canvas and
  // lose the framed picture before lines are drawn on it.
  p.SetSize(q.Width(), q.Height());
  p.Fill(clWhite);
  ApplyHalftoneLines(q, p);
  RotateWithProgress(p, q, -angle);
  p.SetSize(w, h);
  p.GetCanvas().Draw((p.Width() - q.Width()) / 2, (p.Height() - q.Height()) / 2, q);
  SoftenBlur(p);
  // The preview asks for two passes and the retouch brush for one.
  for (int i = 0; i < SharpenPasses; ++i) Sharpen3x3(p);
  result = std::move(p);
}

// The clamp also keeps a zoom of 0 from becoming the divisor. The division truncates: zoom 75
// gives 293.
int PreviewCropSize(int zoom) {
  return kPreviewCropScale / std::clamp(zoom, kPreviewMinZoom, kPreviewMaxZoom);
}

// The crop size is renewed from the zoom before the right and bottom limits are taken, since those
// limits depend on it.
void ClampPreviewCorner() {
  auto& f = rt::Form4;
  f.PreviewLeft = std::max(0, f.PreviewLeft);
  f.PreviewTop = std::max(0, f.PreviewTop);
  f.PreviewCropWidth = f.PreviewCropHeight = PreviewCropSize(f.PreviewZoom);
  const int sw = rt::Form1.Image1.Width(), sh = rt::Form1.Image1.Height();
  f.PreviewLeft = std::min(f.PreviewLeft, sw - f.PreviewCropWidth);
  f.PreviewTop = std::min(f.PreviewTop, sh - f.PreviewCropHeight);
  // This has to come last: a source 300 wide with a crop of 440 makes the limit above -140, which
  // is set back to 0 here.
  if (sw < f.PreviewCropWidth) f.PreviewLeft = 0;
  if (sh < f.PreviewCropHeight) f.PreviewTop = 0;
}

Bitmap CropSourceDetail() {
  return DetailAtCorner(rt::Form1.Image1, rt::Form4.PreviewCropWidth, rt::Form4.PreviewCropHeight);
}

void ShowPlainDetail(const Bitmap& crop) {
  Bitmap& view = rt::Form4.Image2;
  // The view is replaced when its size or format differs and otherwise drawn over, which saves an
  // allocation at each drag step.
  if (view.Width() != kPreviewSide || view.Height() != kPreviewSide || view.Format() != PixelFormat::pf24bit) {
    view = Bitmap(kPreviewSide, kPreviewSide);
  }
  view.GetCanvas().StretchDraw(Rect(0, 0, kPreviewSide, kPreviewSide), crop);
  rt::host().RefreshPreview();
}

// Zoom 100 and slider 25 belong together, as they add up to kZoomSliderSum; Image2MouseDown works
// the zoom out of the slider again, so changing one alone would not last. The crop size is left to
// the next run or pan step.
void ResetPreviewView(PreviewModel& m) {
  rt::Form4.PreviewZoom = kPreviewMaxZoom;
  rt::Form4.PreviewLeft = rt::Form4.PreviewTop = 0;
  m.PreviewDragX = m.PreviewDragY = 0;
  m.ZoomSliderPosition = kPreviewMinZoom;
}

// Most routines write into result and are finished in place; those run through OnCopies are
// finished from the second copy. Cases 0, 1, 2, 3, 6 and 24 add no finishing of their own here.
// crop may be changed, so a caller must not count on it afterwards.
void RunPreviewEffect(int effect, Bitmap& crop, Bitmap& result) {
  switch (effect) {
    case 0: PencilSketchDetail(crop, result); break;
    case 1: ApplySobelFilter(crop, result); break;
    case 2: ApplyColourSobel(crop, result); break;
    case 3: ApplyPenAndInkSketch(crop, result); break;
    case 4: ApplyPainting(crop, result); Finish(result); break;
    case 5: ApplyPainting2(crop, result, Slot(0), Slot(1), Slot(2), Slot(3), Slot(4)); Finish(result); break;
    case 6: ApplyPainting3Stages(crop, result); break;
    case 7: Painting4Preview(crop, result); break;
    case 8: ApplyRegionGrowing(crop, result, "Watercolor"); Finish(result); break;
    case 9: ApplyRegionGrowing(crop, result, "Impasto"); Finish(result); break;
    case 10: ApplyColouredSquares(crop, result); Finish(result); break;
    case 11: ApplyColouredCircles(crop, result); Finish(result); break;
    case 12: ApplyVivify(crop, result); Finish(result); break;
    case 13:
      // The blend needs two pictures: the source in crop and the drawing in result, which then
      // also holds the blended output that is finished.
      crop = CropSourceDetail();
      result = DrawingDetail(crop.Width(), crop.Height());
      ApplyAlphaBlend(crop, result);
      Finish(result);
      break;
    case 14: result.Fill(clWhite); ApplyFinishing(crop, result); break;
    case 15:
      if (rt::Form4.TrackBar2.Position() < rt::Form4.TrackBar1.Position())
        rt::Form4.TrackBar1.SetPosition(rt::Form4.TrackBar2.Position());
      OnCopies(crop, result, [](Bitmap& a, Bitmap& b) {
        ApplyRandomStrokes(a, b, Slot(0), Slot(1), Slot(2), Slot(3), Slot(4));
      });
      break;
    case 16: OnCopies(crop, result, [](Bitmap& a, Bitmap& b) { ApplyPencilStrokes(a, b); }); break;
    // Busy makes Timer1Timer turn ticks away while the routine runs; the same function lowers it
    // again after the effect.
    case 17: rt::Form1.Busy = true; ApplyCartoonify(crop, result); Finish(result); break;
    case 18: rt::Form1.Busy = true; ApplyColourInk(crop, result); Finish(result); break;
    case 19: rt::Form1.Busy = true; ApplySepia(crop, result); Finish(result); break;
    case 20: OnCopies(crop, result, [](Bitmap& a, Bitmap& b) { ApplyExpressivePainting(a, b); }); break;
    case 21: {
      Bitmap a = CopyOf(crop);
      PenAndInkThreshold(a);
      PenAndInkCleanup(a);
      ApplyFinishing(a, result);
      break;
    }
    case 22: OnCopies(crop, result, [](Bitmap& a, Bitmap& b) { ApplyRandomPolygons(a, b); }); break;
    case 23: {
      Bitmap a = CopyOf(crop);
      // The second slider is passed one higher, so position 0 reaches the routine as 1.
      ApplyNewPencilSketch(a, result, Slot(0), Slot(1) + 1, Slot(2), Slot(3), Slot(4));
      Finish(result);
      break;
    }
    case 24: ApplyPencilSketch5(crop, result); break;
    case 25: OnCopies(crop, result, [](Bitmap& a, Bitmap& b) { ApplyShadedTriangles(a, b); }); break;
    case 26:
      HalftoneDetail(crop, result, 2);
      Finish(result);
      break;
    case 27: Painting9Preview(crop, result); break;
    case 28:
      OnCopies(crop, result, [](Bitmap& a, Bitmap& b) {
        ApplyPainting10Preview(a, b, Slot(0), Slot(1), Slot(2), Slot(3), Slot(4));
      });
      break;
    case 30:
      EraseRuleOfPainting();
      OnCopies(crop, result, [](Bitmap& a, Bitmap& b) {
        ApplyPainting11(a, b, Slot(0), Slot(1), Slot(2), Slot(3), Slot(4));
      });
      break;
    case 29:
      OnCopies(crop, result, [](Bitmap& a, Bitmap& b) {
        ApplyAbstract(a, b, Slot(0), Slot(1), Slot(2), Slot(3), Slot(4));
      });
      break;
    default: result.Fill(clWhite); break;
  }
}

// At full zoom the result already has the side of the view and is copied pixel for pixel. At zoom
// 50 a 440 pixel result is shrunk to 220, and the sharpening makes up for detail softened by that.
// An empty result leaves a white view.
void ShowPreviewResult(const Bitmap& result, int zoom) {
  Bitmap& view = rt::Form4.Image2;
  view = Bitmap(kPreviewSide, kPreviewSide);
  view.Fill(clWhite);
  if (zoom >= kPreviewMaxZoom) {
    const int w = std::min(kPreviewSide, result.Width()), h = std::min(kPreviewSide, result.Height());
    if (w > 0 && h > 0) view.GetCanvas().CopyRect(Rect(0, 0, w, h), result, Rect(0, 0, w, h));
  } else if (!result.Empty()) {
    ResizeBilinear(result, view);
    Sharpen3x3(view);
  }
  rt::host().RefreshPreview();
}

void Timer1Timer(PreviewModel& m) {
  // The interval is zeroed ahead of the guards, so a tick that is turned away does not repeat at
  // the old pace and AddToTimer1 counts up from 0 again.
  if (m.Hooks.SetTimer1Interval) m.Hooks.SetTimer1Interval(0);
  if (m.Hooks.LeftButtonDown && m.Hooks.LeftButtonDown()) return;
  if (rt::Form1.Busy || !rt::Form4.Visible || rt::Form2.StopRequested) return;
  rt::Form1.SuppressProgress = false;
  // A non-zero effect number stored here turns away a second tick that arrives while Pump handles
  // messages.
  if (rt::Form4.PreviewBusyEffect != 0) return;
  rt::Form4.PreviewBusyEffect = rt::Form4.EffectIndex;

  auto& f = rt::Form4;
  f.PreviewCropWidth = f.PreviewCropHeight = PreviewCropSize(f.PreviewZoom);
  Bitmap crop = CropSourceDetail();
  ShowPlainDetail(crop);
  f.PreviewResult = Bitmap();
  Pump();
  // Some effect code works on rt::Form4.PreviewResult directly, as Painting4Preview does, so it
  // needs its crop size before the effect starts.
  f.PreviewResult = Bitmap(crop.Width(), crop.Height());
  Pump();
  // Merge needs a drawing of the source's size; otherwise frame and text only.
  if (f.EffectIndex == 13 && rt::Form1.Image1.Width() != rt::Form1.Image2.Width()) f.EffectIndex = 14;
  // This follows the change from 13 to 14, so that the sliders loaded belong to the effect that
  // will run.
  f.LoadSliders(f.EffectIndex);
  if (m.Hooks.ShowBusy) m.Hooks.ShowBusy();
  // The spinner goes whatever the effect does; the flags are the idle's to
  // clear after an escaping error, as after any run.
  struct BusyOff {
    PreviewModel& m;
    ~BusyOff() {
      if (m.Hooks.HideBusy) m.Hooks.HideBusy();
    }
  } busyOff{m};
  // The number is fixed for the whole run; messages handled during the effect could change
  // EffectIndex, and the clean-up below must match what was started.
  const int effect = f.EffectIndex;
  Bitmap result = Bitmap(crop.Width(), crop.Height());
  RunPreviewEffect(effect, crop, result);
  f.PreviewResult = std::move(result);
  if (effect != 0) rt::Form1.Busy = false;
  f.PreviewBusyEffect = 0;
  // An exception in the effect skips this line, so failed runs are not counted.
  ++m.RunCount;
  ShowPreviewResult(f.PreviewResult, f.PreviewZoom);
}

void Timer3Timer(PreviewModel& m) {
  if (m.Hooks.LeftButtonDown && m.Hooks.LeftButtonDown()) return;
  // The debounce timer stops itself, then sets Timer1's interval outright instead of adding to it,
  // so waiting time piled up earlier is dropped.
  if (m.Hooks.SetTimer3Interval) m.Hooks.SetTimer3Interval(0);
  if (m.Hooks.SetTimer1Interval) m.Hooks.SetTimer1Interval(kDebounceMs);
}

namespace {
// Moves the corner against the mouse, scaled to source pixels: 10 preview pixels at zoom 50 are 20
// source pixels. Multiplying before dividing keeps the fraction of 100 / zoom. The drag origin
// follows the mouse, so the next call measures from here.
void PanStep(PreviewModel& m, int X, int Y) {
  auto& f = rt::Form4;
  f.PreviewLeft -= (X - m.PreviewDragX) * 100 / f.PreviewZoom;
  f.PreviewTop -= (Y - m.PreviewDragY) * 100 / f.PreviewZoom;
  ClampPreviewCorner();
  // The bare source follows the mouse at once, while the effect waits for the timer.
  ShowPlainDetail(CropSourceDetail());
  m.PreviewDragX = X;
  m.PreviewDragY = Y;
  AddToTimer1(m, 100, kPanStepMaxMs);
}
}  // namespace

void TrackBar6Change(PreviewModel& m, int position) {
  auto& f = rt::Form4;
  m.ZoomSliderPosition = std::clamp(position, kPreviewMinZoom, kPreviewMaxZoom);
  f.PreviewZoom = kZoomSliderSum - m.ZoomSliderPosition;
  // Keeps the middle of the detail in place. PreviewCropWidth still holds the old side here, so
  // this must precede the clamp in PanStep. Going from zoom 100 to 50 adds (220 - 400) / 2 = -90
  // to the corner.
  f.PreviewLeft += (f.PreviewCropWidth - kPreviewCentreScale / f.PreviewZoom) / 2;
  f.PreviewTop += (f.PreviewCropHeight - kPreviewCentreScale / f.PreviewZoom) / 2;
  m.PreviewDragX = m.PreviewDragY = 100;
  m.PreviewPanning = true;
  // Origin and position are equal, so nothing is shifted; the call serves to clamp the corner,
  // show the detail and delay the run.
  PanStep(m, 100, 100);
  m.PreviewPanning = false;
  AddToTimer1(m, 100, kZoomStepMaxMs);
}

void TrackBar6Enter(PreviewModel&) {
  // The flag is raised before pumping, so messages handled there already see it, and Timer1Timer
  // starts nothing while it stands.
  rt::Form2.StopRequested = true;
  Pump();
}

void Image2MouseDown(PreviewModel& m, int X, int Y) {
  // The preview timer stays off until Image2MouseUp, so no run starts during a drag.
  if (m.Hooks.SetTimer1Enabled) m.Hooks.SetTimer1Enabled(false);
  rt::Form2.StopRequested = true;
  m.PreviewPanning = true;
  m.PreviewDragX = X;
  m.PreviewDragY = Y;
  rt::Form4.PreviewZoom = kZoomSliderSum - m.ZoomSliderPosition;
}

void Image2MouseMove(PreviewModel& m, int X, int Y) {
  if (m.PreviewPanning) PanStep(m, X, Y);
}

void Image2MouseUp(PreviewModel& m, bool right) {
  const int e = rt::Form4.EffectIndex;
  // The dialog comes before the timer is enabled again, so the preview timer stays off until the
  // dialog call returns.
  if (right && (e == 7 || e == 15 || e == 16 || e == 30) && m.Hooks.OpenColourDialog) m.Hooks.OpenColourDialog();
  if (m.Hooks.SetTimer1Enabled) m.Hooks.SetTimer1Enabled(true);
  m.PreviewPanning = false;
  AddToTimer1(m, 200, kReleaseMaxMs);
}

}  // namespace quill::app
