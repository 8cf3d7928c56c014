// Pencil and ink pictures: the pencil strip, the pencil shading patch, the
// two pencil strokes, the pencil-shading sheet and the ink-hatching sheet.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <utility>
#include <vector>

#include "imaging/builtin_pictures.h"
#include "imaging/picture_synth.h"

namespace quill {

using synth::kPi;
using synth::Plane;
using synth::Rng;

namespace {

constexpr double kDeg = kPi / 180.0;

inline int WrapTile(int i, int n) {
  i %= n;
  return i < 0 ? i + n : i;
}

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

// ---- Pen hatching for the ink tiles ----

// One family of hatch lines: their direction (degrees, 0 = horizontal,
// positive turns downwards), the mean spacing of the finished family and
// the pen's mean width.
struct InkFamily {
  double angle, spacing, width;
};

// One pen stroke: a polyline in tile coordinates (it may run past the
// tile's edges; it wraps), with the pen's half width and ink at each point.
struct InkStroke {
  std::vector<double> x, y, half, ink;
};

// One hatch line: the strokes that draw it, end to end with small gaps and
// overlaps.
struct InkLine {
  std::vector<InkStroke> strokes;
};

int Gcd(int a, int b) {
  a = std::abs(a);
  b = std::abs(b);
  while (b) {
    const int t = a % b;
    a = b;
    b = t;
  }
  return a;
}

// The lines of one family across a W x H tile. Every line is a level line
// a x / W + b y / H = c (mod 1) with coprime integers a and b: on the tile
// (a torus) that is one closed curve, so strokes along it wrap without a
// seam, and any set of offsets c repeats. The offsets are the family's even
// spacing with a hand's unevenness; the lines come in an order that halves
// the gaps step by step, so any first share of them is spread over the
// tile. Each line wavers gently along its length, and its strokes differ
// in length, weight, ink and bow.
std::vector<InkLine> InkFamilyLines(const InkFamily& fam, int W, int H, Rng& rng) {
  const double th = fam.angle * kDeg;
  const double nx = -std::sin(th), ny = std::cos(th);
  // A coarse period along the normal (14 to 32 pixels) with coprime a and
  // b, the one nearest the wanted direction.
  int a = 0, b = 1;
  double best = 1e9;
  for (int ta = -W / 8; ta <= W / 8; ++ta)
    for (int tb = -H / 8; tb <= H / 8; ++tb) {
      if (Gcd(ta, tb) != 1) continue;
      const double tx = static_cast<double>(ta) / W, ty = static_cast<double>(tb) / H;
      const double period = 1.0 / std::sqrt(tx * tx + ty * ty);
      if (period < 14.0 || period > 32.0) continue;
      const double miss = 1.0 - (tx * nx + ty * ny) * period;  // 1 - cos of the angle off
      if (miss < best) {
        best = miss;
        a = ta;
        b = tb;
      }
    }
  const double gx = static_cast<double>(a) / W, gy = static_cast<double>(b) / H;
  const double g = std::sqrt(gx * gx + gy * gy);
  const double dx = -gy / g, dy = gx / g;       // along the lines
  const double ux = gx / g, uy = gy / g;        // across them
  const double length = static_cast<double>(W) * H * g;  // of the closed curve
  const int count = std::max(1, static_cast<int>(std::lround(1.0 / g / fam.spacing)));
  // Offsets: even, each moved by up to a quarter of the spacing.
  std::vector<double> offset(static_cast<size_t>(count));
  for (int j = 0; j < count; ++j) offset[static_cast<size_t>(j)] = (j + rng.Range(-0.25, 0.25)) / count;
  // Order: the radical inverse in base 2 of 0, 1, 2, ... picks the line
  // nearest its position; lines already taken are skipped.
  std::vector<int> order;
  std::vector<bool> taken(static_cast<size_t>(count), false);
  for (uint32_t i = 0; static_cast<int>(order.size()) < count; ++i) {
    uint32_t r = i, inv = 0;
    for (int bit = 0; bit < 16; ++bit, r >>= 1) inv = (inv << 1) | (r & 1u);
    int j = static_cast<int>(inv / 65536.0 * count);
    for (int step = 0; step < count && taken[static_cast<size_t>(j)]; ++step) j = (j + 1) % count;
    if (!taken[static_cast<size_t>(j)]) {
      taken[static_cast<size_t>(j)] = true;
      order.push_back(j);
    }
  }
  const double shift = rng.Uniform();
  std::vector<InkLine> out;
  out.reserve(static_cast<size_t>(count));
  for (int j : order) {
    InkLine line;
    // A point of the line, and its waver: a few slow swings whose periods
    // divide the curve's length, so the waver closes on itself too.
    const double c = offset[static_cast<size_t>(j)] + shift;
    const double ox = ux * c / g, oy = uy * c / g;
    double amp[3], freq[3], phase[3];
    for (int m = 0; m < 3; ++m) {
      freq[m] = std::max(1.0, std::round(length / rng.Range(25.0 + 30.0 * m, 60.0 + 60.0 * m)));
      amp[m] = rng.Range(0.08, 0.25);
      phase[m] = rng.Range(0, 2 * kPi);
    }
    auto waver = [&](double s) {
      double v = 0;
      for (int m = 0; m < 3; ++m) v += amp[m] * std::sin(2 * kPi * freq[m] * s / length + phase[m]);
      return v;
    };
    const double start = rng.Uniform() * length;
    for (double s = 0; s < length - 8.0;) {
      const double len = std::min(rng.Range(16.0, 45.0), length - s - 2.0);
      InkStroke st;
      const double weight = fam.width * rng.Range(0.75, 1.3);
      const double ink = rng.Range(0.8, 0.98);
      const double bow = rng.Gauss() * 0.3, side = rng.Gauss() * 0.15;
      const double turn = rng.Range(-0.008, 0.008);  // radians off the line
      const int steps = std::max(2, static_cast<int>(len / 2.5));
      for (int i = 0; i <= steps; ++i) {
        const double t = static_cast<double>(i) / steps, along = start + s + t * len;
        const double across = waver(along) + side + bow * 4.0 * t * (1.0 - t) + turn * (t - 0.5) * len;
        st.x.push_back(ox + dx * along + ux * across);
        st.y.push_back(oy + dy * along + uy * across);
        // The nib touches down, runs at full weight and lifts a little
        // thinner than it started.
        const double e = t * len, rest = (1.0 - t) * len;
        const double taper = std::min({1.0, 0.45 + 0.55 * e / 4.0, 0.3 + 0.7 * rest / 6.0});
        st.half.push_back(0.5 * weight * taper);
        st.ink.push_back(ink * std::min(1.0, 0.6 + 0.4 * e / 3.0));
      }
      line.strokes.push_back(std::move(st));
      s += len + rng.Range(-1.5, 4.0);
    }
    out.push_back(std::move(line));
  }
  return out;
}

// Lays one pen stroke over the tile's darkness with Over. The stroke is
// first drawn into a scratch plane of its own box, each pixel taking the
// strongest of its segments, so the joints of the polyline do not ink twice.
// Returns how much the tile's darkness sum grew.
double LayPenStroke(Plane& d, const InkStroke& s, Plane& scratch) {
  double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
  for (size_t i = 0; i < s.x.size(); ++i) {
    x0 = std::min(x0, s.x[i]);
    y0 = std::min(y0, s.y[i]);
    x1 = std::max(x1, s.x[i]);
    y1 = std::max(y1, s.y[i]);
  }
  const int bx = static_cast<int>(std::floor(x0)) - 3, by = static_cast<int>(std::floor(y0)) - 3;
  const int bw = static_cast<int>(std::ceil(x1)) + 4 - bx, bh = static_cast<int>(std::ceil(y1)) + 4 - by;
  if (scratch.w < bw || scratch.h < bh) scratch = Plane(std::max(bw, scratch.w), std::max(bh, scratch.h));
  for (int y = 0; y < bh; ++y) std::fill(scratch.Row(y), scratch.Row(y) + bw, 0.0f);
  for (size_t i = 0; i + 1 < s.x.size(); ++i) {
    const double ax = s.x[i] - bx, ay = s.y[i] - by, ex = s.x[i + 1] - bx, ey = s.y[i + 1] - by;
    const double vx = ex - ax, vy = ey - ay, l2 = std::max(1e-9, vx * vx + vy * vy);
    const double reach = std::max(s.half[i], s.half[i + 1]) + 1.0;
    const int xa = std::max(0, static_cast<int>(std::floor(std::min(ax, ex) - reach)));
    const int xb = std::min(bw - 1, static_cast<int>(std::ceil(std::max(ax, ex) + reach)));
    const int ya = std::max(0, static_cast<int>(std::floor(std::min(ay, ey) - reach)));
    const int yb = std::min(bh - 1, static_cast<int>(std::ceil(std::max(ay, ey) + reach)));
    for (int y = ya; y <= yb; ++y) {
      float* row = scratch.Row(y);
      for (int x = xa; x <= xb; ++x) {
        const double px = x - ax, py = y - ay;
        const double t = std::clamp((px * vx + py * vy) / l2, 0.0, 1.0);
        const double qx = px - t * vx, qy = py - t * vy;
        const double half = s.half[i] + (s.half[i + 1] - s.half[i]) * t;
        const double cover = std::clamp(half + 0.5 - std::sqrt(qx * qx + qy * qy), 0.0, 1.0);
        const float a = static_cast<float>(cover * (s.ink[i] + (s.ink[i + 1] - s.ink[i]) * t));
        row[x] = std::max(row[x], a);
      }
    }
  }
  double added = 0.0;
  for (int y = 0; y < bh; ++y) {
    float* out = d.Row(WrapTile(by + y, d.h));
    const float* in = scratch.Row(y);
    for (int x = 0; x < bw; ++x) {
      if (in[x] <= 0.0f) continue;
      float& v = out[WrapTile(bx + x, d.w)];
      const float before = v;
      synth::Over(v, in[x]);
      added += v - before;
    }
  }
  return added;
}

// A copy of a tile's darkness whose every column and every row has the
// tile's mean: each is scaled towards it (twice over, rows after columns).
// Random stroke weights and gaps leave single columns and rows of a tile
// darker or lighter than their neighbours; repeated over a picture that
// would show as faint stripes, and at a picture's last column or row as a
// line of its own. A stroke's ink changes by a few percent along it.
Plane EvenedOut(const Plane& d) {
  Plane e = d;
  const double mean = e.Mean();
  if (mean <= 0.0) return e;
  for (int pass = 0; pass < 2; ++pass) {
    for (int x = 0; x < e.w; ++x) {
      double sum = 0;
      for (int y = 0; y < e.h; ++y) sum += e.At(x, y);
      const float k = static_cast<float>(sum > 0 ? mean * e.h / sum : 1.0);
      for (int y = 0; y < e.h; ++y) e.At(x, y) = std::min(1.0f, e.At(x, y) * k);
    }
    for (int y = 0; y < e.h; ++y) {
      float* row = e.Row(y);
      double sum = 0;
      for (int x = 0; x < e.w; ++x) sum += row[x];
      const float k = static_cast<float>(sum > 0 ? mean * e.w / sum : 1.0);
      for (int x = 0; x < e.w; ++x) row[x] = std::min(1.0f, row[x] * k);
    }
  }
  return e;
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

// Box blur of every row of radius r along the row, clamped at its ends.
void SoftenRows(Plane& d, int r) {
  std::vector<float> row(static_cast<size_t>(d.w));
  for (int y = 0; y < d.h; ++y) {
    float* p = d.Row(y);
    std::copy(p, p + d.w, row.begin());
    for (int x = 0; x < d.w; ++x) {
      double sum = 0;
      for (int i = -r; i <= r; ++i) sum += row[static_cast<size_t>(std::clamp(x + i, 0, d.w - 1))];
      p[x] = static_cast<float>(sum / (2 * r + 1));
    }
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
  constexpr int kStripSoften = 3;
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
  // The sketch reads a strip row as a table, tone by tone: neighbouring
  // pixels of a similar tone take neighbouring columns. Crisp hatch lines
  // there jump from black to paper between columns and sprinkle the
  // drawing with salt and pepper; graphite shading varies smoothly along a
  // row, so the row is softened along its length (the rows keep their
  // differences, which the sketch lays down as short strokes).
  SoftenRows(d, kStripSoften);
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
  // The oil pastel stamps this patch shrunk to 10 to 200 pixels, so it is
  // drawn as a waxy stick leaves it, in marks that survive the shrinking: a
  // dense body streaked along its length where the wax drags in lanes, pits
  // where the paper's tooth stands highest, and a rim that breaks up on the
  // tooth where the stick pressed lightly. Fine graphite lines would only
  // shrink into a speckled blur.
  Plane streak(kSide, kSide);
  synth::AddValueNoise(streak, 36, 5, 1.0f, rng, kSide, kSide);
  synth::AddValueNoise(streak, 90, 12, 0.4f, rng, kSide, kSide);
  Plane tooth(kSide, kSide);
  synth::AddValueNoise(tooth, 70, 70, 1.0f, rng, kSide, kSide);
  synth::AddValueNoise(tooth, 160, 160, 0.5f, rng, kSide, kSide);
  // The patch: an elongated, slightly leaning outline of about 160 x 460
  // with a ragged rim; outside it the field stays pure white.
  Plane rag(kSide, kSide);
  synth::AddFbm(rag, 8, 8, 4, 0.08f, 0.5f, rng, kSide, kSide);
  Plane d(kSide, kSide);
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) {
      const double yy = (y - 250.0) / 218.0;
      const double lean = 12.0 * yy;
      const double xx = (x - 250.0 - lean) / 80.0;
      // A rounded, slab-like outline: (x^4 + y^4)^(1/4).
      const double x2 = xx * xx, y2 = yy * yy;
      const double r = std::sqrt(std::sqrt(x2 * x2 + y2 * y2)) + rag.At(x, y);
      const float m = r < 0.94 ? 1.0f : (r > 1.0 ? 0.0f : static_cast<float>((1.0 - r) / 0.06));
      const float pressure = static_cast<float>(std::clamp((1.0 - r) / 0.2, 0.0, 1.0));
      const float t = std::clamp(0.5f + 0.5f * tooth.At(x, y), 0.0f, 1.0f);
      const float body = 0.84f + 0.14f * streak.At(x, y) - 0.5f * SmoothRamp(0.8, 0.97, t);
      const float rim = std::clamp((pressure * 2.0f - t * 0.9f) * 3.0f, 0.0f, 1.0f);
      d.At(x, y) = std::clamp(body, 0.0f, 1.0f) * rim * m;
    }
  }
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
  // Tiles strictly lighter from the densest cross-hatching to almost blank
  // paper. Every tile holds the strokes of the lighter ones and more, so the
  // sketch's mix of two neighbouring tiles reads as hatching filling in, not
  // as two patterns laid over each other.
  constexpr double kMeans[9] = {40, 66, 92, 118, 144, 170, 196, 220, 243};
  Rng rng(0x1A4Cu);
  // The hand's order: one diagonal thinned out first, its cross coming in
  // while the first fills up, then a flat and an upright family. Angles stay off 45 degrees and
  // off each other's mirror, spacings differ, so crossings never line up
  // into a grid.
  const InkFamily families[] = {
      {-52, 3.0, 1.3}, {38, 3.2, 1.2}, {-9, 3.3, 1.15}, {80, 3.0, 1.25},
  };
  std::vector<InkLine> lines[std::size(families)];
  for (size_t f = 0; f < std::size(families); ++f) lines[f] = InkFamilyLines(families[f], kCellW, kCellH, rng);
  // Stages: (family, share of its lines drawn once the stage is done).
  const std::pair<int, double> stages[] = {{0, 0.55}, {1, 0.35}, {0, 1.0}, {1, 1.0}, {2, 1.0}, {3, 1.0}};
  size_t drawn[std::size(families)] = {};
  Plane d(kCellW, kCellH);
  Plane scratch;
  Bitmap sheet(kCellW * 3, kCellH * 3);
  int k = 8;  // the next tile to take, lightest first
  double target = (255.0 - kMeans[k]) / 255.0;
  double total = 0.0;  // the plane's darkness sum, kept as strokes are laid
  for (const auto& [f, share] : stages) {
    std::vector<InkLine>& family = lines[static_cast<size_t>(f)];
    const size_t upTo = static_cast<size_t>(std::lround(share * static_cast<double>(family.size())));
    for (size_t& i = drawn[static_cast<size_t>(f)]; i < upTo && k >= 0; ++i) {
      for (const InkStroke& s : family[i].strokes) {
        total += LayPenStroke(d, s, scratch);
        // A tile is taken as soon as the strokes bring it to its tone.
        while (k >= 0 && total >= target * kCellW * kCellH) {
          synth::PutDarkness(sheet, EvenedOut(d), (k % 3) * kCellW, (k / 3) * kCellH);
          if (--k >= 0) target = (255.0 - kMeans[k]) / 255.0;
        }
        if (k < 0) break;
      }
    }
  }
  // Should the strokes run out before the darkest tones, those tiles are the
  // darkest hatching, toned down to their means.
  for (; k >= 0; --k) {
    Plane t = EvenedOut(d);
    synth::ToneToMean(t, (255.0 - kMeans[k]) / 255.0);
    synth::PutDarkness(sheet, t, (k % 3) * kCellW, (k / 3) * kCellH);
  }
  return sheet;
}

}  // namespace quill
