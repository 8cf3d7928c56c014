// The frame pictures: each moulding is a cross-section profile (rounds,
// coves, slopes, flats, each of a material, some with a carved ornament
// repeating along the side) run along the four sides and mitred at the
// corners. The profile gives a height field; the picture is that field lit
// from the top left, with the grain, gilding, paint or lacquer of each part.
#include "imaging/builtin_frames.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "imaging/picture_synth.h"
#include "imaging/runtime.h"

namespace quill {

using synth::kPi;
using synth::Plane;
using synth::Rng;

namespace {

struct Rgb {
  float r, g, b;
};

enum class Mat : uint8_t { Wood, Gilt, Metal, Paint, Lacquer, Linen, Gap };
enum class Shape : uint8_t { Flat, Slope, Round, Cove, Ogee };
enum class Orn : uint8_t { None, Beads, Rope, Reeds, Leaves, EggDart };

// One part of the profile, from the outer side of the moulding inwards.
// Widths are shares of the moulding's width; heights and ornament sizes are
// in hundredths of it.
struct Segment {
  double width;
  Shape shape;
  double h0, h1;   // height at the part's outer and inner side
  double bulge;    // of a round (up) or a cove (down)
  Mat mat;
  Rgb colour;
  Orn orn = Orn::None;
  double ornAmp = 0;     // ornament height
  double ornPeriod = 0;  // ornament repeat along the side
};

struct Look {
  int W, H;
  int left, top, right, bottom;  // border widths around the window
  std::vector<Segment> profile;
  uint64_t seed;
  double wear = 0;                 // share of the raised paint worn through
  Rgb under{150, 118, 84};         // what the worn paint shows
  double rosette = 0;              // height of the carved corner rosettes (0: none)
  double grainSpacing = 7;         // distance of the wood's growth lines, pixels
  double warpLength = 320;         // how far along the side the lines drift
  double grainContrast = 0.35;
  double gloss = 0.18;             // sheen of wood and paint
};

// The light comes from the top left, in front.
constexpr double kLx = -0.45, kLy = -0.58, kLz = 0.68;

struct Vec3 {
  double x, y, z;
};
Vec3 Normalised(Vec3 v) {
  const double n = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  return {v.x / n, v.y / n, v.z / n};
}

double Frac(double v) { return v - std::floor(v); }
double Smooth(double u) { return u * u * (3 - 2 * u); }

// The profile's height at u (0..1 across the part) without its ornament.
double ShapeHeight(const Segment& s, double u) {
  const double line = s.h0 + (s.h1 - s.h0) * u;
  switch (s.shape) {
    case Shape::Flat: return s.h0;
    case Shape::Slope: return line;
    case Shape::Round: return line + s.bulge * std::sqrt(std::max(0.0, 1.0 - (2 * u - 1) * (2 * u - 1)));
    case Shape::Cove: return line - s.bulge * std::sin(kPi * u);
    case Shape::Ogee: return s.h0 + (s.h1 - s.h0) * Smooth(u) + s.bulge * std::sin(2 * kPi * u) * 0.5;
  }
  return line;
}

// A carved ornament's height at u across the part and a along it (in
// repeats of the ornament).
double OrnamentHeight(const Segment& s, double u, double a) {
  if (s.orn == Orn::None || s.ornPeriod <= 0) return 0;
  const double f = Frac(a);
  const double cu = 2 * u - 1;
  switch (s.orn) {
    case Orn::Beads: {
      const double r2 = (2 * f - 1) * (2 * f - 1) + cu * cu;
      return s.ornAmp * std::sqrt(std::max(0.0, 1.0 - r2));
    }
    case Orn::Rope: {
      const double twist = 0.5 + 0.5 * std::cos(2 * kPi * (a + u * 0.9));
      return s.ornAmp * std::pow(twist, 0.6) * std::sqrt(std::max(0.0, 1.0 - cu * cu));
    }
    case Orn::Reeds: return s.ornAmp * std::fabs(std::sin(kPi * u * 6));
    case Orn::Leaves: {
      // Overlapping leaves leaning along the side, each with a midrib and
      // veins; their neighbours' tips show between them.
      double h = 0;
      for (int k = -1; k <= 1; ++k) {
        const double df = (f - k) - 0.5 - 0.25 * cu * cu;
        // A scalloped outline: the lobes of the leaf along its length.
        const double lobes = 0.12 * (0.5 + 0.5 * std::cos(2 * kPi * df * 4)) * std::fabs(cu);
        const double e = 1.0 - (df / 0.6) * (df / 0.6) - cu * cu - lobes;
        if (e <= 0) continue;
        // The leaf curls up at its tip and has a groove along its middle.
        const double groove = 0.22 * std::exp(-(cu * cu) * 40);
        const double curl = 0.25 * std::max(0.0, df / 0.6);
        h = std::max(h, std::sqrt(e) * (1 - groove) + curl * std::sqrt(e));
      }
      return s.ornAmp * h;
    }
    case Orn::EggDart: {
      const double de = (f - 0.36) / 0.3;
      const double egg = 1.0 - de * de - cu * cu * 0.8;
      const double dd = std::fabs(f - 0.84) / 0.06 + std::fabs(cu) * 0.9;
      const double dart = std::max(0.0, 1.0 - dd) * 0.7;
      return s.ornAmp * std::max(egg > 0 ? std::sqrt(egg) : 0.0, dart);
    }
    case Orn::None: break;
  }
  return 0;
}

// A carved rosette centred on a corner's mitre: petals around a boss.
double RosetteHeight(double dx, double dy, double radius) {
  const double r = std::sqrt(dx * dx + dy * dy) / radius;
  if (r >= 1) return 0;
  const double theta = std::atan2(dy, dx);
  const double petals = 0.75 + 0.25 * (0.5 + 0.5 * std::cos(8 * theta));
  const double fall = 1 - r * r;
  const double body = fall * fall * petals * (0.8 + 0.2 * std::cos(kPi * r * 3));
  const double boss = r < 0.28 ? 0.5 * std::sqrt(1 - (r / 0.28) * (r / 0.28)) : 0;
  return body + boss;
}

// Sets a plane's mean to 0 and its spread to 1.
void Standardise(Plane& p) {
  const double m = p.Mean();
  double var = 0;
  for (float v : p.v) var += (v - m) * (v - m);
  const double sd = std::sqrt(var / std::max<size_t>(1, p.v.size()));
  const double k = sd > 1e-9 ? 1.0 / sd : 0.0;
  for (float& v : p.v) v = static_cast<float>((v - m) * k);
}

// The textures of one side of the moulding, in (along, across) pixels:
// the wood grain (0 none .. 1 a dark late-wood line), fine streaks along
// the side (pores, brushing), and a round mottle for gilding and paint.
struct SideTexture {
  Plane grain, streak, mottle;
};

SideTexture MakeSideTexture(int length, int width, double spacing, double warpLength, Rng& rng) {
  SideTexture t;
  // The growth lines run along the side, drifting slowly across it.
  Plane warp(length, width);
  synth::AddFbm(warp, std::max(2, static_cast<int>(length / warpLength)), std::max(2, width / 40), 3, 1.0f, 0.5f,
                rng, length, width);
  Standardise(warp);
  t.streak = Plane(length, width);
  synth::AddWhiteNoise(t.streak, 1.0f, rng);
  for (int y = 0; y < width; ++y) {
    float* row = t.streak.Row(y);
    float run = 0;
    for (int pass = 0; pass < 2; ++pass)
      for (int x = 0; x < length; ++x) row[x] = run = run * 0.94f + row[x] * 0.06f;
  }
  Standardise(t.streak);
  t.grain = Plane(length, width);
  const double tilt = rng.Range(-0.6, 0.6) / std::max(1, length);
  for (int y = 0; y < width; ++y) {
    const float* w = warp.Row(y);
    const float* st = t.streak.Row(y);
    float* g = t.grain.Row(y);
    for (int x = 0; x < length; ++x) {
      const double phase = y / spacing + w[x] * 0.8 + x * tilt * width / spacing;
      const double line = 0.5 + 0.5 * std::cos(2 * kPi * phase);
      const double late = std::pow(line, 5.0);
      g[x] = static_cast<float>(std::clamp(0.7 * late + 0.3 * (0.5 + 0.25 * st[x]), 0.0, 1.0));
    }
  }
  t.mottle = Plane(length, width);
  synth::AddFbm(t.mottle, std::max(2, length / 70), std::max(2, width / 70), 5, 1.0f, 0.6f, rng, length, width);
  Standardise(t.mottle);
  return t;
}

// Where a border pixel lies on the moulding.
struct Place {
  int side;     // 0 top, 1 left, 2 bottom, 3 right
  double t;     // 0 at the outer edge .. 1 at the window
  double seam;  // distance to the mitre in pixels
  int along;    // pixel along the side
  int across;   // pixel in from the outer edge
};

bool PlaceOf(const Look& k, int x, int y, Place& p) {
  if (x >= k.left && x < k.W - k.right && y >= k.top && y < k.H - k.bottom) return false;
  const double cx = x + 0.5, cy = y + 0.5;
  const double d[4] = {cy / k.top, cx / k.left, (k.H - cy) / k.bottom, (k.W - cx) / k.right};
  const int widths[4] = {k.top, k.left, k.bottom, k.right};
  int best = 0;
  for (int i = 1; i < 4; ++i)
    if (d[i] < d[best]) best = i;
  double second = 1e9;
  for (int i = 0; i < 4; ++i)
    if (i != best) second = std::min(second, d[i]);
  p.side = best;
  p.t = std::min(0.9999, d[best]);
  p.seam = (second - d[best]) * widths[best];
  p.along = best == 0 || best == 2 ? x : y;
  p.across = std::min(widths[best] - 1, static_cast<int>(p.t * widths[best]));
  return true;
}

const Segment& SegmentAt(const Look& k, double t, double& u) {
  double start = 0;
  for (const Segment& s : k.profile) {
    if (t < start + s.width || &s == &k.profile.back()) {
      u = std::clamp((t - start) / s.width, 0.0, 1.0);
      return s;
    }
    start += s.width;
  }
  u = 0;
  return k.profile.back();
}

float Clamp255(double v) { return static_cast<float>(std::clamp(v, 0.0, 255.0)); }

Bitmap PaintMoulding(const Look& k) {
  Rng rng(k.seed);
  const int W = k.W, H = k.H;
  const double unit = (k.left + k.top + k.right + k.bottom) / 4.0 / 100.0;  // pixels per profile unit
  // Each side is a piece of its own, with its own grain.
  const int widths[4] = {k.top, k.left, k.bottom, k.right};
  const int lengths[4] = {W, H, W, H};
  std::array<SideTexture, 4> tex;
  for (int i = 0; i < 4; ++i) tex[i] = MakeSideTexture(lengths[i], widths[i], k.grainSpacing, k.warpLength, rng);

  // The height field, with the window a little below the sight edge.
  const double windowHeight = (k.profile.back().h1 - 2) * unit;
  Plane height(W, H, static_cast<float>(windowHeight));
  std::vector<uint8_t> part(static_cast<size_t>(W) * H, 255);
  for (int y = 0; y < H; ++y) {
    float* row = height.Row(y);
    for (int x = 0; x < W; ++x) {
      Place p;
      if (!PlaceOf(k, x, y, p)) continue;
      double u;
      const Segment& s = SegmentAt(k, p.t, u);
      double h = ShapeHeight(s, u);
      if (s.orn != Orn::None) h += OrnamentHeight(s, u, p.along / (s.ornPeriod * unit));
      if (k.rosette > 0) {
        // The rosette sits on the mitre, at 40 % of the way in.
        const double rx = x < W / 2 ? k.left * 0.4 : W - k.right * 0.4;
        const double ry = y < H / 2 ? k.top * 0.4 : H - k.bottom * 0.4;
        h += k.rosette * RosetteHeight(x + 0.5 - rx, y + 0.5 - ry, std::min(widths[0], widths[1]) * 0.62);
      }
      row[x] = static_cast<float>(h * unit);
      part[static_cast<size_t>(y) * W + x] = static_cast<uint8_t>(&s - k.profile.data());
    }
  }
  // Recesses catch less light: the field against its blur.
  Plane blurred = height;
  synth::BlurClamp(blurred, std::max(2, static_cast<int>(unit * 3)));

  const Vec3 light = Normalised({kLx, kLy, kLz});
  const Vec3 half = Normalised({light.x, light.y, light.z + 1});
  Bitmap out(W, H);
  for (int y = 0; y < H; ++y) {
    const float* row = height.Row(y);
    const float* up = height.Row(std::max(0, y - 1));
    const float* down = height.Row(std::min(H - 1, y + 1));
    const float* blur = blurred.Row(y);
    uint8_t* o = out.ScanLine(y);
    for (int x = 0; x < W; ++x, o += 3) {
      const uint8_t idx = part[static_cast<size_t>(y) * W + x];
      if (idx == 255) {
        o[0] = o[1] = o[2] = 255;
        continue;
      }
      Place p;
      PlaceOf(k, x, y, p);
      const Segment& s = k.profile[idx];
      const double gx = (row[std::min(W - 1, x + 1)] - row[std::max(0, x - 1)]) * 0.5;
      const double gy = (down[x] - up[x]) * 0.5;
      const Vec3 n = Normalised({-gx, -gy, 1});
      const double lambert = std::max(0.0, n.x * light.x + n.y * light.y + n.z * light.z);
      const double diffuse = lambert / light.z;  // 1 on a flat part
      const double facing = std::max(0.0, n.x * half.x + n.y * half.y + n.z * half.z);
      const double depth = (blur[x] - row[x]) / std::max(1.0, unit);
      const double ao = std::clamp(1.0 - depth * 0.09, 0.45, 1.0);
      const double convex = std::clamp(-depth * 0.3, 0.0, 1.0);
      const SideTexture& tx = tex[p.side];
      const int along = std::min(lengths[p.side] - 1, p.along);
      const double grain = tx.grain.At(along, p.across);
      const double streak = tx.streak.At(along, p.across);
      const double mottle = tx.mottle.At(along, p.across);
      Rgb c = s.colour;
      double r, g, b;
      switch (s.mat) {
        case Mat::Wood: {
          const double a = (1 - k.grainContrast * grain) * (1 + 0.035 * mottle);
          const double shade = (0.28 + 0.78 * diffuse) * ao;
          const double sheen = std::pow(facing, 24) * k.gloss * 255;
          r = c.r * a * shade + sheen;
          g = c.g * a * shade + sheen * 0.95;
          b = c.b * a * shade + sheen * 0.85;
          break;
        }
        case Mat::Gilt: {
          // Burnished gold: deep olive-brown in the shade, the gold itself
          // in the half-light, pale where it catches the light; the red
          // bole shows in the recesses and where the gilding is rubbed.
          const double v = std::clamp(0.1 + 0.72 * std::pow(diffuse, 1.6) * ao, 0.0, 1.3);
          const double shine = std::pow(facing, 14) * 0.35 + std::pow(facing, 70) * 0.6;
          const double dark = std::clamp(1.0 - v * 1.6, 0.0, 1.0);
          const double pale = std::clamp((v - 0.75) * 1.3, 0.0, 0.8);
          const double patina = 1 + 0.05 * mottle;
          double gr = ((c.r * (1 - dark) + 70 * dark) * (1 - pale) + 250 * pale) * v * patina;
          double gg = ((c.g * (1 - dark) + 52 * dark) * (1 - pale) + 232 * pale) * v * patina;
          double gb = ((c.b * (1 - dark) + 26 * dark) * (1 - pale) + 180 * pale) * v * patina;
          const double bole = std::clamp((1 - ao) * 1.4 + std::max(0.0, mottle - 1.6) * 0.3, 0.0, 0.7);
          gr = gr * (1 - bole) + 120 * bole * v;
          gg = gg * (1 - bole) + 52 * bole * v;
          gb = gb * (1 - bole) + 30 * bole * v;
          r = gr + shine * 245;
          g = gg + shine * 225;
          b = gb + shine * 165;
          break;
        }
        case Mat::Metal: {
          const double brushed = 1 + 0.05 * streak;
          const double shade = (0.3 + 0.75 * diffuse) * ao * brushed;
          const double shine = std::pow(facing, 30) * 0.55 * 255;
          r = c.r * shade + shine;
          g = c.g * shade + shine;
          b = c.b * shade + shine * 1.02;
          break;
        }
        case Mat::Paint: {
          const bool worn = k.wear > 0 && convex + mottle * 0.3 > 1.0 - k.wear;
          const Rgb base = worn ? k.under : c;
          const double a = (1 + 0.012 * mottle + 0.01 * streak) * (worn ? 1 - 0.35 * grain : 1.0);
          const double shade = (0.3 + 0.75 * diffuse) * ao;
          const double sheen = std::pow(facing, 20) * k.gloss * 255;
          r = base.r * a * shade + sheen;
          g = base.g * a * shade + sheen;
          b = base.b * a * shade + sheen;
          break;
        }
        case Mat::Lacquer: {
          const double shade = (0.35 + 0.7 * diffuse) * ao;
          const double shine = (std::pow(facing, 60) * 0.9 + std::pow(facing, 8) * 0.12) * 255;
          r = c.r * shade + shine;
          g = c.g * shade + shine;
          b = c.b * shade + shine;
          break;
        }
        case Mat::Linen: {
          const double weave = std::sin(x * 2.1) * std::sin(y * 2.3) * 0.6 + streak * 0.4;
          const double a = (1 + 0.03 * weave) * (1 + 0.01 * mottle);
          const double shade = 0.55 + 0.45 * diffuse;
          r = c.r * a * shade;
          g = c.g * a * shade;
          b = c.b * a * shade;
          break;
        }
        case Mat::Gap:
        default: {
          const double shade = 0.7 + 0.3 * diffuse;
          r = c.r * shade;
          g = c.g * shade;
          b = c.b * shade;
          break;
        }
      }
      // The mitre joint and the outer edge show as fine dark lines.
      double edge = 1.0;
      if (p.seam < 0.8) edge *= 0.72;
      if (p.t * widths[p.side] < 1.5) edge *= 0.6;
      const double grainOfPhoto = (rng.Uniform() - 0.5) * 3.0;
      o[2] = static_cast<uint8_t>(Clamp255(r * edge + grainOfPhoto));
      o[1] = static_cast<uint8_t>(Clamp255(g * edge + grainOfPhoto));
      o[0] = static_cast<uint8_t>(Clamp255(b * edge + grainOfPhoto));
    }
  }
  return out;
}

// The rebate at the sight edge: a narrow dark gap between moulding and
// picture, so the window ends on a dark line.
Segment Gap(double width, Rgb colour = {44, 38, 34}) { return {width, Shape::Flat, 0, 0, 0, Mat::Gap, colour}; }

}  // namespace

Bitmap MakeFrame1() {
  const Rgb pewter{150, 150, 154}, dark{122, 122, 128};
  return PaintMoulding({1500, 1125, 190, 168, 190, 168,
                        {{0.12, Shape::Round, 2, 14, 4, Mat::Metal, pewter},
                         {0.43, Shape::Flat, 14, 14, 0, Mat::Metal, pewter, Orn::Reeds, 2.5, 1},
                         {0.18, Shape::Cove, 14, 8, 3, Mat::Metal, dark},
                         {0.17, Shape::Round, 8, 8, 5, Mat::Metal, {162, 162, 168}},
                         {0.07, Shape::Slope, 8, 2, 0, Mat::Metal, {112, 112, 118}},
                         Gap(0.03)},
                        0xF1A0E1u});
}

Bitmap MakeFrame2() {
  const Rgb oak{178, 130, 80};
  Look k{1500, 1125, 170, 150, 170, 150,
         {{0.55, Shape::Round, 0, 18, 10, Mat::Wood, oak},
          {0.25, Shape::Flat, 18, 18, 0, Mat::Wood, oak},
          {0.12, Shape::Cove, 18, 6, 3, Mat::Wood, {166, 120, 74}},
          {0.05, Shape::Slope, 6, 2, 0, Mat::Wood, {140, 98, 60}},
          Gap(0.03)},
         0xF2A0E2u};
  k.grainContrast = 0.32;
  k.grainSpacing = 8;
  return PaintMoulding(k);
}

Bitmap MakeFrame3() {
  const Rgb gold{196, 152, 70};
  return PaintMoulding({1500, 1125, 230, 200, 230, 200,
                        {{0.12, Shape::Round, 0, 10, 4, Mat::Gilt, gold},
                         {0.16, Shape::Cove, 10, 16, 4, Mat::Gilt, gold},
                         {0.30, Shape::Round, 16, 16, 5, Mat::Gilt, gold, Orn::Leaves, 7, 20},
                         {0.07, Shape::Flat, 13, 13, 0, Mat::Gilt, gold},
                         {0.14, Shape::Flat, 11, 11, 0, Mat::Gilt, gold, Orn::Beads, 5, 8},
                         {0.17, Shape::Slope, 11, 3, 0, Mat::Gilt, {204, 160, 72}},
                         Gap(0.04)},
                        0xF3A0E3u});
}

Bitmap MakeFrame4() {
  const Rgb walnut{98, 64, 42};
  Look k{1500, 1125, 200, 175, 200, 175,
         {{0.15, Shape::Round, 0, 12, 4, Mat::Wood, walnut},
          {0.43, Shape::Cove, 12, 8, 6, Mat::Wood, walnut},
          {0.15, Shape::Round, 8, 10, 3, Mat::Wood, {104, 68, 44}},
          {0.12, Shape::Round, 6, 6, 4, Mat::Gilt, {206, 162, 72}},
          {0.12, Shape::Slope, 6, 2, 0, Mat::Gilt, {196, 154, 70}},
          Gap(0.03)},
         0xF4A0E4u};
  k.gloss = 0.3;
  return PaintMoulding(k);
}

Bitmap MakeFrame5() {
  const Rgb black{30, 30, 33}, linen{222, 214, 190};
  Look k{1500, 1125, 210, 185, 210, 185,
         {{0.06, Shape::Round, 0, 12, 2, Mat::Lacquer, black},
          {0.18, Shape::Flat, 12, 12, 0, Mat::Paint, black},
          {0.06, Shape::Slope, 12, 4, 0, Mat::Paint, {26, 26, 28}},
          {0.62, Shape::Flat, 2, 2, 0, Mat::Linen, linen},
          {0.06, Shape::Slope, 2, 0, 0, Mat::Linen, {228, 220, 196}},
          Gap(0.02, {122, 114, 96})},
         0xF5A0E5u};
  k.gloss = 0.08;
  return PaintMoulding(k);
}

Bitmap MakeFrame6() {
  const Rgb sage{126, 138, 118};
  Look k{2551, 1945, 400, 350, 400, 350,
         {{0.10, Shape::Round, 0, 12, 4, Mat::Paint, sage},
          {0.20, Shape::Flat, 14, 14, 0, Mat::Paint, sage, Orn::EggDart, 5, 14},
          {0.20, Shape::Cove, 14, 10, 5, Mat::Paint, {118, 130, 110}},
          {0.25, Shape::Round, 10, 10, 4, Mat::Paint, sage, Orn::Leaves, 5, 18},
          {0.10, Shape::Flat, 8, 8, 0, Mat::Paint, sage, Orn::Beads, 4, 6},
          {0.12, Shape::Slope, 8, 2, 0, Mat::Paint, {116, 128, 108}},
          Gap(0.03)},
         0xF6A0E6u};
  k.wear = 0.3;
  k.under = {168, 146, 104};
  return PaintMoulding(k);
}

Bitmap MakeFrame7() {
  const Rgb blueGrey{112, 128, 142};
  Look k{892, 600, 92, 72, 92, 72,
         {{0.30, Shape::Round, 0, 14, 5, Mat::Paint, blueGrey},
          {0.35, Shape::Flat, 14, 14, 0, Mat::Paint, blueGrey},
          {0.20, Shape::Cove, 14, 6, 3, Mat::Paint, {104, 120, 134}},
          {0.12, Shape::Slope, 6, 2, 0, Mat::Paint, {98, 112, 126}},
          Gap(0.03)},
         0xF7A0E7u};
  k.wear = 0.55;
  k.under = {142, 104, 70};
  k.grainSpacing = 6;
  return PaintMoulding(k);
}

Bitmap MakeFrame8() {
  Look k{799, 598, 85, 68, 85, 68,
         {{0.85, Shape::Round, 0, 10, 16, Mat::Paint, {132, 132, 130}},
          {0.12, Shape::Slope, 10, 2, 0, Mat::Paint, {116, 116, 114}},
          Gap(0.03)},
         0xF8A0E8u};
  k.gloss = 0.35;
  return PaintMoulding(k);
}

Bitmap MakeFrame9() {
  const Rgb pine{206, 166, 112};
  Look k{799, 598, 70, 58, 70, 58,
         {{0.15, Shape::Slope, 0, 10, 0, Mat::Wood, pine},
          {0.60, Shape::Flat, 10, 10, 0, Mat::Wood, pine},
          {0.22, Shape::Slope, 10, 3, 0, Mat::Wood, {196, 156, 104}},
          Gap(0.03)},
         0xF9A0E9u};
  k.grainSpacing = 11;
  k.grainContrast = 0.4;
  return PaintMoulding(k);
}

Bitmap MakeFrame10() {
  const Rgb mahogany{104, 48, 34}, gold{210, 164, 72};
  Look k{1800, 1453, 240, 255, 240, 255,
         {{0.10, Shape::Round, 0, 12, 3, Mat::Wood, mahogany},
          {0.35, Shape::Ogee, 12, 20, 2, Mat::Wood, mahogany},
          {0.20, Shape::Cove, 20, 10, 4, Mat::Wood, {114, 50, 34}},
          {0.18, Shape::Round, 10, 10, 3, Mat::Gilt, gold, Orn::Leaves, 4, 12},
          {0.14, Shape::Slope, 10, 2, 0, Mat::Gilt, gold},
          Gap(0.03)},
         0xFAA0EAu};
  k.gloss = 0.32;
  return PaintMoulding(k);
}

Bitmap MakeFrame11() {
  const Rgb white{226, 226, 222};
  Look k{1796, 1496, 210, 230, 210, 230,
         {{0.06, Shape::Round, 0, 10, 2, Mat::Paint, white},
          {0.70, Shape::Flat, 10, 10, 0, Mat::Paint, white},
          {0.14, Shape::Slope, 10, 4, 0, Mat::Paint, {228, 228, 224}},
          {0.07, Shape::Flat, 3, 3, 0, Mat::Paint, {124, 124, 122}},
          Gap(0.03)},
         0xFBA0EBu};
  k.gloss = 0.12;
  return PaintMoulding(k);
}

Bitmap MakeFrame12() {
  const Rgb gold{200, 156, 72};
  Look k{1800, 1475, 300, 290, 300, 290,
         {{0.12, Shape::Round, 0, 14, 5, Mat::Gilt, gold, Orn::Beads, 3, 6},
          {0.14, Shape::Cove, 14, 10, 4, Mat::Gilt, gold},
          {0.32, Shape::Round, 10, 14, 8, Mat::Gilt, gold, Orn::Leaves, 8, 26},
          {0.10, Shape::Round, 12, 12, 3, Mat::Gilt, gold, Orn::Rope, 3, 6},
          {0.10, Shape::Cove, 12, 8, 3, Mat::Gilt, gold},
          {0.19, Shape::Slope, 8, 2, 0, Mat::Gilt, {208, 164, 74}},
          Gap(0.03)},
         0xFCA0ECu};
  k.rosette = 18;
  return PaintMoulding(k);
}

Bitmap MakeFrame13() {
  Look k{1800, 1514, 230, 240, 230, 240,
         {{0.05, Shape::Round, 0, 8, 2, Mat::Wood, {124, 116, 104}},
          {0.92, Shape::Flat, 8, 8, 0, Mat::Wood, {132, 124, 112}},
          Gap(0.03)},
         0xFDA0EDu};
  k.grainContrast = 0.45;
  k.grainSpacing = 7;
  k.warpLength = 700;
  k.gloss = 0.03;
  return PaintMoulding(k);
}

Bitmap MakeFrame14() {
  const Rgb black{22, 22, 25};
  Look k{1800, 1466, 220, 230, 220, 230,
         {{0.10, Shape::Round, 0, 14, 3, Mat::Lacquer, black},
          {0.50, Shape::Flat, 14, 14, 0, Mat::Lacquer, black},
          {0.15, Shape::Slope, 14, 8, 0, Mat::Lacquer, black},
          {0.12, Shape::Round, 8, 8, 4, Mat::Metal, {186, 186, 192}},
          {0.10, Shape::Slope, 8, 2, 0, Mat::Lacquer, black},
          Gap(0.03)},
         0xFEA0EEu};
  return PaintMoulding(k);
}

Bitmap MakeTransparentFrame() {
  constexpr int kW = 1500, kH = 1516;
  // The print lies a little up and left of the picture's middle, so its
  // shadow falls to the bottom right; its white border surrounds a window
  // that is fully transparent.
  constexpr double kPrintLeft = 60, kPrintTop = 56, kPrintRight = kW - 84, kPrintBottom = kH - 88;
  constexpr double kBorder = 86, kShadowOffset = 14, kShadowSoftness = 22;
  Rng rng(0xC0570Fu);
  Plane paper(kW, kH);
  synth::AddFbm(paper, 12, 12, 4, 1.0f, 0.5f, rng, kW, kH);
  Bitmap out(kW, kH, PixelFormat::pf32bit);
  for (int y = 0; y < kH; ++y) {
    uint8_t* o = out.ScanLine(y);
    for (int x = 0; x < kW; ++x, o += 4) {
      const double cx = x + 0.5, cy = y + 0.5;
      const bool onPrint = cx >= kPrintLeft && cx < kPrintRight && cy >= kPrintTop && cy < kPrintBottom;
      const bool inWindow = cx >= kPrintLeft + kBorder && cx < kPrintRight - kBorder &&
                            cy >= kPrintTop + kBorder && cy < kPrintBottom - kBorder;
      if (inWindow) {
        o[0] = o[1] = o[2] = o[3] = 0;
        continue;
      }
      if (onPrint) {
        // Warm, faintly mottled photo paper, a shade darker near its cut
        // edge and along the picture's edge.
        const double edge = std::min({cx - kPrintLeft, kPrintRight - cx, cy - kPrintTop, kPrintBottom - cy});
        const double inner = std::min({std::fabs(cx - (kPrintLeft + kBorder)), std::fabs(kPrintRight - kBorder - cx),
                                       std::fabs(cy - (kPrintTop + kBorder)), std::fabs(kPrintBottom - kBorder - cy)});
        const double shade = 1.0 - 0.06 * std::exp(-edge / 3.0) - 0.05 * std::exp(-inner / 2.0);
        const double m = 1.0 + 0.012 * paper.At(x, y);
        o[2] = static_cast<uint8_t>(Clamp255(246 * shade * m));
        o[1] = static_cast<uint8_t>(Clamp255(243 * shade * m));
        o[0] = static_cast<uint8_t>(Clamp255(234 * shade * m));
        o[3] = 255;
        continue;
      }
      // The soft shadow of the print on what lies under it.
      const double sx = std::max({kPrintLeft + kShadowOffset - cx, 0.0, cx - (kPrintRight + kShadowOffset)});
      const double sy = std::max({kPrintTop + kShadowOffset - cy, 0.0, cy - (kPrintBottom + kShadowOffset)});
      const double dist = std::sqrt(sx * sx + sy * sy);
      const double a = 0.55 * std::exp(-(dist * dist) / (2 * kShadowSoftness * kShadowSoftness));
      o[0] = o[1] = o[2] = 0;  // premultiplied black
      o[3] = static_cast<uint8_t>(std::lround(255 * a));
    }
  }
  return out;
}

const Bitmap& BuiltinTransparentFrame() {
  static const Bitmap picture = MakeTransparentFrame();
  return picture;
}

const std::vector<BuiltinPicture>& BuiltinFramePictures() {
  using namespace rt;
  static const std::vector<BuiltinPicture> pictures = {
      {"Form5.Frame1", &Form5.Frame1, MakeFrame1},    {"Form5.Frame2", &Form5.Frame2, MakeFrame2},
      {"Form5.Frame3", &Form5.Frame3, MakeFrame3},    {"Form5.Frame4", &Form5.Frame4, MakeFrame4},
      {"Form5.Frame5", &Form5.Frame5, MakeFrame5},    {"Form5.Frame6", &Form5.Frame6, MakeFrame6},
      {"Form5.Frame7", &Form5.Frame7, MakeFrame7},    {"Form5.Frame8", &Form5.Frame8, MakeFrame8},
      {"Form5.Frame9", &Form5.Frame9, MakeFrame9},    {"Form5.Frame10", &Form5.Frame10, MakeFrame10},
      {"Form5.Frame11", &Form5.Frame11, MakeFrame11}, {"Form5.frame12", &Form5.frame12, MakeFrame12},
      {"Form5.frame13", &Form5.frame13, MakeFrame13}, {"Form5.frame14", &Form5.frame14, MakeFrame14},
      {"Form1.TransparentFrame", &Form1.TransparentFrame, MakeTransparentFrame},
  };
  return pictures;
}

}  // namespace quill
