// Pixelation, coloured dots, the dot grid, emergence 1 and 2 and abstract at
// preview size (220 x 220, the live preview's settings) and at 12 megapixels
// (a full-size run), with the factory slider values.
#include <benchmark/benchmark.h>

#include "bench/bench_photo.h"
#include "effects/drawing/abstract.h"
#include "effects/drawing/dots.h"
#include "effects/drawing/emergence.h"
#include "imaging/bitmap.h"
#include "imaging/runtime.h"

namespace {

using namespace quill;
using namespace quill::bench;

// Indexed by effect number, so the position of each row matters. The empty rows are all zeros and
// only hold places: EffectId returns just the five numbers that have values here.
constexpr int kFactory[rt::kEffectCount][rt::kSlotCount] = {
    {}, {}, {}, {}, {}, {}, {}, {}, {}, {},
    {65, 100, 55, 15, 180},  // 10 pixelation
    {65, 100, 55, 15, 180},  // 11 coloured dots
    {}, {}, {}, {}, {}, {}, {}, {}, {}, {},
    {100, 80, 30, 25, 130},  // 22 emergence
    {}, {},
    {130, 100, 10, 15, 180},  // 25 emergence 2
    {}, {}, {},
    {150, 15, 55, 127, 127},  // 29 abstract
    {}};

// Sets the run-time state for one run of an effect: factory sliders, and the
// flags of a live preview or of a full-size run.
void Prepare(int effect, bool preview, const Bitmap& source) {
  // The reset comes first because it wipes what the previous iteration left; the sliders, flags
  // and pictures must therefore be set after it.
  rt::ResetRuntimeState();
  rt::InitialiseRuntime();
  rt::Form4.EffectIndex = effect;
  SetSliders(kFactory[effect]);
  rt::Form2.StopRequested = false;
  // Visible and Busy are always opposites here: a preview has the window shown and Busy clear, a
  // full-size run the reverse.
  rt::Form4.Visible = preview;
  rt::Form1.Busy = !preview;
  rt::Form1.Image1 = source;
  rt::Form1.Image2 = source;
}

enum class Effect { Squares, Circles, Dots, Polygons, Triangles, Abstract };

int EffectId(Effect e) {
  switch (e) {
    case Effect::Squares: return 10;
    // Circles and dots share effect number 11 and so the same slider values; they differ in the
    // function called and in the destination they start from.
    case Effect::Circles: case Effect::Dots: return 11;
    case Effect::Polygons: return 22;
    case Effect::Triangles: return 25;
    default: return 29;
  }
}

void Run(benchmark::State& state, Effect effect, int w, int h, int picture = kPhoto) {
  const Bitmap source = PictureOf(picture, w, h);
  const bool preview = IsPreviewSize(w, h);
  for (auto _ : state) {
    // The global state and both pictures are rebuilt for each iteration with the clock stopped, so
    // no pass starts from pixels changed by an earlier one and the copies are not counted.
    state.PauseTiming();
    Prepare(EffectId(effect), preview, source);
    Bitmap src = source, dst = source;
    // The dots start from a white page, the other effects from a copy of the source.
    if (effect == Effect::Dots) dst.Fill(clWhite);
    state.ResumeTiming();
    switch (effect) {
      case Effect::Squares: ApplyColouredSquares(src, dst); break;
      case Effect::Circles: ApplyColouredCircles(src, dst); break;
      case Effect::Dots: ApplyDots(src, dst); break;
      case Effect::Polygons: ApplyRandomPolygons(src, dst); break;
      case Effect::Triangles: ApplyShadedTriangles(src, dst); break;
      case Effect::Abstract: {
        const auto p = rt::Form4.SliderPositions();
        // The second value is raised by one for a full-size run only: the factory 15 goes in as 15
        // at preview size and as 16 at 12 megapixels.
        ApplyAbstract(src, dst, p[0], preview ? p[1] : p[1] + 1, p[2], p[3], p[4]);
        break;
      }
    }
    benchmark::DoNotOptimize(dst.Bits());
  }
  // Keeps the flags and pictures of the last pass from reaching the next benchmark.
  rt::ResetRuntimeState();
}

// Dots, for example, yields BM_DotsPreview and BM_Dots12MP. The preview row uses the default
// picture, while the 12-megapixel rows take the picture number from their argument. The expansion
// ends in its own semicolon, so the uses below have none.
#define MOSAIC_BENCH(NAME, EFFECT)                                                              \
  void BM_##NAME##Preview(benchmark::State& s) { Run(s, EFFECT, kPreviewWidth, kPreviewHeight); }\
  BENCHMARK(BM_##NAME##Preview)->Unit(benchmark::kMillisecond);                               \
  void BM_##NAME##12MP(benchmark::State& s) {                                                  \
    Run(s, EFFECT, kFullWidth, kFullHeight, static_cast<int>(s.range(0)));                     \
  }                                                                                            \
  BENCHMARK(BM_##NAME##12MP)->Apply(FullSizeRows);

MOSAIC_BENCH(ColouredSquares, Effect::Squares)
MOSAIC_BENCH(ColouredCircles, Effect::Circles)
MOSAIC_BENCH(Dots, Effect::Dots)
MOSAIC_BENCH(RandomPolygons, Effect::Polygons)
MOSAIC_BENCH(ShadedTriangles, Effect::Triangles)
MOSAIC_BENCH(Abstract, Effect::Abstract)

}  // namespace
