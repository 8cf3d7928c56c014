/*
 * Paints an effect into the drawing where a brush has passed. StampAt tints the drawing under the
 * brush and lowers the mask, whose cells say how much of the old drawing survives. RenderStroke
 * then puts the drawing back from StrokeStart, renders the marked rectangle with
 * ProcessManualBrush and mixes it in through the mask. Brush, mask and starting picture are shared
 * in RetouchBrushState; the mask must be sized and StrokeStart saved before the first stamp, or
 * marks are dropped and tints stay.
 */
#include "app/parameters/retouch_brush.h"

#include <algorithm>
#include <cmath>

#include "app/parameters/preview_model.h"
#include "effects/drawing/abstract.h"
#include "effects/drawing/cartoon2.h"
#include "effects/drawing/dots.h"
#include "effects/drawing/emergence.h"
#include "effects/drawing/merge.h"
#include "effects/drawing/oil_pastel.h"
#include "effects/drawing/pen_and_ink.h"
#include "effects/drawing/pencil_sketch4.h"
#include "effects/drawing/pencil_sketch5.h"
#include "effects/drawing/sobel_sketch.h"
#include "effects/drawing/vintage.h"
#include "effects/painting/cartoon1.h"
#include "effects/painting/painting1.h"
#include "effects/painting/painting10.h"
#include "effects/painting/painting11.h"
#include "effects/painting/painting2.h"
#include "effects/painting/painting3.h"
#include "effects/painting/painting4.h"
#include "effects/painting/painting8.h"
#include "effects/painting/painting9.h"
#include "effects/painting/random_strokes.h"
#include "effects/painting/region_growing.h"
#include "effects/painting/vivify.h"
#include "imaging/canvas.h"
#include "imaging/filters.h"
#include "imaging/finishing.h"
#include "imaging/median.h"
#include "imaging/resample.h"
#include "imaging/runtime.h"

namespace quill::app {

namespace {

// The brush shape's profile: full strength to this radius, white from the
// outer one.
constexpr double kShapeCoreRadius = 37.0;
constexpr double kShapeOuterRadius = 100.0;
constexpr int kCursorScale = 120;
// The preview runs the same clean-up once, the brush three times.
constexpr int kPenAndInkCleanups = 3;

int Slot(int s) { return rt::Form4.SliderPositions()[static_cast<size_t>(s)]; }

void Finish(Bitmap& b) { ApplyFinishing(b, b); }

// W1 -> W2 on two copies of Src, then the finishing into Dst.
template <typename Routine>
void OnTwoCopies(const Bitmap& Src, Bitmap& Dst, Routine routine) {
  // The routine may change both copies without touching Src, and what it leaves unpainted in w2
  // stays as in Src.
  Bitmap w1 = Src, w2 = Src;
  routine(w1, w2);
  ApplyFinishing(w2, Dst);
}

}  // namespace

// Odd sizes are rounded up so that half the side is a whole number and the stamp can be centred: 7
// becomes 8, or 16 when doubled.
int StrokeSize(int Size, bool Doubled) {
  const int even = Size + Size % 2;
  return Doubled ? 2 * even : even;
}

// The limits apply before the extra pixel and the doubling, so a doubled cursor can exceed
// kCursorSideMax. Zoom 100 and Size 30 give 25 and, within the limits, a side of 26.
int CursorSide(int Zoom, int Size, bool Doubled) {
  const int d = std::clamp(Zoom * Size / kCursorScale, kCursorSideMin, kCursorSideMax);
  const int side = d + 1;
  return Doubled ? 2 * side : side;
}

// Mixes the brush grey p with white according to Strength. At 100 the result is p itself; at 60
// the black core gives 102 and white gives 153 + 102 = 255, which leaves the drawing as it was.
int MaskStrength(int Strength, int p) { return Strength * p / 100 + (100 - Strength) * 255 / 100; }

// The two bitmaps work as a Windows cursor pair: white in Mask with black in Colour lets the
// screen through, black in both paints black, and black in Mask with white in Colour paints white.
// That gives a white ring around a black one, visible on light and dark pictures alike.
void DrawCursorBitmaps(int Side, Bitmap& Colour, Bitmap& Mask) {
  const int c = Side / 2;
  const auto draw = [&](Bitmap& b, TColor fill, TColor outerRing) {
    b = Bitmap(Side, Side);
    Canvas g = b.GetCanvas();
    // The ellipses fill with the ground, so inside the rings stays clear.
    g.Brush().Color = fill;
    g.FillRect(Rect(0, 0, Side, Side));
    g.Pen().Color = outerRing;
    g.Ellipse(0, 0, Side, Side);
    g.Pen().Color = clBlack;
    g.Ellipse(1, 1, Side - 1, Side - 1);
    g.MoveTo(c, c - 3);
    g.LineTo(c, c + 4);
    g.MoveTo(c - 3, c);
    g.LineTo(c + 4, c);
  };
  draw(Colour, clBlack, clWhite);
  draw(Mask, clWhite, clBlack);
}

// Black in the core, white outside and a straight ramp between. At radius 68.5 the ramp is half
// way, and 127.5 is rounded to 128. The centre lies at (side - 1) / 2 so that the shape is
// symmetric over pixel positions.
Bitmap MakeBrushShape() {
  Bitmap shape(kBrushShapeSide, kBrushShapeSide);
  const double centre = (kBrushShapeSide - 1) / 2.0;
  const double ramp = kShapeOuterRadius - kShapeCoreRadius;
  for (int y = 0; y < kBrushShapeSide; ++y) {
    uint8_t* row = shape.ScanLine(y);
    for (int x = 0; x < kBrushShapeSide; ++x) {
      const double r = std::hypot(x - centre, y - centre);
      const double t = std::clamp((r - kShapeCoreRadius) / ramp, 0.0, 1.0);
      const auto grey = static_cast<uint8_t>(std::nearbyint(255.0 * t));
      row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = grey;
    }
  }
  return shape;
}

// ---- The mask ----

void RetouchMask::Reset(int Width, int Height) {
  // A size without cells ends up as the freed mask, where At reports untouched and Lower does
  // nothing.
  if (Width < 1 || Height < 1) {
    Free();
    return;
  }
  width_ = Width;
  height_ = Height;
  // The factors are widened before multiplying, so a large picture cannot overflow int.
  cells_.assign(static_cast<size_t>(Width) * static_cast<size_t>(Height), kUntouched);
}

void RetouchMask::Free() {
  width_ = height_ = 0;
  // Swapping with an empty vector gives the memory back; clear() alone would keep the capacity.
  std::vector<uint8_t>().swap(cells_);
}

// Keeps the size and the memory for the next stroke, unlike Free.
void RetouchMask::Clear() { std::fill(cells_.begin(), cells_.end(), kUntouched); }

// Cells lie column by column, at x * height + y, and Lower must use the same order. Positions
// outside count as untouched, so callers may ask beyond the edge.
uint8_t RetouchMask::At(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return kUntouched;
  return cells_[static_cast<size_t>(x) * static_cast<size_t>(height_) + static_cast<size_t>(y)];
}

// A cell can go down but not up, so overlapping stamps keep the strongest mark and do not add up:
// a cell at 102 stays there when 153 arrives. Values below 0 are stored as 0.
void RetouchMask::Lower(int x, int y, int v) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  uint8_t& cell = cells_[static_cast<size_t>(x) * static_cast<size_t>(height_) + static_cast<size_t>(y)];
  if (v < cell) cell = static_cast<uint8_t>(std::max(v, 0));
}

// A freed mask counts as untouched too, since all_of holds for an empty range.
bool RetouchMask::Untouched() const {
  return std::all_of(cells_.begin(), cells_.end(), [](uint8_t c) { return c == kUntouched; });
}

RetouchBrushState& Retouch() {
  // Built at the first call and then shared by all callers.
  static RetouchBrushState state;
  return state;
}

// ---- Stamping ----

Bitmap BrushAtSize(const Bitmap& Shape, int Side) {
  Bitmap brush(Side, Side);
  if (!Shape.Empty()) ResizeBilinear(Shape, brush);
  return brush;
}

// Does two things for a stamp: tints the patch so the user sees the stroke, and records the
// strength in the mask. X and Y are the patch's corner in the drawing and may be negative, as
// Lower ignores cells outside.
void StampBrushMask(RetouchBrushState& State, Bitmap& Patch, int X, int Y) {
  const Bitmap& brush = State.Brush;
  const int w = std::min(brush.Width(), Patch.Width()), h = std::min(brush.Height(), Patch.Height());
  const int T = State.Settings.Strength;
  for (int r = 0; r < h; ++r) {
    const uint8_t* b = brush.ScanLine(r);
    uint8_t* p = Patch.ScanLine(r);
    for (int c = 0; c < w; ++c) {
      const int bB = b[3 * c], bG = b[3 * c + 1], bR = b[3 * c + 2];
      uint8_t* px = p + 3 * c;
      if (bR < kBrushOutside) {
        // Red and blue are raised and green is held down, giving a magenta tint. Grey 0 forces at
        // least 150 and a green of 0; grey 50 gives at least 100 and a green of at most 150.
        // Stamping the same spot again changes nothing more.
        px[2] = static_cast<uint8_t>(std::max<int>(px[2], 150 - bR));
        px[1] = static_cast<uint8_t>(std::min<int>(px[1], 3 * bG));
        px[0] = static_cast<uint8_t>(std::max<int>(px[0], 150 - bB));
      }
      // The mask is lowered outside the tint test, so the brush's faint rim counts even where no
      // tint is shown.
      State.Mask.Lower(X + c, Y + r, MaskStrength(T, bR));
    }
  }
}

void StampAt(RetouchBrushState& State, Bitmap& Drawing, int a, int b) {
  const int W = State.Brush.Width(), H = State.Brush.Height();
  if (W <= 0 || H <= 0) return;
  // The given point is the stamp's centre. A brush 20 wide at a = 5 starts at x = -5, and the
  // patch's first five columns are white filler from beyond the picture.
  const int x = a - W / 2, y = b - H / 2;
  Bitmap patch = CopyRectClipped(Drawing, Rect(x, y, x + W, y + H));
  StampBrushMask(State, patch, x, y);
  Drawing.GetCanvas().Draw(x, y, patch);
}

// Searches inwards from each side and stops at the first marked cell. If the first search finds
// none, the rectangle is empty; otherwise the other three are sure to find one.
TRect MarkedBounds(const RetouchMask& Mask, int Width, int Height) {
  const int w = std::min(Mask.Width(), Width), h = std::min(Mask.Height(), Height);
  int top = -1, bottom = -1, left = -1, right = -1;
  for (int y = 0; y < h && top < 0; ++y)
    for (int x = 0; x < w; ++x)
      if (Mask.At(x, y) != kUntouched) {
        top = y;
        break;
      }
  if (top < 0) return Rect(0, 0, 0, 0);
  for (int y = h - 1; y >= 0 && bottom < 0; --y)
    for (int x = 0; x < w; ++x)
      if (Mask.At(x, y) != kUntouched) {
        bottom = y;
        break;
      }
  for (int x = 0; x < w && left < 0; ++x)
    for (int y = 0; y < h; ++y)
      if (Mask.At(x, y) != kUntouched) {
        left = x;
        break;
      }
  for (int x = w - 1; x >= 0 && right < 0; --x)
    for (int y = 0; y < h; ++y)
      if (Mask.At(x, y) != kUntouched) {
        right = x;
        break;
      }
  // right and bottom are the last marked positions, while a rectangle's end is exclusive, so
  // kStrokeMargin must be at least 1 for them to be included. The margin is cut at the picture's
  // edges.
  return Rect(std::max(left - kStrokeMargin, 0), std::max(top - kStrokeMargin, 0),
              std::min(right + kStrokeMargin, Width), std::min(bottom + kStrokeMargin, Height));
}

// The output has the full size of r even where r leaves the picture. With r from -5 to 15, source
// columns 0 to 14 land in output columns 5 to 19 and the first five stay white.
Bitmap CopyRectClipped(const Bitmap& Picture, const TRect& r) {
  Bitmap out(std::max(0, r.Right - r.Left), std::max(0, r.Bottom - r.Top));
  out.Fill(clWhite);
  const int l = std::max(r.Left, 0), t = std::max(r.Top, 0);
  const int rr = std::min(r.Right, Picture.Width()), b = std::min(r.Bottom, Picture.Height());
  if (rr <= l || b <= t) return out;
  // Rows of 24-bit pictures are copied directly at three bytes a pixel; other formats go through
  // the canvas.
  if (Picture.Format() == PixelFormat::pf24bit) {
    for (int y = t; y < b; ++y)
      std::copy_n(Picture.ScanLine(y) + 3 * l, 3 * (rr - l), out.ScanLine(y - r.Top) + 3 * (l - r.Left));
  } else {
    out.GetCanvas().CopyRect(Rect(l - r.Left, t - r.Top, rr - r.Left, b - r.Top), Picture, Rect(l, t, rr, b));
  }
  return out;
}

// ---- Rendering ----

void ProcessManualBrush(Bitmap& Src, Bitmap& Dst, TPoint Origin) {
  switch (rt::Form4.EffectIndex) {
    case 0: {
      Bitmap s = Src, d = Dst;
      PencilSketchDetail(s, d);
      Dst = std::move(d);
      break;
    }
    case 1: ApplySobelFilter(Src, Dst); break;
    case 2: ApplyColourSobel(Src, Dst); break;
    case 3: ApplyPenAndInkBrush(Src, Dst); break;
    case 4: ApplyPainting(Src, Dst); Finish(Dst); break;
    case 5: ApplyPainting2(Src, Dst, Slot(0), Slot(1), Slot(2), Slot(3), Slot(4)); Finish(Dst); break;
    case 6: {
      Bitmap w = Src;
      BoxBlur3x3(w);
      MedianFilterHist(Dst, w, rt::Form4.TrackBar2.Position() + 1, 1, 1);
      Sharpen3x3(w);
      ApplyPainting3(w, Dst, 1, 1);
      break;
    }
    case 7:
      // The patch is painted at scale 1, where the preview reduces its detail by 7; Origin gives
      // the patch's place in the drawing.
      ApplyPainting4(Src, Dst, Slot(0), Slot(1), Slot(2), Slot(3), Slot(4), 1, true, Origin);
      Finish(Dst);
      break;
    case 8: ApplyRegionGrowing(Src, Dst, "Watercolor"); Finish(Dst); break;
    case 9: ApplyRegionGrowing(Src, Dst, "Impasto"); Finish(Dst); break;
    case 10: ApplyColouredSquares(Src, Dst); Finish(Dst); break;
    case 11: ApplyColouredCircles(Src, Dst); Finish(Dst); break;
    case 12: ApplyVivify(Src, Dst); Finish(Dst); break;
    case 13: ApplyAlphaBlend(Src, Dst); Finish(Dst); break;
    case 14: ApplyFinishing(Src, Dst); break;
    case 15: ApplyRandomStrokes(Src, Dst, Slot(0), Slot(1), Slot(2), Slot(3), Slot(4)); Finish(Dst); break;
    case 16: ApplyPencilStrokes(Src, Dst); Finish(Dst); break;
    case 17: ApplyCartoonify(Src, Dst); Finish(Dst); break;
    case 18: ApplyColourInk(Src, Dst); Finish(Dst); break;
    case 19: ApplySepia(Src, Dst); Finish(Dst); break;
    case 20: ApplyExpressivePainting(Src, Dst); Finish(Dst); break;
    case 21:
      PenAndInkThreshold(Src);
      for (int i = 0; i < kPenAndInkCleanups; ++i) PenAndInkCleanup(Src);
      ApplyFinishing(Src, Dst);
      break;
    case 22: OnTwoCopies(Src, Dst, [](Bitmap& a, Bitmap& b) { ApplyRandomPolygons(a, b); }); break;
    case 23:
      Dst.Fill(clWhite);
      ApplyNewPencilSketch(Src, Dst, Slot(0), Slot(1) + 1, Slot(2), Slot(3), Slot(4));
      break;
    case 24: ApplyPencilSketch5(Src, Dst); break;
    case 25: OnTwoCopies(Src, Dst, [](Bitmap& a, Bitmap& b) { ApplyShadedTriangles(a, b); }); break;
    case 26: HalftoneDetail(Src, Dst, 1); break;
    case 27: ApplyPainting9(Src, Dst, Slot(0), Slot(1), Slot(2), Slot(3), Slot(4)); Finish(Dst); break;
    case 28: ApplyPainting10Preview(Src, Dst, Slot(0), Slot(1), Slot(2), Slot(3), Slot(4)); Finish(Dst); break;
    case 29: ApplyAbstract(Src, Dst, Slot(0), Slot(1), Slot(2), Slot(3), Slot(4)); Finish(Dst); break;
    case 30:
      // Dst arrives as a copy of the source patch, so it is whitened before painting. The painting
      // is then drawn onto Src because the finishing reads Src and writes Dst.
      Dst.Fill(clWhite);
      ApplyPainting11(Src, Dst, Slot(0), Slot(1), Slot(2), Slot(3), Slot(4));
      Src.GetCanvas().Draw(0, 0, Dst);
      ApplyFinishing(Src, Dst);
      break;
    default: break;
  }
}

// Mixes the rendered patch D into the drawing with the mask value as the old drawing's share. For
// m = 102, a new value of 200 and an old one of 50 give (200 * 153 + 50 * 102) / 255 = 140.
void BlendThroughMask(Bitmap& Drawing, const TRect& r, const Bitmap& D, const RetouchMask& Mask) {
  const int w = std::min({r.Right - r.Left, D.Width(), Drawing.Width() - r.Left});
  const int h = std::min({r.Bottom - r.Top, D.Height(), Drawing.Height() - r.Top});
  // A negative corner or another pixel format ends the call without drawing, because the loop
  // below addresses rows as three bytes a pixel from r.Left.
  if (w <= 0 || h <= 0 || r.Left < 0 || r.Top < 0 || D.Format() != PixelFormat::pf24bit ||
      Drawing.Format() != PixelFormat::pf24bit)
    return;
  for (int y = 0; y < h; ++y) {
    uint8_t* a = Drawing.ScanLine(r.Top + y) + 3 * r.Left;
    const uint8_t* d = D.ScanLine(y);
    for (int x = 0; x < w; ++x) {
      const int m = Mask.At(r.Left + x, r.Top + y);
      if (m == kUntouched) continue;  // a = (d * 0 + a * 255) div 255
      for (int k = 0; k < 3; ++k) {
        const int i = 3 * x + k;
        a[i] = static_cast<uint8_t>((d[i] * (255 - m) + a[i] * m) / 255);
      }
    }
  }
}

// Ends a stroke: stamps its last point, restores the drawing, then renders and blends the marked
// area. Returns false when nothing was marked; the mask is empty afterwards either way.
bool RenderStroke(RetouchBrushState& State, const StrokeEnd& End, const std::function<void()>& BeforeRender) {
  Bitmap& drawing = rt::Form1.Image2;
  StampAt(State, drawing, End.rx, End.ry);
  const TRect r = MarkedBounds(State.Mask, drawing.Width(), drawing.Height());
  // The drawing as the stroke found it: this also takes the tints away.
  if (State.StrokeStart.Width() == drawing.Width() && State.StrokeStart.Height() == drawing.Height())
    drawing = State.StrokeStart;
  if (r.Right <= r.Left || r.Bottom <= r.Top) {
    State.Mask.Clear();
    return false;
  }
  // Clears the mask on leaving, also when the effect throws, so the next stroke does not inherit
  // marks. It runs after BlendThroughMask, which still needs them.
  struct ClearMask {
    RetouchMask& m;
    ~ClearMask() { m.Clear(); }
  } clearMask{State.Mask};
  // The source may be read at an offset from the place painted: with ox = 40, a rectangle starting
  // at 100 takes source pixels from 60. What falls outside the source is white.
  Bitmap A = CopyRectClipped(rt::Form1.Image1, Rect(r.Left - End.ox, r.Top - End.oy, r.Right - End.ox, r.Bottom - End.oy));
  // Effect 13 blends the source with the drawing, so D starts as the drawing's patch; the others
  // start from the source.
  Bitmap D = rt::Form4.EffectIndex == 13 ? CopyRectClipped(drawing, r) : A;
  // The callback comes after the tints are removed and before the slow part.
  if (BeforeRender) BeforeRender();
  ProcessManualBrush(A, D, TPoint{r.Left, r.Top});
  BlendThroughMask(drawing, r, D, State.Mask);
  return true;
}

}  // namespace quill::app
