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
  // Where only the runs were worked out (CoverRuns), and no mask.
  bool runsOnly = false;
  // Row y of the area covers [runs[2 (y - area.Top)], runs[2 (y - area.Top)
  // + 1]), none where the first is not below the second.
  std::vector<int> runs;

  void Cover(const std::array<TPoint, 4>& p, const TRect& box, int W, int H);

  // The area Cover and CoverRuns work over, without working anything out:
  // the corners' bounds and the box, cut to the picture; (0, 0, 0, 0) when
  // empty.
  static TRect AreaOf(const std::array<TPoint, 4>& p, const TRect& box, int W, int H);

  // The same pixels as one run a row, without the mask, where each row's
  // pixels are one run (a turned rectangle's nearly always are): true then,
  // with runsOnly set. False where some row's pixels may not be one run,
  // with nothing worked out: Cover gives those.
  bool CoverRuns(const std::array<TPoint, 4>& p, const TRect& box, int W, int H);
  // The mask of the runs CoverRuns found.
  void MaskFromRuns();

  // The run of row y of the area, cut to the columns [x0, x1): [first, last).
  void RunOf(int y, int x0, int x1, int& first, int& last) const {
    const size_t r = 2 * static_cast<size_t>(y - area.Top);
    first = runs[r] > x0 ? runs[r] : x0;
    last = runs[r + 1] < x1 ? runs[r + 1] : x1;
  }

  // The mask byte of pixel (x, y) of the area.
  uint8_t* At(int x, int y) { return mask.data() + Offset(x, y); }
  const uint8_t* At(int x, int y) const { return mask.data() + Offset(x, y); }

 private:
  size_t Offset(int x, int y) const {
    return static_cast<size_t>(y - area.Top) * static_cast<size_t>(stride) + static_cast<size_t>(x - area.Left);
  }

  // The area's bounds from the corners and the box, cut to the picture;
  // false when empty (the area is then none).
  bool SetArea(const std::array<TPoint, 4>& p, const TRect& box, int W, int H, int& ymin, int& ymax);
  // Each row's crossings of the edges into crossings_ and counts_, rows
  // [ya, yb) of the area.
  void Crossings(const std::array<TPoint, 4>& p, int ya, int yb);
  void Fill(const std::array<TPoint, 4>& p, int ymin, int ymax);
  void Outline(TPoint a, TPoint b);
  void OutlinePieces(TPoint a, TPoint b);
  void AddPiece(int y, int x0, int x1);

  std::vector<int> crossings_;  // up to four a row
  std::vector<uint8_t> counts_;
  // CoverRuns' pieces of rows that came apart from the row's run so far:
  // [X, Right) of row Y.
  struct Piece {
    int Y, X, Right;
  };
  std::vector<Piece> apart_;
};

// A piece [x0, x1) of row y joins the row's run where it touches it, else
// waits apart.
inline void PolygonCoverage::AddPiece(int y, int x0, int x1) {
  int* run = runs.data() + 2 * static_cast<size_t>(y - area.Top);
  if (run[0] >= run[1]) {
    run[0] = x0;
    run[1] = x1;
  } else if (x0 <= run[1] && x1 >= run[0]) {
    run[0] = run[0] < x0 ? run[0] : x0;
    run[1] = run[1] > x1 ? run[1] : x1;
  } else {
    apart_.push_back(Piece{y, x0, x1});
  }
}

}  // namespace quill
