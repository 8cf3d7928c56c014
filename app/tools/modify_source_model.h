// What the modify-source window does to a picture, without its widgets:
// the adjustment chain of its five sliders, and the 150 x 150 detail of
// the source its preview shows. The chain runs in the same order on the
// preview and, at OK, on the whole source, so what the user saw is what
// the source gets.
#pragma once

#include "imaging/bitmap.h"

namespace quill::app {

constexpr int kModifyPreviewSide = 150;
// Where the preview's detail starts when the window shows.
constexpr int kModifyPreviewStartLeft = 110;
constexpr int kModifyPreviewStartTop = 0;
// The contrast reduction's pivot grey.
constexpr int kContrastPivot = 127;
// The vibrancy button's strength.
constexpr int kVibranceAmount = 55;

// The five sliders: luminosity and contrast and saturation -100..100,
// blur (negative) or sharpen (positive) -5..5, simplification 0..9.
struct SourceAdjustments {
  int Luminosity = 0;
  int Contrast = 0;
  int Saturation = 0;
  int BlurSharpen = 0;
  int Simplification = 0;
};

// The median's window side for a simplification above 0: 3 .. 11.
constexpr int MedianSizeOf(int Simplification) { return Simplification + 2; }

// The chain on T, in place: the median of MedianSizeOf(Simplification)
// when simplification is on; the brightness; a contrast below 0 as a
// reduction around grey 127, otherwise the detail enhancement of twice the
// contrast; the saturation; then Sharpen3x3 BlurSharpen times, or for a
// blur one pass per step from BlurSharpen up to -1: a box blur for the
// steps at -4 and below, a softening for -3, -2 and -1 (so -5 is two box
// blurs then three softenings). The steps that stop on the stop flag (the
// median, the saturation) see it lowered first: nothing here can be
// stopped half-way, so a flag left raised by the live preview this window
// stopped would otherwise leave half a picture adjusted. A step at 0
// changes nothing, so all five at 0 leave T as it was.
void AdjustSourcePicture(Bitmap& T, const SourceAdjustments& Settings);

// A crop corner kept in the picture: 0 .. Side - 150, and 0 for a side
// shorter than the detail.
int ClampPreviewCorner(int Corner, int Side);

// The preview picture: the 150 x 150 part of Source whose top-left corner
// is (Left, Top), white where the source does not reach.
void CopyPreviewDetail(const Bitmap& Source, int Left, int Top, Bitmap& Preview);
// The preview's frame: two nested black outlines along its edge,
// (0, 0)-(149, 149) and (1, 1)-(148, 148), right and bottom exclusive.
void FramePreview(Bitmap& Preview);

}  // namespace quill::app
