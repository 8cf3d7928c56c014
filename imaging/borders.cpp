#include "imaging/borders.h"

#include <algorithm>

namespace quill {

void MirrorBorderFromInside(Bitmap& Bmp, int Lines, BorderSides Sides) {
  const int w = Bmp.Width(), h = Bmp.Height();
  if (Lines <= 0 || w <= 0 || h <= 0) return;
  const bool all = Sides == BorderSides::All;
  const size_t bpp = static_cast<size_t>(Bmp.BytesPerPixel());
  const size_t row = static_cast<size_t>(w) * bpp;
  if (h > 2 * Lines) {
    for (int k = 0; k < Lines; ++k) {
      if (all) std::copy_n(Bmp.ScanLine(2 * Lines - 1 - k), row, Bmp.ScanLine(k));
      std::copy_n(Bmp.ScanLine(h - 2 * Lines + k), row, Bmp.ScanLine(h - 1 - k));
    }
  }
  if (w > 2 * Lines) {
    for (int y = 0; y < h; ++y) {
      uint8_t* p = Bmp.ScanLine(y);
      for (int k = 0; k < Lines; ++k) {
        if (all) std::copy_n(p + static_cast<size_t>(2 * Lines - 1 - k) * bpp, bpp, p + static_cast<size_t>(k) * bpp);
        std::copy_n(p + static_cast<size_t>(w - 2 * Lines + k) * bpp, bpp, p + static_cast<size_t>(w - 1 - k) * bpp);
      }
    }
  }
}

int LinesThatMirror(const Bitmap& Bmp, int Lines) {
  return std::max(0, std::min(Lines, (std::min(Bmp.Width(), Bmp.Height()) - 1) / 2));
}

}  // namespace quill
