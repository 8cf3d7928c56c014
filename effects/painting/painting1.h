// Painting 1 (watercolour): colour dabs that follow colour edges and smear
// neighbouring pixels into each other pass after pass, a brightness,
// saturation and detail correction, an optional layer of pencil edges painted
// with the brush-stroke engine and multiplied in, and the grain of the
// watercolour paper.
#pragma once

#include "imaging/bitmap.h"

namespace quill {

// Source (24-bit) is only read; Destination becomes the painting at Source's
// size. Reads the five sliders of effect 4 from Form4: T1 colour-distance
// limit of the dab walk, T2 edge ink (above 10: the engine's ink layer is made
// and multiplied in with weight T2 / 255), T5 number of dab passes minus one,
// T3 brightness (T3 - 127) div 3 percent, T4 strength of the paper grain. Does
// not seed the generator (the engine seeds 1969 when the ink layer is made).
// Clears Form1.Busy at a normal end. A stop leaves the passes done so far,
// without the final corrections. A picture too large for memory gets the
// not-enough-memory message and keeps whatever Destination holds. Pictures
// under 3 x 3 (no pixel with neighbours all round) skip the dab passes and
// get the corrections only.
void ApplyPainting(const Bitmap& Source, Bitmap& Destination);

// Whether the dab passes search a pixel's neighbours eight at a time where
// the processor allows it (the default) or one by one: the paintings are the
// same either way. For tests.
void SetPainting1WideSearch(bool Wide);

}  // namespace quill
