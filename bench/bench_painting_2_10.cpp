// Paintings 2 and 10 at preview size (220 x 220, the live preview's flags)
// and at 12 megapixels (a full-size run), with the factory slider values and
// the built-in brushes.
#include <benchmark/benchmark.h>

#include "bench/bench_photo.h"
#include "effects/painting/painting10.h"
#include "effects/painting/painting2.h"
#include "imaging/bitmap.h"
#include "imaging/builtin_pictures.h"
#include "imaging/runtime.h"

namespace {

using namespace quill;
using namespace quill::bench;

template <typename Run>
void Measure(benchmark::State& state, Run run) {
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  const bool preview = IsPreviewSize(w, h);
  rt::ResetRuntimeState();
  rt::InitialiseRuntime();
  LoadBuiltinPictures();
  rt::Form4.Visible = preview;
  if (preview) rt::Form4.Image2 = Bitmap(kPreviewWidth, kPreviewHeight);
  const Bitmap src = PictureOf(state, w, h);
  Bitmap dst;
  for (auto _ : state) {
    rt::Form1.Busy = !preview;
    rt::Form2.StopRequested = false;
    run(src, dst, preview);
    benchmark::DoNotOptimize(dst.Bits());
  }
  CountMegapixels(state, w, h);
}

void BM_ApplyPainting2(benchmark::State& state) {
  Measure(state, [](const Bitmap& s, Bitmap& d, bool) { ApplyPainting2(s, d, 135, 80, 25, 135, 135); });
}
void BM_ApplyPainting10(benchmark::State& state) {
  Measure(state, [](const Bitmap& s, Bitmap& d, bool preview) {
    Bitmap work = s;  // the effect changes its source's saturation in place
    if (preview) ApplyPainting10Preview(work, d, 50, 50, 50, 130, 130);
    else ApplyPainting10(work, d, 50, 50, 50, 130, 130);
  });
}

BENCHMARK(BM_ApplyPainting2)->Apply(PreviewAndFullSize)->Iterations(1);
BENCHMARK(BM_ApplyPainting10)->Apply(PreviewAndFullSize)->Iterations(1);

}  // namespace
