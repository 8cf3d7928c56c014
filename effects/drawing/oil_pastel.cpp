#include "effects/drawing/oil_pastel.h"

namespace quill {

void ApplyPencilStrokes(Bitmap& Src, Bitmap& Dst) { Dst = Src; }

}  // namespace quill
