// Merge of the source picture and the drawing: a cross-fade between the two
// with a multiply blend of shiftable brightness mixed over it.
#pragma once

#include "imaging/bitmap.h"

namespace quill {

// Reads slots 0..2 from the sliders: blending S0 (0 the source, 255 the
// drawing), multiplication S1 (0 none, 255 the multiply alone), lightness S2
// of the multiply (50 the plain product S x D div 255). The merge replaces
// Dst, which enters holding the drawing; Src is not changed. Bitmaps of
// different sizes change nothing. Ends with the default cursor and
// Form1.Busy cleared. Never polls the stop flag and pumps no messages.
void ApplyAlphaBlend(const Bitmap& Src, Bitmap& Dst);

}  // namespace quill
