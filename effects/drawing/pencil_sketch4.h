// Pencil sketch 4: thousands of small pencil-stroke pictures on a white page,
// laid along the edges and sized by the edge strength, with a two-direction
// hatching in the flat areas whose density follows the picture's darkness.
// Every stroke comes from one process-wide cache of the pencil stroke turned
// to each whole degree, filled on the first run and kept until the program
// ends.
#pragma once

#include <array>

#include "imaging/bitmap.h"

namespace quill {

constexpr int kPencilStrokeAngles = 360;
constexpr int kPencilStrokeSide = 100;

// Entry i, once made, is a 24-bit 100 x 100 picture of the pencil stroke
// turned by i degrees about its centre, on white (Repository.PencilStroke2
// for multiples of 3, Repository.PencilStroke otherwise; even angles
// softened). Empty until FillPencilStrokeCache makes it; never changed after.
extern std::array<Bitmap, kPencilStrokeAngles> PencilStrokeCache;

// Makes every entry of PencilStrokeCache that is still empty. Writes the
// progress dots "." to "....." at angles 60, 120, 180, 240 and 300 on the
// preview (Form4.Image2, whether or not the window is visible), repaints it
// and pumps messages after each. The turns are silent (no progress, no pump,
// no stop check), so every entry is made whole; a stop request raised by a
// pump during the filling does not interrupt it and is still set when the
// filling ends. Draws no random numbers. When the stroke pictures are not
// loaded nothing is made. A picture too large for memory (only with a tiny
// pixel budget) shows kNotEnoughMemoryMsg, raises the stop flag and leaves
// the entries not yet made empty.
void FillPencilStrokeCache();

// The turn RotateBitmapChecked makes (Dst the turned bounding box for 30
// degrees, Src's size for any other angle, white outside; 24-bit), without
// its progress, pumping and stop check: for pencil strokes turned in the
// middle of an effect. Throws OutOfMemoryError, Dst as it was, when the turn
// does not fit in memory.
void TurnStrokeSilently(const Bitmap& Src, Bitmap& Dst, int Degrees);

// Empties the cache, as at program start (benchmarks and tests).
void ClearPencilStrokeCache();

// Effect 23. Dst becomes a white 24-bit page of Src's size with the strokes
// drawn on it; Src is only read. Arguments in slider order: S0 edge threshold
// (0..255), S1 stroke count factor (slider + 1, 1..256), S2 stroke length
// (0..100), S3 hatching sparseness (0..255, 255 no hatching), S4 colour
// intensity (0..255). Sets Form4.EffectIndex to 23, fills the cache when it
// is not yet full, reseeds the generator with 1969, and places
// (W x H div 200) x (S1 + S2 div 2) + 1 strokes; the last row and column of
// Dst are never painted. Polls the stop flag after every stroke: a stop
// (also one raised while the cache was filled) returns with the strokes so
// far and the status bar restored. Full size: progress and a repaint of the
// drawing about once in 500 strokes; preview: the page cleared first and
// the partial page shown at the same rate. Pictures under 3 x 3 have no
// gradient to draw along: Dst becomes a copy of Src.
void ApplyNewPencilSketch(const Bitmap& Src, Bitmap& Dst, int S0, int S1, int S2, int S3, int S4);

}  // namespace quill
