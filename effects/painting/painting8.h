// Painting 8 (expressive brushstrokes): the brush-stroke engine in a first
// pass of large strokes, a sharpening, an optional second pass of strokes
// about half as large, and a final detail enhancement.
#pragma once

#include "imaging/bitmap.h"

namespace quill {

// The values the effect derives from its five sliders (slot order).
struct ExpressivePaintingPlan {
  int BrushSize;       // S = T1 div 4 + 15 (15..78), before the engine makes it even
  int StrokesPerCell;  // N = T5 * S * S div 256
  int TestRange1;      // T2 div 4 + 98
  int DetailBefore;    // T3 div 5, on the source
  int DetailAfter;     // T3 div 4, on the result
  bool SecondPass;     // T4 > 0
  int BrushSize2;      // S * 100 div 185
  int TestRange2;      // T4 div 3 + 25
};
ExpressivePaintingPlan PlanExpressivePainting(int T1, int T2, int T5, int T3, int T4);

// Sets Form4.EffectIndex to 20 and, while the parameters window is hidden,
// Form1.Busy (the caller clears it). Source (24-bit) is detail-enhanced IN
// PLACE before the strokes are matched against it: a caller that must keep
// its source passes a copy (ApplyExpressivePaintingOnCopy does). Destination
// (Source's size) holds the underpainting, normally a copy of the source, and
// is painted over. Reads the sliders of Form4. A stop in the first pass ends
// the run there (ShowProgress(101, 100, 4, 4)); a stop in the second pass
// ends that pass, and the final enhancement still runs. Allocation failures
// pass to the caller.
void ApplyExpressivePainting(Bitmap& Source, Bitmap& Destination);

// The full-size caller's form: runs ApplyExpressivePainting on a copy of
// Source, so the user's picture never changes. Source is not changed.
void ApplyExpressivePaintingOnCopy(const Bitmap& Source, Bitmap& Destination);

}  // namespace quill
