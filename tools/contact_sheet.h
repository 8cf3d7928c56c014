// Contact sheets for the picture tools: pictures reduced into a grid of
// numbered cells on grey.
#pragma once

#include <vector>

#include "imaging/bitmap.h"

namespace quill::tools {

// Writes n at (x, y) in 3 x 5 block digits, black with a white rim, so the
// number reads on any picture.
void DrawNumber(Bitmap& sheet, int x, int y, int n);

// A grid of `columns` cells of cell x cell pixels on grey, picture k reduced
// into cell k (box filter, never enlarged) and numbered numbers[k] (or k
// when numbers is empty). With grey, pictures are shown as their grey (32-bit
// pictures as their mark in black over white); otherwise in colour.
Bitmap ContactSheet(const std::vector<Bitmap>& pictures, int columns, int cell, bool grey,
                    const std::vector<int>& numbers = {});

}  // namespace quill::tools
