// Painting 11: square brush tips cut from the brush sheets (or the user's
// atlas), turned at random, tinted with the source colour and kept only where
// they bring the painting measurably closer to the source, large to small.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "imaging/bitmap.h"

namespace quill {

// |red1 - red2| + |green1 - green2| + |blue1 - blue2| of two pixels given as
// their three bytes (blue, green, red); 0..765. Inline: every try scores
// nine of them for each of its candidate points.
inline int PixelDistance(const uint8_t* A, const uint8_t* B) {
  return std::abs(A[2] - B[2]) + std::abs(A[1] - B[1]) + std::abs(A[0] - B[0]);
}

// Every pixel of the 32-bit Bmp whose alpha a is above 0 takes the colour
// premultiplied by a: channel * a shr 8. Alpha, and pixels with alpha 0, stay.
void TintBrush(Bitmap& Bmp, TColor Colour);

// Scaled (32-bit, at its own size) receives the brush tip ExtractBrushTip
// cuts from the 256 x 256 cell (column, row) Cell of the 32-bit Sheet, as
// ResizeBitmap32 scales it, read from the sheet itself.
void Painting11ScaleTip(const Bitmap& Sheet, TPoint Cell, Bitmap& Scaled);

// Every pixel of the 32-bit Stamp takes alpha a * (255 - Slot3) div 256, its
// colour bytes kept: eight pixels at a time where the processor allows it
// and Wide is set, else pixel by pixel, the same bytes either way.
void Painting11FadeAlpha(Bitmap& Stamp, int Slot3, bool Wide = true);

// Sum over the pixels of the rectangle (right and bottom exclusive) with
// 0 <= x < O.Width - 1 and 0 <= y < O.Height - 1 of the rounded Euclidean
// distance of B and O there. B is at least as large as those bounds.
int64_t RegionDifference(const Bitmap& B, const Bitmap& O, const TRect& R);

// What a try gains: RegionDifference(Src, Dst, R) less the same over Dst
// with the 32-bit Stamp drawn on it with its corner at At, tinted Colour
// (as TintBrush leaves it: only the stamp's alphas are read), blended as the
// canvas draws a 32-bit picture. Src
// and Dst are 24-bit and Src at least Dst's size. Summed eight pixels at a
// time where the processor allows it and Wide is set, else pixel by pixel:
// the same sum either way. Nothing is written.
int64_t Painting11StampGain(const Bitmap& Src, const Bitmap& Dst, const Bitmap& Stamp, TPoint At, TColor Colour,
                            const TRect& R, bool Wide = true);

// The values of a run from the five sliders and the picture's size.
struct Painting11Plan {
  int MinSize;        // 2 * min(Slot0, Slot1) + 5, at most 512
  int MaxSize;        // 2 * Slot1 + 5, at most 512, at least MinSize
  int Density;        // Slot2 div 10
  int SampleDivisor;  // 300 - Slot4
  int Reps;           // max(width, height) div 200, 0..25
};
Painting11Plan PlanPainting11(int Slot0, int Slot1, int Slot2, int Slot4, int Width, int Height);

// The stroke size of a step (1000 down to 0) before it is bounded by the
// picture; R is the radius term, halved here at every step divisible by 125
// below 997.
int Painting11StrokeSize(int step, double& R, const Painting11Plan& plan, bool eraseTicked);

// The sheet cell (column, row) a draw P in 0..B selects: cell P - 1 in
// reading order, 8 to a row, and cell 0 for P = 0, so every brush can be
// drawn and no cell outside the sheet's brushes is read.
TPoint Painting11Cell(int P);

// Effect 30. Src (24-bit) is only read; Dst (Src's size) is painted in place,
// first filled with the background colour when Form1.EraseBackground is set
// or the parameters window is visible. Seeds the generator from the host's
// clock (milliseconds 0..999) and times its reports with the host's
// stopwatch. A stop (after every try) keeps the strokes so far. Pictures
// under 7 x 7 come out as a copy of the source.
void ApplyPainting11(const Bitmap& Src, Bitmap& Dst, int Slot0, int Slot1, int Slot2, int Slot3, int Slot4);

}  // namespace quill
