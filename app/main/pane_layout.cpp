/*
 * Turns window, pane and picture sizes into positions and zoom percentages, and paints the
 * backdrop behind a picture. Nothing is kept between calls, so the caller has to store results
 * such as the clamped split offset or the decayed velocity. FormResizeLayout works in a chain: the
 * clamped split gives the panes, the panes give the status strip, and the frames and stop marker
 * follow from rectangles already set. PaintPaneBackground fixes the bitmap's format and size
 * first, because the shadow helpers copy pixels as three bytes each.
 */
#include "app/main/pane_layout.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "imaging/canvas.h"
#include "imaging/colour.h"
#include "imaging/filters.h"

namespace quill::app {

namespace {

constexpr int kSplitMargin = 10;
constexpr int kToolbarLeft = 4;
constexpr int kIconStride = 38;
constexpr int kLastIconFromRight = 37;
constexpr int kZoomEditGap = 24;
constexpr int kStripeStep = 8;
constexpr int kMaxShadowDepth = 7;
constexpr int kFlatShadowHeight = 200;
constexpr int kShadowHeightPerPixel = 35;

// The stop percentage's text as a number: 100 when it is not one.
int PercentOfText(const std::string& text) {
  if (text.empty()) return 100;
  // One leading sign is accepted; a sign with nothing after it counts as no number.
  size_t i = (text[0] == '-' || text[0] == '+') ? 1 : 0;
  if (i == text.size()) return 100;
  long long v = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return 100;
    v = v * 10 + (text[i] - '0');
    // Checked after every digit, so v cannot overflow however long the text is, and the result
    // fits an int.
    if (v > 1000000000LL) return 100;
  }
  return static_cast<int>(text[0] == '-' ? -v : v);
}

}  // namespace

int ClampSplitOffset(int S, int CW) {
  if (S > CW / 2 - kSplitMargin) S = CW / 2 - kSplitMargin;
  if (S < kSplitMargin - CW / 2) S = kSplitMargin - CW / 2;
  return S;
}

PaneRect FrameAround(const PaneRect& r) { return {r.Left - 1, r.Top - 1, r.Width + 2, r.Height + 2}; }

int StopMarkerLeft(int StatusWidth, int StatusLeft, const std::string& PercentText) {
  // On a strip 991 wide, 50 % gives 495 - 10 = 485; 100 % gives 981, which the next line holds at
  // 976.
  int left = StatusWidth * PercentOfText(PercentText) / 100 - 10;
  if (left > StatusWidth - 15) left = StatusWidth - 15;
  if (left < StatusLeft - 5) left = StatusLeft - 5;
  return left;
}

int StopLabelLeft(int MarkerLeft, int LabelWidth, int StatusWidth) {
  const int right = MarkerLeft + 20;
  return right + LabelWidth <= StatusWidth ? right : MarkerLeft - LabelWidth;
}

LayoutResult FormResizeLayout(const LayoutInput& in) {
  const int CW = in.ClientWidth, CH = in.ClientHeight;
  const int MH = in.MenuHeight, TH = in.ToolbarHeight, SH = in.StatusHeight;
  LayoutResult r;
  // Everything below uses the clamped S, which is also returned so that the caller can keep it.
  const int S = r.SplitOffset = ClampSplitOffset(in.SplitOffset, CW);

  r.ResizeImage = {CW / 2 - S - 4, TH, kSplitBarWidth, CH - TH - SH - 10};
  r.Panel1 = {kToolbarLeft, MH + 4, CW - 9, TH};

  const int PW = r.Panel1.Width - in.ToolbarInset;
  // The group hangs on the toolbar's right client edge, each icon placed from the one to its
  // right, so moving icon17 moves them all.
  r.icon17Left = PW - kLastIconFromRight;
  r.icon16Left = r.icon17Left - kIconStride;
  r.icon15Left = r.icon16Left - kIconStride;
  r.reflection2Left = r.icon15Left - 2;
  r.Reflection4Left = r.icon15Left;
  r.Reflection6Left = r.icon15Left + 1;
  r.SkinEdit1Left = r.icon15Left - in.ZoomEditWidth - kZoomEditGap;
  r.Label2Left = r.SkinEdit1Left;

  const int paneTop = TH + MH + 8, paneHeight = CH - TH - SH - MH - 21;
  // S cancels out in the right edge, which is always CW - 5, the same as the toolbar's. With CW =
  // 1001 and S = 0 this pane runs from 503 to 996 and the source pane from 4 to 497, leaving a
  // 6-pixel gap over which the split bar lies.
  r.ScrollBox2 = {CW / 2 - S + 3, paneTop, CW / 2 + S + CW % 2 - 8, paneHeight};
  r.ScrollBox1 = {kToolbarLeft, paneTop, CW / 2 - S - 7, paneHeight};

  r.Panel2 = {kToolbarLeft, r.ScrollBox1.Top + r.ScrollBox1.Height + 5, CW - 9, SH};

  // The frames copy the rectangles above and must come after all four are set.
  r.Shape3 = FrameAround(r.ScrollBox1);
  r.Shape2 = FrameAround(r.ScrollBox2);
  r.Shape1 = FrameAround(r.Panel1);
  r.Shape4 = FrameAround(r.Panel2);

  r.StopCursorTop = -2;
  r.StopCursorLeft = StopMarkerLeft(r.Panel2.Width, r.Panel2.Left, in.StopPercentText);
  r.StopPercentEditLeft = StopLabelLeft(r.StopCursorLeft, in.StopPercentWidth, r.Panel2.Width);
  return r;
}

PaneRect BusyAnimationPlacement(const PaneRect& d, int w, int h) {
  return {d.Left + d.Width / 2 - w / 2, d.Top + d.Height / 2 - h / 2, w, h};
}

int CentredPosition(int PaneExtent, int PictureExtent) { return PaneExtent / 2 - PictureExtent / 2; }

int BoundPosition(int Position, int PaneExtent, int PictureExtent) {
  // The two cases keep the lower limit of clamp at or below the upper one. Pane 500 and picture
  // 800 give D = -300: position 40 becomes 0, and -350 becomes -300.
  const int D = PaneExtent - PictureExtent;
  if (D > 0) return std::clamp(Position, 0, D);
  return std::clamp(Position, D, 0);
}

int SplitOffsetOnRelease(int S, int CW, int BarLeft, int X) {
  // The marker must arrive unclamped: ClampSplitOffset would turn 10000 into 490 in a window 1000
  // wide, and the bar would not centre.
  if (S == kSplitCentreMarker) return 0;
  // The bar lies at CW / 2 - S - 4, so a release at X = 4, its middle, leaves the split where it
  // was.
  return CW / 2 - BarLeft - X;
}

int SplitFarRight(int CW) { return kSplitMargin - CW / 2; }
int SplitFarLeft(int CW) { return CW / 2 - kSplitMargin; }

std::vector<int> SplitSweep(int S, int CW, int DrawingBackgroundWidth, bool TowardsRight) {
  constexpr int kStep = 75;
  std::vector<int> xs;
  if (TowardsRight) {
    // With CW = 1000, S = 0 and a background 493 wide, i runs from 0 to -6 and x from 3 to 453 in
    // steps of 75.
    for (int i = S / kStep; i >= SplitFarRight(CW) / kStep; --i)
      xs.push_back(DrawingBackgroundWidth - CW / 2 - kStep * i + 10);
  } else {
    for (int i = S / kStep; i <= SplitFarLeft(CW) / kStep; ++i) xs.push_back(CW / 2 - kStep * i - 10);
  }
  return xs;
}

int DisplayedExtent(int Stored, int Zoom) {
  // 64 bits: a very large picture at 1000 % must not wrap.
  return static_cast<int>(static_cast<int64_t>(Stored) * Zoom / 100);
}

// The halved difference rounds toward zero both ways, so zooming in and back restores the
// position: 400 to 405 moves 20 to 18, and 405 to 400 moves it back to 20.
int KeepCentre(int Position, int OldExtent, int NewExtent) { return Position - (NewExtent - OldExtent) / 2; }

int ClampZoom(int Zoom) { return std::clamp(Zoom, kZoomMin, kZoomMax); }

int WheelZoom(int Zoom, int WheelDelta) {
  if (WheelDelta < 0) return ClampZoom(Zoom - kWheelZoomStep);
  if (WheelDelta > 0) return ClampZoom(Zoom + kWheelZoomStep);
  return Zoom;
}

namespace {
// min(a, b) of the fit; a picture without pixels has nothing to fit.
int RawFit(int PaneWidth, int PaneHeight, int PictureWidth, int PictureHeight) {
  if (PictureWidth <= 0 || PictureHeight <= 0) return kZoomNatural;
  // Both quotients round down and the smaller one wins, so the picture fits on both axes. Only the
  // later clamp can break that: pane 500 and picture 20000 give 2, raised to 5, which shows 1000
  // pixels.
  const int a = static_cast<int>(static_cast<int64_t>(PaneWidth) * 100 / PictureWidth);
  const int b = static_cast<int>(static_cast<int64_t>(PaneHeight) * 100 / PictureHeight);
  return std::min(a, b);
}
}  // namespace

int FitZoomValue(int PaneWidth, int PaneHeight, int PictureWidth, int PictureHeight) {
  return ClampZoom(RawFit(PaneWidth, PaneHeight, PictureWidth, PictureHeight));
}

int OpeningFitZoom(int PaneWidth, int PaneHeight, int PictureWidth, int PictureHeight) {
  return ClampZoom(std::min(RawFit(PaneWidth, PaneHeight, PictureWidth, PictureHeight), kZoomNatural));
}

int ZoomOutStep(int Z) {
  // Not clamped here: 101 gives 1, which the slider's own range then raises to 5.
  if (Z > 100) return Z - 100;
  if (Z >= 15) return Z - 10;
  return Z;
}

int ZoomInStep(int Z) { return Z <= 900 ? Z + 100 : Z; }

int ContinuousZoomTick(int P, int N, int Direction) {
  // Below 35 % the share of P is 0, so the zoom stands still until N reaches 5; zooming in below
  // 30 % waits for N = 4 in the same way.
  if (Direction == kZoomOut) return ClampZoom(P - N / 5 - P / 35);
  if (Direction == kZoomIn) return ClampZoom(P + N / 4 + P / 30);
  return P;
}

// Rounds toward zero for either sign, so the glide does come to rest: 20, 17, 14, 11, 9, 7, 5, 4,
// 3, 2, 1, 0.
int DecayVelocity(int V) { return V * 85 / 100; }

bool InertiaStarts(int VX, int VY, int Threshold) {
  return std::abs(VX) > Threshold && std::abs(VY) > Threshold;
}

// ---- Pane background ----

int ShadowDepth(int Hi) { return Hi <= kFlatShadowHeight ? Hi / kShadowHeightPerPixel : kMaxShadowDepth; }

namespace {

void PaintStripes(Bitmap& dst, const PaneBackgroundInput& in) {
  TColor fill, pen, penOdd;
  switch (in.Style) {
    case PaneStyle::Charcoal: fill = RGB(44, 44, 44); pen = penOdd = RGB(50, 50, 50); break;
    case PaneStyle::Obsidian: fill = RGB(50, 50, 50); pen = penOdd = RGB(62, 62, 62); break;
    default: fill = RGB(171, 171, 173); pen = RGB(154, 154, 154); penOdd = RGB(156, 156, 156); break;
  }
  dst.Fill(fill);
  Canvas c = dst.GetCanvas();
  c.Pen().Color = pen;
  c.Pen().Width = 1;
  c.Pen().Style = PenStyle::psSolid;
  // Each line ends WindowWidth / 2 further left at the bottom, so lines must also start beyond the
  // right edge to fill the lower right corner: WindowWidth / 2 at 8 pixels a line is WindowWidth /
  // 16 more.
  const int n = dst.Width() / kStripeStep + in.WindowWidth / 16;
  for (int i = 0; i <= n; ++i) {
    c.Pen().Color = i % 2 == 0 ? pen : penOdd;
    c.MoveTo(kStripeStep * i, 0);
    c.LineTo(kStripeStep * i - in.WindowWidth / 2, dst.Height());
  }
}

// Darkens row y from x0 to x1 (inclusive) through the one-row work bitmap.
void DarkenRow(Bitmap& dst, Bitmap& work, int y, int x0, int x1, int percent) {
  if (y < 0 || y >= dst.Height()) return;
  x0 = std::max(x0, 0);
  x1 = std::min({x1, dst.Width() - 1, x0 + work.Width() - 1});
  if (x1 < x0) return;
  const size_t bytes = static_cast<size_t>(x1 - x0 + 1) * 3;
  std::memcpy(work.ScanLine(0), dst.ScanLine(y) + x0 * 3, bytes);
  // Works on the whole work bitmap, including leftovers past the copied part; only the copied
  // bytes go back.
  AdjustBrightness(work, percent);
  std::memcpy(dst.ScanLine(y) + x0 * 3, work.ScanLine(0), bytes);
}

// Darkens column x from y0 to y1 (inclusive) through the one-column work bitmap.
void DarkenColumn(Bitmap& dst, Bitmap& work, int x, int y0, int y1, int percent) {
  if (x < 0 || x >= dst.Width()) return;
  y0 = std::max(y0, 0);
  y1 = std::min({y1, dst.Height() - 1, y0 + work.Height() - 1});
  if (y1 < y0) return;
  for (int y = y0; y <= y1; ++y) std::memcpy(work.ScanLine(y - y0), dst.ScanLine(y) + x * 3, 3);
  AdjustBrightness(work, percent);
  for (int y = y0; y <= y1; ++y) std::memcpy(dst.ScanLine(y) + x * 3, work.ScanLine(y - y0), 3);
}

// Blurs the rectangle [x0, x1) x [y0, y1) of dst twice through a work bitmap.
void BlurBand(Bitmap& dst, int x0, int y0, int x1, int y1) {
  x0 = std::max(x0, 0);
  y0 = std::max(y0, 0);
  x1 = std::min(x1, dst.Width());
  y1 = std::min(y1, dst.Height());
  // Also the way out for a shadow of depth 0, whose bands are empty.
  if (x1 <= x0 || y1 <= y0) return;
  Bitmap band(x1 - x0, y1 - y0);
  const size_t bytes = static_cast<size_t>(x1 - x0) * 3;
  for (int y = y0; y < y1; ++y) std::memcpy(band.ScanLine(y - y0), dst.ScanLine(y) + x0 * 3, bytes);
  BoxBlur3x3(band);
  BoxBlur3x3(band);
  for (int y = y0; y < y1; ++y) std::memcpy(dst.ScanLine(y) + x0 * 3, band.ScanLine(y - y0), bytes);
}

void PaintShadow(Bitmap& dst, const PaneBackgroundInput& in) {
  const int L = in.Picture.Left, T = in.Picture.Top, Wi = in.Picture.Width, Hi = in.Picture.Height;
  const int a = ShadowDepth(Hi);
  // Large enough for every k: a row has at most Wi + k - 2 * a + 1 pixels and a column Hi + k - 2
  // * a, with k never above a.
  Bitmap row(Wi + 1, 1), column(1, Hi);
  for (int k = 0; k <= a; ++k) {
    const int s = in.SourcePane ? k / 2 : 0;
    // The shadow fades outwards, from -35 next to the picture to 0 at k = 7; a shallower one stops
    // earlier, at -25 for depth 2.
    const int percent = k * 5 - 35;
    DarkenRow(dst, row, T + Hi + k, L + 2 * a + s, L + Wi + k, percent);
    // The column ends one pixel above row k, which takes the corner, so no pixel is darkened
    // twice.
    DarkenColumn(dst, column, L + Wi + k, T + 2 * a + s, T + Hi + k - 1, percent);
  }
  // Blurred after all the darkening, and from the picture's own edge, so that the hard start of
  // the shadow 2 * a further in is softened too.
  BlurBand(dst, L, T + Hi, L + Wi, T + Hi + a);
  BlurBand(dst, L + Wi, T, L + Wi + a, T + Hi);
}

}  // namespace

void PaintPaneBackground(Bitmap& Dst, const PaneBackgroundInput& in) {
  if (Dst.Format() != PixelFormat::pf24bit) Dst.SetPixelFormat(PixelFormat::pf24bit);
  if (Dst.Width() != in.Width || Dst.Height() != in.Height) Dst.SetSize(in.Width, in.Height);
  if (Dst.Empty()) return;
  // The stripes come first because the shadow darkens whatever is already in the bitmap.
  PaintStripes(Dst, in);
  const PaneRect& p = in.Picture;
  const bool leavesBackground = p.Right() < in.Width || p.Bottom() < in.Height;
  if (in.PictureVisible && p.Width > 0 && p.Height > 0 && leavesBackground && !in.ContinuousZoom)
    PaintShadow(Dst, in);
}

}  // namespace quill::app
