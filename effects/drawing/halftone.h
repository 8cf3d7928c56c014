// Linear halftoning: the picture as parallel lines whose thickness follows
// its darkness, in cells of a fixed size, with anti-aliased edges and a
// smoothly swelling width. The line stage always draws horizontal lines; the
// chain turns the picture by the slider's angle before it and back after it.
#pragma once

#include <functional>

#include "imaging/bitmap.h"

namespace quill {

// The line stage. Src is the (turned) picture, Dst a white bitmap of Src's
// size; the routine only draws on Dst and never clears it. Reads the cell
// size (slot 0: N = TrackBar1 div 2 + 4) and the colour intensity (slot 2).
// The last partial row and column of cells stay white; every write is
// clipped to Dst, and a picture too small for one cell gets none. While the
// parameters window is hidden it reports pass 2 of 3 and pumps on the rows
// of cells whose top is a multiple of 100. Draws no random numbers and never
// polls the stop flag.
void ApplyHalftoneLines(const Bitmap& Src, Bitmap& Dst);

// Effect 26 from a picture to its drawing, as the dispatcher, the preview and
// the retouch brush run it: Src enlarged by a 25-pixel margin of copied edge
// columns and rows, turned by TrackBar2's angle (RotateWithProgress), lines
// drawn, turned back, centre kept at Src's size, softened and sharpened twice
// (once in a retouch run). The caller applies the finishing step after it
// (full size and preview). Src is not changed. Dst takes the kept centre
// before it is softened and sharpened; ClosingStep, when given, is called
// with 95 before the softening and with 97 and 99 before the sharpenings (the
// full-size run reports its progress there). A stop during a turn returns
// with Dst as it was, the status bar restored and no closing step. Throws
// OutOfMemoryError, Dst as it was, when the turned picture does not fit in
// memory (the full-size caller shows kNotEnoughMemoryMsg). A picture too
// small for one cell even with its margins comes back as it is.
void RunHalftoneChain(const Bitmap& Src, Bitmap& Dst, const std::function<void(int step)>& ClosingStep = {});

}  // namespace quill
