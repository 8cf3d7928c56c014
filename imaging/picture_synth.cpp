/*
 * Paints grey and alpha textures as float planes and turns them into bitmaps. Noise, blur, line
 * and stroke routines change a plane in place, a tone routine can then shift its mean, and the
 * Put, GreyFrom and BrushFromAlpha functions round the samples to bytes. Randomness comes from the
 * Rng passed in, or from a stroke's own seed, so the order of draws is part of the result. Plane
 * storage passes through a per-thread pool that is filled when planes are destroyed or reassigned
 * and emptied by ReleaseScratch.
 */
#include "imaging/picture_synth.h"

#include <algorithm>
#include <cmath>

namespace quill {
namespace synth {

namespace {

// The curve 3f² - 2f³ has zero slope at 0 and 1, so interpolated noise crosses lattice points
// without a crease; 0.25 gives 0.15625.
inline float SmoothWeight(float f) { return f * f * (3.0f - 2.0f * f); }

// The C++ remainder keeps the sign of i, so negatives need the extra n: for n = 8, -1 becomes 7. n
// must be positive.
inline int WrapIndex(int i, int n) {
  i %= n;
  return i < 0 ? i + n : i;
}

inline float Clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

// Lattice coordinates of every pixel along one axis: the two lattice
// indices and the smoothed weight of the second.
struct Axis {
  // Both indices are already wrapped into 0 .. cells - 1, so they can address the lattice
  // directly.
  std::vector<int> i0, i1;
  std::vector<float> w;
};

// The second index wraps to the first cell, which is what makes the noise periodic. With 2 cells
// over a period of 8, pixel 6 lies at 1.5: indices 1 and 0, weight 0.5. The period must not be 0.
Axis MakeAxis(int size, int cells, int period) {
  Axis a;
  a.i0.resize(static_cast<size_t>(size));
  a.i1.resize(static_cast<size_t>(size));
  a.w.resize(static_cast<size_t>(size));
  const double scale = static_cast<double>(cells) / static_cast<double>(period);
  for (int x = 0; x < size; ++x) {
    const double g = static_cast<double>(x) * scale;
    const double fl = std::floor(g);
    const int i = static_cast<int>(fl);
    a.i0[static_cast<size_t>(x)] = WrapIndex(i, cells);
    a.i1[static_cast<size_t>(x)] = WrapIndex(i + 1, cells);
    a.w[static_cast<size_t>(x)] = SmoothWeight(static_cast<float>(g - fl));
  }
  return a;
}

// A 1-D smooth noise sampled at n points over 0..1 (used along strokes).
std::vector<float> Noise1D(int n, int cells, Rng& rng) {
  // This lattice does not wrap, so n samples over `cells` intervals need one extra end point. n
  // must be at least 2 because the position divides by n - 1.
  std::vector<float> lattice(static_cast<size_t>(cells) + 1);
  for (auto& v : lattice) v = static_cast<float>(rng.Range(-1.0, 1.0));
  std::vector<float> out(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    const double g = static_cast<double>(i) / static_cast<double>(n - 1) * cells;
    int k = static_cast<int>(g);
    // The last sample lands exactly on `cells`; stepping back one interval gives it weight 1 on
    // the end point and keeps k + 1 inside the lattice.
    if (k >= cells) k = cells - 1;
    const float f = SmoothWeight(static_cast<float>(g - k));
    out[static_cast<size_t>(i)] = lattice[static_cast<size_t>(k)] * (1.0f - f) + lattice[static_cast<size_t>(k) + 1] * f;
  }
  return out;
}

inline float SmoothStep(float a, float b, float x) {
  // An empty or reversed interval becomes a hard step, which avoids dividing by zero, for instance
  // when a stroke's tailStart or dryStart is 1.
  if (b <= a) return x < a ? 0.0f : 1.0f;
  const float t = Clamp01((x - a) / (b - a));
  return t * t * (3.0f - 2.0f * t);
}

// Mixes the pixel position and the seed with wrapping unsigned arithmetic. The value depends on
// nothing else, so the grain is the same in whatever order pixels are visited.
inline uint32_t Hash(uint32_t x, uint32_t y, uint32_t seed) {
  uint32_t h = x * 0x8DA6B343u ^ y * 0xD8163841u ^ seed * 0xCB1AB31Fu;
  h ^= h >> 13;
  h *= 0x5BD1E995u;
  h ^= h >> 15;
  return h;
}

}  // namespace

namespace {

// One pool per thread, so taking and returning buffers needs no lock. A buffer goes to the pool of
// the thread that recycles it.
std::vector<std::vector<float>>& Pool() {
  thread_local std::vector<std::vector<float>> pool;
  return pool;
}

// Storage of n floats: the smallest pooled buffer that holds them, or a new one.
std::vector<float> Acquire(size_t n) {
  auto& pool = Pool();
  // An index equal to pool.size() means that no buffer large enough has been found yet.
  size_t best = pool.size();
  for (size_t i = 0; i < pool.size(); ++i)
    if (pool[i].capacity() >= n && (best == pool.size() || pool[i].capacity() < pool[best].capacity())) best = i;
  std::vector<float> v;
  if (best < pool.size()) {
    // Swapping takes the storage out of its slot before the slot is erased, so a buffer never has
    // two owners.
    v.swap(pool[best]);
    pool.erase(pool.begin() + static_cast<std::ptrdiff_t>(best));
  }
  // Pooled buffers were cleared on their way in, so this sets all n floats to zero, without
  // reallocating when the buffer came from the pool.
  v.resize(n);
  return v;
}

// Leaves v empty in either case. Buffers with room for at least 65536 floats (256 KiB, a 256 x 256
// plane) go to the pool; smaller ones are simply freed.
void Recycle(std::vector<float>& v) {
  constexpr size_t kWorthKeeping = 1 << 16;
  if (v.capacity() >= kWorthKeeping) {
    v.clear();
    Pool().push_back(std::move(v));
  }
  v = std::vector<float>();
}

}  // namespace

// Both dimensions must be non-negative, since they are cast to size_t before being multiplied.
Plane::Plane(int width, int height, float value) : w(width), h(height) {
  v = Acquire(static_cast<size_t>(width) * static_cast<size_t>(height));
  std::fill(v.begin(), v.end(), value);
}

Plane::Plane(const Plane& other) : w(other.w), h(other.h) {
  v = Acquire(other.v.size());
  std::copy(other.v.begin(), other.v.end(), v.begin());
}

Plane& Plane::operator=(const Plane& other) {
  if (this == &other) return *this;
  // Existing storage is reused when it is large enough. Otherwise it goes back to the pool first;
  // being too small, it cannot be the buffer that Acquire then picks.
  if (v.capacity() < other.v.size()) {
    Recycle(v);
    v = Acquire(other.v.size());
  } else {
    v.resize(other.v.size());
  }
  std::copy(other.v.begin(), other.v.end(), v.begin());
  w = other.w;
  h = other.h;
  return *this;
}

// The source ends as a valid 0 x 0 plane, its dimensions matching its empty storage.
Plane::Plane(Plane&& other) noexcept : w(other.w), h(other.h), v(std::move(other.v)) {
  other.w = other.h = 0;
  other.v.clear();
}

Plane& Plane::operator=(Plane&& other) noexcept {
  if (this == &other) return *this;
  // The old storage has to be recycled before the move, because moving into v would free it
  // instead of returning it to the pool.
  Recycle(v);
  v = std::move(other.v);
  w = other.w;
  h = other.h;
  other.w = other.h = 0;
  other.v.clear();
  return *this;
}

Plane::~Plane() { Recycle(v); }

// Clearing frees the pooled buffers; shrinking then asks for the list's own memory back as well.
// Planes still alive keep their storage.
void ReleaseScratch() {
  Pool().clear();
  Pool().shrink_to_fit();
}

double Plane::Mean() const {
  // An empty plane has mean 0 rather than a division by zero.
  if (v.empty()) return 0.0;
  double s = 0.0;
  for (float f : v) s += f;
  return s / static_cast<double>(v.size());
}

// Draws cellsX x cellsY values row by row, then blends the four around each pixel, first along x
// and then along y. The blend stays between its corners, so at most amplitude is added either way.
// Results accumulate and are not clamped.
void AddValueNoise(Plane& p, int cellsX, int cellsY, float amplitude, Rng& rng, int periodW, int periodH) {
  if (cellsX < 1) cellsX = 1;
  if (cellsY < 1) cellsY = 1;
  std::vector<float> lattice(static_cast<size_t>(cellsX) * static_cast<size_t>(cellsY));
  for (auto& v : lattice) v = static_cast<float>(rng.Range(-1.0, 1.0)) * amplitude;
  const Axis ax = MakeAxis(p.w, cellsX, periodW);
  const Axis ay = MakeAxis(p.h, cellsY, periodH);
  for (int y = 0; y < p.h; ++y) {
    const float* r0 = lattice.data() + static_cast<size_t>(ay.i0[static_cast<size_t>(y)]) * cellsX;
    const float* r1 = lattice.data() + static_cast<size_t>(ay.i1[static_cast<size_t>(y)]) * cellsX;
    const float wy = ay.w[static_cast<size_t>(y)];
    float* row = p.Row(y);
    for (int x = 0; x < p.w; ++x) {
      const int i0 = ax.i0[static_cast<size_t>(x)], i1 = ax.i1[static_cast<size_t>(x)];
      const float wx = ax.w[static_cast<size_t>(x)];
      const float top = r0[i0] + (r0[i1] - r0[i0]) * wx;
      const float bottom = r1[i0] + (r1[i1] - r1[i0]) * wx;
      row[x] += top + (bottom - top) * wy;
    }
  }
}

void AddFbm(Plane& p, int cellsX, int cellsY, int octaves, float amplitude, float gain, Rng& rng, int periodW,
            int periodH) {
  // Each octave draws a fresh lattice from the same generator: 4 x 2 cells and 3 octaves use 8 +
  // 32 + 128 = 168 draws. With amplitude 1 and gain 0.5 the sum can reach 1.75 either way.
  for (int o = 0; o < octaves; ++o) {
    AddValueNoise(p, cellsX, cellsY, amplitude, rng, periodW, periodH);
    cellsX *= 2;
    cellsY *= 2;
    amplitude *= gain;
  }
}

// Takes one draw per sample in row order, so the plane's size decides how far the generator
// advances. The result is not clamped.
void AddWhiteNoise(Plane& p, float amplitude, Rng& rng) {
  for (float& f : p.v) f += static_cast<float>(rng.Range(-1.0, 1.0)) * amplitude;
}

namespace {

// Keeps a running sum of the 2 radius + 1 samples in the window, so the cost hardly depends on the
// radius. When wrapping, an index is folded back just once, so the radius must be smaller than the
// width; clamping has no such limit.
template <bool kWrap>
void BlurRows(Plane& p, int radius) {
  std::vector<float> line(static_cast<size_t>(p.w));
  const float norm = 1.0f / static_cast<float>(2 * radius + 1);
  for (int y = 0; y < p.h; ++y) {
    float* row = p.Row(y);
    auto at = [&](int x) {
      if (kWrap) return row[x < 0 ? x + p.w : (x >= p.w ? x - p.w : x)];
      return row[x < 0 ? 0 : (x >= p.w ? p.w - 1 : x)];
    };
    float sum = 0.0f;
    for (int k = -radius; k <= radius; ++k) sum += at(k);
    for (int x = 0; x < p.w; ++x) {
      // Results go to a side buffer because the window still has to read original samples to the
      // left of x.
      line[static_cast<size_t>(x)] = sum * norm;
      // Slides the window by one: with radius 1, moving from x = 0 to x = 1 adds sample 2 and
      // drops sample -1.
      sum += at(x + radius + 1) - at(x - radius);
    }
    std::copy(line.begin(), line.end(), row);
  }
}

// The same running sum down each column. The column is first copied into contiguous memory, which
// also keeps the originals readable while results are collected. Wrapping needs a radius smaller
// than the height.
template <bool kWrap>
void BlurColumns(Plane& p, int radius) {
  std::vector<float> col(static_cast<size_t>(p.h));
  std::vector<float> out(static_cast<size_t>(p.h));
  const float norm = 1.0f / static_cast<float>(2 * radius + 1);
  for (int x = 0; x < p.w; ++x) {
    for (int y = 0; y < p.h; ++y) col[static_cast<size_t>(y)] = p.At(x, y);
    auto at = [&](int y) {
      if (kWrap) return col[static_cast<size_t>(y < 0 ? y + p.h : (y >= p.h ? y - p.h : y))];
      return col[static_cast<size_t>(y < 0 ? 0 : (y >= p.h ? p.h - 1 : y))];
    };
    float sum = 0.0f;
    for (int k = -radius; k <= radius; ++k) sum += at(k);
    for (int y = 0; y < p.h; ++y) {
      out[static_cast<size_t>(y)] = sum * norm;
      sum += at(y + radius + 1) - at(y - radius);
    }
    for (int y = 0; y < p.h; ++y) p.At(x, y) = out[static_cast<size_t>(y)];
  }
}

}  // namespace

// A row pass followed by a column pass equals averaging the full square of side 2 radius + 1. Zero
// or negative radii and empty planes are left alone.
void BlurWrap(Plane& p, int radius) {
  if (radius <= 0 || p.w == 0 || p.h == 0) return;
  BlurRows<true>(p, radius);
  BlurColumns<true>(p, radius);
}

void BlurClamp(Plane& p, int radius) {
  if (radius <= 0 || p.w == 0 || p.h == 0) return;
  BlurRows<false>(p, radius);
  BlurColumns<false>(p, radius);
}

// Visits the pixels near the segment, finds each one's nearest point on it, and turns the distance
// into coverage. A grain plane is read at the same coordinates as cov, so it must be at least as
// large.
void DrawLine(Plane& cov, double x0, double y0, double x1, double y1, double width, double a0, double a1,
              double fadeIn, double fadeOut, const Plane* grain, bool wrap) {
  const double dx = x1 - x0, dy = y1 - y0;
  const double len2 = dx * dx + dy * dy;
  const double len = std::sqrt(len2);
  const double reach = width * 0.5 + 1.0;
  int xa = static_cast<int>(std::floor(std::min(x0, x1) - reach));
  int xb = static_cast<int>(std::ceil(std::max(x0, x1) + reach));
  int ya = static_cast<int>(std::floor(std::min(y0, y1) - reach));
  int yb = static_cast<int>(std::ceil(std::max(y0, y1) + reach));
  // When wrapping, the box stays unclipped and coordinates are folded at each access, so a line
  // leaving one edge continues at the opposite one. A line that comes round onto itself is laid
  // over its own marks again.
  if (!wrap) {
    xa = std::max(xa, 0);
    ya = std::max(ya, 0);
    xb = std::min(xb, cov.w - 1);
    yb = std::min(yb, cov.h - 1);
  }
  // Coverage falls from 1 to 0 over the one pixel centred on the line's edge. For width 2, half is
  // 1.5: distance 0.5 gives 1, distance 1 gives 0.5, and 1.5 gives nothing.
  const double half = width * 0.5 + 0.5;
  // A zero-length line gets t = 0 everywhere and draws a round dot of opacity a0, or nothing if
  // either fade is above 0.
  const double invLen2 = len2 > 0.0 ? 1.0 / len2 : 0.0;
  for (int y = ya; y <= yb; ++y) {
    const int ry = wrap ? WrapIndex(y, cov.h) : y;
    float* row = cov.Row(ry);
    const float* grow = grain ? grain->Row(ry) : nullptr;
    // Only the stretch of this row within reach of the line's axis.
    int xs = xa, xe = xb;
    // The axis crosses this row at xc, and the band around it is wider by len / |dy|. Nearly
    // horizontal lines would gain little from this and could divide by zero, so they keep the
    // whole box.
    if (std::fabs(dy) * 4.0 > len) {
      const double xc = x0 + (y - y0) * dx / dy;
      const double ext = reach * len / std::fabs(dy);
      xs = std::max(xa, static_cast<int>(std::floor(xc - ext)));
      xe = std::min(xb, static_cast<int>(std::ceil(xc + ext)));
    }
    for (int x = xs; x <= xe; ++x) {
      const double px = x - x0, py = y - y0;
      double t = (px * dx + py * dy) * invLen2;
      // Holding t to the segment measures distance to the end points beyond them, which rounds the
      // ends.
      t = t < 0.0 ? 0.0 : (t > 1.0 ? 1.0 : t);
      const double ex = px - t * dx, ey = py - t * dy;
      const double d2 = ex * ex + ey * ey;
      if (d2 >= half * half) continue;
      double c = half - std::sqrt(d2);
      if (c > 1.0) c = 1.0;
      double a = (a0 + (a1 - a0) * t) * c;
      // Fades are measured in pixels along the line: with fadeIn 4, a pixel 1 along gets a quarter
      // of its opacity.
      if (fadeIn > 0.0 && t * len < fadeIn) a *= t * len / fadeIn;
      if (fadeOut > 0.0 && (1.0 - t) * len < fadeOut) a *= (1.0 - t) * len / fadeOut;
      const int rx = wrap ? WrapIndex(x, cov.w) : x;
      if (grow) a *= grow[rx];
      if (a > 0.0) Over(row[rx], static_cast<float>(a));
    }
  }
}

// Builds a table of ink load per bristle lane and step along the stroke, then the centre line and
// edge widths at the same steps, and finally maps each pixel back to stroke coordinates to look
// both up. Length must be positive and hairWidth non-zero, as both are divisors.
void RenderStroke(Plane& alpha, const StrokeShape& s) {
  Rng rng(s.seed);
  // Samples along the stroke: about one per pixel of its length.
  const int kSamples = std::clamp(static_cast<int>(s.length) + 2, 32, 256);
  // Bristles: at least the asked number, and as many as lanes of the
  // narrowest width fit (about one per 1.3 pixels by default, so the streaks
  // are as fine as real hairs).
  const int lanes = std::max({2, s.bristles, static_cast<int>(s.width / s.hairWidth)});
  // The bristles: each lane has its own load, its own end and its own run of
  // gaps once the brush runs dry. Most hairs carry a full load; a few carry
  // little, which draws the fine streaks along the stroke.
  std::vector<float> table(static_cast<size_t>(lanes) * kSamples);
  // Clumps: neighbouring hairs stick together and run dry together.
  const std::vector<float> clump = Noise1D(lanes, std::max(2, lanes / 6), rng);
  // The number of draws in a lane depends on its random cell count, so adding or reordering a draw
  // changes all later lanes and the edges too.
  for (int j = 0; j < lanes; ++j) {
    // The fourth power keeps most loads near full: with contrast 0.5, a draw of 0.5 gives 0.97 and
    // a draw of 0.9 gives 0.67.
    const float load = static_cast<float>(1.0 - s.bristleContrast * std::pow(rng.Uniform(), 4.0));
    const float end = static_cast<float>(1.0 - s.splitTail * std::pow(rng.Uniform(), 1.3));
    const int cells = std::max(3, static_cast<int>(s.length / rng.Range(12.0, 30.0)));
    std::vector<float> n1 = Noise1D(kSamples, cells, rng);
    std::vector<float> n2 = Noise1D(kSamples, cells * 3, rng);
    const float lanePos = static_cast<float>(j) / static_cast<float>(lanes - 1) * 2.0f - 1.0f;
    // The sixth power confines the extra dryness to the outermost lanes: 0.25 at the edge, but
    // about 0.004 halfway out.
    const float edgeDry = 0.25f * std::pow(std::fabs(lanePos), 6.0f);
    const float c = 0.1f * clump[static_cast<size_t>(j)];
    for (int i = 0; i < kSamples; ++i) {
      const float t = static_cast<float>(i) / (kSamples - 1);
      // Averages 0.5 and stays within about -0.02 to 1.02, as each noise lies in -1..1.
      const float n = 0.5f + 0.32f * n1[static_cast<size_t>(i)] + 0.1f * n2[static_cast<size_t>(i)] + c;
      const float dry = static_cast<float>(s.dryness) *
                            (0.05f + 1.05f * SmoothStep(static_cast<float>(s.dryStart), 1.0f, t)) +
                        edgeDry;
      // Ink fades out over a noise range of 1/6 around the dryness threshold. With dry = 0.33,
      // noise 0.5 gives full load and noise 0.3 gives 0.32 of it.
      float v = load * Clamp01((n - dry) * 6.0f + 0.5f);
      // Each hair fades out over the last 1/40 of the stroke's length before its own end.
      v *= Clamp01((end - t) * 40.0f);
      table[static_cast<size_t>(j) * kSamples + static_cast<size_t>(i)] = v;
    }
  }
  // The shape along the path: centre line, half-widths of both edges. The
  // edges wander a little at a coarse scale and fray at a fine one.
  std::vector<float> centre(kSamples), upper(kSamples), lower(kSamples), nominal(kSamples);
  {
    const int coarse = std::max(3, static_cast<int>(s.length / 40.0));
    const int fine = std::max(6, static_cast<int>(s.length / 2.5));
    std::vector<float> ragU = Noise1D(kSamples, coarse, rng);
    std::vector<float> ragL = Noise1D(kSamples, coarse, rng);
    std::vector<float> ragU2 = Noise1D(kSamples, fine, rng);
    std::vector<float> ragL2 = Noise1D(kSamples, fine, rng);
    const double half = s.width * 0.5;
    for (int i = 0; i < kSamples; ++i) {
      const double t = static_cast<double>(i) / (kSamples - 1);
      // The bow 4t(1 - t) peaks at 1 at mid-length and is 0 at both ends, so bend is the largest
      // offset it adds in pixels.
      centre[static_cast<size_t>(i)] =
          static_cast<float>(s.bend * 4.0 * t * (1.0 - t) + s.wave * std::sin(2.0 * kPi * t));
      double w = 1.0;
      // A quarter-ellipse profile: width 0 at the very start, full width at startRound.
      if (s.startRound > 0.0 && t < s.startRound) {
        const double q = (s.startRound - t) / s.startRound;
        w = std::sqrt(std::max(0.0, 1.0 - q * q));
      }
      // Eases the width towards tailWidth. With the defaults, t = 0.825 is halfway through the
      // taper and gives 1 - 0.75 x 0.5 = 0.625.
      if (t > s.tailStart) {
        const double q = SmoothStep(static_cast<float>(s.tailStart), 1.0f, static_cast<float>(t));
        w *= 1.0 + (s.tailWidth - 1.0) * q;
      }
      const double ru = 1.0 + s.edgeRag * (0.35 * ragU[static_cast<size_t>(i)] + 0.3 * ragU2[static_cast<size_t>(i)]);
      const double rl = 1.0 + s.edgeRag * (0.35 * ragL[static_cast<size_t>(i)] + 0.3 * ragL2[static_cast<size_t>(i)]);
      // The width without raggedness, used to place the hairs. Its floor of 0.5 keeps the later
      // division by it away from zero.
      nominal[static_cast<size_t>(i)] = static_cast<float>(std::max(0.5, half * w));
      upper[static_cast<size_t>(i)] = static_cast<float>(std::max(0.0, half * w * ru));
      lower[static_cast<size_t>(i)] = static_cast<float>(std::max(0.0, half * w * rl));
    }
  }
  const double ca = std::cos(s.angle), sa = std::sin(s.angle);
  const double x1 = s.x0 + ca * s.length, y1 = s.y0 + sa * s.length;
  // Bounds how far ink can lie from the straight axis, provided tailWidth is at most 1 and edgeRag
  // is not negative.
  const double reach = s.width * 0.5 * (1.0 + s.edgeRag) + std::fabs(s.bend) + std::fabs(s.wave) + 2.0;
  const int xa = std::max(0, static_cast<int>(std::floor(std::min(s.x0, x1) - reach)));
  const int xb = std::min(alpha.w - 1, static_cast<int>(std::ceil(std::max(s.x0, x1) + reach)));
  const int ya = std::max(0, static_cast<int>(std::floor(std::min(s.y0, y1) - reach)));
  const int yb = std::min(alpha.h - 1, static_cast<int>(std::ceil(std::max(s.y0, y1) + reach)));
  const float invLen = static_cast<float>(1.0 / s.length);
  const float ink = static_cast<float>(s.ink);
  const uint32_t hseed = static_cast<uint32_t>(s.seed);
  for (int y = ya; y <= yb; ++y) {
    float* row = alpha.Row(y);
    // The row's stretch inside the stroke's band: 0 <= u <= length and
    // |v| <= reach, each a range of x when its direction is not parallel
    // to the row.
    double lo = xa, hi = xb;
    const double py0 = y - s.y0;
    // Narrows lo..hi to the x values that meet the condition, with a pixel of slack each side
    // since exact tests follow. If k is almost 0 the condition does not depend on x, so a failing
    // row is marked empty with hi below lo; later calls can only narrow it further.
    auto clip = [&](double k, double c, double a, double b) {  // a <= k (x - x0) + c <= b
      if (std::fabs(k) < 1e-9) {
        if (c < a || c > b) hi = lo - 1;
        return;
      }
      double e0 = (a - c) / k, e1 = (b - c) / k;
      if (e0 > e1) std::swap(e0, e1);
      lo = std::max(lo, s.x0 + e0 - 1.0);
      hi = std::min(hi, s.x0 + e1 + 1.0);
    };
    clip(ca, py0 * sa, 0.0, s.length);
    clip(-sa, py0 * ca, -reach, reach);
    if (hi < lo) continue;
    const int xs = std::max(xa, static_cast<int>(std::floor(lo))), xe = std::min(xb, static_cast<int>(std::ceil(hi)));
    for (int x = xs; x <= xe; ++x) {
      const float px = static_cast<float>(x - s.x0), py = static_cast<float>(y - s.y0);
      const float u = px * static_cast<float>(ca) + py * static_cast<float>(sa);
      const float t = u * invLen;
      if (t < 0.0f || t > 1.0f) continue;
      const float fi = t * (kSamples - 1);
      // Capped so that i + 1 exists; at t = 1 the fraction becomes 1 and selects the last sample.
      const int i = std::min(static_cast<int>(fi), kSamples - 2);
      const float fw = fi - static_cast<float>(i);
      // The signed distance from the bent centre line; its sign chooses between the upper and
      // lower edge.
      const float v = -px * static_cast<float>(sa) + py * static_cast<float>(ca) -
                      (centre[static_cast<size_t>(i)] + (centre[static_cast<size_t>(i) + 1] - centre[static_cast<size_t>(i)]) * fw);
      const float hw = v >= 0.0f ? upper[static_cast<size_t>(i)] + (upper[static_cast<size_t>(i) + 1] - upper[static_cast<size_t>(i)]) * fw
                                 : lower[static_cast<size_t>(i)] + (lower[static_cast<size_t>(i) + 1] - lower[static_cast<size_t>(i)]) * fw;
      const float av = std::fabs(v);
      if (av > hw + 0.5f || hw <= 0.0f) continue;
      const float edge = Clamp01(hw - av + 0.5f);
      // Hairs keep their place across the stroke; the frayed edge only cuts them.
      const float hn = nominal[static_cast<size_t>(i)] + (nominal[static_cast<size_t>(i) + 1] - nominal[static_cast<size_t>(i)]) * fw;
      // Clamped because a ragged edge can reach past the nominal width; pixels out there take the
      // outermost lane.
      float sl = v / hn;
      sl = sl < -1.0f ? -1.0f : (sl > 1.0f ? 1.0f : sl);
      // Maps -1..1 onto the lanes: with 40 lanes, the centre gives 19.5, an even mix of lanes 19
      // and 20.
      const float lf = (sl + 1.0f) * 0.5f * static_cast<float>(lanes - 1);
      const int j = std::min(static_cast<int>(lf), lanes - 2);
      const float lw = lf - static_cast<float>(j);
      const float* t0 = table.data() + static_cast<size_t>(j) * kSamples;
      const float* t1 = t0 + kSamples;
      const float b0 = t0[i] + (t0[i + 1] - t0[i]) * fw;
      const float b1 = t1[i] + (t1[i + 1] - t1[i]) * fw;
      const float bristle = b0 + (b1 - b0) * lw;
      // Dropping 8 bits leaves 24, which a float holds exactly; scaled by 2^-24 they give a factor
      // from 0.88 to just under 1.
      const float grain = 0.88f + 0.12f * static_cast<float>(Hash(static_cast<uint32_t>(x), static_cast<uint32_t>(y), hseed) >> 8) *
                                      (1.0f / 16777216.0f);
      const float a = ink * edge * bristle * grain;
      if (a > 0.0f) Over(row[x], a);
    }
  }
}

// The mean grows with k for non-negative samples, so k is bracketed by doubling and then bisected.
// Samples 0.2 and 0.6 with target 0.5 give k = 1.25, that is 0.25 and 0.75. An all-zero plane
// stops at the limit of 1024 and stays zero.
void ScaleToMean(Plane& darkness, double target) {
  if (darkness.v.empty()) return;
  auto meanAt = [&](double k) {
    double sum = 0.0;
    for (float d : darkness.v) sum += std::min(1.0, k * d);
    return sum / static_cast<double>(darkness.v.size());
  };
  double lo = 0.0, hi = 1.0;
  while (meanAt(hi) < target && hi < 1024.0) hi *= 2.0;
  for (int it = 0; it < 40; ++it) {
    const double mid = 0.5 * (lo + hi);
    if (meanAt(mid) < target) lo = mid; else hi = mid;
  }
  const float k = static_cast<float>(0.5 * (lo + hi));
  for (float& d : darkness.v) d = std::min(1.0f, k * d);
}

namespace {

// Clamping comes first so that the cast cannot leave the byte range; adding 0.5 turns truncation
// into rounding, so 0.5 becomes 128.
inline uint8_t ByteOf(float v01) {
  const float c = 255.0f * Clamp01(v01) + 0.5f;
  return static_cast<uint8_t>(static_cast<int>(c));
}

inline uint8_t LevelByte(float v) {
  v = v < 0.0f ? 0.0f : (v > 255.0f ? 255.0f : v);
  return static_cast<uint8_t>(static_cast<int>(v + 0.5f));
}

}  // namespace

// Nothing is clipped here, so the rectangle must lie wholly inside dst, which must have 3 bytes
// per pixel. The same holds for PutLevels.
void PutDarkness(Bitmap& dst, const Plane& d, int x, int y) {
  for (int r = 0; r < d.h; ++r) {
    const float* s = d.Row(r);
    uint8_t* p = dst.ScanLine(y + r) + static_cast<size_t>(x) * 3;
    for (int c = 0; c < d.w; ++c, p += 3) p[0] = p[1] = p[2] = ByteOf(1.0f - s[c]);
  }
}

void PutLevels(Bitmap& dst, const Plane& g, int x, int y) {
  for (int r = 0; r < g.h; ++r) {
    const float* s = g.Row(r);
    uint8_t* p = dst.ScanLine(y + r) + static_cast<size_t>(x) * 3;
    for (int c = 0; c < g.w; ++c, p += 3) p[0] = p[1] = p[2] = LevelByte(s[c]);
  }
}

// Replaces the pixels rather than blending with them. dst must have 4 bytes per pixel and contain
// the whole rectangle.
void PutAlpha(Bitmap& dst, const Plane& a, int x, int y) {
  for (int r = 0; r < a.h; ++r) {
    const float* s = a.Row(r);
    uint8_t* p = dst.ScanLine(y + r) + static_cast<size_t>(x) * 4;
    for (int c = 0; c < a.w; ++c, p += 4) {
      p[0] = p[1] = p[2] = 0;
      p[3] = ByteOf(s[c]);
    }
  }
}

Bitmap TransparentBrush(int width, int height) {
  Bitmap b(width, height, PixelFormat::pf32bit);
  for (int y = 0; y < height; ++y) std::fill(b.ScanLine(y), b.ScanLine(y) + static_cast<size_t>(width) * 4, uint8_t{0});
  return b;
}

Bitmap GreyFromLevelsExtended(const Plane& g) {
  Bitmap b(g.w + 1, g.h + 1);
  for (int y = 0; y <= g.h; ++y) {
    // The remainder brings the extra row back to row 0, and likewise the extra column below, so
    // the plane must not be empty.
    const float* s = g.Row(y % g.h);
    uint8_t* p = b.ScanLine(y);
    for (int x = 0; x <= g.w; ++x, p += 3) p[0] = p[1] = p[2] = LevelByte(s[x % g.w]);
  }
  return b;
}

void ToneToMean(Plane& darkness, double target) {
  if (darkness.v.empty()) return;
  // Lightness kept as logarithms, so each trial power is one exp per sample.
  // Large planes are matched on every third sample, which is plenty.
  const size_t stride = darkness.v.size() > 4096 ? 3 : 1;
  std::vector<float> logs;
  logs.reserve(darkness.v.size() / stride + 1);
  // The floor of 1e-6 keeps the logarithm finite where darkness is 1.
  for (size_t i = 0; i < darkness.v.size(); i += stride)
    logs.push_back(std::log(std::max(1e-6f, 1.0f - Clamp01(darkness.v[i]))));
  // Uses (1 - d)^k = exp(k log(1 - d)). For a plane of 0.5 and target 0.75 the search settles on k
  // = 2, as 1 - 0.25 = 0.75.
  auto meanAt = [&](double k) {
    const float kf = static_cast<float>(k);
    double sum = 0.0;
    for (float l : logs) sum += 1.0f - std::exp(kf * l);
    return sum / static_cast<double>(logs.size());
  };
  double lo = 0.0, hi = 1.0;
  while (meanAt(hi) < target && hi < 4096.0) {
    // This hi fell short of the target, so it becomes the lower bound and bisection starts from a
    // narrower bracket. The 4096 limit ends the search when no power can reach the target, as on
    // an all-zero plane.
    lo = hi;
    hi *= 2.0;
  }
  for (int it = 0; it < 18; ++it) {
    const double mid = 0.5 * (lo + hi);
    if (meanAt(mid) < target) lo = mid; else hi = mid;
  }
  const float k = static_cast<float>(0.5 * (lo + hi));
  // Applied to all samples, including those skipped in the search, so a large plane's mean meets
  // the target only approximately.
  for (float& d : darkness.v) d = 1.0f - std::pow(std::max(0.0f, 1.0f - Clamp01(d)), k);
}

Bitmap GreyFromDarkness(const Plane& d) {
  Bitmap b(d.w, d.h);
  for (int y = 0; y < d.h; ++y) {
    const float* s = d.Row(y);
    uint8_t* p = b.ScanLine(y);
    for (int x = 0; x < d.w; ++x, p += 3) {
      p[0] = p[1] = p[2] = ByteOf(1.0f - s[x]);
    }
  }
  return b;
}

Bitmap GreyFromLevels(const Plane& gp) {
  Bitmap b(gp.w, gp.h);
  for (int y = 0; y < gp.h; ++y) {
    const float* s = gp.Row(y);
    uint8_t* p = b.ScanLine(y);
    for (int x = 0; x < gp.w; ++x, p += 3) {
      p[0] = p[1] = p[2] = LevelByte(s[x]);
    }
  }
  return b;
}

Bitmap BrushFromAlpha(const Plane& a) {
  Bitmap b(a.w, a.h, PixelFormat::pf32bit);
  for (int y = 0; y < a.h; ++y) {
    const float* s = a.Row(y);
    uint8_t* p = b.ScanLine(y);
    for (int x = 0; x < a.w; ++x, p += 4) {
      p[0] = p[1] = p[2] = 0;
      p[3] = ByteOf(s[x]);
    }
  }
  return b;
}

// Unlike the Put functions this clips, so x and y may be negative: at x = -2 the first two source
// columns are skipped and the third lands in column 0. Samples are overwritten, not blended.
void Paste(Plane& dst, const Plane& src, int x, int y) {
  for (int r = 0; r < src.h; ++r) {
    const int ty = y + r;
    if (ty < 0 || ty >= dst.h) continue;
    for (int c = 0; c < src.w; ++c) {
      const int tx = x + c;
      if (tx < 0 || tx >= dst.w) continue;
      dst.At(tx, ty) = src.At(c, r);
    }
  }
}

}  // namespace synth
}  // namespace quill
