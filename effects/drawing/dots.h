// Mosaics of flat shapes: pixelation (squares), coloured dots (circles) and a
// regular grid of dots.
#pragma once

#include "imaging/bitmap.h"

namespace quill {

// Effect 10, "Pixelation". Rebuilds Src in Dst (resized to Src, white page)
// from filled squares, largest first (half side TrackBar4 div 5 + 3) down to
// the smallest (TrackBar3 div 5 + 2); a random candidate is kept only where
// the page still differs from Src by more than Src's own local variation plus
// TrackBar1, or where the page is still practically white. TrackBar2 scales
// the number of candidates per size (computed in 64 bits, at most 100001),
// TrackBar5 the final saturation. Continues the random generator's sequence
// (no reseed). A minimum size above the maximum is corrected silently (the
// minimum slider is lowered to the maximum, no stop). Returns at once on the
// stop flag, Dst holding the page as far as built (also shown on the drawing
// in a full-size run). Ends by clearing Form1.Busy. Src is not changed;
// pictures one pixel wide or high get a white page.
void ApplyColouredSquares(const Bitmap& Src, Bitmap& Dst);

// Effect 11, "Colored dots": ApplyColouredSquares with filled circles of
// radius s and a slightly darker one-pixel outline.
void ApplyColouredCircles(const Bitmap& Src, Bitmap& Dst);

// A regular grid of dots: cell c = TrackBar1 + 5, one dot of diameter
// 2 (c div 2) per inner grid cell, coloured from Src's square under it; then
// saturation +25, and the soften and paper-texture options in place. Dst must
// already have its final size and background, which stays between the dots;
// Src is read only within its own size. No progress, pumping, stop poll or
// random numbers.
void ApplyDots(const Bitmap& Src, Bitmap& Dst);

}  // namespace quill
