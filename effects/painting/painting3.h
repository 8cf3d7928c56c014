// Painting 3 (median + bilateral filter): the picture simplified by a box
// blur, a median filter and a sharpening, then softened, saturated and
// detail-enhanced, and merged pass after pass in 2 x 2 blocks of similar
// pixels with alternating offsets; a brightness shift, three sharpenings and
// the finishing options close it.
#pragma once

#include "imaging/bitmap.h"

namespace quill {

// The painting stage of effect 6. Source (24-bit, the pre-filtered picture) is
// changed IN PLACE (softened, saturated 15 %, detail-enhanced 25 %), then
// copied into Destination, which takes Source's size. Reads T1 (merge limit),
// T5 (T5 + 1 merge passes) and T3 (brightness T3 - 127 outside row 0 and
// column 0) from the sliders, and the soften and paper-texture options, which
// it applies itself. Sets RandomSeed to 1969 and draws nothing. Pass and
// Passes only go to the progress reports. Stops: before the copy the
// destination is left white at Source's size; in the merge passes (polled only
// while the parameters window is hidden) it keeps the passes done, without
// brightness, sharpening and finishing. Pictures of fewer than 4 rows or
// columns get no merge block. Hourglass cursor until the copy.
void ApplyPainting3(Bitmap& Source, Bitmap& Destination, int Pass, int Passes);

// Effect 6 as its three callers run it, so a detail of the full-size result
// is the preview of that detail (away from its edges, for a detail at even
// coordinates): a box-blurred copy of Source replaced by the median of
// Source itself (side TrackBar2 + 1) and sharpened, then ApplyPainting3 into
// Destination; at full size the median is pass 1 and the painting pass 2 of
// 2, in the live preview and under the retouch brush each is pass 1 of 1. A
// stop during the median leaves the blurred copy to the painting stage.
// Source is not changed.
void ApplyPainting3Stages(const Bitmap& Source, Bitmap& Destination);

// One merge pass over Bmp in place: 2 x 2 blocks with their top-left corner
// at (2i + Offset, 2k + Offset), i = 0 .. W div 2 - 2, k = 0 .. H div 2 - 2.
// A neighbour N of the top-left pixel A joins the block when max(2 |dR|, |dG|,
// |dB|) < (R + G + B of A) div 30 + Allowance; with n >= 2 members every
// member takes the channel means sum div n, plus 1 when the remainder exceeds
// n div 2, capped at 255. With PumpPerRowPair messages are pumped once for
// each block row, before the band of 64 block rows it lies in (no stop
// check).
void MergeBlockPass(Bitmap& Bmp, int Offset, int Allowance, bool PumpPerRowPair);

}  // namespace quill
