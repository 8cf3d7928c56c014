// Pen and ink sketches: hatching tiles laid over the picture by brightness
// (pen and ink 1, with the retouch brush's simpler variant), and pure black
// ink on white paper from an adaptive threshold and a speck cleanup (pen and
// ink 2). Every routine here changes the picture it is given as its source:
// callers that must keep their picture pass a copy.
#pragma once

#include "imaging/bitmap.h"

namespace quill {

// Pen and ink 1 at full size and in the live preview. Reads the five slots
// from the sliders: edge threshold T1, edge darkening T2, local contrast T5,
// brightness T3 (128 neutral), colour amount T4. Changes Src in place (its
// local contrast). Dst becomes a 24-bit picture of Src's size: each pixel
// mixes two of the nine ink tiles of Repository.Form1ImageList1 (3 x 3 cells
// of 100 x 200, darkest first), chosen by the pixel's brightness less its
// edge darkening, repeated over the picture; black gives the darkest tile,
// white almost blank paper. Then the source colours are mixed back in by T4,
// and the finishing options are applied with this effect's own texture
// strengths (128, 200, 400, the whole tile repeating); no finishing step
// follows. Sets RandomSeed to 1969 and draws no random numbers. Reports
// progress on every row, pumps every row while the parameters window is
// hidden, and stops on the stop flag (polled every row in every mode): Dst
// keeps the rows drawn so far on white, without colour or options. Pictures of
// any size down to 1 x 1 are drawn whole.
void ApplyPenAndInkSketch(Bitmap& Src, Bitmap& Dst);

// Pen and ink 1 as the retouch brush renders it. Reads slots 0, 1 and 3 (T1,
// T2, T3 with 127 neutral). Changes Src in place (3 x 3 blur, brightness +10,
// saturation +25). Flat pixels take the ink tile of their level (levels 9 and
// 10 stay white paper), edge pixels a grey line darker where the picture
// changes more. Row 0 and column 0 of Dst are not drawn (they stay white
// unless softened). Finishing options with texture strengths 128, 256, 512.
// Stop, progress and pumping as ApplyPenAndInkSketch.
void ApplyPenAndInkBrush(Bitmap& Src, Bitmap& Dst);

// Pen and ink 2, first stage, in place: every pixel becomes pure black or
// white against a threshold mixed from the picture's mean colour
// (Form1.AverageRed/Green/Blue) and its softened 9 x 9 neighbourhood, biased
// by slot 1; then a 5 x 5 sharpening test on the softened picture blackens
// dark areas and dark edges (slot 0), never within two pixels of the border.
// Shows the hourglass while it runs. Progress while the parameters window is
// hidden, pumping every 50 rows while Form1.Busy is set; on the stop flag
// (polled every row) it returns with the rows thresholded so far and skips the
// sharpening test. Draws no random numbers.
void PenAndInkThreshold(Bitmap& Bmp);

// Pen and ink 2, second stage, in place: up to 11 passes flip black pixels in
// mostly white 7 x 7 surroundings to white and white in mostly black ones to
// black (slot 2 the strength; 0 changes nothing), until a pass changes fewer
// than 20 pixels. Decides on red and leaves every pixel grey (green and blue
// set to red). On the stop flag (polled every row) it returns with the passes
// done so far. Ends with ShowProgress(101, 100, 2, 2).
void PenAndInkCleanup(Bitmap& Bmp);

}  // namespace quill
