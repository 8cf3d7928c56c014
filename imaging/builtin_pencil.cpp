// Pencil and ink pictures: the pencil strip, the pencil shading patch, the
// two pencil strokes, the pencil-shading sheet and the ink-hatching sheet.
#include <algorithm>
#include <cmath>

#include "imaging/builtin_pictures.h"
#include "imaging/picture_synth.h"

namespace quill {

using synth::kPi;
using synth::Plane;
using synth::Rng;

namespace {

constexpr double kDeg = kPi / 180.0;

// One family of parallel hatch strokes.
struct Hatch {
  double angle;     // direction of the strokes, degrees (0 = horizontal, positive turns downwards)
  double spacing;   // between the lines, pixels
  double width;     // stroke width, pixels
  double opacity;   // mean opacity of a stroke
  double coverage;  // how many times, on average, the strokes cover each line
  double lenMin, lenMax;
  double jitter;    // sideways scatter off the line, pixels
};

// Lays one hatch family into a tile's coverage plane. The lines are level
// lines of a x / W + b y / H with integer a and b, so the family fits the
// tile exactly and the tile repeats without a seam; strokes of random length
// sit on the lines, wrapping around the tile's edges.
void HatchTile(Plane& cov, const Hatch& h, const Plane* grain, Rng& rng) {
  const double W = cov.w, H = cov.h;
  const double th = h.angle * kDeg;
  const double nx = -std::sin(th), ny = std::cos(th);
  double a = std::round(W * nx / h.spacing), b = std::round(H * ny / h.spacing);
  if (a == 0 && b == 0) b = 1;
  const double gx = a / W, gy = b / H;
  const double g2 = gx * gx + gy * gy, g = std::sqrt(g2);
  const double dx = -gy / g, dy = gx / g;  // along the lines
  const double spacing = 1.0 / g;
  const double maxLen = std::min(W, H) * 0.9;
  const double meanLen = std::min(maxLen, 0.5 * (h.lenMin + h.lenMax));
  const int strokes = static_cast<int>(h.coverage * W * H / spacing / meanLen) + 1;
  for (int i = 0; i < strokes; ++i) {
    double px = rng.Uniform() * W, py = rng.Uniform() * H;
    const double f = a * px / W + b * py / H;
    const double shift = (std::round(f) - f) / g2;
    px += gx * shift;
    py += gy * shift;
    const double side = rng.Gauss() * h.jitter;
    px += gx / g * side;
    py += gy / g * side;
    const double len = std::min(maxLen, rng.Range(h.lenMin, h.lenMax));
    const double turn = rng.Range(-0.015, 0.015);
    const double ux = dx * std::cos(turn) - dy * std::sin(turn), uy = dx * std::sin(turn) + dy * std::cos(turn);
    const double op = std::clamp(h.opacity * rng.Range(0.75, 1.2), 0.0, 1.0);
    const double bow = rng.Gauss() * 0.35;
    const double mx = px - uy * bow, my = py + ux * bow;
    const double x0 = px - ux * len * 0.5, y0 = py - uy * len * 0.5;
    const double x1 = px + ux * len * 0.5, y1 = py + uy * len * 0.5;
    const double fade = len * 0.18;
    synth::DrawLine(cov, x0, y0, mx, my, h.width, op * 0.85, op, fade * 0.5, 0.0, grain, true);
    synth::DrawLine(cov, mx, my, x1, y1, h.width, op, op * 0.8, 0.0, fade, grain, true);
  }
}

// Lays one family of full-length ink lines into a tile: every level line
// of a x / W + b y / H = k crossing the tile, clipped to it (their ends meet
// the lines entering on the other side, so the tile repeats). Breaks and
// pressure come from the grain plane, which repeats too.
void InkLines(Plane& cov, double angle, double spacingWanted, double width, double opacity, const Plane* grain) {
  const double W = cov.w, H = cov.h;
  const double th = angle * kDeg;
  double a = std::round(W * -std::sin(th) / spacingWanted), b = std::round(H * std::cos(th) / spacingWanted);
  if (a == 0 && b == 0) b = 1;
  const int kLo = static_cast<int>(std::floor(std::min(0.0, a) + std::min(0.0, b))) - 1;
  const int kHi = static_cast<int>(std::ceil(std::max(0.0, a) + std::max(0.0, b))) + 1;
  for (int k = kLo; k <= kHi; ++k) {
    // Points of the rectangle's edges where a x / W + b y / H = k.
    double px[4], py[4];
    int n = 0;
    auto add = [&](double x, double y) {
      if (x >= -1e-9 && x <= W + 1e-9 && y >= -1e-9 && y <= H + 1e-9 && n < 4) { px[n] = x; py[n] = y; ++n; }
    };
    if (b != 0) {
      add(0, (k - 0) * H / b);
      add(W, (k - a) * H / b);
    }
    if (a != 0) {
      add((k - 0) * W / a, 0);
      add((k - b) * W / a, H);
    }
    if (n < 2) continue;
    // The two farthest apart.
    int i0 = 0, i1 = 1;
    double best = -1;
    for (int i = 0; i < n; ++i)
      for (int j = i + 1; j < n; ++j) {
        const double d = (px[i] - px[j]) * (px[i] - px[j]) + (py[i] - py[j]) * (py[i] - py[j]);
        if (d > best) { best = d; i0 = i; i1 = j; }
      }
    if (best < 1.0) continue;
    synth::DrawLine(cov, px[i0], py[i0], px[i1], py[i1], width, opacity, opacity, 0.0, 0.0, grain, true);
  }
}

// Graphite catches on the paper's tooth: a grain factor 0.1..1 that repeats
// with the tile.
Plane PencilGrain(int w, int h, Rng& rng, float base) {
  Plane g(w, h, base);
  synth::AddValueNoise(g, std::max(1, w / 2), std::max(1, h / 2), 0.28f, rng, w, h);
  synth::AddFbm(g, std::max(1, w / 24), std::max(1, h / 24), 2, 0.12f, 0.5f, rng, w, h);
  synth::AddWhiteNoise(g, 0.15f, rng);
  for (float& v : g.v) v = std::clamp(v, 0.1f, 1.0f);
  return g;
}

// Tones each column's darkness so that its mean is target(x).
template <typename Target>
void ScaleColumns(Plane& d, Target target) {
  Plane col(1, d.h);
  for (int x = 0; x < d.w; ++x) {
    for (int y = 0; y < d.h; ++y) col.v[static_cast<size_t>(y)] = d.At(x, y);
    synth::ToneToMean(col, target(x));
    for (int y = 0; y < d.h; ++y) d.At(x, y) = col.v[static_cast<size_t>(y)];
  }
}

float SmoothRamp(double a, double b, double x) {
  const double t = std::clamp((x - a) / (b - a), 0.0, 1.0);
  return static_cast<float>(t * t * (3.0 - 2.0 * t));
}

// A pencil stroke picture of 100 x 100: graphite lines between rows `top`
// and `bottom`; nothing darker than the paper outside them.
Bitmap PencilStrokePicture(int top, int bottom, double strength, uint64_t seed) {
  constexpr int kSide = 100;
  Rng rng(seed);
  Plane grain = PencilGrain(kSide, kSide, rng, 0.75f);
  Plane d(kSide, kSide);
  const int lines = (bottom - top) + 1;
  for (int i = 0; i < lines; ++i) {
    const double y = top + 0.4 + (bottom - top - 0.8) * i / (lines - 1) + rng.Range(-0.15, 0.15);
    const double x0 = rng.Range(5, 10), x1 = rng.Range(90, 95);
    const double edge = (i == 0 || i == lines - 1) ? 0.7 : 1.0;
    const double op = strength * edge * rng.Range(0.7, 1.0);
    const double xm = 0.5 * (x0 + x1) + rng.Range(-8, 8);
    const double ym = y + rng.Range(-0.2, 0.2);
    synth::DrawLine(d, x0, y, xm, ym, 1.2, op * 0.7, op, 14.0, 0.0, &grain, false);
    synth::DrawLine(d, xm, ym, x1, y + rng.Range(-0.2, 0.2), 1.2, op, op * 0.75, 0.0, 14.0, &grain, false);
  }
  for (int y = 0; y < kSide; ++y)
    if (y < top || y > bottom)
      for (int x = 0; x < kSide; ++x) d.At(x, y) = 0.0f;
  return synth::GreyFromDarkness(d);
}

}  // namespace

Bitmap MakePencilStrip() {
  constexpr int kW = 512, kH = 166;
  Rng rng(0x5781Bu);
  Plane grain = PencilGrain(kW, kH, rng, 0.7f);
  Plane d(kW, kH);
  // Layers of hatching come in one after another as the tone darkens to the
  // left: first a light diagonal, then its cross, then a flat and an upright one.
  const Hatch layers[] = {
      {-45, 3.4, 1.5, 0.4, 2.2, 30, 80, 0.4},
      {45, 3.4, 1.5, 0.4, 2.2, 30, 80, 0.4},
      {-10, 3.2, 1.4, 0.4, 2.0, 30, 80, 0.4},
      {75, 3.2, 1.4, 0.45, 2.0, 30, 80, 0.4},
  };
  const double starts[] = {0.0, 0.3, 0.55, 0.75}, fulls[] = {0.3, 0.55, 0.75, 0.95};
  for (int i = 0; i < 4; ++i) {
    Plane g = grain;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) g.At(x, y) *= SmoothRamp(starts[i], fulls[i], 1.0 - x / (kW - 1.0));
    HatchTile(d, layers[i], &g, rng);
  }
  // Tone: almost black at the left, white at the right, rising all the way.
  ScaleColumns(d, [&](int x) {
    const double t = x / (kW - 1.0);
    const double grey = 22.0 + (255.0 - 22.0) * std::pow(t, 0.9);
    return (255.0 - grey) / 255.0;
  });
  return synth::GreyFromDarkness(d);
}

Bitmap MakePencilImage() {
  constexpr int kSide = 500;
  Rng rng(0x9E7C11u);
  Plane grain = PencilGrain(kSide, kSide, rng, 0.6f);
  Plane d(kSide, kSide);
  // Long, light, overlapping upright strokes build up the graphite.
  const Hatch layers[] = {
      {92, 2.4, 1.6, 0.35, 2.6, 80, 220, 0.6},
      {80, 2.8, 1.4, 0.3, 1.8, 60, 180, 0.6},
      {100, 3.0, 1.3, 0.25, 1.2, 40, 140, 0.6},
  };
  for (const Hatch& h : layers) HatchTile(d, h, &grain, rng);
  // The patch: an elongated, slightly leaning outline of about 160 x 460
  // with a ragged rim; outside it the field stays pure white.
  Plane rag(kSide, kSide);
  synth::AddFbm(rag, 8, 8, 4, 0.08f, 0.5f, rng, kSide, kSide);
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) {
      const double yy = (y - 250.0) / 218.0;
      const double lean = 12.0 * yy;
      const double xx = (x - 250.0 - lean) / 80.0;
      // A rounded, slab-like outline: (x^4 + y^4)^(1/4).
      const double x2 = xx * xx, y2 = yy * yy;
      const double r = std::sqrt(std::sqrt(x2 * x2 + y2 * y2)) + rag.At(x, y);
      const float m = r < 0.94 ? 1.0f : (r > 1.0 ? 0.0f : static_cast<float>((1.0 - r) / 0.06));
      d.At(x, y) *= m;
      rag.At(x, y) = m;  // keep the outline for the tone below
    }
  }
  // Dense shading: the patch's mean darkness about 0.6.
  synth::ToneToMean(d, 0.6 * rag.Mean());
  return synth::GreyFromDarkness(d);
}

Bitmap MakePencilStroke() { return PencilStrokePicture(48, 54, 0.8, 0x57801u); }
Bitmap MakePencilStroke2() { return PencilStrokePicture(45, 55, 0.85, 0x57802u); }

Bitmap MakePencilShadingSheet() {
  constexpr int kCellW = 256, kCellH = 205;
  // Mean grey of each shading level, darkest first.
  constexpr double kMeans[10] = {48, 58, 72, 112, 144, 198, 209, 231, 245, 251};
  Bitmap sheet(kCellW * 5, kCellH * 2);
  for (int k = 0; k < 10; ++k) {
    Rng rng(0x5AD0u + static_cast<uint64_t>(k) * 31337u);
    Plane grain = PencilGrain(kCellW, kCellH, rng, 0.6f);
    Plane d(kCellW, kCellH);
    // Many light, overlapping diagonal strokes build the tone; the darker
    // levels cross them once or twice.
    const double sp = 2.6 + 0.5 * k;
    const double cover = k < 5 ? 2.4 : 1.6 - 0.1 * k;
    HatchTile(d, {-40, sp, 1.6, 0.35, cover, 40, 140, 0.5}, &grain, rng);
    if (k <= 4) HatchTile(d, {35, sp + 0.4, 1.5, 0.3, cover * 0.8, 40, 120, 0.5}, &grain, rng);
    if (k <= 2) HatchTile(d, {-70, sp + 0.4, 1.4, 0.3, cover * 0.7, 30, 100, 0.5}, &grain, rng);
    synth::ToneToMean(d, (255.0 - kMeans[k]) / 255.0);
    synth::PutDarkness(sheet, d, (k % 5) * kCellW, (k / 5) * kCellH);
  }
  return sheet;
}

Bitmap MakeInkTileSheet() {
  constexpr int kCellW = 100, kCellH = 200;
  // Tiles strictly lighter from the densest cross-hatching to almost blank paper.
  constexpr double kMeans[9] = {40, 66, 92, 118, 144, 170, 196, 220, 243};
  Bitmap sheet(kCellW * 3, kCellH * 3);
  for (int k = 0; k < 9; ++k) {
    Rng rng(0x1A4Cu + static_cast<uint64_t>(k) * 7127u);
    // The pen's pressure and its skips: a repeating field, mostly full, with
    // blotchy breaks where the nib ran light.
    Plane pen(kCellW, kCellH, 0.95f);
    synth::AddFbm(pen, 10, 20, 3, 0.5f, 0.5f, rng, kCellW, kCellH);
    for (float& v : pen.v) v = std::clamp(v * 2.0f - 0.3f, 0.0f, 1.0f);
    Plane d(kCellW, kCellH);
    auto ink = [&](double angle, double spacing, double width) { InkLines(d, angle, spacing, width, 0.95, &pen); };
    switch (k) {
      case 0: ink(45, 3.2, 1.3); ink(-45, 3.2, 1.3); ink(0, 3.4, 1.2); ink(90, 3.4, 1.2); break;
      case 1: ink(45, 3.4, 1.2); ink(-45, 3.4, 1.2); ink(0, 3.8, 1.1); break;
      case 2: ink(45, 3.6, 1.1); ink(-45, 3.8, 1.1); ink(0, 5.5, 1.0); break;
      case 3: ink(45, 3.6, 1.1); ink(-45, 4.4, 1.0); break;
      case 4: ink(45, 4.2, 1.0); ink(-45, 6.0, 1.0); break;
      case 5: ink(45, 4.2, 1.0); ink(-45, 10.0, 0.9); break;
      case 6: ink(45, 5.0, 0.9); break;
      case 7: ink(45, 8.0, 0.9); break;
      default: {
        // A few loose horizontal strokes on white paper.
        for (int i = 0; i < 12; ++i) {
          const double x = rng.Uniform() * kCellW, y = rng.Uniform() * kCellH, len = rng.Range(18, 45);
          synth::DrawLine(d, x, y, x + len, y + rng.Range(-1.0, 1.0), 1.0, 0.9, 0.8, 2.0, 8.0, nullptr, true);
        }
        break;
      }
    }
    synth::ScaleToMean(d, (255.0 - kMeans[k]) / 255.0);
    synth::PutDarkness(sheet, d, (k % 3) * kCellW, (k / 3) * kCellH);
  }
  return sheet;
}

}  // namespace quill
