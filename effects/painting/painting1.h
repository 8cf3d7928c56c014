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

// How the dab passes search a pixel's neighbours: Paired (the default) also
// searches, beside each inner pixel's neighbours, those of the eight places
// the walk may go next, with 512-bit vectors; Wide searches eight neighbours
// at a time; Plain one by one. Each falls back to the next where the
// processor lacks its instructions; the paintings are the same every way.
// For tests.
enum class DabSearch { Paired, Wide, Plain };
void SetPainting1Search(DabSearch Search);

}  // namespace quill
