#include "effects/drawing/abstract.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>
#include <vector>

#include "imaging/borders.h"
#include "imaging/canvas.h"
#include "imaging/colour.h"
#include "imaging/filters.h"
#include "imaging/progress.h"
#include "imaging/runtime.h"

namespace quill {

using namespace rt;

namespace {

// Shape sizes are relative to a source control 314 pixels wide.
constexpr double kSizeBaseWidth = 314.0;
constexpr int kShapeGrid = 40;
constexpr int kMostShapes = 100;
constexpr int kSizeShrinkPerLayer = 4;
constexpr int kPumpEveryShapes = 50;
constexpr int kBrightnessZero = 127;

// Per-channel sums of the layers, bytes in pixel order (blue, green, red).
// 16 bits suffice: at most 257 layers of 255 each.
using Accumulators = std::vector<uint16_t>;

Accumulators MakeAccumulators(int W, int H) {
  if (!FitsPixelBudget(W, H)) throw OutOfMemoryError();
  try {
    return Accumulators(static_cast<size_t>(W) * H * 3, 0);
  } catch (const std::bad_alloc&) {
    throw OutOfMemoryError();
  }
}

// Squares (every fourth shape) and circles in the source colour at their
// centres, on the work page.
void PaintLayer(const Bitmap& Src, Canvas& page, int c, int P1, int b) {
  const int W = Src.Width(), H = Src.Height();
  const int N = std::min((W / kShapeGrid) * (H / kShapeGrid), kMostShapes);
  for (int i = 0; i <= N; ++i) {
    const int s = Random((P1 - c) * kSizeShrinkPerLayer + b);
    const int x = Random(W);
    const int y = Random(H);
    const TColor colour = Src.Pixel(x, y);
    page.Pen().Color = colour;
    page.Brush().Color = colour;
    const int half = s / 2;
    if (i % 4 == 0)
      page.FillRect(Rect(x - half, y - half, x + half, y + half));
    else
      page.Ellipse(x - half, y - half, x + half, y + half);
    if (i % kPumpEveryShapes == 0) host().ProcessMessages();
  }
}

void AddLayer(Accumulators& acc, const Bitmap& page) {
  const int bytes = page.Width() * 3;
  uint16_t* a = acc.data();
  for (int y = 0; y < page.Height(); ++y, a += bytes) {
    const uint8_t* p = page.ScanLine(y);
    for (int i = 0; i < bytes; ++i) a[i] = static_cast<uint16_t>(a[i] + p[i]);
  }
}

// Every channel becomes the layers' mean plus the brightness offset, clamped.
void Average(const Accumulators& acc, Bitmap& Dst, int layers) {
  const int offset = Form4.TrackBar3.Position() - kBrightnessZero;
  const int bytes = Dst.Width() * 3;
  const uint16_t* a = acc.data();
  for (int y = 0; y < Dst.Height(); ++y, a += bytes) {
    uint8_t* d = Dst.ScanLine(y);
    for (int i = 0; i < bytes; ++i) {
      const int v = a[i] / layers + offset;
      d[i] = static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
    }
  }
  // The average is reported column by column; nothing it computes depends on
  // the reports, so the pixels above are visited in row order for speed.
  for (int x = 0; x < Dst.Width(); ++x) ShowProgress(x, Dst.Width() - 1, 2, 3);
}

}  // namespace

void ApplyAbstract(const Bitmap& Src, Bitmap& Dst, int P0, int P1, int /*P2*/, int /*P3*/, int /*P4*/) {
  const int W = Src.Width(), H = Src.Height();
  if (Dst.Width() != W || Dst.Height() != H) Dst.SetSize(W, H);
  if (Src.Empty()) return;

  // The same sliders always give the same picture; the shapes' size
  // follows the source's width.
  RandomSeed = static_cast<uint32_t>(P0 + P1);
  const int b = static_cast<int>(
      std::floor(static_cast<double>(P0 + 1) * static_cast<double>(Form1.Image1.Width()) / kSizeBaseWidth));
  Accumulators acc = MakeAccumulators(W, H);

  // A white work page, and a white destination.
  Bitmap work;
  CanvasState& ws = work.CanvasSettings();
  ws.Brush.Color = clWhite;
  ws.Brush.Style = BrushStyle::bsSolid;
  ws.Pen.Style = PenStyle::psSolid;
  ws.Pen.Width = 1;
  work.SetSize(W, H);
  Canvas page(work);
  page.FillRect(Rect(0, 0, W, H));
  Canvas(Dst).Draw(0, 0, work);

  // The layers; a stop ends the loop after the layer in progress.
  ShowProgress(0, 100, 1, 3);
  int layers = 0;
  for (int c = 0; c <= P1; ++c) {
    page.Draw(0, 0, Dst);
    PaintLayer(Src, page, c, P1, b);
    AddLayer(acc, work);
    ++layers;
    host().ProcessMessages();
    ShowProgress(c, P1, 1, 3);
    if (Form2.StopRequested) break;
  }

  // The layers painted so far always make a whole picture: their mean,
  // then detail and saturation.
  Average(acc, Dst, layers);
  work.Clear();
  ShowProgress(33, 100, 3, 3);
  EnhanceDetail(Dst, Form4.TrackBar4.Position() / 2);
  ShowProgress(67, 100, 3, 3);
  AdjustSaturation(Dst, Form4.TrackBar5.Position() * 2 - 100);
  // The detail enhancement sees white past the bottom and right and leaves
  // the last row and column alone, which drew a dark line inside a light one
  // there; and a large square whose edge falls a line or two short of the top
  // or left leaves a strip of what lies under it along that side, which the
  // enhancement, seeing the lines further in past the top and left, sharpens
  // into a light rim. The outer lines of every side take the picture just
  // inside them.
  MirrorBorderFromInside(Dst, kEnhanceDetailReach);
  ShowProgress(101, 100, 3, 3);
}

}  // namespace quill
