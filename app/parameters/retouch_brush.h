// The retouch brush without its window: the brush settings, the brush-shape
// picture, the strength mask of a stroke, the stamping that tints the drawing
// and lowers the mask under the brush, the bounding box of a stroke's marks,
// the per-effect rendering of the source rectangle under it and the blend of
// that rendering into the drawing through the mask. The window (TForm13)
// binds the settings; the main window's drawing pane runs the strokes.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "imaging/bitmap.h"
#include "imaging/types.h"

namespace quill::app {

// Brush size S in drawing pixels and strength T in percent.
constexpr int kBrushSizeMin = 5;
constexpr int kBrushSizeMax = 199;
constexpr int kBrushSizeDefault = 99;
constexpr int kBrushSizeWheelStep = 5;
constexpr int kBrushStrengthMin = 5;
constexpr int kBrushStrengthMax = 100;
constexpr int kBrushStrengthDefault = 100;
constexpr int kBrushTickFrequency = 10;
// The brush-shape picture and the display of the brush are 200 x 200.
constexpr int kBrushShapeSide = 200;
// Brush values from here up lie outside the brush: they tint nothing.
constexpr int kBrushOutside = 250;
// A mask cell nobody brushed.
constexpr uint8_t kUntouched = 255;
// The margin around a stroke's marks that is rendered with it.
constexpr int kStrokeMargin = 10;
// The retouch cursor's side before the ring is added, kept within these.
constexpr int kCursorSideMin = 16;
constexpr int kCursorSideMax = 250;

struct RetouchSettings {
  int Size = kBrushSizeDefault;          // TForm13.TrackBar1
  int Strength = kBrushStrengthDefault;  // TForm13.TrackBar2
  bool Doubled = false;                  // TForm13.CheckBox1, "X 2"
};

// The stroke side W = H: S rounded up to an even number, doubled with "X 2".
int StrokeSize(int Size, bool Doubled);
// The retouch cursor's side on the screen at a main zoom in percent:
// zoom x S div 120 kept within 16..250, plus one, doubled with "X 2".
int CursorSide(int Zoom, int Size, bool Doubled);
// The mask value of a brush value p at strength T:
// T x p div 100 + (100 - T) x 255 div 100.
int MaskStrength(int Strength, int p);

// The retouch cursor's two pictures, Side x Side and 24-bit, as a pointer
// with an AND mask takes them: the colour picture black with a white outer
// ring, a black inner ring and a black cross of two 7-pixel strokes on the
// centre; the mask white, black under the rings and the cross (where the
// colour shows; elsewhere the screen does).
void DrawCursorBitmaps(int Side, Bitmap& Colour, Bitmap& Mask);

// The brush shape: 200 x 200 grey, black to a radius of 37 pixels round the
// centre, then about 4 grey levels lighter per pixel, white from radius 100
// (and in the corners). Made here, the same every time.
Bitmap MakeBrushShape();

// The strength mask, indexed [x][y] like the drawing: 255 untouched, lower
// values take more of the effect (0 the effect alone). Every access outside
// the mask's own size reads 255 and writes nothing.
class RetouchMask {
 public:
  // Sized to Width x Height and filled with 255 (empty for a size under 1).
  void Reset(int Width, int Height);
  void Free();
  // Every cell back to 255.
  void Clear();
  bool Empty() const { return cells_.empty(); }
  int Width() const { return width_; }
  int Height() const { return height_; }
  uint8_t At(int x, int y) const;
  // Keeps the lower of the cell's value and v (the strongest mark).
  void Lower(int x, int y, int v);
  // True when no cell is below 255.
  bool Untouched() const;

 private:
  int width_ = 0, height_ = 0;
  std::vector<uint8_t> cells_;  // column after column
};

// Everything the brush keeps between the handlers: its settings, the shape
// picture (TForm13.Image4), the mask, the brush at stroke size
// (RetouchBrush, only during a stroke) and the drawing as the stroke found
// it, from which the stroke end takes it back (tints and all).
struct RetouchBrushState {
  RetouchSettings Settings;
  Bitmap Shape;
  RetouchMask Mask;
  Bitmap Brush;
  Bitmap StrokeStart;

  // The stroke side of the current settings.
  int StrokeSide() const { return StrokeSize(Settings.Size, Settings.Doubled); }
};

// The program's one retouch brush.
RetouchBrushState& Retouch();

// The brush shape resampled into a new Side x Side 24-bit bitmap with
// ResizeBilinear (the stroke's brush).
Bitmap BrushAtSize(const Bitmap& Shape, int Side);

// Tints Patch (the brush's size, its top-left corner at (X, Y) in drawing
// pixels) and lowers the mask under every brush pixel that lies inside it:
// red := max(red, 150 - bR), green := min(green, 3 bG), blue := max(blue,
// 150 - bB) where the brush is below 250, and the mask to M(bR) everywhere.
void StampBrushMask(RetouchBrushState& State, Bitmap& Patch, int X, int Y);

// One stamp of the brush centred on (a, b) in drawing pixels on Drawing:
// the patch under it copied out (white past the drawing's edges), stamped
// and drawn back.
void StampAt(RetouchBrushState& State, Bitmap& Drawing, int a, int b);

// The rectangle a stroke renders: the marks' first and last rows and
// columns widened by 10 and kept inside the drawing (left and top at least
// 0, right and bottom at most Width and Height, both exclusive). Empty
// (right <= left or bottom <= top) when the mask holds no mark.
TRect MarkedBounds(const RetouchMask& Mask, int Width, int Height);

// The rectangle r of Picture as a new 24-bit bitmap of r's size, white
// where r runs past Picture's edges.
Bitmap CopyRectClipped(const Bitmap& Picture, const TRect& r);

// Renders rt::Form4.EffectIndex of Src into Dst, both of one size; Dst
// enters as a copy of Src, or for merge (13) as the drawing's rectangle.
// Reads the five sliders and the finishing options of rt::Form4. Origin is
// the rectangle's corner in the drawing (painting 4 starts its canvas from
// the drawing there). An effect outside the table leaves Dst as it is.
void ProcessManualBrush(Bitmap& Src, Bitmap& Dst, TPoint Origin = TPoint{0, 0});

// Blends D into Drawing at r's corner through the mask: each channel
// a := (d (255 - m) + a m) div 255, m the mask's cell at the drawing pixel.
void BlendThroughMask(Bitmap& Drawing, const TRect& r, const Bitmap& D, const RetouchMask& Mask);

// The stroke end's work on the pictures of the run-time state: a last
// stamp at (rx, ry), the drawing taken back to the stroke's start, the
// source rectangle under the marks (shifted by ox, oy) rendered with the
// chosen effect and blended into the drawing through the mask, the mask
// cleared. BeforeRender runs just before the effect (the window hides the
// parameters window there). Returns false, with the drawing as the stroke
// found it and nothing rendered, when no mark lies on the drawing. An
// error inside the effect leaves the drawing as the stroke found it and the
// mask cleared, and passes on.
struct StrokeEnd {
  int rx = 0, ry = 0;
  int ox = 0, oy = 0;
};
bool RenderStroke(RetouchBrushState& State, const StrokeEnd& End, const std::function<void()>& BeforeRender);

}  // namespace quill::app
