// The frames window's 200 x 200 preview of the chosen frame, drawn from the
// frame settings (rt::Form5, the colours of rt::Form4) and the source
// picture. The solid, lined, realistic, coloured and brushstroke frames show
// the top-left corner of the framed picture: the source at its natural size,
// the frame at a fixed preview scale (the moulding pictures stretched over a
// 700 x 700 work area, the margin halved). The triptych and the custom frame
// show the whole framed source reduced to fit. No widget here: the window's
// timer calls DrawFramePreview and shows the bitmap.
#pragma once

#include <functional>

#include "imaging/bitmap.h"

namespace quill {

constexpr int kFramePreviewSide = 200;
// The moulding pictures are stretched over this square of the preview, so
// that only their top-left corner shows.
constexpr int kFramePreviewWorkArea = 700;
// The brushstroke preview paints no stroke bands from this margin on.
constexpr int kBrushstrokePreviewMaxMargin = 350;

// The inner corner of the moulding in a corner view: n the row of the first
// pixel that is not light walking up column 180 from row 199, c the column
// of the first one walking left along row 180 from column 199. A walk that
// meets only light pixels ends at 0 (the window reaches the preview's edge).
struct PreviewCorner {
  int c = 0, n = 0;
};
PreviewCorner FindPreviewCorner(const Bitmap& Preview);

// The grey and white checkerboard (200 x 200, 32-bit) under the custom
// frame's preview.
Bitmap MakePreviewCheckerboard();

// The preview's black double border: the squares (0, 0)-(199, 199) and
// (1, 1)-(198, 198) as outlines.
void DrawPreviewBorder(Bitmap& Preview);

// The preview as the frames window's timer draws it, for the frame type in
// rt::Form5.ListOfFrames, into Preview (made 200 x 200, 24-bit) with Source
// (the main window's source picture). WindowVisible says whether the frames
// window shows (the custom-frame preview draws nothing while it is hidden).
// The brushstroke preview first shows its plain state through Repaint, then
// paints two stroke bands with progress suppressed and Busy set (Busy is
// cleared at the end; SuppressProgress stays for the next idle to clear);
// a close of the window meanwhile (rt::Form5.WindowClosed) stops it before
// the next band, and it returns false with no border drawn. Throws
// OutOfMemoryError when a reduced picture would pass the pixel budget.
bool DrawFramePreview(Bitmap& Preview, const Bitmap& Source, bool WindowVisible,
                      const std::function<void()>& Repaint = {});

// The custom-frame preview alone: the custom picture's window found as the
// custom renderer finds it, scaled so that it takes the source plus the
// margin, the source at its corner on the fill colour, the picture laid over
// it and the whole fitted into the square over the checkerboard, keeping its
// proportions. Nothing while the window is hidden.
void PreviewCustomFrame(Bitmap& Preview, const Bitmap& Source, bool WindowVisible);

}  // namespace quill
