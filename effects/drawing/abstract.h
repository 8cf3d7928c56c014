// Abstract: averaged layers of random circles and squares.
#pragma once

#include "imaging/bitmap.h"

namespace quill {

// Effect 29, "Abstract". Paints P1 + 1 layers of random squares and circles
// (each in Src's colour at its centre, shrinking from layer to layer, base
// size (P0 + 1) x width of Form1.Image1 / 314) on white pages, averages them
// into Dst (resized to Src), offsets the average by TrackBar3 - 127, then
// enhances detail by TrackBar4 div 2 and changes saturation by
// TrackBar5 x 2 - 100. Seeds the random generator with P0 + P1. P2..P4 are
// accepted and not read (the sliders are). A stop ends the layer loop after
// the layer in progress; the layers painted so far are still averaged and
// finished, so Dst always holds a whole picture. Src is not changed; an empty
// Src gives an empty Dst.
void ApplyAbstract(const Bitmap& Src, Bitmap& Dst, int P0, int P1, int P2, int P3, int P4);

}  // namespace quill
