// Edge strokes: dark pencil strokes drawn along the edges of the grey
// picture, the edge pre-pass of several painting effects, and the stroke
// machinery the Sobel pencil sketches share with it.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "imaging/bitmap.h"

namespace quill {

// Draws the stroke layer of Src into Dst: Dst becomes a white 24-bit page of
// Src's size, then every pixel (x, y) of Src's interior whose clamped Sobel
// gradient has magnitude F >= Threshold and | |Gx| - |Gy| | >= 2 gets a short
// straight stroke through itself along the edge (direction from
// SobelAngleTable), with (F div 4) * Strength div 50 steps and darkness
// (F div 2) * Strength div 50 - (150 - Length) div 4 lessening by one per
// step. Strokes never touch Dst's last row or column. Src is not changed.
// While the parameters window is hidden it reports progress as pass 1 of 2,
// pumps every 20 rows and stops there when the stop flag is set (Dst then
// keeps the strokes drawn so far, without the finishing options, and the
// status bar is restored). Otherwise it ends with the finishing options
// (soften, paper texture) applied in place. Pictures under 3 x 3 give a white
// page with the options applied. Draws no random numbers.
void DrawEdgeStrokes(const Bitmap& Src, Bitmap& Dst, int Threshold, int Length, int Strength);

namespace edges {

// Grey value of a blue, green, red pixel: (30 R + 59 G + 11 B) div 100.
inline int GreyOf(const uint8_t* p) { return (30 * p[2] + 59 * p[1] + 11 * p[0]) / 100; }

// The grey values of one picture row.
void GreyRow(const uint8_t* row, int width, int* grey);

// Three consecutive grey rows of a picture, moved down one row at a time, so
// that each row's grey values are computed once per pass.
class GreyWindow {
 public:
  // Loads rows y - 1, y and y + 1 of a picture of at least 3 rows.
  GreyWindow(const Bitmap& src, int y);
  GreyWindow(const GreyWindow&) = delete;
  GreyWindow& operator=(const GreyWindow&) = delete;
  // Moves the window down by one row (the new centre row is y + 1).
  void Advance(const Bitmap& src);
  const int* Up() const { return rows_[0]; }
  const int* Mid() const { return rows_[1]; }
  const int* Down() const { return rows_[2]; }

 private:
  int y_;
  std::vector<int> store_;
  int* rows_[3];
};

// The clamped Sobel gradient at column x (1 .. width - 2) of the centre row:
// Gx = (TL + 2L + BL) - (TR + 2R + BR), Gy = (TL + 2T + TR) - (BL + 2B + BR),
// each divided by 4 (truncating) and clamped to -255..255; F = (|Gx| + |Gy|) div 2.
struct Gradient {
  int Gx;
  int Gy;
  int F;
};
inline Gradient SobelAt(const GreyWindow& w, int x) {
  const int* u = w.Up();
  const int* m = w.Mid();
  const int* d = w.Down();
  int gx = ((u[x - 1] + 2 * m[x - 1] + d[x - 1]) - (u[x + 1] + 2 * m[x + 1] + d[x + 1])) / 4;
  int gy = ((u[x - 1] + 2 * u[x] + u[x + 1]) - (d[x - 1] + 2 * d[x] + d[x + 1])) / 4;
  gx = gx < -255 ? -255 : (gx > 255 ? 255 : gx);
  gy = gy < -255 ? -255 : (gy > 255 ? 255 : gy);
  const int f = ((gx < 0 ? -gx : gx) + (gy < 0 ? -gy : gy)) / 2;
  return Gradient{gx, gy, f};
}

// True when the gradient gets an edge stroke: F >= threshold and the two
// gradient magnitudes differ by 2 or more (exact diagonals get none).
inline bool IsEdge(const Gradient& g, int threshold) {
  const int ax = g.Gx < 0 ? -g.Gx : g.Gx;
  const int ay = g.Gy < 0 ? -g.Gy : g.Gy;
  const int diff = ax - ay;
  return g.F >= threshold && (diff >= 2 || diff <= -2);
}

// The page the strokes are drawn on: row pointers and the area a stroke may
// touch (columns 0 .. Width - 2, rows 0 .. Height - 2).
struct StrokePage {
  explicit StrokePage(Bitmap& dst) : rows(dst), width(dst.Width()), height(dst.Height()) {}
  RowTable<> rows;
  int width;
  int height;
  // When above 0, a darkening past the picture's border lands on its mirror
  // image across the border, if that lies within this many lines of it: the
  // outer lines then get the strokes that the picture continued as its own
  // mirror would have sent them from past the border.
  int fold = 0;

  // Lowers the three channels of (px, py) by d, not below 0, when the pixel
  // (or, folding, its mirror image) lies in the stroke area.
  void Darken(int px, int py, int d) const {
    if (px < 0 || py < 0 || px > width - 2 || py > height - 2) {
      if (fold == 0) return;
      px = Folded(px, width);
      py = Folded(py, height);
      if (px < 0 || py < 0 || px > width - 2 || py > height - 2) return;
    }
    uint8_t* p = rows[py] + static_cast<size_t>(px) * 3;
    for (int c = 0; c < 3; ++c) {
      const int v = p[c] - d;
      p[c] = static_cast<uint8_t>(v < 0 ? 0 : v);
    }
  }

  // A coordinate past 0 .. n - 1 mirrored back across the border, -1 when
  // its image lies fold lines in or further.
  int Folded(int v, int n) const {
    if (v < 0) v = -1 - v;
    else if (v >= n) v = 2 * n - 1 - v;
    else return v;
    return v < fold || v >= n - fold ? v : -1;
  }

  // A stroke through (x, y) in the direction whose cosine and sine are given:
  // for k = 0 .. n, darkness d0 - k (the stroke ends at the first darkness
  // <= 0), offsets dx = Floor(k cos), dy = Floor(k sin), darkening first
  // (x - dx, y - dy) and then (x + dx, y + dy); at k = 0 both are (x, y).
  void Stroke(int x, int y, double cos_a, double sin_a, int d0, int n) const {
    for (int k = 0; k <= n; ++k) {
      const int d = d0 - k;
      if (d <= 0) return;
      const int dx = static_cast<int>(std::floor(k * cos_a));
      const int dy = static_cast<int>(std::floor(k * sin_a));
      Darken(x - dx, y - dy, d);
      Darken(x + dx, y + dy, d);
    }
  }
};

// Makes Dst a white 24-bit page of Src's size with a white canvas brush, as
// the stroke effects start.
void MakeWhitePage(const Bitmap& Src, Bitmap& Dst);

}  // namespace edges
}  // namespace quill
