// Pencil sketch 5: a pencil drawing in three passes over a white page (short
// random hatch segments following the darkness, edge lines along the edges,
// a second finer edge pass) with a layer of pencil-shading textures and a
// colour wash between the edge passes; it finishes itself.
#pragma once

#include "imaging/bitmap.h"

namespace quill {

// Effect 24. Dst becomes a 24-bit drawing of Src's size, finished: saturation,
// adaptive sharpening, automatic contrast, and the soften and paper-texture
// options (the whole tile repeats; strengths 128, 200, 400). Src is only
// read. Reads the five sliders (edge threshold, edge intensity, blending
// intensity, darken/lighten, colour intensity) and the shading sheet
// Repository.RepositoryPencilImageList. The hatching continues the generator
// as it stands (two runs differ); the texture layer then reseeds it with
// 1969 and leaves it there. Each pass pumps, repaints the drawing (full size
// only) and reports progress every 200 rows, and polls the stop flag after
// every row: a stop returns with the drawing so far, without the finishing
// and without a closing progress call (the cancel command that raised the
// stop restores the status bar). No paper-texture strength selected counts
// as light (128).
// Pictures under 3 pixels wide or high get the hatching and texture but no
// edge lines.
void ApplyPencilSketch5(const Bitmap& Src, Bitmap& Dst);

// The shading layer of pencil sketch 5: blends the ten shading levels of
// Repository.RepositoryPencilImageList into Dst by the tone of Src (reads
// the darken/lighten and blending-intensity sliders), where Dst is light.
// Dst keeps Src's size (it is given it when they differ). Sets RandomSeed to
// 1969; draws no random number. A sheet that is not loaded counts as white.
void DrawPencilTextureStrokes(const Bitmap& Src, Bitmap& Dst);

}  // namespace quill
