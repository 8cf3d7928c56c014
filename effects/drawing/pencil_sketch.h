// Pencil sketch 1: flat areas filled with real pencil hatching from the
// built-in pencil strip, edges drawn darker in the photograph's own
// (optionally desaturated) colours. The drawing stage works on the picture
// turned by +30 degrees, so the strip's horizontal hatching ends up slanted.
#pragma once

#include "imaging/bitmap.h"

namespace quill {

// The drawing stage. Expects Src to be the turned and softened 24-bit picture;
// Dst becomes a 24-bit picture of Src's size (Src is only read). Reseeds the
// run-time generator with 1969 on every call, so every caller draws the same
// sequence from the start of its own picture. Reads the five sliders (edge
// threshold, edge darkening, colour amount, paper brightness, tone spread),
// the pencil strip Form1.Image3 and the finishing options, which it applies
// itself in its own way (a selective soften of near-white and near-black
// pixels, and the paper texture with the whole tile). Dst's last two rows and
// columns stay white. While Form1.Busy is set it reports pass 2 of 3 and pumps
// once per row; the stop flag is polled every row and a stop returns at once
// (Dst white below the rows done, no options, status bar restored). Pictures
// under 3 x 3, or a pencil strip that is not loaded, give a white page.
void ApplyPencilSketch(const Bitmap& Src, Bitmap& Dst);

// How the whole chain turns the picture: the nearest-neighbour turn with its
// memory guard (live preview, retouch brush, and full size when the
// parallelogram blit is not trusted), or the parallelogram blit with black
// corners (full size when Form1.PlgBltRotationOK).
enum class PencilSketchTurn { Checked, PlgBlt };

// Pencil sketch 1 from a picture to its finished drawing: turn Src by +30
// degrees into an enlarged canvas, soften it, run ApplyPencilSketch, turn the
// result back by -30 degrees and keep its centre at Src's size in Dst. Src is
// not changed; Dst becomes Src's size. Pumps messages between the stages; on
// a stop (or when a turn runs out of memory, which raises the stop flag) it
// returns early with its work bitmaps freed, the status bar restored and Dst
// as it was. No finishing step follows: the drawing stage applies the options.
void RunPencilSketchChain(const Bitmap& Src, Bitmap& Dst, PencilSketchTurn Turn);

// The last step of every form of the chain, on the centre kept at the
// source's size: the turned canvas's own border, drawn as edges, lies on the
// outer lines of the drawing turned back (two on every side, and with the
// nearest-neighbour turns every other pixel of the third along the bottom and
// right), and those lines take the hatching just inside them instead.
void MendTurnedBorder(Bitmap& Dst, PencilSketchTurn Turn);

}  // namespace quill
