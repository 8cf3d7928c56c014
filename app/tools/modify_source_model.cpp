/*
 * Applies the slider values to a bitmap as a chain of filters, and prepares the small detail shown
 * as a preview. Each filter works on the result of the one before, so their order affects the
 * picture. ClampPreviewCorner yields a corner that CopyPreviewDetail can use, and FramePreview
 * draws over the copied detail, so it comes last.
 */
#include "app/tools/modify_source_model.h"

#include <algorithm>

#include "imaging/canvas.h"
#include "imaging/colour.h"
#include "imaging/filters.h"
#include "imaging/median.h"
#include "imaging/runtime.h"

namespace quill::app {

namespace {

// Blur steps at or below this one are box blurs, the rest softenings.
constexpr int kLastBoxBlurStep = -4;

// At most one loop runs: 2 sharpens twice and skips the second loop, 0 skips both.
void BlurOrSharpen(Bitmap& T, int v) {
  for (int i = 0; i < v; ++i) Sharpen3x3(T);
  for (int i = v; i <= -1; ++i) {
    if (i <= kLastBoxBlurStep)
      BoxBlur3x3(T);
    else
      SoftenBlur(T);
  }
}

}  // namespace

void AdjustSourcePicture(Bitmap& T, const SourceAdjustments& s) {
  if (T.Empty()) return;
  rt::Form2.StopRequested = false;
  if (s.Simplification > 0) T = MedianFilter(T, MedianSizeOf(s.Simplification));
  AdjustBrightness(T, s.Luminosity);
  if (s.Contrast < 0)
    AdjustContrast(T, kContrastPivot, s.Contrast);
  else
    EnhanceDetail(T, 2 * s.Contrast);
  rt::Form2.StopRequested = false;
  AdjustSaturation(T, s.Saturation);
  BlurOrSharpen(T, s.BlurSharpen);
}

int ClampPreviewCorner(int Corner, int Side) {
  if (Side < kModifyPreviewSide) return 0;
  // The return above keeps the upper limit from going negative, which std::clamp does not allow.
  // For a side of 400, corner 300 becomes 250.
  return std::clamp(Corner, 0, Side - kModifyPreviewSide);
}

void CopyPreviewDetail(const Bitmap& Source, int Left, int Top, Bitmap& Preview) {
  if (Preview.Width() != kModifyPreviewSide || Preview.Height() != kModifyPreviewSide ||
      Preview.Format() != PixelFormat::pf24bit)
    Preview = Bitmap(kModifyPreviewSide, kModifyPreviewSide);
  else
    Preview.Fill(clWhite);
  // With a source 200 wide and Left at 110, w is 90 and columns 90 to 149 stay white.
  const int w = std::min(kModifyPreviewSide, Source.Width() - Left);
  const int h = std::min(kModifyPreviewSide, Source.Height() - Top);
  if (w <= 0 || h <= 0 || Left < 0 || Top < 0) return;
  Canvas c = Preview.GetCanvas();
  c.CopyRect(TRect{0, 0, w, h}, Source, TRect{Left, Top, Left + w, Top + h});
}

void FramePreview(Bitmap& Preview) {
  Canvas c = Preview.GetCanvas();
  const CanvasBrush brush = c.Brush();
  const CanvasPen pen = c.Pen();
  // A clear brush keeps the rectangles from filling over the picture.
  c.Brush().Style = BrushStyle::bsClear;
  c.Pen() = CanvasPen{};
  c.Rectangle(0, 0, kModifyPreviewSide - 1, kModifyPreviewSide - 1);
  c.Rectangle(1, 1, kModifyPreviewSide - 2, kModifyPreviewSide - 2);
  c.Brush() = brush;
  c.Pen() = pen;
}

}  // namespace quill::app
