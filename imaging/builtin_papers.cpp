// Paper and canvas pictures: the ten relief texture tiles, watercolour paper,
// the impasto relief and the old paper.
#include <algorithm>
#include <cmath>
#include <vector>

#include "imaging/builtin_pictures.h"
#include "imaging/parallel.h"
#include "imaging/picture_synth.h"

namespace quill {

using synth::kPi;
using synth::Plane;
using synth::Rng;

namespace {

constexpr int kTile = 256;

inline int Wrap(int i, int n) {
  i %= n;
  return i < 0 ? i + n : i;
}

// Relief shading of a height map, lit from the top left, wrapping at the
// edges: the slope along the light's direction.
Plane Emboss(const Plane& h) {
  Plane e(h.w, h.h);
  for (int y = 0; y < h.h; ++y) {
    const float* up = h.Row(Wrap(y - 1, h.h));
    const float* down = h.Row(Wrap(y + 1, h.h));
    const float* row = h.Row(y);
    float* out = e.Row(y);
    for (int x = 0; x < h.w; ++x) {
      const int l = Wrap(x - 1, h.w), r = Wrap(x + 1, h.w);
      out[x] = (up[l] + up[x] + row[l]) - (down[r] + down[x] + row[r]);
    }
  }
  return e;
}

// Sets the plane's mean to `mean` and its spread (standard deviation) to `spread`.
void Normalise(Plane& p, double mean, double spread) {
  const double m = p.Mean();
  double var = 0.0;
  for (float v : p.v) var += (v - m) * (v - m);
  const double sd = std::sqrt(var / static_cast<double>(std::max<size_t>(1, p.v.size())));
  const double k = sd > 1e-9 ? spread / sd : 0.0;
  for (float& v : p.v) v = static_cast<float>(mean + (v - m) * k);
}

// Random fibres: short, gently curving lines, wrapping around the tile.
void Fibres(Plane& p, int count, double lenMin, double lenMax, double width, double strength, Rng& rng) {
  for (int i = 0; i < count; ++i) {
    double x = rng.Uniform() * p.w, y = rng.Uniform() * p.h;
    double heading = rng.Range(0, 2 * kPi);
    const double len = rng.Range(lenMin, lenMax);
    const double step = 3.0, a = strength * rng.Range(0.4, 1.0);
    double bend = rng.Range(-0.04, 0.04);
    for (double s = 0; s < len; s += step) {
      bend = bend * 0.9 + rng.Gauss() * 0.012;
      heading += bend;
      const double nx = x + std::cos(heading) * step, ny = y + std::sin(heading) * step;
      synth::DrawLine(p, x, y, nx, ny, width, a, a, 0.0, 0.0, nullptr, true);
      x = nx;
      y = ny;
    }
  }
}

// Distances to the nearest and second-nearest of `seeds` points on a torus.
void Cells(const std::vector<double>& xs, const std::vector<double>& ys, int w, int h, int x, int y, double& f1,
           double& f2) {
  f1 = f2 = 1e18;
  for (size_t i = 0; i < xs.size(); ++i) {
    double dx = std::fabs(x - xs[i]), dy = std::fabs(y - ys[i]);
    if (dx > w * 0.5) dx = w - dx;
    if (dy > h * 0.5) dy = h - dy;
    const double d = dx * dx + dy * dy;
    if (d < f1) { f2 = f1; f1 = d; } else if (d < f2) f2 = d;
  }
  f1 = std::sqrt(f1);
  f2 = std::sqrt(f2);
}

// Height of a woven cloth: threads every `pitch` pixels, over and under in
// a plain weave, their thickness varying along them.
Plane Weave(int pitch, double slub, double fuzz, Rng& rng) {
  Plane h(kTile, kTile);
  Plane thick(kTile, kTile);
  synth::AddFbm(thick, 8, 8, 3, static_cast<float>(slub), 0.5f, rng, kTile, kTile);
  Plane hair(kTile, kTile);
  synth::AddFbm(hair, 64, 64, 2, static_cast<float>(fuzz), 0.5f, rng, kTile, kTile);
  // Fibres run along each thread: noise stretched along the warp (upright)
  // and along the weft (flat).
  Plane alongWarp(kTile, kTile), alongWeft(kTile, kTile);
  synth::AddFbm(alongWarp, 128, 8, 2, 0.18f, 0.5f, rng, kTile, kTile);
  synth::AddFbm(alongWeft, 8, 128, 2, 0.18f, 0.5f, rng, kTile, kTile);
  for (int y = 0; y < kTile; ++y) {
    for (int x = 0; x < kTile; ++x) {
      const int cx = x / pitch, cy = y / pitch;
      const double fx = (x % pitch + 0.5) / pitch, fy = (y % pitch + 0.5) / pitch;
      const double across = std::sin(kPi * fx), along = std::sin(kPi * fy);
      const double t = 1.0 + thick.At(x, y);
      const bool warpOnTop = ((cx + cy) & 1) == 0;
      // The thread on top bulges along its length over the crossing; the one
      // below shows at the sides.
      double v = warpOnTop ? std::pow(across, 0.7) * (0.6 + 0.4 * along) * t + alongWarp.At(x, y)
                           : std::pow(along, 0.7) * (0.6 + 0.4 * across) * t + alongWeft.At(x, y);
      h.At(x, y) = static_cast<float>(v + hair.At(x, y));
    }
  }
  return h;
}

// Height of a cracked surface: cell walls of a torus Voronoi pattern cut in.
Plane Cracks(int seeds, double crack, double roughness, Rng& rng) {
  std::vector<double> xs(static_cast<size_t>(seeds)), ys(static_cast<size_t>(seeds));
  for (int i = 0; i < seeds; ++i) {
    xs[static_cast<size_t>(i)] = rng.Uniform() * kTile;
    ys[static_cast<size_t>(i)] = rng.Uniform() * kTile;
  }
  Plane h(kTile, kTile);
  synth::AddFbm(h, 8, 8, 4, static_cast<float>(roughness), 0.55f, rng, kTile, kTile);
  Plane warp(kTile, kTile);
  synth::AddFbm(warp, 16, 16, 2, 2.0f, 0.5f, rng, kTile, kTile);
  for (int y = 0; y < kTile; ++y) {
    for (int x = 0; x < kTile; ++x) {
      double f1, f2;
      Cells(xs, ys, kTile, kTile, x + static_cast<int>(warp.At(x, y)), y + static_cast<int>(warp.At(Wrap(x + 77, kTile), y)),
            f1, f2);
      const double edge = f2 - f1;  // 0 on a wall
      const double cut = edge < crack ? (crack - edge) / crack : 0.0;
      // Each plate is slightly domed and tilted.
      h.At(x, y) += static_cast<float>(-1.5 * cut * cut + 0.01 * std::min(f1, 12.0));
    }
  }
  return h;
}

// The ten relief tiles.
Plane TextureTile(int k) {
  Rng rng(0x7E47u + static_cast<uint64_t>(k) * 97531u);
  Plane h(kTile, kTile);
  double spread = 16.0;
  switch (k) {
    case 0:  // fine paper grain
      synth::AddFbm(h, 32, 32, 3, 1.0f, 0.55f, rng, kTile, kTile);
      synth::AddWhiteNoise(h, 0.3f, rng);
      Fibres(h, 60, 20, 60, 0.8, 0.25, rng);
      spread = 12.0;
      break;
    case 1:  // rough paper
      synth::AddFbm(h, 8, 8, 5, 1.0f, 0.6f, rng, kTile, kTile);
      synth::AddWhiteNoise(h, 0.15f, rng);
      spread = 18.0;
      break;
    case 2: {  // watercolour paper: rounded bumps
      Plane b(kTile, kTile);
      synth::AddFbm(b, 16, 16, 3, 1.0f, 0.5f, rng, kTile, kTile);
      for (size_t i = 0; i < h.v.size(); ++i) h.v[i] = 1.0f - std::fabs(b.v[i]) * 1.6f;
      synth::AddFbm(h, 64, 64, 1, 0.2f, 0.5f, rng, kTile, kTile);
      spread = 16.0;
      break;
    }
    case 3: h = Weave(8, 0.15, 0.08, rng); spread = 20.0; break;     // canvas
    case 4: h = Weave(4, 0.35, 0.1, rng); spread = 15.0; break;      // linen
    case 5: h = Weave(16, 0.25, 0.15, rng); spread = 22.0; break;    // coarse canvas
    case 6: h = Cracks(28, 2.5, 0.5, rng); spread = 18.0; break;     // cracked surface
    case 7: h = Cracks(110, 1.6, 0.3, rng); spread = 14.0; break;    // fine crackle
    case 8:  // streaked grain
      synth::AddFbm(h, 2, 48, 4, 1.0f, 0.6f, rng, kTile, kTile);
      synth::AddFbm(h, 8, 128, 2, 0.3f, 0.5f, rng, kTile, kTile);
      spread = 16.0;
      break;
    default:  // fibrous paper
      synth::AddFbm(h, 16, 16, 3, 0.4f, 0.5f, rng, kTile, kTile);
      Fibres(h, 260, 25, 90, 1.1, 0.6, rng);
      spread = 15.0;
      break;
  }
  Plane e = Emboss(h);
  Normalise(e, 128.0, spread);
  return e;
}

constexpr int kTexPeriodW = 1023, kTexPeriodH = 767;

}  // namespace

Bitmap MakeTextureSheet() {
  Bitmap sheet(kTile * 5, kTile * 2);
  for (int k = 0; k < 10; ++k) synth::PutLevels(sheet, TextureTile(k), (k % 5) * kTile, (k / 5) * kTile);
  return sheet;
}

Bitmap MakePaperTile() { return synth::GreyFromLevels(TextureTile(0)); }

Bitmap MakeWatercolorTexture() {
  Rng rng(0xAC01u);
  const int w = kTexPeriodW, h = kTexPeriodH;
  // Blotches: soft, large-scale mottling where the paper took up water.
  Plane g(w, h, 0.0f);
  synth::AddFbm(g, 6, 5, 5, 1.0f, 0.55f, rng, w, h);
  Normalise(g, 0.0, 10.0);
  // Tooth: rounded bumps of uneven size, as the paper's felt pressed them,
  // some grouped into broader swells, lit from the top left. (Ridged noise
  // drew a net of creased cells all alike, a stucco more than a paper.)
  Plane bumps(w, h);
  synth::AddFbm(bumps, 48, 36, 1, 0.5f, 0.5f, rng, w, h);
  synth::AddFbm(bumps, 128, 96, 2, 1.0f, 0.45f, rng, w, h);
  synth::BlurWrap(bumps, 1);
  Plane relief = Emboss(bumps);
  Normalise(relief, 0.0, 6.0);
  // Faint fibres.
  Plane& fib = bumps;
  fib.Fill(0.0f);
  Fibres(fib, 700, 30, 120, 1.0, 0.5, rng);
  for (size_t i = 0; i < g.v.size(); ++i) g.v[i] += 182.0f + relief.v[i] - 10.0f * fib.v[i];
  return synth::GreyFromLevelsExtended(g);
}

Bitmap MakeImpastoTexture() {
  Rng rng(0x1A9A57u);
  const int w = kTexPeriodW, h = kTexPeriodH;
  Plane height(w, h, 0.75f);
  // The ground: an uneven layer of paint under the marks.
  synth::AddFbm(height, 12, 9, 4, 0.12f, 0.5f, rng, w, h);
  // The way the painter's hand runs, turning slowly over the canvas: marks
  // near one another lie alike, in patches, and cross where patches meet,
  // as a painter works an area at a time.
  Plane flow(w, h);
  synth::AddFbm(flow, 3, 2, 2, 1.0f, 0.5f, rng, w, h);
  // Thick-paint marks, each laid over the paint below: a raised body with
  // bristle grooves along it, thinning where the brush lifts off.
  constexpr int kMarks = 950;
  constexpr int kBox = 240;
  // A mark is drawn in a box of its own from its shape alone, and none of
  // the generator's draws depends on a drawing: a batch of marks is drawn
  // on the pool, each in its box, and the batch laid down in order.
  constexpr int kMarksPerBatch = 28;
  struct Mark {
    synth::StrokeShape s;
    int cx, cy, lo, hi;
    float level;
  };
  std::vector<Mark> batch;
  std::vector<Plane> boxes;
  for (int k = 0; k < kMarksPerBatch; ++k) boxes.emplace_back(kBox, kBox);
  for (int first = 0; first < kMarks; first += kMarksPerBatch) {
    batch.clear();
    for (int i = first; i < std::min(kMarks, first + kMarksPerBatch); ++i) {
      Mark mk;
      const int cx = rng.Below(w), cy = rng.Below(h);
      synth::StrokeShape& s = mk.s;
      s.angle = flow.At(cx, cy) * kPi + rng.Range(-0.3, 0.3);
      s.length = rng.Range(60, 150);
      s.width = rng.Range(18, 36);
      s.x0 = kBox / 2 - std::cos(s.angle) * s.length * 0.5;
      s.y0 = kBox / 2 - std::sin(s.angle) * s.length * 0.5;
      s.bend = rng.Range(-8, 8);
      s.bristles = 7 + rng.Below(7);
      s.hairWidth = 3.0;
      s.bristleContrast = 0.7;
      s.startRound = rng.Range(0.08, 0.2);
      s.dryness = rng.Range(0.05, 0.25);
      s.dryStart = rng.Range(0.55, 0.75);
      s.tailStart = 0.6;
      s.tailWidth = rng.Range(0.4, 0.7);
      s.splitTail = 0.1;
      s.edgeRag = 0.06;
      s.ink = 1.0;
      s.seed = rng.Next();
      // Only the mark's own box is cleared, painted and laid down.
      const int reach = static_cast<int>(s.length * 0.5 + s.width * 0.6 + std::fabs(s.bend)) + 3;
      mk.cx = cx;
      mk.cy = cy;
      mk.lo = std::max(0, kBox / 2 - reach);
      mk.hi = std::min(kBox - 1, kBox / 2 + reach);
      mk.level = static_cast<float>(rng.Range(0.42, 0.55));
      batch.push_back(mk);
    }
    ParallelFor(0, static_cast<int>(batch.size()), 1, [&](int a, int b) {
      for (int k = a; k < b; ++k) {
        const Mark& mk = batch[static_cast<size_t>(k)];
        Plane& mark = boxes[static_cast<size_t>(k)];
        for (int y = mk.lo; y <= mk.hi; ++y) std::fill(mark.Row(y) + mk.lo, mark.Row(y) + mk.hi + 1, 0.0f);
        synth::RenderStroke(mark, mk.s);
      }
    });
    for (size_t k = 0; k < batch.size(); ++k) {
      const Mark& mk = batch[k];
      const Plane& mark = boxes[k];
      const int lo = mk.lo, hi = mk.hi;
      const int ox = mk.cx - kBox / 2, oy = mk.cy - kBox / 2;
      const float level = mk.level;
      for (int y = lo; y <= hi; ++y) {
        const float* m = mark.Row(y);
        float* row = height.Row(Wrap(oy + y, h));
        int tx = Wrap(ox + lo, w);
        for (int x = lo; x <= hi; ++x, tx = tx + 1 == w ? 0 : tx + 1) {
          const float a = m[x];
          if (a <= 0.0f) continue;
          float& v = row[tx];
          // Fresh paint covers what is below it, thickest where the brush
          // was loaded, and is pushed up into a ridge along its edges; a thin
          // lane lets the mark below show.
          const float cover = std::min(1.0f, a * 1.4f);
          const float ridge = 4.0f * a * (1.0f - a);
          v = v * (1.0f - cover) + (level + 0.3f * a + 0.25f * ridge) * cover;
        }
      }
    }
  }
  synth::BlurWrap(height, 2);  // wet paint rounds its edges
  Plane shade = Emboss(height);
  Normalise(shade, 0.0, 16.0);
  Normalise(height, 0.0, 8.0);
  for (size_t i = 0; i < shade.v.size(); ++i) shade.v[i] += 160.0f + height.v[i];
  return synth::GreyFromLevelsExtended(shade);
}

namespace {

// The vintage effect's tile of old paper: its period, and how far past it
// the sheet's own paper takes over.
constexpr int kCornerPeriodW = 56, kCornerPeriodH = 63;
constexpr double kCornerBlend = 110.0;
// The tile's mean grey, that of the sheet's darkened corner it replaces, so
// the effect's overall tone stays; and its grain's spread.
constexpr double kCornerMean = 170.0, kCornerSpread = 4.2;

// Aged paper grain that repeats at 56 x 63: tooth at three fine scales (the
// cell counts divide the period), a faint cloudiness no larger than a
// quarter of the tile, and a few wrapped fibres too faint to show as marks.
// Nothing in it stands out from its neighbours, so repeated it reads as one
// even sheet.
Plane OldPaperCorner() {
  Rng rng(0x01D9AAu);
  const int w = kCornerPeriodW, h = kCornerPeriodH;
  Plane p(w, h);
  synth::AddFbm(p, 8, 9, 3, 1.0f, 0.6f, rng, w, h);
  synth::AddValueNoise(p, 4, 5, 0.45f, rng, w, h);
  Plane fib(w, h);
  Fibres(fib, 5, 12, 30, 0.9, 0.6, rng);
  for (size_t i = 0; i < p.v.size(); ++i) p.v[i] -= 0.5f * fib.v[i];
  Normalise(p, kCornerMean, kCornerSpread);
  synth::AddWhiteNoise(p, 1.2f, rng);
  return p;
}

}  // namespace

Bitmap MakeOldPaper() {
  constexpr int kW = 1452, kH = 1032;
  constexpr double kMean = 180.0;
  Rng rng(0x01D9A9u);
  Plane g(kW, kH);
  // Mottling at several scales, and a fine grain.
  synth::AddFbm(g, 7, 5, 7, 1.0f, 0.55f, rng, kW, kH);
  Normalise(g, 0.0, 10.0);
  synth::AddWhiteNoise(g, 2.0f, rng);
  // Stains: irregular patches, darker at their tide line. The outline's
  // raggedness varies slowly, so a quarter-size plane of it serves, read
  // with bilinear weights.
  const int rw = kW / 4 + 2, rh = kH / 4 + 2;
  Plane rag(rw, rh);
  synth::AddFbm(rag, 24, 18, 3, 0.25f, 0.5f, rng, rw, rh);
  auto ragAt = [&](int x, int y) {
    const float fx = x * 0.25f, fy = y * 0.25f;
    const int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
    const float wx = fx - ix, wy = fy - iy;
    const float top = rag.At(ix, iy) + (rag.At(ix + 1, iy) - rag.At(ix, iy)) * wx;
    const float bottom = rag.At(ix, iy + 1) + (rag.At(ix + 1, iy + 1) - rag.At(ix, iy + 1)) * wx;
    return top + (bottom - top) * wy;
  };
  auto blot = [&](double cx, double cy, double rx, double ry, double depth, double inside, double rimWidth, bool soft) {
    const int x0 = std::max(0, static_cast<int>(cx - rx * 1.4)), x1 = std::min(kW - 1, static_cast<int>(cx + rx * 1.4));
    const int y0 = std::max(0, static_cast<int>(cy - ry * 1.4)), y1 = std::min(kH - 1, static_cast<int>(cy + ry * 1.4));
    for (int y = y0; y <= y1; ++y) {
      float* row = g.Row(y);
      for (int x = x0; x <= x1; ++x) {
        const double dx = (x - cx) / rx, dy = (y - cy) / ry;
        const double r2 = dx * dx + dy * dy;
        if (r2 >= 1.8) continue;
        const double r = std::sqrt(r2) + ragAt(x, y);
        if (r >= 1.0 + rimWidth) continue;
        const double in = r < 1.0 ? inside * (soft ? 1.0 - r * r : 0.6 + 0.4 * r) : 0.0;
        const double q = (r - 1.0 + rimWidth * 0.5) / rimWidth;
        const double rim = !soft && q * q < 1.0 ? (1.0 - q * q) * (1.0 - q * q) : 0.0;
        row[x] -= static_cast<float>(depth * (in + rim));
      }
    }
  };
  for (int i = 0; i < 6; ++i) {
    // One draw a statement, the last argument's first, as the sheet was first made.
    const double soft = rng.Range(6, 14), ry = rng.Range(60, 220), rx = rng.Range(80, 260);
    const double y = rng.Uniform() * kH;
    blot(rng.Uniform() * kW, y, rx, ry, soft, 0.35, 0.1, false);
  }
  // Foxing: small, soft rust spots.
  for (int i = 0; i < 70; ++i) {
    const double r = rng.Range(3, 14);
    const double soft = rng.Range(8, 22), ry = r * rng.Range(0.7, 1.3);
    const double y = rng.Uniform() * kH;
    blot(rng.Uniform() * kW, y, r, ry, soft, 1.0, 0.1, true);
  }
  // Age darkens the sheet towards its edges.
  for (int y = 0; y < kH; ++y) {
    float* row = g.Row(y);
    const double ey = std::min(y, kH - 1 - y) / 120.0;
    for (int x = 0; x < kW; ++x) {
      const double e = std::min(std::min(x, kW - 1 - x) / 120.0, ey);
      if (e < 1.0) row[x] -= static_cast<float>(14.0 * (1.0 - e) * (1.0 - e));
    }
  }
  // Specks of dirt and faint fibres, in one plane of darkness.
  Plane marks(kW, kH);
  for (int i = 0; i < 900; ++i) {
    const double x = rng.Uniform() * kW, y = rng.Uniform() * kH;
    const double r = rng.Range(0.3, 1.6);
    const double endOpacity = rng.Range(0.3, 0.9), startOpacity = rng.Range(0.3, 0.9);
    const double y1 = y + rng.Range(-1.0, 1.0);
    synth::DrawLine(marks, x, y, x + rng.Range(-1.0, 1.0), y1, 2 * r, startOpacity, endOpacity, 0.0, 0.0, nullptr,
                    false);
  }
  Fibres(marks, 700, 20, 90, 0.9, 0.1, rng);
  for (size_t i = 0; i < g.v.size(); ++i) g.v[i] -= 70.0f * marks.v[i];
  const double m = g.Mean();
  for (float& v : g.v) v += static_cast<float>(kMean - m);
  // The top-left corner is what the vintage effect repeats over a whole
  // picture, with a period of 56 x 63: there the sheet is a tile of plain
  // paper grain of that period, without the stains, specks and darkened
  // edges that would repeat as a grid of steps and dots. It passes into
  // the rest of the sheet over some hundred pixels.
  const Plane corner = OldPaperCorner();
  for (int y = 0; y < kH; ++y) {
    float* row = g.Row(y);
    const float* tile = corner.Row(y % kCornerPeriodH);
    const double dy = std::max(0, y - kCornerPeriodH);
    if (dy > kCornerBlend) break;
    for (int x = 0; x < kW; ++x) {
      const double dx = std::max(0, x - kCornerPeriodW);
      const double t = std::min(1.0, std::sqrt(dx * dx + dy * dy) / kCornerBlend);
      if (t >= 1.0) break;
      const float keep = static_cast<float>(t * t * (3.0 - 2.0 * t));
      row[x] = tile[x % kCornerPeriodW] * (1.0f - keep) + row[x] * keep;
    }
  }
  return synth::GreyFromLevels(g);
}

}  // namespace quill
