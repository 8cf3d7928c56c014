#include "effects/drawing/pencil_sketch4.h"

namespace quill {

std::array<Bitmap, kPencilStrokeAngles> PencilStrokeCache;

void FillPencilStrokeCache() {}
void ClearPencilStrokeCache() {
  for (Bitmap& b : PencilStrokeCache) b.Clear();
}
void ApplyNewPencilSketch(const Bitmap& Src, Bitmap& Dst, int, int, int, int, int) { Dst = Src; }

}  // namespace quill
