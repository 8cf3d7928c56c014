#include "effects/painting/painting8.h"

#include "effects/painting/brush_engine.h"
#include "imaging/borders.h"
#include "imaging/filters.h"
#include "imaging/progress.h"
#include "imaging/runtime.h"

namespace quill {

using namespace rt;

namespace {
constexpr int kEffectIndex = 20;
}  // namespace

ExpressivePaintingPlan PlanExpressivePainting(int T1, int T2, int T5, int T3, int T4) {
  ExpressivePaintingPlan p{};
  p.BrushSize = T1 / 4 + 15;
  p.StrokesPerCell = T5 * p.BrushSize * p.BrushSize / 256;
  p.TestRange1 = T2 / 4 + 98;
  p.DetailBefore = T3 / 5;
  p.DetailAfter = T3 / 4;
  p.SecondPass = T4 > 0;
  p.BrushSize2 = p.BrushSize * 100 / 185;
  p.TestRange2 = T4 / 3 + 25;
  return p;
}

void ApplyExpressivePainting(Bitmap& Source, Bitmap& Destination) {
  // The engine's progress and preview hooks test for this effect,
  // whoever called.
  Form4.EffectIndex = kEffectIndex;
  if (!Form4.Visible) Form1.Busy = true;
  const ExpressivePaintingPlan p =
      PlanExpressivePainting(Form4.TrackBar1.Position(), Form4.TrackBar2.Position(), Form4.TrackBar5.Position(),
                             Form4.TrackBar3.Position(), Form4.TrackBar4.Position());
  EnhanceDetail(Source, p.DetailBefore);
  Destination.CanvasSettings().Brush.Color = clWhite;
  // First pass.
  StrokeEngine(Source, Destination, p.BrushSize, p.StrokesPerCell, p.TestRange1, 1);
  if (Form2.StopRequested) {
    ShowProgress(101, 100, 4, 4);
    return;
  }
  // Sharpening, then the optional second pass with half-size strokes.
  Sharpen3x3(Destination);
  if (p.SecondPass) StrokeEngine(Source, Destination, p.BrushSize2, p.StrokesPerCell, p.TestRange2, 2);
  EnhanceDetail(Destination, p.DetailAfter);
  // The detail enhancement sees white past the bottom and right and leaves
  // the last row and column alone: a dark line inside a light one. Those
  // lines take the painting inside them.
  MirrorBorderFromInside(Destination, kEnhanceDetailReach, BorderSides::RightAndBottom);
  ShowProgress(101, 100, 4, 4);
}

void ApplyExpressivePaintingOnCopy(const Bitmap& Source, Bitmap& Destination) {
  Bitmap copy = Source;
  ApplyExpressivePainting(copy, Destination);
}

}  // namespace quill
