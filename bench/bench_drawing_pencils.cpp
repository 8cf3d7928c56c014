// Pencil sketches 4 and 5, the oil pastel sketch and linear halftoning (line
// stage and whole chain) at preview size (220 x 220) and on a 12-megapixel
// picture, with each effect's factory values. Pencil sketch 4's stroke cache
// is filled before its rows are timed; its one-time fill has a row of its own.
#include <benchmark/benchmark.h>

#include "bench/bench_photo.h"
#include "effects/drawing/halftone.h"
#include "effects/drawing/oil_pastel.h"
#include "effects/drawing/pencil_sketch4.h"
#include "effects/drawing/pencil_sketch5.h"
#include "imaging/bitmap.h"
#include "imaging/builtin_pictures.h"
#include "imaging/runtime.h"

namespace {

using namespace quill;
using namespace quill::bench;

void Prepare(const int (&sliders)[5]) {
  rt::InitialiseRuntime();
  LoadBuiltinPictures();
  rt::Form1.Busy = false;
  rt::Form4.Visible = false;
  rt::Form4.TrackBar2.SetRange(0, 360);
  SetSliders(sliders);
}

constexpr int kEffect16[5] = {0, 200, 20, 100, 200};
constexpr int kEffect23[5] = {20, 100, 25, 10, 140};
constexpr int kEffect24[5] = {50, 150, 25, 128, 200};
constexpr int kEffect26[5] = {12, 45, 100, 0, 0};

template <typename Run>
void Measure(benchmark::State& state, const int (&sliders)[5], Run run) {
  Prepare(sliders);
  MeasureOnPhoto(state, run);
}

void BM_FillPencilStrokeCache(benchmark::State& state) {
  Prepare(kEffect23);
  for (auto _ : state) {
    ClearPencilStrokeCache();
    FillPencilStrokeCache();
    benchmark::DoNotOptimize(PencilStrokeCache[359].Bits());
  }
}
void BM_ApplyNewPencilSketch(benchmark::State& state) {
  Prepare(kEffect23);
  FillPencilStrokeCache();
  Measure(state, kEffect23, [](const Bitmap& s, Bitmap& d) {
    ApplyNewPencilSketch(s, d, kEffect23[0], kEffect23[1] + 1, kEffect23[2], kEffect23[3], kEffect23[4]);
  });
}
void BM_ApplyPencilSketch5(benchmark::State& state) {
  Measure(state, kEffect24, [](const Bitmap& s, Bitmap& d) { ApplyPencilSketch5(s, d); });
}
void BM_ApplyPencilStrokes(benchmark::State& state) {
  // The effect enhances its source in place: each run gets a fresh copy.
  Measure(state, kEffect16, [](const Bitmap& s, Bitmap& d) {
    Bitmap copy = s;
    ApplyPencilStrokes(copy, d);
  });
}
void BM_ApplyHalftoneLines(benchmark::State& state) {
  Measure(state, kEffect26, [](const Bitmap& s, Bitmap& d) {
    d = Bitmap(s.Width(), s.Height());
    ApplyHalftoneLines(s, d);
  });
}
void BM_HalftoneChain(benchmark::State& state) {
  Measure(state, kEffect26, [](const Bitmap& s, Bitmap& d) { RunHalftoneChain(s, d); });
}

BENCHMARK(BM_FillPencilStrokeCache)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ApplyNewPencilSketch)->Apply(PreviewAndFullSize);
BENCHMARK(BM_ApplyPencilSketch5)->Apply(PreviewAndFullSize);
BENCHMARK(BM_ApplyPencilStrokes)->Apply(PreviewAndFullSize);
BENCHMARK(BM_ApplyHalftoneLines)->Apply(PreviewAndFullSize);
BENCHMARK(BM_HalftoneChain)->Apply(PreviewAndFullSize);

}  // namespace
