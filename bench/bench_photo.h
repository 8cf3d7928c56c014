// The photograph stand-in the effect benchmarks share.
#pragma once

#include <cstdint>

#include "imaging/bitmap.h"

namespace quill::bench {

// A photograph stand-in: smooth gradients, a few hard-edged shapes and grain,
// so that edges, flat areas and hatching all occur.
inline Bitmap Photo(int w, int h) {
  Bitmap b(w, h);
  uint32_t s = 12345;
  for (int y = 0; y < h; ++y) {
    uint8_t* p = b.ScanLine(y);
    for (int x = 0; x < w; ++x, p += 3) {
      s = s * 1664525u + 1013904223u;
      const int grain = static_cast<int>((s >> 24) % 17) - 8;
      int r = 40 + (x * 180) / w, g = 60 + (y * 150) / h, bl = 120;
      const int dx = x - w / 3, dy = y - h / 2;
      if (static_cast<int64_t>(dx) * dx + static_cast<int64_t>(dy) * dy < static_cast<int64_t>(w) * w / 30) {
        r = r / 3;
        g = g / 3;
        bl = 30;
      }
      if ((x / (w / 8 + 1) + y / (h / 6 + 1)) % 5 == 0) bl = 230;
      auto c = [](int v) { return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); };
      p[0] = c(bl + grain);
      p[1] = c(g + grain);
      p[2] = c(r + grain);
    }
  }
  return b;
}

}  // namespace quill::bench
