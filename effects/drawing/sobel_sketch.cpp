#include "effects/drawing/sobel_sketch.h"

#include <array>
#include <cmath>

#include "effects/drawing/edge_strokes.h"
#include "imaging/borders.h"
#include "imaging/colour.h"
#include "imaging/finishing.h"
#include "imaging/progress.h"
#include "imaging/runtime.h"

namespace quill {

namespace {

using namespace edges;

constexpr int kPumpRows = 20;
// Hatch darkness is measured against twice the brightest grey plus this margin.
constexpr int kHatchBase = 382;
constexpr int kSaturationBoost = 25;

// Hatch directions are whole radians, (grey div 8) + Random(3): 0 .. 33.
constexpr int kHatchDirections = 255 / 8 + 3;
struct HatchDirections {
  std::array<double, kHatchDirections> cosine;
  std::array<double, kHatchDirections> sine;
  HatchDirections() {
    for (int a = 0; a < kHatchDirections; ++a) {
      cosine[static_cast<size_t>(a)] = std::cos(static_cast<double>(a));
      sine[static_cast<size_t>(a)] = std::sin(static_cast<double>(a));
    }
  }
};
const HatchDirections& Hatch() {
  static const HatchDirections table;
  return table;
}

enum class Variant { BlackAndWhite, Colour };

// The slider values both sketches read, in slot order.
struct SketchParams {
  int T1, T2, T5, T3, T4;
};
SketchParams ReadSliders() {
  const rt::TForm4State& f = rt::Form4;
  return SketchParams{f.TrackBar1.Position(), f.TrackBar2.Position(), f.TrackBar5.Position(),
                      f.TrackBar3.Position(), f.TrackBar4.Position()};
}

// The lines next to the border would miss the halves of the strokes that
// reach them from past it, and paled over several lines (a light rim around
// the sketch on a busy photograph): the strokes' darkenings past the border
// are folded back onto these outer lines instead.
constexpr int kFoldedLines = 6;

// Draws the stroke layer on the white page Dst. Returns false when stopped.
bool DrawSketchLayer(const Bitmap& Src, Bitmap& Dst, const SketchParams& p, Variant v) {
  const int w = Src.Width(), h = Src.Height();
  if (w < 3 || h < 3) return true;
  const bool colour = v == Variant::Colour;
  StrokePage page(Dst);
  page.fold = kFoldedLines;
  const HatchDirections& hatch = Hatch();
  const int edge_offset = colour ? (130 - p.T2) / 4 : (150 - p.T2) / 4;
  GreyWindow grey(Src, 1);
  for (int y = 1; y <= h - 2; ++y) {
    if (y > 1) grey.Advance(Src);
    const uint8_t* layer = page.rows[y];
    for (int x = 1; x <= w - 2; ++x) {
      if (colour) {
        const uint8_t* o = layer + static_cast<size_t>(x) * 3;
        if (o[0] + o[1] + o[2] == 0) continue;
      }
      const Gradient g = SobelAt(grey, x);
      if (IsEdge(g, p.T1)) {
        const double theta = rt::SobelAngle(g.Gx, g.Gy);
        const int n = (g.F / 4) * p.T5 / 50;
        const int d0 = (colour ? (g.F / 2) * p.T5 / 50 : g.F * p.T5 / 100) - edge_offset;
        page.Stroke(x, y, std::cos(theta), std::sin(theta), d0, n);
      } else {
        const int c = grey.Mid()[x];
        int dark = kHatchBase - 2 * c - p.T3;
        if (dark < 0) dark = 0;
        const int r = rt::Random(3);
        const size_t a = static_cast<size_t>(c / 8 + r);
        page.Stroke(x, y, hatch.cosine[a], hatch.sine[a], dark / 12, dark / 32);
      }
    }
    const bool hidden = !rt::IsPreviewRun();
    if (!colour || hidden) ShowProgress(y * 100 / h, 99, 1, 1);
    if (hidden && y % kPumpRows == 0) {
      rt::host().ProcessMessages();
      rt::host().RefreshDrawing();
      if (rt::Form2.StopRequested) {
        ShowProgress(101, 100, 1, 1);
        return false;
      }
    }
  }
  return true;
}

// No stroke starts on the outer rows and columns and none may end on the
// last ones, so they would stay nearly white, and the lines next to them
// miss the strongest part of the strokes those lines would have drawn: a
// pale double line around the sketch. The two outer lines take the strokes
// of the lines inside them.
constexpr int kUnstrokedLines = 3;
void MendLayerBorder(Bitmap& Dst) { MirrorBorderFromInside(Dst, LinesThatMirror(Dst, kUnstrokedLines)); }

// Screen blend towards multiply blend of the photograph under the layer,
// over the whole picture (the outermost rows and columns too, so the colour
// reaches the border).
void BlendWithColours(const Bitmap& Src, Bitmap& Dst, int T4) {
  const int w = Dst.Width(), h = Dst.Height();
  for (int y = 0; y < h; ++y) {
    const uint8_t* s = Src.ScanLine(y);
    uint8_t* d = Dst.ScanLine(y);
    for (int i = 0; i < w * 3; ++i) {
      const int sv = s[i], dv = d[i];
      const int screen = 255 - ((255 - sv) * (255 - dv)) / 256;
      const int multiply = (dv * sv) / 256;
      int v = (screen * (255 - T4) + multiply * T4) / 256;
      v = v < 0 ? 0 : (v > 255 ? 255 : v);
      d[i] = static_cast<uint8_t>(v);
    }
  }
}

}  // namespace

void ApplySobelFilter(const Bitmap& Src, Bitmap& Dst) {
  const SketchParams p = ReadSliders();
  MakeWhitePage(Src, Dst);
  if (!DrawSketchLayer(Src, Dst, p, Variant::BlackAndWhite)) return;
  MendLayerBorder(Dst);
  ApplyFinishing(Dst, Dst);
}

void ApplyColourSobel(const Bitmap& Src, Bitmap& Dst) {
  const SketchParams p = ReadSliders();
  MakeWhitePage(Src, Dst);
  if (!DrawSketchLayer(Src, Dst, p, Variant::Colour)) return;
  MendLayerBorder(Dst);
  BlendWithColours(Src, Dst, p.T4);
  AdjustSaturation(Dst, kSaturationBoost);
  // A stop during the saturation pass ends the run there, as in the layer.
  if (rt::Form2.StopRequested) {
    ShowProgress(101, 100, 1, 1);
    return;
  }
  ApplyFinishing(Dst, Dst);
}

}  // namespace quill
