// Painting 9 (watercolour): an edge layer drawn from the source, then many
// translucent washes, each a 150-sided blob around a random seed pixel filled
// with the seed's colour, its radius walked outwards in every direction until
// the colour drifts too far, grained with the watercolour paper and blended in
// more weakly towards its rim; the edge layer darkens the result, and painting
// over an existing drawing ends with a lightening pass.
#pragma once

#include "imaging/bitmap.h"

namespace quill {

// Effect 27. Src (24-bit) is only read; Dst (24-bit, Src's size) is painted
// on: a white page when Form1.EraseBackground is set, otherwise over what it
// holds (then a lightening pass runs at the end). The five slider values in
// slot order: Iterations (75 x Iterations + 1 cycles, the first 12 x
// Iterations seeking white paper), BrushSize (step cost factor (255 -
// BrushSize) div 20 + 1), BrushPrecision (seed limit from 105 -
// BrushPrecision), EdgeIntensity (edge strokes and final darkening; 0 turns
// both off), Lighten. Sets Form4.EffectIndex to 27 and RandomSeed to 1969.
// Progress: the edge strokes as pass 1 and the cycles as pass 2 of 2, the
// cycle count being the step count, so the bar reaches 100 % in the last
// cycle. Pumps and reports every 25th cycle, showing Dst every 50th (in the
// preview, or on Form1.Image2 at full size; nowhere under the retouch
// brush). The stop flag is polled after every stroke: Dst keeps the washes
// laid so far, without lightening and darkening. Does not change Form1.Busy.
// Any size down to 1 x 1.
void ApplyPainting9(const Bitmap& Src, Bitmap& Dst, int Iterations, int BrushSize, int BrushPrecision,
                    int EdgeIntensity, int Lighten);

// The lightening of one pixel when painting over a drawing, on the 0..240
// scale: for Lighten > 0, v = ((240 - S) x 2 + (L - 128) div 2) x 255 div
// ((255 - Lighten) x 32 + 2), not below 0, and L := min(L + v, 240); back to
// RGB, then Lighten div 5 added to each channel, capped at 255.
TColor LightenPixel(TColor c, int Lighten);

// The final edge darkening of one channel c with edge layer grey g (each
// layer channel raised to at least 20 before averaging): ((255 - E) x c + E x
// (c x g div 255)) div 255.
inline int EdgeDarkenChannel(int c, int g, int EdgeIntensity) {
  return ((255 - EdgeIntensity) * c + EdgeIntensity * (c * g / 255)) / 255;
}

}  // namespace quill
