// The 3-D paint brush dragged along a polyline: a soft dab at every pixel
// step, the brush picking up a little of the paint already on the picture.
#pragma once

#include <vector>

#include "imaging/bitmap.h"
#include "imaging/types.h"

namespace quill {

// Paints Canvas (24-bit) in place along Points[0..LastIndex] with
// rt::Repository.PaintBrush3D (alpha the shape, red the shade), loaded with
// Colour and mixed towards Paper where the brush is weak. Radius is lowered
// to the brush height - 1. The paint picked up comes from the picture as it
// was before the call. LastIndex is limited to the points given; no random
// numbers, no progress, no pumping, no stop. Dabs partly outside the canvas
// paint the part inside and pick up nothing.
void DrawBrushAlongPath(Bitmap& Canvas, const std::vector<TPoint>& Points, int LastIndex, int Radius, TColor Colour,
                        TColor Paper);

}  // namespace quill
