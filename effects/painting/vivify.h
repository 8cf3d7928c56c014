// Vivify photo: detail enhancement, a brightness offset on flat areas with
// edges darkened in proportion to their gradient, and a saturation change
// with an extra boost of saturation and lightness when it is raised.
#pragma once

#include "imaging/bitmap.h"

namespace quill {

// Effect 12. Src (24-bit) is detail-enhanced IN PLACE (TrackBar4 div 2
// percent, when TrackBar4 > 1); callers pass a copy. Dst becomes the result at
// Src's size. Edge value of a pixel: M = (g x (256 - (R + G + B) div 3)) div
// (256 - TrackBar2), g the sum of the six right and lower channel differences
// div 4; M < TrackBar1 (flat) shifts each channel by TrackBar3 - 127 (clamped),
// otherwise each channel c becomes (max(255 - M, 0) x c) div 255. The last row
// and column read the mirror image of the lines inside them for the pixels
// past the border. Then saturation (TrackBar5 - 50) x 2 percent, and above 50
// the saturation and lightness boost. Draws no random
// numbers, never polls the stop flag and pumps no messages of its own.
// Progress as one pass; at full size the result goes onto Form1.Image2.
// Clears Form1.Busy at the end. Any size down to 1 x 1.
void ApplyVivify(Bitmap& Src, Bitmap& Dst);

// The main pass's value of one channel c at edge value M: flat (M below the
// threshold) c + Shift clamped to 0..255, edge (max(255 - M, 0) x c) div 255.
inline int VivifyChannel(int c, int M, int Threshold, int Shift) {
  if (M < Threshold) {
    const int v = c + Shift;
    return v < 0 ? 0 : (v > 255 ? 255 : v);
  }
  const int k = 255 - M;
  return ((k > 0 ? k : 0) * c) / 255;
}

}  // namespace quill
