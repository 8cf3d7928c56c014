/*
 * Replays a recorded stroke list in order, in two phases on one canvas: the early strokes go onto
 * a half-size canvas, which is then enlarged to take the rest. Each stroke's brush number is first
 * checked against the current brush set, then its geometry is scaled and stamped. Settings, the
 * stop flag and the displayed picture are shared through the rt globals, and messages are pumped
 * between strokes so that a stop can arrive.
 */
#include "effects/painting/render_hd.h"

#include <cmath>

#include "effects/painting/brush_stamps.h"
#include "effects/painting/painting4.h"
#include "imaging/progress.h"
#include "imaging/resample.h"
#include "imaging/runtime.h"

namespace quill {

const char* const kNoRecordedStrokesMsg =
    "There are no recorded brushstrokes to render. Paint the picture with Painting 4 first.";

namespace {

constexpr int kShowEvery = 50;

// The recorded brush number, or a new one when the brush set has changed.
int BrushNow(int recorded) {
  // The generator advances only when a number is out of range: with 5 custom brushes, 4 is kept
  // and 7 becomes one of 0 to 4.
  if (rt::Form4.UseCustomBrushes) {
    const int count = static_cast<int>(rt::CustBrushForm.CustomBrushes.size());
    return recorded > count - 1 ? rt::Random(count) : recorded;
  }
  return recorded > 3 ? rt::Random(4) : recorded;
}

void StampStroke(const TAngledRect& s, double f, int brush, Bitmap& canvas) {
  const TColor c = static_cast<TColor>(s.Color);
  if (rt::Form4.UseCustomBrushes)
    StampCustomBrush(s.X * f, s.Y * f, s.Width * f, s.Height * f, s.Angle, canvas, GetRValue(c), GetGValue(c),
                     GetBValue(c), brush);
  else
    StampBuiltinBrush(s.X * f, s.Y * f, s.Width * f, s.Height * f, s.Angle, canvas, GetRValue(c), GetGValue(c),
                      GetBValue(c), brush);
}

void ShowCanvasAsDrawing(const Bitmap& canvas) {
  // The image goes in first because the drawing size is read back from it.
  rt::Form1.Image2 = canvas;
  rt::Form1.DrawingWidth = rt::Form1.Image2.Width();
  rt::Form1.DrawingHeight = rt::Form1.Image2.Height();
  rt::host().CenterImages();
  rt::host().RefreshDrawing();
}

void Finish(const Bitmap& canvas) {
  rt::Form17.Caption = "100 %";
  ShowCanvasAsDrawing(canvas);
  ShowProgress(101, 100, 1, 1);
  rt::Form1.Busy = false;
}

}  // namespace

void RenderHD(double Scale) {
  const std::vector<TAngledRect>& strokes = rt::RecordedStrokes;
  const int n = static_cast<int>(strokes.size());
  const int FW = static_cast<int>(std::nearbyint(rt::Form1.Image1.Width() * Scale));
  const int FH = static_cast<int>(std::nearbyint(rt::Form1.Image1.Height() * Scale));
  if (n == 0 || !FitsPixelBudget(FW, FH)) {
    rt::Form1.Busy = false;
    rt::host().ShowMessage(n == 0 ? kNoRecordedStrokesMsg : kNotEnoughMemoryMsg);
    return;
  }
  ShowProgress(0, n, 1, 1);
  const TColor bg = rt::Form4.ColorDialog1Color;
  rt::Form1.Image2.CanvasSettings().Brush.Color = bg;
  Bitmap canvas;
  canvas.CanvasSettings().Brush.Color = bg;
  canvas.SetSize(FW / 2, FH / 2);
  canvas.Fill(bg);
  // Integer division: 25 strokes give 2 at half size; under 10 give none, so the blank canvas is
  // enlarged at stroke 0.
  const int firstPhase = n / 10;
  for (int i = 0; i < n; ++i) {
    const TAngledRect& s = strokes[static_cast<size_t>(i)];
    ShowProgress(i, n, 1, 1);
    rt::host().ProcessMessages();
    const int brush = BrushNow(s.Brush);
    if (i < firstPhase) {
      // With PassDivisor 4 and Scale 2, X = 10 lands at 40 here, which the enlargement moves to
      // about 80, matching the full-size factor of 8.
      StampStroke(s, s.PassDivisor * Scale / 2, brush, canvas);
    } else {
      if (i == firstPhase) {
        // The copy keeps the source pixels while canvas is resized and overwritten.
        const Bitmap half = canvas;
        canvas.SetSize(FW, FH);
        ResizeBilinear(half, canvas);
        rt::host().ProcessMessages();
        ShowCanvasAsDrawing(canvas);
        rt::host().ProcessMessages();
      }
      StampStroke(s, s.PassDivisor * Scale, brush, canvas);
      if (i % kShowEvery == 0) {
        rt::Form1.Image2 = canvas;
        rt::host().RefreshDrawing();
      }
    }
    rt::Form17.Caption = std::to_string(i) + "/" + std::to_string(n);
    rt::host().ProcessMessages();
    if (rt::Form2.StopRequested) {
      Finish(canvas);
      return;
    }
  }
  Finish(canvas);
  rt::Form17.Visible = false;
}

}  // namespace quill
