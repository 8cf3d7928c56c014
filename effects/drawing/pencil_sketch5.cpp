#include "effects/drawing/pencil_sketch5.h"

namespace quill {

void ApplyPencilSketch5(const Bitmap& Src, Bitmap& Dst) { Dst = Src; }
void DrawPencilTextureStrokes(const Bitmap&, Bitmap&) {}

}  // namespace quill
