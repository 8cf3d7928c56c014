// The geometry of the main window with no widget inside: the layout pass
// run on every resize, the placement of the pictures in their panes
// (centring and bounding), the painted pane background with the picture's
// soft shadow, the split bar's release rules and the zoom arithmetic. The
// window (main_window.cpp) binds these to its widgets.
//
// Coordinates are in pixels, relative to the parent of what they place;
// "div" is C++ integer division (toward zero).
#pragma once

#include <string>
#include <vector>

#include "imaging/bitmap.h"

namespace quill::app {

// A SplitOffset of this value means: the next release of the split bar
// puts the split back in the middle.
constexpr int kSplitCentreMarker = 10000;
constexpr int kSplitBarWidth = 8;
// The zoom slider's range and start, in percent.
constexpr int kZoomMin = 5;
constexpr int kZoomMax = 1000;
constexpr int kZoomNatural = 100;
// One wheel event zooms by this much, whatever its size.
constexpr int kWheelZoomStep = 2;
// Continuous zoom ticks (keypad keys, toolbar icons) and inertia ticks.
constexpr int kKeyZoomTickMs = 25;
constexpr int kIconZoomTickMs = 10;
constexpr int kInertiaTickMs = 100;
// Zoom directions of continuous zoom.
constexpr int kZoomOut = 1;
constexpr int kZoomIn = 3;
constexpr int kZoomNone = -1;
// The toolbar's zoom icons.
constexpr int kZoomOutIcon = 15;
constexpr int kZoom100Icon = 16;
constexpr int kZoomInIcon = 17;

struct PaneRect {
  int Left = 0, Top = 0, Width = 0, Height = 0;
  int Right() const { return Left + Width; }    // exclusive
  int Bottom() const { return Top + Height; }   // exclusive
  bool operator==(const PaneRect& o) const {
    return Left == o.Left && Top == o.Top && Width == o.Width && Height == o.Height;
  }
};

// What the layout pass reads from the window.
struct LayoutInput {
  int ClientWidth = 0, ClientHeight = 0;                 // CW, CH
  int MenuHeight = 0, ToolbarHeight = 0, StatusHeight = 0;  // MH, TH, SH
  int SplitOffset = 0;                                   // S
  // Toolbar width minus its client width (its frame), 0 for a flat panel.
  int ToolbarInset = 0;
  int ZoomEditWidth = 0;
  // The stop percentage's text; not a number reads as 100. The width its
  // label takes.
  std::string StopPercentText = "100";
  int StopPercentWidth = 0;
};

// Everything the layout pass sets, in window (form client) coordinates
// except the toolbar group (toolbar coordinates) and the stop marker
// (status strip coordinates).
struct LayoutResult {
  int SplitOffset = 0;  // clamped
  PaneRect ResizeImage, Panel1, ScrollBox2, ScrollBox1, Panel2;
  int icon17Left = 0, icon16Left = 0, icon15Left = 0;
  int reflection2Left = 0, Reflection4Left = 0, Reflection6Left = 0;
  int SkinEdit1Left = 0, Label2Left = 0;
  PaneRect Shape1, Shape2, Shape3, Shape4;  // toolbar, drawing, source, status
  int StopCursorLeft = 0, StopCursorTop = 0, StopPercentEditLeft = 0;
};

// The split clamped to +-(CW div 2 - 10): the upper bound first, the lower
// bound last (so a window under 20 px wide ends on the lower bound).
int ClampSplitOffset(int SplitOffset, int ClientWidth);

// The layout pass of every resize, steps in order: split clamp, split bar,
// toolbar, its right-hand group, drawing pane, source pane, status strip,
// frames, stop marker. The drawing pane gets the odd pixel of an odd width.
// Centring the pictures and the busy animation are separate (they depend
// on the pictures): CentredPosition, BusyAnimationPlacement.
LayoutResult FormResizeLayout(const LayoutInput& in);

// A one-pixel frame around r: one pixel out on every side.
PaneRect FrameAround(const PaneRect& r);

// The stop marker's left in the status strip: StatusWidth x P div 100 - 10
// with P the percentage text (100 when not a number), at most
// StatusWidth - 15, then at least StatusLeft - 5.
int StopMarkerLeft(int StatusWidth, int StatusLeft, const std::string& PercentText);
// The stop value label's left: 20 pixels right of the marker, unless it
// would then reach past the strip's right edge (the marker at or near
// 100 %, where it sits 15 pixels inside that edge): then just left of the
// marker, so that the value stays on the strip.
int StopLabelLeft(int MarkerLeft, int LabelWidth, int StatusWidth);

// The busy animation centred on the drawing's rectangle.
PaneRect BusyAnimationPlacement(const PaneRect& Drawing, int AnimationWidth, int AnimationHeight);

// ---- Pictures in their panes ----

// Centring along one axis: pane div 2 - picture div 2 (negative for a
// picture larger than its pane, its centre on the pane's centre).
int CentredPosition(int PaneExtent, int PictureExtent);

// Bounding along one axis, D = pane - picture: a picture smaller than the
// pane (D > 0) stays wholly inside (0 .. D); a larger one (D <= 0) keeps the
// pane wholly covered (D .. 0).
int BoundPosition(int Position, int PaneExtent, int PictureExtent);

// ---- Split bar ----

// The split offset after a release of the split bar at x (relative to the
// bar's left edge, may be negative): the centre after a double-click
// (marker), else CW div 2 - bar left - x. The next layout pass clamps it.
int SplitOffsetOnRelease(int SplitOffset, int ClientWidth, int BarLeft, int X);

// The split keys: the far right (source pane takes the window) and the far
// left (drawing pane takes the window) offsets.
int SplitFarRight(int ClientWidth);
int SplitFarLeft(int ClientWidth);
// The sweep drawn before a split key moves the split, one double line per
// 75-pixel step: the x of each step's first line on the collapsing pane's
// background (the second line is at x - 1 towards the right, x + 1 towards
// the left). Towards the right on the drawing background, for i from S div
// 75 down to the far right's div 75; towards the left on the source
// background, for i from S div 75 up to the far left's div 75.
std::vector<int> SplitSweep(int SplitOffset, int ClientWidth, int DrawingBackgroundWidth, bool TowardsRight);

// ---- Zoom ----

// Displayed extent of a stored extent at a zoom: stored x zoom div 100.
int DisplayedExtent(int Stored, int Zoom);
// Keeps a picture's centre when its extent changes: pos - (new - old) div 2.
int KeepCentre(int Position, int OldExtent, int NewExtent);
// The slider's range 5 .. 1000.
int ClampZoom(int Zoom);
// One wheel event: delta < 0 out by 2, > 0 in by 2, 0 nothing; held in range.
int WheelZoom(int Zoom, int WheelDelta);
// min(pane width x 100 div picture width, pane height x 100 div picture
// height), held in 5 .. 1000 (the zoom-100 icon's right button). A picture
// without pixels leaves the zoom at 100.
int FitZoomValue(int PaneWidth, int PaneHeight, int PictureWidth, int PictureHeight);
// The fit after opening a picture: as above but never above 100 (a small
// picture is never enlarged).
int OpeningFitZoom(int PaneWidth, int PaneHeight, int PictureWidth, int PictureHeight);
// The zoom icons' right-button steps: out: Z > 100 -> Z - 100, Z >= 15 ->
// Z - 10, else Z; in: Z <= 900 -> Z + 100, else Z.
int ZoomOutStep(int Zoom);
int ZoomInStep(int Zoom);
// One continuous-zoom tick from position P at tick N: out P - N div 5 -
// P div 35, in P + N div 4 + P div 30; held in range. Other directions
// leave P.
int ContinuousZoomTick(int P, int N, int Direction);

// ---- Panning inertia ----

// The step of the next inertia tick: v x 85 div 100.
int DecayVelocity(int V);
// Inertia starts only when both components exceed the threshold.
bool InertiaStarts(int VX, int VY, int Threshold);
// The source pane's and the drawing pane's thresholds.
constexpr int kSourceInertiaThreshold = 10;
constexpr int kDrawingInertiaThreshold = 7;

// ---- Pane background ----

enum class PaneStyle { Charcoal, Obsidian, Slate };

struct PaneBackgroundInput {
  int Width = 0, Height = 0;  // the paint box
  int WindowWidth = 0;        // the main window's outer width (stripe slope)
  PaneStyle Style = PaneStyle::Obsidian;
  bool PictureVisible = true;
  PaneRect Picture;           // position and displayed size in the pane
  bool SourcePane = false;    // shadow rows start k div 2 further in
  bool ContinuousZoom = false;  // stripes only while it runs
};

// Shadow depth of a picture of displayed height Hi: Hi div 35 up to 200,
// else 7.
int ShadowDepth(int PictureHeight);

// Paints the pane background into Dst (made 24-bit, Width x Height): the
// style's fill, stripes slanting down to the left (n + 1 lines, n = width
// div 8 + window width div 16), and, when the picture is visible, leaves
// background to its right or below and continuous zoom is not running, the
// soft shadow: rows and columns darkened at k x 5 - 35 percent for k = 0 ..
// depth, then the band below and the band to the right each blurred twice
// with the 3 x 3 box blur. Everything is clipped to the bitmap.
void PaintPaneBackground(Bitmap& Dst, const PaneBackgroundInput& in);

}  // namespace quill::app
