/*
 * Lowers a requested percentage by width first, then by height, so the tighter side decides.
 */
#include "app/parameters/hd_scale.h"

#include <algorithm>
#include <cmath>

namespace quill::app {

namespace {

int Capped(int64_t side, int position) {
  // A side of 7000 at 300 would give 21000, so the position drops to 285.
  if (side > 0 && HdSide(side, position) > kHdMaxSide)
    position = static_cast<int>(std::floor(static_cast<double>(kHdMaxSide) / static_cast<double>(side) * 100.0));
  return std::clamp(position, kHdMinScale, kHdMaxScale);
}

}  // namespace

int CappedHdScale(int64_t W, int64_t H, int Position) {
  return Capped(H, Capped(W, std::clamp(Position, kHdMinScale, kHdMaxScale)));
}

}  // namespace quill::app
