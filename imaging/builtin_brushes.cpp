// Brush pictures: bristle strokes, brush tips and their sheets, the speck
// and scribble brushes, the busy picture.
#include <algorithm>
#include <cmath>

#include "imaging/builtin_pictures.h"
#include "imaging/picture_synth.h"

namespace quill {

using synth::kPi;
using synth::Plane;
using synth::Rng;
using synth::StrokeShape;

namespace {

constexpr int kTipCell = 256;
constexpr int kSheetColumns = 8;
// Marks keep this far from their cell's edge, so a tip cut one pixel larger
// than its cell (and the tip's rotation) never picks up a neighbour.
constexpr int kCellMargin = 6;

// Puts the stroke's start where its middle, at its angle and length, lies
// on (cx, cy).
void CentreOn(StrokeShape& s, double cx, double cy) {
  s.x0 = cx - std::cos(s.angle) * s.length * 0.5;
  s.y0 = cy - std::sin(s.angle) * s.length * 0.5;
}

// A stroke of the given length and width centred on (cx, cy).
// The callers draw a stroke's numbers from their generator one statement at
// a time, the seed first and the angle last: the brushes stay the pictures
// they have always been, whatever order a compiler evaluates arguments in.
StrokeShape CentredStroke(double cx, double cy, double angle, double length, double width, uint64_t seed) {
  StrokeShape s;
  s.angle = angle;
  s.length = length;
  s.width = width;
  CentreOn(s, cx, cy);
  s.seed = seed;
  return s;
}

// A random bristle stroke of one of several characters (loaded, flat, dry,
// split), sized to fit a square of side `box` centred on (cx, cy).
StrokeShape RandomBristleStroke(Rng& rng, double cx, double cy, double box, int kind) {
  const double angle = rng.Range(-0.5, 0.5);
  double length = box * rng.Range(0.62, 0.78);
  double width = box * rng.Range(0.2, 0.3);
  StrokeShape s = CentredStroke(cx, cy, angle, length, width, rng.Next());
  s.bend = box * rng.Range(-0.08, 0.08);
  s.wave = box * rng.Range(-0.03, 0.03);
  s.bristles = 30 + rng.Below(30);
  switch (kind % 4) {
    case 0:  // loaded brush: solid body, a short dry tail
      s.dryness = rng.Range(0.1, 0.3);
      s.dryStart = rng.Range(0.5, 0.7);
      s.bristleContrast = rng.Range(0.25, 0.45);
      s.tailWidth = rng.Range(0.3, 0.6);
      break;
    case 1:  // flat brush: square start, streaky body
      s.startRound = rng.Range(0.02, 0.05);
      s.dryness = rng.Range(0.25, 0.45);
      s.dryStart = rng.Range(0.3, 0.5);
      s.bristleContrast = rng.Range(0.45, 0.7);
      s.tailWidth = rng.Range(0.5, 0.8);
      break;
    case 2:  // dry brush: broken into streaks early
      s.width = box * rng.Range(0.24, 0.34);
      s.dryness = rng.Range(0.55, 0.8);
      s.dryStart = rng.Range(0.05, 0.25);
      s.bristleContrast = rng.Range(0.5, 0.8);
      s.splitTail = rng.Range(0.3, 0.5);
      break;
    default:  // split tail: bristles end one by one
      s.dryness = rng.Range(0.3, 0.5);
      s.dryStart = rng.Range(0.4, 0.6);
      s.bristleContrast = rng.Range(0.4, 0.6);
      s.splitTail = rng.Range(0.45, 0.65);
      s.tailWidth = rng.Range(0.6, 0.9);
      s.tailStart = rng.Range(0.4, 0.6);
      break;
  }
  (void)length;
  return s;
}

// A stroke of the brush-stroke sheet, sized to a square of side `box`
// centred on (cx, cy). The effects shrink a cell to a stamp of 15 to 200
// pixels, so the stroke is painted as a brush leaves it seen at that size: a
// full body whose bristles show as about a dozen broad streaks of more and
// less paint, edges that wander, a rounded start and an end that tapers and
// runs a little dry. Single hairs are left out: shrunk to a stamp they fall
// apart into flecks that stand off the stroke, and gaps in the body let the
// page show through.
StrokeShape SheetStroke(Rng& rng, double cx, double cy, double box, int kind) {
  const uint64_t seed = rng.Next();
  const double width = box * rng.Range(0.22, 0.32), length = box * rng.Range(0.74, 0.86);
  StrokeShape s = CentredStroke(cx, cy, rng.Range(-0.45, 0.45), length, width, seed);
  s.bend = box * rng.Range(-0.08, 0.08);
  s.wave = box * rng.Range(-0.025, 0.025);
  s.bristles = 9 + rng.Below(6);
  s.hairWidth = s.width / s.bristles;
  s.startRound = rng.Range(0.1, 0.22);
  s.tailStart = rng.Range(0.5, 0.7);
  s.tailWidth = rng.Range(0.3, 0.55);
  s.dryness = rng.Range(0.08, 0.22);
  s.dryStart = rng.Range(0.6, 0.8);
  s.bristleContrast = rng.Range(0.35, 0.55);
  s.edgeRag = rng.Range(0.05, 0.1);
  s.splitTail = rng.Range(0.04, 0.12);
  switch (kind % 4) {
    case 1:  // flat brush: a square start
      s.startRound = rng.Range(0.03, 0.07);
      break;
    case 2:  // running dry sooner
      s.dryness = rng.Range(0.25, 0.4);
      s.dryStart = rng.Range(0.45, 0.6);
      break;
    case 3:  // a fuller load, a blunt end
      s.dryness = rng.Range(0.03, 0.1);
      s.tailWidth = rng.Range(0.55, 0.75);
      break;
    default: break;
  }
  return s;
}

// Zeroes everything within `margin` of the plane's edge.
void ClearFrame(Plane& p, int margin) {
  for (int y = 0; y < p.h; ++y) {
    float* row = p.Row(y);
    for (int x = 0; x < p.w; ++x) {
      if (y < margin || y >= p.h - margin || x < margin || x >= p.w - margin) row[x] = 0.0f;
    }
  }
}

// Radial falloff mask: 1 inside `inner`, 0 beyond `outer` (both as shares
// of the half-sizes), smooth in between.
float Radial(double x, double y, double cx, double cy, double rx, double ry, double inner, double outer) {
  const double dx = (x - cx) / rx, dy = (y - cy) / ry;
  const double r = std::sqrt(dx * dx + dy * dy);
  if (r <= inner) return 1.0f;
  if (r >= outer) return 0.0f;
  const double t = (r - inner) / (outer - inner);
  return static_cast<float>(1.0 - t * t * (3.0 - 2.0 * t));
}

// ---- Brush tips (256 x 256 cells) ----

// A round bristle dab: a short, wide stroke, its bristles pressed out.
void TipRoundDab(Plane& a, Rng& rng) {
  const uint64_t seed = rng.Next();
  const double width = rng.Range(110, 160), length = rng.Range(120, 170);
  StrokeShape s = CentredStroke(128, 128, rng.Range(0, 2 * kPi), length, width, seed);
  s.startRound = rng.Range(0.3, 0.45);
  s.tailStart = rng.Range(0.45, 0.6);
  s.tailWidth = rng.Range(0.35, 0.6);
  s.dryness = rng.Range(0.1, 0.45);
  s.dryStart = rng.Range(0.3, 0.6);
  s.bristleContrast = rng.Range(0.3, 0.6);
  s.edgeRag = rng.Range(0.05, 0.12);
  s.bristles = 50 + rng.Below(30);
  s.splitTail = rng.Range(0.2, 0.4);
  synth::RenderStroke(a, s);
}

// A flat or dry stroke across the cell.
void TipStroke(Plane& a, Rng& rng, int kind) {
  StrokeShape s = RandomBristleStroke(rng, 128, 128, 236, kind);
  s.angle = rng.Range(-kPi, kPi);
  CentreOn(s, 128, 128);
  s.width *= rng.Range(1.2, 1.8);
  synth::RenderStroke(a, s);
}

// A cluster of short strokes laid side by side, as a fan brush leaves them.
void TipFan(Plane& a, Rng& rng) {
  const double base = rng.Range(0, 2 * kPi);
  const int n = 3 + rng.Below(3);
  for (int i = 0; i < n; ++i) {
    const double ang = base + rng.Range(-0.35, 0.35);
    const double off = (i - (n - 1) * 0.5) * rng.Range(22, 30);
    const double cx = 128 - std::sin(base) * off, cy = 128 + std::cos(base) * off;
    const uint64_t seed = rng.Next();
    const double width = rng.Range(22, 38);
    StrokeShape s = CentredStroke(cx, cy, ang, rng.Range(110, 160), width, seed);
    s.startRound = rng.Range(0.03, 0.08);
    s.tailStart = rng.Range(0.35, 0.55);
    s.tailWidth = rng.Range(0.1, 0.3);
    s.dryness = rng.Range(0.4, 0.7);
    s.dryStart = rng.Range(0.1, 0.3);
    s.splitTail = rng.Range(0.4, 0.6);
    s.bristleContrast = 0.6;
    s.ink = rng.Range(0.7, 0.95);
    synth::RenderStroke(a, s);
  }
}

// A sponge or stipple dab: clustered specks, denser in the middle.
void TipStipple(Plane& a, Rng& rng) {
  Plane n(kTipCell, kTipCell);
  synth::AddFbm(n, 24, 24, 3, 0.6f, 0.5f, rng, kTipCell, kTipCell);
  synth::AddWhiteNoise(n, 0.25f, rng);
  const double rx = rng.Range(80, 110), ry = rng.Range(80, 110);
  for (int y = 0; y < kTipCell; ++y) {
    for (int x = 0; x < kTipCell; ++x) {
      const float m = Radial(x, y, 128, 128, rx, ry, 0.0, 1.0);
      const float v = (n.At(x, y) + 0.9f * m - 0.55f) * 3.0f;
      a.At(x, y) = std::max(a.At(x, y), std::clamp(v, 0.0f, 1.0f) * m);
    }
  }
}

// A palette-knife mark: a broad flat slab with a sharp edge and scraped streaks.
void TipKnife(Plane& a, Rng& rng) {
  const uint64_t seed = rng.Next();
  const double width = rng.Range(70, 110), length = rng.Range(150, 200);
  StrokeShape s = CentredStroke(128, 128, rng.Range(0, 2 * kPi), length, width, seed);
  s.startRound = 0.02;
  s.tailStart = 0.85;
  s.tailWidth = 0.8;
  s.dryness = rng.Range(0.15, 0.35);
  s.dryStart = 0.5;
  s.bristles = 90;
  s.bristleContrast = 0.25;
  s.edgeRag = 0.03;
  s.splitTail = 0.05;
  synth::RenderStroke(a, s);
}

void DefaultTip(Plane& a, int index) {
  Rng rng(0xD0F1u + static_cast<uint64_t>(index) * 7919u);
  switch (index % 8) {
    case 0:
    case 4: TipRoundDab(a, rng); break;
    case 1: TipStroke(a, rng, 0); break;
    case 2: TipStroke(a, rng, 2); break;
    case 3: TipFan(a, rng); break;
    case 5: TipStroke(a, rng, 1); break;
    case 6: TipStroke(a, rng, 3); break;
    default: (index % 16 == 7) ? TipStipple(a, rng) : TipKnife(a, rng); break;
  }
}

// A patch of ink or pencil cross-hatching inside a ragged round outline:
// one to four families of hand-drawn lines, each line a little off in
// angle, spacing, length and pressure.
void CrosshatchTip(Plane& a, int index) {
  Rng rng(0xC7055u + static_cast<uint64_t>(index) * 104729u);
  Plane lines(kTipCell, kTipCell);
  const int directions = 1 + (index % 4);
  const double base = rng.Range(0, kPi);
  const double spacing = rng.Range(6.0, 12.0);
  const double width = rng.Range(1.1, 2.2);
  const bool pencil = index % 3 == 1;  // softer, grainier lines
  Plane grain(kTipCell, kTipCell, 0.8f);
  if (pencil) {
    synth::AddValueNoise(grain, 128, 128, 0.3f, rng, kTipCell, kTipCell);
    synth::AddWhiteNoise(grain, 0.2f, rng);
  }
  for (int d = 0; d < directions; ++d) {
    const double ang = base + d * kPi / (directions + (index % 5 == 0 ? 0.6 : 0.0)) + rng.Range(-0.1, 0.1);
    for (double off = -128; off <= 128; off += spacing * rng.Range(0.75, 1.25)) {
      const double la = ang + rng.Range(-0.05, 0.05);
      const double ca = std::cos(la), sa = std::sin(la);
      const double reach = std::sqrt(std::max(0.0, 124.0 * 124.0 - off * off));
      if (reach < 8) continue;
      const double from = -reach * rng.Range(0.7, 1.05), to = reach * rng.Range(0.7, 1.05);
      const double cx = 128 - sa * off, cy = 128 + ca * off;
      const double w = width * rng.Range(0.8, 1.2);
      const double op = pencil ? rng.Range(0.5, 0.8) : rng.Range(0.85, 1.0);
      // The fade-out is drawn before the end's opacity, as the sheet was first made.
      const double fadeOut = rng.Range(8.0, 25.0), endOpacity = op * rng.Range(0.6, 1.0);
      synth::DrawLine(lines, cx + ca * from, cy + sa * from, cx + ca * to, cy + sa * to, w, op, endOpacity, 3.0, fadeOut,
                      pencil ? &grain : nullptr, false);
    }
  }
  Plane rag(kTipCell, kTipCell);
  synth::AddFbm(rag, 6, 6, 3, 0.12f, 0.5f, rng, kTipCell, kTipCell);
  const double rx = rng.Range(85, 112), ry = rng.Range(85, 112);
  for (int y = 0; y < kTipCell; ++y) {
    for (int x = 0; x < kTipCell; ++x) {
      const double dx = (x - 128) / rx, dy = (y - 128) / ry;
      const double r = std::sqrt(dx * dx + dy * dy) + rag.At(x, y);
      const float m = r < 0.75 ? 1.0f : (r > 1.0 ? 0.0f : static_cast<float>(1.0 - (r - 0.75) / 0.25));
      a.At(x, y) = lines.At(x, y) * m;
    }
  }
}

// A chalky pastel mark: pressure from a soft stroke, broken by the paper's tooth.
void PastelTip(Plane& a, int index) {
  Rng rng(0x9A57E1u + static_cast<uint64_t>(index) * 15485863u);
  Plane pressure(kTipCell, kTipCell);
  const uint64_t seed = rng.Next();
  const double width = index % 3 == 0 ? rng.Range(110, 150) : rng.Range(60, 100), length = rng.Range(130, 200);
  StrokeShape s = CentredStroke(128, 128, rng.Range(0, 2 * kPi), length, width, seed);
  s.startRound = rng.Range(0.15, 0.35);
  s.dryness = rng.Range(0.15, 0.35);
  s.dryStart = rng.Range(0.3, 0.6);
  s.bristles = 12;
  s.bristleContrast = 0.5;
  s.edgeRag = rng.Range(0.1, 0.2);
  s.tailWidth = rng.Range(0.5, 0.8);
  s.splitTail = 0.1;
  synth::RenderStroke(pressure, s);
  synth::BlurClamp(pressure, 2);
  // The paper's tooth: chalk stays on the peaks, the hollows show through
  // where the stick pressed lightly.
  Plane tooth(kTipCell, kTipCell, 0.5f);
  synth::AddValueNoise(tooth, 96, 96, 0.3f, rng, kTipCell, kTipCell);
  synth::AddFbm(tooth, 24, 24, 2, 0.12f, 0.5f, rng, kTipCell, kTipCell);
  synth::AddWhiteNoise(tooth, 0.15f, rng);
  for (size_t i = 0; i < a.v.size(); ++i) {
    const float p = pressure.v[i];
    a.v[i] = std::clamp((p - 1.0f * tooth.v[i]) * 3.0f, 0.0f, 1.0f) * std::min(1.0f, p * 1.4f);
  }
}

Bitmap TipSheet(int rows, int count, void (*tip)(Plane&, int)) {
  Bitmap sheet = synth::TransparentBrush(kTipCell * kSheetColumns, kTipCell * rows);
  Plane cell(kTipCell, kTipCell);
  for (int k = 0; k < count; ++k) {
    cell.Fill(0.0f);
    tip(cell, k);
    ClearFrame(cell, kCellMargin);
    synth::PutAlpha(sheet, cell, (k % kSheetColumns) * kTipCell, (k / kSheetColumns) * kTipCell);
  }
  return sheet;
}

// ---- Scribbles and specks ----

// A tangle of scribbled bristle lines in a round brush of w x h: random
// walks that turn back at the rim, over a faint haze.
Plane Scribble(int w, int h, int lines, uint64_t seed) {
  Rng rng(seed);
  Plane a(w, h);
  const double cx = (w - 1) * 0.5, cy = (h - 1) * 0.5, rx = w * 0.5 - 1.5, ry = h * 0.5 - 1.5;
  Plane haze(w, h);
  synth::AddFbm(haze, 6, 6, 3, 0.08f, 0.5f, rng, w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      a.At(x, y) = std::max(0.0f, 0.12f + haze.At(x, y)) * Radial(x, y, cx, cy, rx, ry, 0.45, 1.15);
  for (int i = 0; i < lines; ++i) {
    double r = std::sqrt(rng.Uniform()) * 0.85, phi = rng.Range(0, 2 * kPi);
    double x = cx + std::cos(phi) * r * rx, y = cy + std::sin(phi) * r * ry;
    double heading = rng.Range(0, 2 * kPi), turn = rng.Range(-0.2, 0.2);
    const int steps = 10 + rng.Below(30);
    const double width = rng.Range(0.6, 1.5), opacity = rng.Range(0.35, 0.9);
    for (int k = 0; k < steps; ++k) {
      turn = turn * 0.8 + rng.Gauss() * 0.12;
      heading += turn;
      double nx = x + std::cos(heading) * 2.2, ny = y + std::sin(heading) * 2.2;
      const double ex = (nx - cx) / rx, ey = (ny - cy) / ry;
      if (ex * ex + ey * ey > 0.85) {  // turn back towards the middle
        heading = std::atan2(cy - y, cx - x) + rng.Range(-0.8, 0.8);
        nx = x + std::cos(heading) * 2.2;
        ny = y + std::sin(heading) * 2.2;
      }
      synth::DrawLine(a, x, y, nx, ny, width, opacity, opacity, 0.0, 0.0, nullptr, false);
      x = nx;
      y = ny;
    }
  }
  ClearFrame(a, 1);  // a stamp must not show its square's edge
  return a;
}

// A cloud of specks, denser towards the middle; binary specks (alpha 0 or
// full) or graded ones.
Plane Specks(int w, int h, bool binary, uint64_t seed) {
  Rng rng(seed);
  Plane n(w, h);
  synth::AddValueNoise(n, std::max(2, w / 3), std::max(2, h / 3), 0.5f, rng, w, h);
  synth::AddWhiteNoise(n, 0.3f, rng);
  Plane a(w, h);
  const double cx = (w - 1) * 0.5, cy = (h - 1) * 0.5;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const double dx = (x - cx) / (w * 0.5 - 1), dy = (y - cy) / (h * 0.5 - 1);
      const double r = std::sqrt(dx * dx + dy * dy);
      if (r >= 1.0) continue;
      const double thr = 0.05 + 0.75 * r;  // harder to pass towards the rim
      const double v = n.At(x, y) + 0.25 - thr;
      if (binary) a.At(x, y) = v > 0.0 ? 1.0f : 0.0f;
      else a.At(x, y) = static_cast<float>(std::clamp(v * 3.0, 0.0, 1.0));
    }
  }
  return a;
}

// A horizontal stroke filling a w x h box (the painting-4 brushes are
// stretched to a stroke's rectangle).
Bitmap BoxStroke(int w, int h, uint64_t seed, double dryness, double contrast) {
  Rng rng(seed);
  Plane a(w, h);
  StrokeShape s;
  s.x0 = 4;
  s.y0 = h * 0.5;
  s.angle = 0;
  s.length = w - 8;
  s.width = h * 0.78;
  s.bend = h * rng.Range(-0.04, 0.04);
  s.wave = h * rng.Range(-0.03, 0.03);
  s.startRound = rng.Range(0.05, 0.12);
  s.tailStart = rng.Range(0.55, 0.7);
  s.tailWidth = rng.Range(0.35, 0.6);
  s.dryness = dryness;
  s.dryStart = rng.Range(0.3, 0.5);
  s.bristleContrast = contrast;
  s.bristles = 40 + rng.Below(30);
  s.seed = rng.Next();
  synth::RenderStroke(a, s);
  ClearFrame(a, 2);
  return synth::BrushFromAlpha(a);
}

}  // namespace

// ---- Sheets ----

Bitmap MakeDefaultBrushes() { return TipSheet(6, 40, DefaultTip); }
Bitmap MakeCrosshatchBrushes() { return TipSheet(4, 29, CrosshatchTip); }
Bitmap MakePastelBrushes() { return TipSheet(2, 13, PastelTip); }

Bitmap MakeBrushStrokeSheet() {
  constexpr int kCell = 250, kColumns = 5, kRows = 8, kStrokes = 38;
  Bitmap sheet(kCell * kColumns, kCell * kRows);
  Plane cell(kCell, kCell);
  for (int k = 0; k < kStrokes; ++k) {
    Rng rng(0x5A0C3u + static_cast<uint64_t>(k) * 65537u);
    cell.Fill(0.0f);
    StrokeShape s = SheetStroke(rng, kCell * 0.5, kCell * 0.5, kCell, k);
    synth::RenderStroke(cell, s);
    // A few strokes carry a second, thinner pass beside the first.
    if (k % 5 == 4) {
      StrokeShape t = SheetStroke(rng, kCell * 0.5, kCell * 0.5 + 30, kCell * 0.8, k + 1);
      t.width *= 0.6;
      t.hairWidth *= 0.6;
      synth::RenderStroke(cell, t);
    }
    // Softened at the scale a lane has: what the effects' shrinking keeps.
    synth::BlurClamp(cell, 2);
    ClearFrame(cell, kCellMargin);
    const float tone = static_cast<float>(rng.Range(0.72, 0.92));  // grey strokes
    for (float& v : cell.v) v *= tone;
    synth::PutDarkness(sheet, cell, (k % kColumns) * kCell, (k / kColumns) * kCell);
  }
  return sheet;
}

Bitmap MakePainting11Placeholder() {
  Plane a(750, 664);
  Rng rng(0x11A7u);
  for (int k = 0; k < 6; ++k) {
    Plane cell(kTipCell, kTipCell);
    if (k % 2 == 0) TipRoundDab(cell, rng); else TipStroke(cell, rng, k);
    ClearFrame(cell, kCellMargin);
    synth::Paste(a, cell, 100 + (k % 2) * 290 + rng.Below(40), 10 + (k / 2) * 210);
  }
  return synth::BrushFromAlpha(a);
}

Bitmap MakeBrushImage() { return synth::TransparentBrush(kTipCell, kTipCell); }

// ---- Single brushes ----

Bitmap MakePaintBrushSim() { return synth::BrushFromAlpha(Scribble(80, 80, 60, 0xB5151u)); }
Bitmap MakePaintBrushSim2() { return synth::BrushFromAlpha(Specks(54, 56, true, 0xB5152u)); }
Bitmap MakePaintBrushSim3() { return synth::BrushFromAlpha(Specks(38, 39, false, 0xB5153u)); }
Bitmap MakePaintBrush3D() { return synth::BrushFromAlpha(Scribble(94, 95, 80, 0x3D3Du)); }

Bitmap MakePainting4Brush() { return BoxStroke(507, 239, 0x4B00u, 0.35, 0.5); }
Bitmap MakePainting4Brush1() { return BoxStroke(255, 180, 0x4B01u, 0.25, 0.45); }
Bitmap MakePainting4Brush2() { return BoxStroke(354, 114, 0x4B02u, 0.4, 0.55); }
Bitmap MakePainting4Brush3() { return BoxStroke(300, 126, 0x4B03u, 0.7, 0.7); }
Bitmap MakePainting4Brush4() { return BoxStroke(223, 115, 0x4B04u, 0.15, 0.35); }

Bitmap MakeCustomBrush() {
  // A short, broad bristle dab, dark on white, as a user's brush picture
  // would show one.
  constexpr int kSide = 64;
  Rng rng(0xC057u);
  Plane a(kSide, kSide);
  const uint64_t seed = rng.Next();
  StrokeShape s = CentredStroke(32, 32, rng.Range(-0.3, 0.3), 50, 34, seed);
  s.startRound = 0.25;
  s.tailStart = 0.55;
  s.tailWidth = 0.5;
  s.dryness = 0.2;
  s.dryStart = 0.6;
  s.bristles = 8;
  s.hairWidth = 34.0 / 8;
  s.bristleContrast = 0.4;
  s.edgeRag = 0.08;
  s.splitTail = 0.08;
  synth::RenderStroke(a, s);
  synth::BlurClamp(a, 1);
  ClearFrame(a, 3);
  Bitmap b(kSide, kSide);
  synth::PutDarkness(b, a, 0, 0);
  return b;
}

// ---- The busy picture ----

Bitmap MakeBusyPicture() {
  constexpr int kSide = 111, kDots = 8;
  constexpr double kCentre = 55.0, kRing = 38.0, kDot = 8.0, kShadow = 10.5;
  Bitmap b(kSide, kSide, PixelFormat::pf32bit);
  for (int y = 0; y < kSide; ++y) {
    uint8_t* p = b.ScanLine(y);
    for (int x = 0; x < kSide; ++x, p += 4) {
      // A soft dark halo under each light dot keeps them visible on white.
      double white = 0.0, shade = 0.0;
      for (int i = 0; i < kDots; ++i) {
        const double phi = -kPi / 2 + i * 2 * kPi / kDots;
        const double strength = 1.0 - static_cast<double>(i) / kDots * 0.8;
        const double dx = x - (kCentre + std::cos(phi) * kRing), dy = y - (kCentre + std::sin(phi) * kRing);
        const double d = std::sqrt(dx * dx + dy * dy);
        white = std::max(white, std::clamp(kDot + 0.5 - d, 0.0, 1.0) * strength);
        shade = std::max(shade, std::clamp((kShadow - d) / 3.0, 0.0, 1.0) * 0.45 * strength);
      }
      // White over the dark halo, then premultiplied.
      const double alpha = white + shade * (1.0 - white);
      const uint8_t c = static_cast<uint8_t>(std::lround(255.0 * white));
      p[0] = p[1] = p[2] = c;
      p[3] = static_cast<uint8_t>(std::lround(255.0 * alpha));
    }
  }
  return b;
}

}  // namespace quill
