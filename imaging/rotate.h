// Turning pictures: three nearest-neighbour rotations by whole degrees that
// share one sampling rule, a 16.16 fixed-point rotation by any angle, a
// rotation through our own parallelogram blit, the start-up self-test that
// decides whether brushes may be turned by that blit, and two quarter turns.
//
// Angles: a positive angle turns the picture clockwise as seen on screen,
// except in RotateBitmapFixed, where a positive angle turns it anticlockwise.
//
// Sizes: every routine that gives a bitmap a new size throws OutOfMemoryError
// from the size check made before allocating, leaving that bitmap as it was;
// only RotateBitmapChecked turns the error into a message and a stop.
#pragma once

#include "imaging/bitmap.h"
#include "imaging/types.h"

namespace quill {

// ---- Nearest-neighbour rotations by whole degrees ----
// All three sample the same way: each destination pixel takes the source
// pixel its centre falls on, turned about the point (W div 2, H div 2) of the
// source; the bounding box is NW = |Round(H sin)| + |Round(W cos)|,
// NH = |Round(W sin)| + |Round(H cos)| (halves to even). That point is the
// centre of the picture on even sides but the top-left corner of the middle
// pixel on odd ones, so an odd side comes out one pixel off, its far row or
// column white. 0 degrees copies any picture unchanged. Src and Dst may be
// the same bitmap.

// Dst becomes 24-bit, the size of the turned bounding box, white outside the
// picture. Rows are done from the bottom up; every 50 rows it pumps messages
// and, unless the parameters window is visible, reports progress (pass 1 of 3
// for Degrees >= 1, pass 3 of 3 for Degrees <= 0 with at most 95 % of the
// pass). Returns early when Form2.StopRequested is set, checked before every
// row: the rows not done stay white.
void RotateWithProgress(const Bitmap& Src, Bitmap& Dst, int Degrees);

// The same turn, silent: no progress and no pumping; it still returns early
// when Form2.StopRequested is set. For a second picture turned beside the
// one whose progress is shown.
void RotateQuietly(const Bitmap& Src, Bitmap& Dst, int Degrees);

// Dst becomes 32-bit, the size of the turned bounding box, transparent (all
// four bytes 0) outside the picture; a 32-bit Src keeps its alpha, a 24-bit
// one comes out opaque. Silent: no progress, no pumping, no stop check, so it
// suits brushes turned in the middle of an effect.
void RotateBitmapAlpha(const Bitmap& Src, Bitmap& Dst, int Degrees);

// Dst (kept in its own pixel format, normally 24-bit) takes the turned
// bounding box only when Degrees = 30; for every other angle it takes Src's
// size and the corners that leave it are cut off. White outside. While the
// parameters window is hidden it pumps messages every 50 rows and, for +30
// and -30 only, reports progress (pass 1 of 3 for +30, pass 3 of 3 for -30);
// other angles report nothing. Returns early when Form2.StopRequested is set.
// Never throws: a picture too large for memory (size checked before Dst is
// touched) shows kNotEnoughMemoryMsg, sets Form2.StopRequested and
// Form2.BatchCancelled, restores the status bar with ShowProgress(101, 100,
// 1, 1), makes Form1.Image2 visible and returns with Dst unchanged.
void RotateBitmapChecked(const Bitmap& Src, Bitmap& Dst, int Degrees);

// ---- Any angle ----

// 16.16 fixed-point rotation by Degrees (positive anticlockwise), brought into
// -180..180 first. Src is set to 32-bit (that change stays). Dst becomes
// 32-bit, the turned bounding box in size, BackColour (alpha 0) outside; each
// pixel inside is the 32-bit source pixel it falls on. Silent.
void RotateBitmapFixed(Bitmap& Src, Bitmap& Dst, double Degrees, TColor BackColour);

// Turns Bmp in place about its centre through PlgBlt, keeping its pixel
// format. With AdjustSize the bitmap grows to the turned bounding box,
// otherwise it keeps its size and the turned corners are cut off. The area the
// turned picture does not cover takes BackColour with alpha 0 (on 32-bit
// brushes, black gives the transparent pixel; clNone gives 0 in all four
// bytes whatever the format). The trigonometry is done in single precision.
// Silent.
void RotateBitmapPlgBlt(Bitmap& Bmp, float Degrees, bool AdjustSize, TColor BackColour);

// What RotateBitmapPlgBlt makes of a W x H picture: the size it takes and
// the corners it hands PlgBlt (the whole picture is blitted onto them). A
// caller turning into a bitmap of its own gives it that size, filled with
// the background (all zeros for clNone on 32 bits), and blits onto them:
// the same pixels.
struct PlgBltTurn {
  int Width = 0, Height = 0;
  TPoint Corners[3];
};
PlgBltTurn PlanPlgBltTurn(int W, int H, float Degrees, bool AdjustSize);

// Our parallelogram blit: maps the source rectangle (XSrc, YSrc, Width,
// Height) onto the parallelogram whose upper-left, upper-right and lower-left
// corners are Points[0], Points[1] and Points[2] in Dst. Each Dst pixel whose
// centre falls inside takes, by inverse mapping, the nearest source pixel
// (all bytes when the formats agree; 24 -> 32 gives alpha 255, 32 -> 24 drops
// it); pixels outside the parallelogram, or that map outside Src, are left
// alone. A degenerate parallelogram draws nothing.
void PlgBlt(Bitmap& Dst, const TPoint (&Points)[3], const Bitmap& Src, int XSrc, int YSrc, int Width,
            int Height);

// The start-up self-test: turns a 200 x 200 test card by +45 degrees with
// RotateBitmapFixed and by -45 degrees with RotateBitmapPlgBlt (the same
// sense) and compares 100 random probes (two Random draws each, from the
// run-time generator as it stands). True when the widths differ by less than
// 6 and fewer than 6 probes differ; false also when the test card does not
// fit in memory. Pumps messages once.
bool CheckPlgBltRotation();

// ---- Quarter turns ----

// Dst := Src turned a quarter, left when Direction < 1, right otherwise; Dst
// becomes 24-bit with the swapped size (a 32-bit Src loses its alpha). Src
// and Dst may be the same bitmap.
void Rotate90Copy(int Direction, const Bitmap& Src, Bitmap& Dst);

// Bmp turned a quarter in place, right when Angle = 90, left for any other
// value; width and height swap, the pixel format is kept.
void Rotate90InPlace(Bitmap& Bmp, int Angle);

}  // namespace quill
