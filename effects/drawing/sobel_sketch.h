// Sobel pencil sketches: edge strokes along the gradient of the grey picture
// and short hatching strokes in the flat areas, darker where the picture is
// darker. Both routines serve the full-size rendering, the live preview and
// the retouch brush alike; only the visibility of the parameters window
// changes what they do (progress, pumping, stopping).
#pragma once

#include "imaging/bitmap.h"

namespace quill {

// Pencil sketch 2 (black and white). Reads slots 0..3 from the sliders: edge
// threshold T1, stroke length T2, stroke strength T5, hatch lightness T3.
// Dst becomes a grey pencil drawing of Src's size on white paper with the
// finishing options (soften, paper texture) applied; no finishing step
// follows. Hatch directions continue the random sequence as it stands
// (the routine does not reseed). Reports progress after every row; while the
// parameters window is hidden it pumps every 20 rows and stops there when the
// stop flag is set (Dst keeps the strokes so far, no finishing, status bar
// restored). Never touches Dst's last row or column; pictures under 3 x 3
// give a white page with the finishing options.
void ApplySobelFilter(const Bitmap& Src, Bitmap& Dst);

// Pencil sketch 3 (colour). Reads the five slots: as above, and colour blend
// T4 (0 screen, 255 multiply). Draws the stroke layer as pencil sketch 2
// does (pixels already pure black are skipped, a darker edge stroke), blends
// it with Src's colours (outermost rows and columns keep the layer), raises
// the saturation by 25 and applies the finishing options. Progress and
// pumping only while the parameters window is hidden; a stop returns with the
// layer drawn so far and the status bar restored.
void ApplyColourSobel(const Bitmap& Src, Bitmap& Dst);

}  // namespace quill
