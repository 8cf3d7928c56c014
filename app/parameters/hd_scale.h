// The HD dialog's scale: the enlargement in percent the slider may reach for
// a source of W x H pixels, and the enlarged sides. No widget here.
#pragma once

#include <cstdint>

namespace quill::app {

constexpr int kHdMinScale = 100;
constexpr int kHdMaxScale = 1000;
constexpr int kHdStartScale = 200;
constexpr int kHdLineStep = 10;
constexpr int kHdPageStep = 50;
// Neither enlarged side may pass this.
constexpr int kHdMaxSide = 20000;

// The slider's position after its change handler: lowered to
// Floor(20000 / W * 100) when W at Position would pass 20000 pixels, then
// likewise for H; never below 100 (a source over 20000 pixels is rendered
// at its own size) nor above 1000.
int CappedHdScale(int64_t W, int64_t H, int Position);
// A side enlarged: Side * Position div 100, in 64 bits.
inline int64_t HdSide(int64_t Side, int Position) { return Side * Position / 100; }

}  // namespace quill::app
