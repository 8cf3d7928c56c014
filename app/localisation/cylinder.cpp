/*
 * Projects the flat banner row by row onto the front of a cylinder through a cosine table built on
 * first use, while the caller keeps the start column between frames.
 */
#include "app/localisation/cylinder.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace quill::app {

namespace {
// pi / 360 as the table has always been built with.
constexpr double kHalfDegree = 0.008726646;
}  // namespace

const std::array<int, kCylinderSteps + 1>& CylinderTable() {
  static const std::array<int, kCylinderSteps + 1> table = [] {
    std::array<int, kCylinderSteps + 1> t{};
    // Neighbouring entries differ by at most 1, since 114 * 0.0087 stays below 1, so view columns
    // 5 to 233 are filled without a gap.
    for (int k = 0; k <= kCylinderSteps; ++k)
      t[static_cast<size_t>(k)] = static_cast<int>(std::floor(std::cos(k * kHalfDegree) * kCylinderRadius));
    return t;
  }();
  return table;
}

int DrawCylinderFrame(const Bitmap& Banner, int StartColumn, Bitmap& View) {
  const auto& t = CylinderTable();
  const int width = Banner.Width();
  if (width <= 0 || Banner.BytesPerPixel() != 3 || View.BytesPerPixel() != 3 ||
      View.Width() <= kCylinderCentre + kCylinderRadius)
    return StartColumn;
  const int rows = std::min(Banner.Height(), View.Height());
  int p = StartColumn;
  for (int y = 0; y < rows; ++y) {
    const uint8_t* src = Banner.ScanLine(y);
    uint8_t* dst = View.ScanLine(y);
    // Each row restarts at the same column; the double remainder also brings a negative start into
    // range: -1 with width 1140 gives 1139.
    p = ((StartColumn % width) + width) % width;
    for (int k = kCylinderSteps; k >= 0; --k) {
      const int offset = t[static_cast<size_t>(k)];
      const int x = offset + kCylinderCentre;
      const int shade = std::abs(offset) / 2;
      const uint8_t* s = src + 3 * p;
      uint8_t* d = dst + 3 * x;
      for (int c = 0; c < 3; ++c) d[c] = static_cast<uint8_t>(std::max(0, s[c] - shade));
      if (++p == width) p = 0;
    }
  }
  return p;
}

}  // namespace quill::app
