// Paintings 1, 7 and 8 (the brush-stroke engine's family) at preview size
// (220 x 220, the live preview's settings) and at 12 megapixels (a full-size
// run), with the factory slider values and the built-in brushes.
#include <benchmark/benchmark.h>

#include "bench/bench_photo.h"
#include "effects/painting/painting1.h"
#include "effects/painting/painting8.h"
#include "effects/painting/random_strokes.h"
#include "imaging/bitmap.h"
#include "imaging/builtin_pictures.h"
#include "imaging/runtime.h"

namespace {

using namespace quill;
using namespace quill::bench;

constexpr Factory kPainting1{4, {90, 110, 25, 140, 50}};
constexpr Factory kPainting7{15, {10, 200, 50, 30, 190}};
constexpr Factory kPainting8{20, {50, 25, 70, 85, 215}};

// The run-time state of one run: factory sliders, built-in pictures, and the
// flags of a live preview or of a full-size run.
void Prepare(const Factory& f, bool preview) {
  rt::ResetRuntimeState();
  rt::InitialiseRuntime();
  LoadBuiltinPictures();
  rt::Form4.EffectIndex = f.effect;
  SetSliders(f.s);
  rt::Form4.Visible = preview;
  rt::Form1.Busy = !preview;
  if (preview) rt::Form4.Image2 = Bitmap(kPreviewWidth, kPreviewHeight);
}

void Run(benchmark::State& state, const Factory& f, int w, int h, int picture = kPhoto) {
  const bool preview = IsPreviewSize(w, h);
  const Bitmap source = PictureOf(picture, w, h);
  for (auto _ : state) {
    state.PauseTiming();
    Prepare(f, preview);
    Bitmap dst(w, h);
    if (f.effect == 20) dst = source;
    state.ResumeTiming();
    switch (f.effect) {
      case 4: ApplyPainting(source, dst); break;
      case 15: ApplyRandomStrokesOnCopy(source, dst, f.s[0], f.s[1], f.s[2], f.s[3], f.s[4]); break;
      default: ApplyExpressivePaintingOnCopy(source, dst); break;
    }
    benchmark::DoNotOptimize(dst.Bits());
  }
}

void BM_Painting1_Preview(benchmark::State& s) { Run(s, kPainting1, kPreviewWidth, kPreviewHeight); }
void BM_Painting1_12MP(benchmark::State& s) {
  Run(s, kPainting1, kFullWidth, kFullHeight, static_cast<int>(s.range(0)));
}
void BM_Painting7_Preview(benchmark::State& s) { Run(s, kPainting7, kPreviewWidth, kPreviewHeight); }
void BM_Painting7_12MP(benchmark::State& s) {
  Run(s, kPainting7, kFullWidth, kFullHeight, static_cast<int>(s.range(0)));
}
void BM_Painting8_Preview(benchmark::State& s) { Run(s, kPainting8, kPreviewWidth, kPreviewHeight); }
void BM_Painting8_12MP(benchmark::State& s) {
  Run(s, kPainting8, kFullWidth, kFullHeight, static_cast<int>(s.range(0)));
}

BENCHMARK(BM_Painting1_Preview)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Painting7_Preview)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Painting8_Preview)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Painting1_12MP)->Apply(FullSizeRows);
BENCHMARK(BM_Painting7_12MP)->Apply(FullSizeRows);
BENCHMARK(BM_Painting8_12MP)->Apply(FullSizeRows);

}  // namespace
