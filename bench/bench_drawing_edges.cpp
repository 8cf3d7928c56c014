// Edge strokes, the Sobel pencil sketches and pencil sketch 1 (its drawing
// stage and its whole turn chain) at preview size (220 x 220) and on a
// 12-megapixel picture, with each effect's factory values.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "effects/drawing/edge_strokes.h"
#include "effects/drawing/pencil_sketch.h"
#include "effects/drawing/sobel_sketch.h"
#include "imaging/bitmap.h"
#include "imaging/builtin_pictures.h"
#include "imaging/runtime.h"
#include "bench/bench_photo.h"

namespace {

using namespace quill;
using quill::bench::Photo;

void Prepare(int effect_sliders[5]) {
  rt::InitialiseRuntime();
  LoadBuiltinPictures();
  rt::Form1.Busy = false;
  rt::Form4.Visible = false;
  rt::Form4.TrackBar1.SetPositionSilently(effect_sliders[0]);
  rt::Form4.TrackBar2.SetPositionSilently(effect_sliders[1]);
  rt::Form4.TrackBar5.SetPositionSilently(effect_sliders[2]);
  rt::Form4.TrackBar3.SetPositionSilently(effect_sliders[3]);
  rt::Form4.TrackBar4.SetPositionSilently(effect_sliders[4]);
}

int kEffect0[5] = {20, 100, 80, 160, 25};
int kEffect1[5] = {7, 127, 30, 127, 0};
int kEffect2[5] = {10, 200, 20, 50, 50};

template <typename Run>
void Measure(benchmark::State& state, int* sliders, Run run) {
  Prepare(sliders);
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  const Bitmap src = Photo(w, h);
  Bitmap dst;
  for (auto _ : state) {
    rt::RandomSeed = 1969;
    run(src, dst);
    benchmark::DoNotOptimize(dst.Bits());
  }
  state.counters["MP/s"] = benchmark::Counter(static_cast<double>(w) * h / 1e6 * static_cast<double>(state.iterations()),
                                              benchmark::Counter::kIsRate);
}

void BM_DrawEdgeStrokes(benchmark::State& state) {
  Measure(state, kEffect1, [](const Bitmap& s, Bitmap& d) { DrawEdgeStrokes(s, d, 20, 180, 25); });
}
void BM_ApplySobelFilter(benchmark::State& state) {
  Measure(state, kEffect1, [](const Bitmap& s, Bitmap& d) { ApplySobelFilter(s, d); });
}
void BM_ApplyColourSobel(benchmark::State& state) {
  Measure(state, kEffect2, [](const Bitmap& s, Bitmap& d) { ApplyColourSobel(s, d); });
}
void BM_ApplyPencilSketch(benchmark::State& state) {
  Measure(state, kEffect0, [](const Bitmap& s, Bitmap& d) { ApplyPencilSketch(s, d); });
}
void BM_PencilSketchChainChecked(benchmark::State& state) {
  Measure(state, kEffect0, [](const Bitmap& s, Bitmap& d) { RunPencilSketchChain(s, d, PencilSketchTurn::Checked); });
}
void BM_PencilSketchChainPlgBlt(benchmark::State& state) {
  Measure(state, kEffect0, [](const Bitmap& s, Bitmap& d) { RunPencilSketchChain(s, d, PencilSketchTurn::PlgBlt); });
}

#define QUILL_SIZES ->Args({220, 220})->Args({4000, 3000})->Unit(benchmark::kMillisecond)
BENCHMARK(BM_DrawEdgeStrokes) QUILL_SIZES;
BENCHMARK(BM_ApplySobelFilter) QUILL_SIZES;
BENCHMARK(BM_ApplyColourSobel) QUILL_SIZES;
BENCHMARK(BM_ApplyPencilSketch) QUILL_SIZES;
BENCHMARK(BM_PencilSketchChainChecked) QUILL_SIZES;
BENCHMARK(BM_PencilSketchChainPlgBlt) QUILL_SIZES;
#undef QUILL_SIZES

}  // namespace
