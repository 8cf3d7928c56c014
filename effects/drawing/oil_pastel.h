// Oil pastel sketch: a greedy stroke painting with a turned pencil-mark stamp
// on a page of the page colour. Each stamp takes the mean source colour under
// it and stays only where it brings the drawing closer to the source; the
// stamp starts large and shrinks level by level. Edge darkening, a saturation
// boost and detail enhancement finish it.
#pragma once

#include <cstdint>

#include "imaging/bitmap.h"

namespace quill {

// With more than one thread, pictures of at least this many pixels have
// their stroke attempts judged in windows side by side; smaller ones (the
// live preview) one after another, where handing attempts out costs more
// than it saves. The drawings are the same either way.
constexpr int64_t kOilPastelWindowFromPixels = int64_t{1} << 20;

// Sets that least picture (tests lower it to run the windows on small
// pictures); returns the one it replaces.
int64_t SetOilPastelWindowFromPixels(int64_t Pixels);

// Effect 16. Src is changed in place first (detail enhancement 10; a caller
// that needs it unchanged passes a copy). Dst becomes Src's size and is
// repainted completely. Reads the five sliders (minimum and maximum stroke
// size, iterations, edge intensity, filter precision), the page colour and
// Form1.PencilImage. A minimum above the maximum moves TrackBar1 to the
// maximum silently (value and label only: no stop flag, no preview re-arm).
// Draws from the generator as it stands (two runs differ). The search for a
// place where the drawing still differs from the source is bounded: after
// that many misses the level ends, so the run always ends. Polls the stop
// flag before every attempt: a stop returns with the drawing so far, the
// status bar restored. Clears Form1.Busy when it ends, stopped or not.
// Pictures under 3 x 3 are copied to Dst unchanged.
void ApplyPencilStrokes(Bitmap& Src, Bitmap& Dst);

}  // namespace quill
