// Rotated-rectangle strokes, as painting 4 places them, and the SVG polygon
// line that records one of them for the SVG export.
#pragma once

#include <array>
#include <string>

#include "imaging/bitmap.h"

namespace quill {

// The four corners P1..P4 (top-left, top-right, bottom-right, bottom-left at
// angle 0) of a width x height rectangle centred at (cx, cy) and turned by
// Degrees clockwise on screen, each coordinate rounded half to even. Painting
// and the SVG line share these corners, so the export coincides with the
// painted stroke. Width 0 divides by zero in the diagonal's angle; no caller
// passes it.
std::array<TPoint, 4> AngledRectCorners(double cx, double cy, double width, double height, double degrees);

// The enclosing box DrawAngledRect returns, without painting.
void AngledRectBox(double cx, double cy, double width, double height, double degrees, int& Left, int& Top,
                   int& Right, int& Bottom);

// Paints the rotated rectangle on Bmp, filled and outlined in Colour (the
// canvas's pen and brush colours are left set to Colour; corners outside the
// bitmap are clipped), and returns its enclosing box through the four out
// arguments: round(cx) -+ BW div 2 and round(cy) -+ BH div 2, BW and BH being
// the rounded sizes of the turned rectangle's box. The box is not clipped and
// a rounded corner may lie one pixel outside it.
void DrawAngledRect(double cx, double cy, double width, double height, double degrees, Bitmap& Bmp,
                    TColor Colour, int& Left, int& Top, int& Right, int& Bottom);

// A rotated rectangle with integer half sizes (width div 2, truncating, each
// way, so an odd width comes out one pixel narrower), outlined in Outline and
// filled with Fill; the box is the smallest and largest corner coordinates.
void DrawAngledRectOutlined(int cx, int cy, int width, int height, double degrees, Bitmap& Bmp, TColor Outline,
                            TColor Fill, int& Left, int& Top, int& Right, int& Bottom);

// The SVG polygon line of a rotated rectangle, with the given fill colour and
// fill opacity (written with "." whatever the locale, no exponent, no
// trailing zeros):
// <polygon points="X1,Y1,X2,Y2,X3,Y3,X4,Y4" style="fill:rgb(R,G,B)" fill-opacity="O" />
std::string SvgPolygonLine(double cx, double cy, double width, double height, double degrees, TColor Fill,
                           double opacity);

// The fill opacity a slider position gives: round((255 - p) / 255 * 100) / 100.
double SvgFillOpacity(int position);

// Appends the SVG polygon line of the rotated rectangle to Form1.SVGMemo, its
// opacity taken from slot 3's slider (Form4.TrackBar3) at the call. Bmp and
// Outline are not read; nothing is drawn.
void AppendSvgPolygon(double cx, double cy, double width, double height, double degrees, const Bitmap& Bmp,
                      TColor Outline, TColor Fill);

}  // namespace quill
