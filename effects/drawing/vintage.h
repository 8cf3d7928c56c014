// Vintage photo: an old sepia print with a darkened oval vignette, a soft
// blur, stains from the built-in old-paper texture, sepia toning, and
// controls for strength, toning and lightness.
#pragma once

#include "imaging/bitmap.h"

namespace quill {

// The effect. Reads the five slots from the sliders: strength S0, blur S1,
// paper defects S2 (0..100), sepia colouring S3, lightness S4 (127 neutral).
// Sets Form1.Busy at its start and clears it at its end. While the
// parameters window is hidden it first darkens Src's corners (ApplyVignette).
// Changes Src in place (vignette and blur; a picture of a single row or
// column is not blurred, its neighbours being missing). Dst is given Src's
// size and every pixel is overwritten with the stained, sepia-toned and mixed
// colour; the stains come from the top-left 57 x 64 pixels of the old paper
// Repository.Image1 (periods 56 and 63). Never polls the stop flag; pumps
// once per blur pass and per toned column. Draws no random numbers.
void ApplySepia(Bitmap& Src, Bitmap& Dst);

// Darkens Bmp in place towards its corners: the oval inscribed in the picture
// keeps its colour (less at most one level), rings outside it darken
// linearly to black. A picture whose radius max(W, H) div 2 is 0 (1 x 1)
// is left unchanged.
void ApplyVignette(Bitmap& Bmp);

}  // namespace quill
