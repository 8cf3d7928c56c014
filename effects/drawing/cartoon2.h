// Cartoon 2: an edge-preserving smoothing flattens the colours into areas,
// the strongest edges are drawn back from the softened photograph, and a
// 5 x 5 sharpening test draws black ink where the picture is dark or sharply
// edged while the other pixels are lightened.
#pragma once

#include "imaging/bitmap.h"

namespace quill {

// The effect. Reads slots 0..3 from the sliders: smoothing tolerance T1,
// outline strength T2, smoothing passes T5 + 1, brightness T3 (127 neutral).
// Changes Src in place (softened). Dst becomes the finished 24-bit cartoon of
// Src's size; the paper-texture option is applied twice, once by the
// smoothing and once after the ink (no finishing step follows at full size).
// Sets RandomSeed to 1969 and draws no random numbers. Only the smoothing
// polls the stop flag; after a stop the brightness, ink and texture steps
// still run on the partial picture. The outermost two rows and columns skip
// the ink step. Any size down to 1 x 1 gives a picture of that size.
void ApplyColourInk(Bitmap& Src, Bitmap& Dst);

// The smoothing stage of ApplyColourInk; changes Src in place. Dst receives
// the smoothed picture at Src's size: T5 + 1 passes of a 14-pixel mean around
// each pixel of rows and columns 2 .. size - 2 (a pixel farther than T1 div 2
// from its mean keeps the softened photograph), then the outline step (edges
// slightly darkened, flat areas shifted by T3 - 127), a softening and the
// paper-texture option. In the last column the window's column beyond the
// right edge reads the edge column itself. Before each pass: progress and
// pumping while the parameters window is hidden, then the stop check (every
// mode), which returns with the passes done so far.
void EdgePreservingSmooth(Bitmap& Src, Bitmap& Dst);

}  // namespace quill
