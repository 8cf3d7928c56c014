// A small GDI-like canvas over our bitmaps: the drawing operations the effects
// were written against, with the platform's conventions. Every write clips to
// the bitmap; the right and bottom edges of rectangles and ellipse boxes are
// exclusive; pen lines leave out their end point. Pen, brush and font are the
// bitmap's own (Bitmap::CanvasSettings) and persist between calls.
#pragma once

#include <string>
#include <vector>

#include "imaging/bitmap.h"

namespace quill {

enum class FillStyle { fsSurface, fsBorder };

class Canvas {
 public:
  explicit Canvas(Bitmap& bmp) : bmp_(&bmp) {}

  CanvasPen& Pen() { return bmp_->CanvasSettings().Pen; }
  CanvasBrush& Brush() { return bmp_->CanvasSettings().Brush; }
  CanvasFont& Font() { return bmp_->CanvasSettings().Font; }
  Bitmap& Target() { return *bmp_; }

  // Fills the rectangle with the brush colour (nothing with a clear brush).
  void FillRect(const TRect& r);
  // Copies Src's rectangle s into this canvas's rectangle d; stretched with
  // nearest-neighbour sampling when the sizes differ. 32-bit sources are
  // copied as stored (no blending).
  void CopyRect(const TRect& d, const Bitmap& src, const TRect& s);
  // Draws Src with its top-left corner at (x, y): opaque for 24-bit sources;
  // a 32-bit source is composited with its premultiplied alpha ("over").
  void Draw(int x, int y, const Bitmap& src);
  // Draws the 32-bit Src as Draw would once each of its pixels of alpha a
  // had been tinted with the colour (every colour channel the colour's
  // times a shr 8): the same bytes, Src left as it is. Nothing for a source
  // of 24 bits or the canvas's own bitmap.
  void DrawTinted(int x, int y, const Bitmap& src, TColor colour);
  // Draws Src stretched into r (nearest neighbour); 32-bit sources blend as in Draw.
  void StretchDraw(const TRect& r, const Bitmap& src);
  // Filled polygon (brush) with a 1-pixel outline (pen).
  void Polygon(const std::vector<TPoint>& points);
  // The same for `count` points from `points`, for callers that keep their
  // corners in a fixed array.
  void Polygon(const TPoint* points, size_t count);
  // Ellipse inscribed in the box (x1, y1)-(x2, y2), right and bottom exclusive:
  // filled with the brush, outlined with the pen (pen width honoured).
  void Ellipse(int x1, int y1, int x2, int y2);
  // Filled rectangle with a pen outline.
  void Rectangle(int x1, int y1, int x2, int y2);
  void MoveTo(int x, int y);
  // Pen line from the pen position to (x, y), end point left out.
  void LineTo(int x, int y);
  // Surface mode: fills the 4-connected area of pixels that have the colour
  // `color`, starting at (x, y), with the brush colour. Border mode: fills up
  // to pixels of `color`. Iterative; nothing happens when the seed pixel does
  // not qualify or already has the brush colour.
  void FloodFill(int x, int y, TColor color, FillStyle style);
  TColor GetPixel(int x, int y) const;
  void SetPixel(int x, int y, TColor color);
  // Short texts (digits, letters, " %") in a built-in bitmap font whose
  // height follows Font().Size; the background is the brush unless clear.
  void TextOut(int x, int y, const std::string& text);
  int TextWidth(const std::string& text) const;
  int TextHeight(const std::string& text) const;

 private:
  Bitmap* bmp_;
};

}  // namespace quill
