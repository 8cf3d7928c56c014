// Painting 2 (brushstrokes): the source painted anew on a white page, first
// an underpainting of long bending strokes of the large brush on a half-size
// page, then 501 passes of single strokes along the colour gradient, tried
// on a copy and kept only where they bring the painting closer to the source
// once the first passes are done; a sharpening and a saturation change end
// it.
#pragma once

#include <cstdint>

#include "imaging/bitmap.h"

namespace quill {

// The values the five sliders give.
struct Painting2Plan {
  int M;    // P0 div 4, the margin of the test box
  int LD;   // 28 - P0 div 10, the length divisor
  int S;    // 255 - P1, the skip threshold
  int A;    // P1 div 25 + 1, the attempt factor
  float F;  // 1 + P2 / 4000, the improvement factor
  int C;    // P2 div 5 + 80, the colour threshold
  int Q;    // ((P3 - 128) * 100) div 128, the final saturation
};
Painting2Plan PlanPainting2(int P0, int P1, int P2, int P3);

// Attempts made by single-stroke pass k (0..500) on a W x H picture with attempt
// factor A: ((A * W * H) div 40000) * m + 1, m = 8 from pass 401, else 1;
// computed in 64 bits.
int64_t Painting2Attempts(int A, int W, int H, int k);

// Effect 5. Src (24-bit) is only read; Dst takes Src's size and is painted
// over a white page. P0..P4: stroke length, number of brushstrokes, level of
// abstraction (0..100), colour intensity, brushstrokes intensity. Seeds 1969;
// reads the three brush pictures of rt::Repository (PaintBrushSim, Sim2,
// Sim3) and the mode from Form4.Visible, Form1.Busy and
// Form1.ManualBrushMode. A stop leaves the white page (underpainting) or the
// strokes so far (later), without sharpening and saturation, and reports
// 101 of 100. Pictures down to 1 x 1 run to the end. Src must be non-empty.
void ApplyPainting2(const Bitmap& Src, Bitmap& Dst, int P0, int P1, int P2, int P3, int P4);

}  // namespace quill
