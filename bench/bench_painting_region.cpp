// Paintings 3, 5, 6 and 9, cartoon 1 and vivify photo at preview size
// (220 x 220, the live preview's flags) and at 12 megapixels (a full-size
// run), with the factory slider values and the built-in pictures.
#include <benchmark/benchmark.h>

#include "bench/bench_photo.h"
#include "effects/painting/cartoon1.h"
#include "effects/painting/painting3.h"
#include "effects/painting/painting9.h"
#include "effects/painting/paper_textures.h"
#include "effects/painting/region_growing.h"
#include "effects/painting/vivify.h"
#include "imaging/bitmap.h"
#include "imaging/builtin_pictures.h"
#include "imaging/runtime.h"

namespace {

using namespace quill;
using namespace quill::bench;

// Each benchmark hands Measure an effect's factory settings and a lambda that calls the effect.
// Measure puts the shared rt state in place once through Prepare, builds the source outside the
// timing, then times the lambda over and over, restoring the flags and the random seed before each
// run. Prepare has to come first because the runs depend on that global state: the cartoon lambda,
// for one, reads Form4.Visible to choose its routine.
constexpr Factory kPainting3{6, {35, 5, 30, 140, 0}};
constexpr Factory kPainting5{8, {200, 10, 60, 160, 70}};
constexpr Factory kPainting6{9, {200, 10, 60, 140, 50}};
constexpr Factory kVivify{12, {35, 100, 55, 128, 20}};
constexpr Factory kCartoon1{17, {225, 70, 55, 220, 127}};
constexpr Factory kPainting9{27, {7, 170, 90, 127, 10}};

void Prepare(const Factory& f, bool preview) {
  rt::ResetRuntimeState();
  rt::InitialiseRuntime();
  LoadBuiltinPictures();
  EnsurePaperTextures();
  rt::Form4.EffectIndex = f.effect;
  // Effect 6 is painting 3. The range must be set before SetSliders places the positions, so that
  // they are set against 1 to 10 and not the previous range.
  if (f.effect == 6) rt::Form4.TrackBar2.SetRange(1, 10);
  SetSliders(f.s);
  rt::Form4.Visible = preview;
  if (preview) rt::Form4.Image2 = Bitmap(kPreviewWidth, kPreviewHeight);
}

// The flags of the run; the effects that clear Busy at their end get it back.
void SetFlags(bool preview) {
  rt::Form1.Busy = !preview;
  rt::Form2.StopRequested = false;
}

template <typename Run>
void Measure(benchmark::State& state, const Factory& f, Run run) {
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  // 220 x 220 gives 48400, just within the preview limit; 4000 x 3000 gives 12000000 and is a
  // full-size run.
  const bool preview = IsPreviewSize(w, h);
  Prepare(f, preview);
  const Bitmap src = PictureOf(state, w, h);
  Bitmap dst;
  for (auto _ : state) {
    SetFlags(preview);
    // Reseeding before each run makes every iteration start from the same random state, so the
    // timings compare like with like.
    rt::RandomSeed = 1969;
    run(src, dst);
    benchmark::DoNotOptimize(dst.Bits());
  }
  CountMegapixels(state, w, h);
}

void BM_ApplyPainting3Stages(benchmark::State& state) {
  Measure(state, kPainting3, [](const Bitmap& s, Bitmap& d) { ApplyPainting3Stages(s, d); });
}
void BM_ApplyRegionGrowingWatercolor(benchmark::State& state) {
  Measure(state, kPainting5, [](const Bitmap& s, Bitmap& d) { ApplyRegionGrowing(s, d, kWatercolorMode); });
}
void BM_ApplyRegionGrowingImpasto(benchmark::State& state) {
  Measure(state, kPainting6, [](const Bitmap& s, Bitmap& d) { ApplyRegionGrowing(s, d, kImpastoMode); });
}
void BM_ApplyVivify(benchmark::State& state) {
  Measure(state, kVivify, [](const Bitmap& s, Bitmap& d) {
    // The copy is made on every run, inside the timing; without it each iteration would enhance an
    // already enhanced picture.
    Bitmap work = s;  // the effect enhances its source in place
    ApplyVivify(work, d);
  });
}
void BM_ApplyCartoonify(benchmark::State& state) {
  Measure(state, kCartoon1, [](const Bitmap& s, Bitmap& d) {
    if (rt::Form4.Visible) PreviewCartoonify(s, d);
    else ApplyCartoonify(s, d);
  });
}
void BM_ApplyPainting9(benchmark::State& state) {
  Measure(state, kPainting9, [](const Bitmap& s, Bitmap& d) {
    d = Bitmap(s.Width(), s.Height());
    // These literals repeat the slider values of kPainting9 and must be changed together with
    // them.
    ApplyPainting9(s, d, 7, 170, 90, 127, 10);
  });
}

// Measure reads width, height and picture from range(0) to range(2), so a row needs all three
// arguments that PreviewAndFullSize supplies.
BENCHMARK(BM_ApplyPainting3Stages)->Apply(PreviewAndFullSize);
BENCHMARK(BM_ApplyRegionGrowingWatercolor)->Apply(PreviewAndFullSize);
BENCHMARK(BM_ApplyRegionGrowingImpasto)->Apply(PreviewAndFullSize);
BENCHMARK(BM_ApplyVivify)->Apply(PreviewAndFullSize);
BENCHMARK(BM_ApplyCartoonify)->Apply(PreviewAndFullSize);
BENCHMARK(BM_ApplyPainting9)->Apply(PreviewAndFullSize);

}  // namespace
