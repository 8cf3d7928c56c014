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

}  // namespace quill
