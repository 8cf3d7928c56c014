// The small drawing kit the built-in pictures are painted with: a private
// random generator, float planes, periodic noise, anti-aliased pencil and
// ink lines (optionally wrapping around a tile), and a bristle-stroke
// renderer. Only the built-in picture makers use it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "imaging/bitmap.h"

namespace quill {
namespace synth {

constexpr double kPi = 3.14159265358979323846;

// splitmix64: small, fast, and independent of the effects' generator.
class Rng {
 public:
  explicit Rng(uint64_t seed) : s_(seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull) {}
  uint64_t Next() {
    uint64_t z = (s_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // [0, 1)
  double Uniform() { return static_cast<double>(Next() >> 11) * (1.0 / 9007199254740992.0); }
  double Range(double a, double b) { return a + (b - a) * Uniform(); }
  // 0 .. n - 1 (0 for n <= 0)
  int Below(int n) { return n <= 0 ? 0 : static_cast<int>(Uniform() * n); }
  // Roughly normal, mean 0, deviation 1 (sum of four uniforms).
  double Gauss() { return (Uniform() + Uniform() + Uniform() + Uniform() - 2.0) * 1.7320508; }

 private:
  uint64_t s_;
};

// A plane of floats, row-major, w x h. Its storage comes from the thread's
// pool of recycled buffers: freshly mapped memory is dear, and the pictures
// are painted with many planes of the same few sizes one after another.
class Plane {
 public:
  Plane() = default;
  Plane(int width, int height, float value = 0.0f);
  Plane(const Plane& other);
  Plane& operator=(const Plane& other);
  Plane(Plane&& other) noexcept;
  Plane& operator=(Plane&& other) noexcept;
  ~Plane();

  float* Row(int y) { return v.data() + static_cast<size_t>(y) * static_cast<size_t>(w); }
  const float* Row(int y) const { return v.data() + static_cast<size_t>(y) * static_cast<size_t>(w); }
  float& At(int x, int y) { return v[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)]; }
  float At(int x, int y) const { return v[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)]; }
  void Fill(float value) { std::fill(v.begin(), v.end(), value); }
  double Mean() const;

  int w = 0;
  int h = 0;
  std::vector<float> v;
};

// Frees the calling thread's pool of recycled plane buffers (after a batch
// of pictures). Each thread has its own pool.
void ReleaseScratch();

// Adds amplitude x smooth value noise in -1..1 to the plane. The lattice has
// cellsX x cellsY random values spread over periodW x periodH pixels and
// wraps, so the noise repeats with that period (pass the plane's size for
// a tile; any period for a picture that need not repeat).
void AddValueNoise(Plane& p, int cellsX, int cellsY, float amplitude, Rng& rng, int periodW, int periodH);
// Octaves of value noise, the cell count doubling and the amplitude falling
// by `gain` from one octave to the next.
void AddFbm(Plane& p, int cellsX, int cellsY, int octaves, float amplitude, float gain, Rng& rng, int periodW,
            int periodH);
// Adds uniform white noise in -amplitude..amplitude.
void AddWhiteNoise(Plane& p, float amplitude, Rng& rng);
// Box blur of the given radius, wrapping at the edges (a tile stays a tile).
void BlurWrap(Plane& p, int radius);
// Box blur of the given radius, clamping at the edges.
void BlurClamp(Plane& p, int radius);

// Coverage composition of one mark onto a plane of coverage (0 none, 1 full):
// c := c + a (1 - c).
inline void Over(float& c, float a) { c += a * (1.0f - c); }

// An anti-aliased line of width `width` from (x0, y0) to (x1, y1) whose
// opacity runs from a0 to a1, laid over the coverage plane with Over; each
// pixel's opacity is also multiplied by grain (when given) at that pixel.
// The start fades in over fadeIn pixels and the end out over fadeOut (the
// pen or pencil touching down and lifting). With wrap the line wraps around
// the plane's edges (a tile), otherwise it is clipped.
void DrawLine(Plane& cov, double x0, double y0, double x1, double y1, double width, double a0, double a1,
              double fadeIn, double fadeOut, const Plane* grain, bool wrap);

// One bristle stroke laid into an alpha plane (0..1) with Over.
struct StrokeShape {
  double x0 = 0, y0 = 0;      // centre of the stroke's start
  double angle = 0;           // direction of travel, radians
  double length = 100;        // along the path, pixels
  double width = 30;          // full width of the body, pixels
  double bend = 0;            // sideways bow at mid-length, pixels
  double wave = 0;            // S-shaped sideways swing, pixels
  double startRound = 0.08;   // share of the length the rounded start takes
  double tailStart = 0.65;    // where the taper begins
  double tailWidth = 0.25;    // width share left at the very end
  double dryness = 0.3;       // 0 a loaded brush .. 1 a dry one (gaps along the bristles)
  double dryStart = 0.3;      // where the brush begins to run dry
  double ink = 0.95;          // overall opacity
  double bristleContrast = 0.5;  // how much bristles differ in load
  double edgeRag = 0.08;      // raggedness of the edges (share of the width)
  double splitTail = 0.3;     // how far single bristles fall short at the end
  int bristles = 40;          // lanes across the width
  double hairWidth = 1.3;     // the narrowest lane, pixels: more lanes when the width allows
  uint64_t seed = 1;
};
void RenderStroke(Plane& alpha, const StrokeShape& s);

// Darkness scale: finds k so that the mean of min(1, k d) over the plane is
// `target` (0..1), and applies it. Keeps the texture, moves the tone.
void ScaleToMean(Plane& darkness, double target);
// Graphite tone: finds k so that the mean of 1 - (1 - d)^k over the plane is
// `target`, and applies it. Unlike a plain scale it never clips: dark tones
// stay grainy, light ones keep their faint marks.
void ToneToMean(Plane& darkness, double target);

// Writes a plane into the rectangle at (x, y) of a picture: as darkness
// (24-bit grey, 0 white .. 1 black), as grey levels (0..255) or as the alpha
// of a black brush (32-bit).
void PutDarkness(Bitmap& dst, const Plane& d, int x, int y);
void PutLevels(Bitmap& dst, const Plane& g, int x, int y);
void PutAlpha(Bitmap& dst, const Plane& a, int x, int y);
// A 32-bit picture, black and fully transparent everywhere.
Bitmap TransparentBrush(int width, int height);
// Grey picture of a plane that repeats with its own size, one column and one
// row larger: the last column and row repeat the first ones.
Bitmap GreyFromLevelsExtended(const Plane& g);

// Grey picture from a plane of darkness (0 white .. 1 black): 24-bit with
// B = G = R = round(255 (1 - d)).
Bitmap GreyFromDarkness(const Plane& d);
// Grey picture from a plane of grey levels (0..255, clamped).
Bitmap GreyFromLevels(const Plane& g);
// Brush picture from an alpha plane (0..1): 32-bit, colour black, alpha
// round(255 a).
Bitmap BrushFromAlpha(const Plane& a);
// Copies a plane into the rectangle at (x, y) of a larger plane.
void Paste(Plane& dst, const Plane& src, int x, int y);

}  // namespace synth
}  // namespace quill
