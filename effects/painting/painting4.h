// Painting 4 (brushstrokes): greedy textured brush strokes, coarse to fine,
// judged on small analysis pictures and stamped on a full-size stroke canvas;
// the kept strokes are recorded for the HD re-rendering and the SVG export.
#pragma once

#include <cstdint>
#include <vector>

#include "imaging/bitmap.h"

namespace quill {

// One kept stroke, in analysis pixels of the pass that placed it.
struct TAngledRect {
  int32_t X = 0;
  int32_t Y = 0;
  int32_t Width = 0;
  int32_t Height = 0;
  double Angle = 0;     // whole degrees 0..359
  int32_t Color = 0;    // red in the lowest byte, then green, then blue
  int32_t Left = 0;     // box on the analysis picture, clamped to it
  int32_t Right = 0;
  int32_t Top = 0;
  int32_t Bottom = 0;
  int32_t PassDivisor = 1;  // X, Y, Width, Height times this are drawing coordinates
  int32_t Brush = 0;        // 0..3 built-in, else an index into the custom brushes
};

namespace rt {
// The strokes of the current painting in the order they were kept, possibly
// from several full-size runs. Written only by full-size runs; the windows
// empty it when a picture is opened and when the source changes size.
extern std::vector<TAngledRect> RecordedStrokes;
}  // namespace rt

// The run's stroke sizes for divisor d: MinSize = Slot0 div d + 1, MaxSize =
// Slot1 div d + 1, MaxSize := MinSize + 1 when MinSize is above it.
struct Painting4Sizes {
  int MinSize;
  int MaxSize;
};
Painting4Sizes Painting4StrokeSizes(int Slot0, int Slot1, int d);

// The pass count N: Floor(sqrt(d * d * W0 * H0 / 275217) * 100 * (8 * Slot2
// + 1)) div 100 + 1 (the area in 64 bits); passes run k = 0..N.
int Painting4PassCount(int d, int W0, int H0, int Slot2);

// The divisor pass k asks for: (100 - k * 100 div N) div 20, at least 1.
int Painting4PassDivisor(int k, int N);

// Whether the candidates' sums may be taken eight pixels at a time where
// the processor allows it (the default) or pixel by pixel: the pictures are
// the same either way. For tests.
void SetPainting4WideSums(bool Wide);

// Whether each candidate is judged by painting it on the trial picture and
// reading back the pixels of its colour, one after another, instead of from
// the pixels its rectangle covers and running sums (the default): the
// pictures are the same either way. For tests.
void SetPainting4JudgeByPainting(bool Paint);

// Whether the candidates of an attempt judged side by side are summed last
// first, as a busy pool may happen to take them, instead of in their order
// (the default): the pictures are the same either way. For tests.
void SetPainting4SharedSumsLastFirst(bool LastFirst);

// The analysis pictures from how many pixels on count as large: their
// shared-out attempts walk the trial in bands of rows side by side, and the
// next attempt of a pass is drawn ahead while one is judged. The pictures
// are the same either way; a negative count restores the default. For tests.
void SetPainting4LargeFrom(int64_t Pixels);

// Effect 7. Src and Dst (24-bit, same size W0 x H0) are the analysis source
// and painting at divisor Divisor; both are resized and rewritten. Preview
// clear: full-size run, the result goes to Form1.Image2, its strokes into
// rt::RecordedStrokes (replaced when Form1.EraseBackground is set, appended
// otherwise) and their SVG lines into Form1.SVGMemo (emptied first when
// erasing). Preview set: live preview (result in Form4.PreviewResult, the
// crop of Form4.PreviewLeft/Top/CropWidth/CropHeight) or, with
// Form1.ManualBrushMode, the retouch brush (result drawn onto Dst); neither
// touches the recorded strokes or the SVG lines. Without erasing, the stroke
// canvas starts from the part of Form1.Image2 the run stands for: the crop's
// corner in the preview, PatchOrigin for the retouch brush. Seeds the
// generator with 1969. Reads the five sliders only through its arguments and
// slot 3 through the stamps. A stop (Form2.StopRequested, polled before every
// candidate) keeps what was done; the preview raises it itself when the
// parameters window was closed. Analysis pictures under 3 x 3 paint no
// stroke: the result is the source at the drawing's size.
void ApplyPainting4(Bitmap& Src, Bitmap& Dst, int Slot0, int Slot1, int Slot2, int Slot3, int Slot4, int Divisor,
                    bool Preview, TPoint PatchOrigin = TPoint{0, 0});

}  // namespace quill
