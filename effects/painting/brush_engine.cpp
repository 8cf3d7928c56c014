#include "effects/painting/brush_engine.h"

namespace quill {

void StrokeEngine(const Bitmap&, Bitmap&, int, int, int, int) {}
void TurnBrushQuietly(const Bitmap& Src, Bitmap& Dst, int) { Dst = Src; }

}  // namespace quill
