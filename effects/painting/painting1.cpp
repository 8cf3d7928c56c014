#include "effects/painting/painting1.h"

namespace quill {

void ApplyPainting(const Bitmap& Source, Bitmap& Destination) { Destination = Source; }

}  // namespace quill
