// The pixels a four-cornered polygon paints with the canvas's brush and a
// one-pixel pen, as a mask, without painting it: the effects that try many
// candidate shapes need only to know which pixels a shape would take.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "imaging/types.h"

namespace quill {

// The pixels of a picture of W x H the polygon with corners p covers as
// Canvas::Polygon paints it: filled even-odd (on each row, from the first
// column at or right of each left crossing of an edge to before the next),
// then outlined with a one-pixel pen along the four edges (each edge from
// its first corner up to, not including, the next; the pixel at step t of
// the longer axis is t times the slope rounded half up off the axis). One
// byte a pixel, 1 where covered, over `area` (the corners' bounds and `box`,
// cut to the picture), rows of `stride` bytes (the area's width and eight
// more, 0), with room for sixteen-byte reads from any pixel of the area.
struct PolygonCoverage {
  TRect area;
  int stride = 0;
  std::vector<uint8_t> mask;

  void Cover(const std::array<TPoint, 4>& p, const TRect& box, int W, int H);

  // The mask byte of pixel (x, y) of the area.
  uint8_t* At(int x, int y) { return mask.data() + Offset(x, y); }
  const uint8_t* At(int x, int y) const { return mask.data() + Offset(x, y); }

 private:
  size_t Offset(int x, int y) const {
    return static_cast<size_t>(y - area.Top) * static_cast<size_t>(stride) + static_cast<size_t>(x - area.Left);
  }

  void Fill(const std::array<TPoint, 4>& p, int ymin, int ymax);
  void Outline(TPoint a, TPoint b);

  std::vector<int> crossings_;  // up to four a row
  std::vector<uint8_t> counts_;
};

}  // namespace quill
