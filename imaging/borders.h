// Mending a picture's border: for effects whose outermost pixels see
// something the inside does not (the corners a turn adds, a margin the
// neighbourhood reads as white), so that the border is drawn like its
// neighbours inside.
#pragma once

#include "imaging/bitmap.h"

namespace quill {

// Which sides of the picture a mend redraws.
enum class BorderSides { All, RightAndBottom };

// Redraws the outer `Lines` rows and columns of a picture as the mirror
// image of the lines just inside them: row k takes row 2 Lines - 1 - k and
// row H - 1 - k takes row H - 2 Lines + k, columns alike (rows first, so the
// corners mirror both ways); with RightAndBottom only the last rows and
// columns. Every other pixel is left as it is. A direction of fewer than
// 2 Lines + 1 pixels keeps its lines; Lines <= 0 or an empty picture changes
// nothing.
void MirrorBorderFromInside(Bitmap& Bmp, int Lines, BorderSides Sides = BorderSides::All);

// Lines, or on a picture too small for that in either direction the most
// lines that MirrorBorderFromInside mirrors there (0 on a picture under 3
// pixels wide or high).
int LinesThatMirror(const Bitmap& Bmp, int Lines);

// Gives each of the outer four lines of every side the level of the picture
// just inside it (the mean of the eight lines further in), less the
// photograph's own difference between that line and the lines inside, both
// taken locally, over 2 Reach + 1 pixels along the side: for effects that
// reach their outer lines with fewer strokes than the lines inside, so that
// those lines keep their strokes and lose only their washed-out or darkened
// level. A corner pixel takes the side it is nearest. No pixel further in
// changes; a picture under 24 pixels wide or high, of another size than
// Photo, or where either is not 24-bit, keeps its sides.
void LevelBorderLines(const Bitmap& Photo, Bitmap& Dst, int Reach);

// How far along the side the level is taken on either hand. Narrow, it
// follows changes of the painting's level along the side closely; broad, a
// detail of the photograph's own that the side cuts (a light object a few
// pixels deep along it) moves the level of the outer lines too little to
// draw it there as a crisp streak, which a painting that softens or leaves
// out such detail does not have inside.
constexpr int kLevelReachNarrow = 8;
constexpr int kLevelReachBroad = 64;

}  // namespace quill
