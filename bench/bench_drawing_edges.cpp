// Edge strokes, the Sobel pencil sketches and pencil sketch 1 (its drawing
// stage and its whole turn chain) at preview size (220 x 220) and on a
// 12-megapixel picture, with each effect's factory values.
#include <benchmark/benchmark.h>

#include "effects/drawing/edge_strokes.h"
#include "effects/drawing/pencil_sketch.h"
#include "effects/drawing/sobel_sketch.h"
#include "imaging/bitmap.h"
#include "imaging/builtin_pictures.h"
#include "imaging/runtime.h"
#include "bench/bench_photo.h"

namespace {

using namespace quill;
using namespace quill::bench;

// The parameter is a reference to an array, so a slider set of any length other than kSlotCount
// does not compile. The sliders are set after InitialiseRuntime, so the factory values are what
// stands when the run begins.
void Prepare(const int (&sliders)[rt::kSlotCount]) {
  rt::InitialiseRuntime();
  LoadBuiltinPictures();
  rt::Form1.Busy = false;
  rt::Form4.Visible = false;
  SetSliders(sliders);
}

constexpr int kEffect0[5] = {20, 100, 80, 160, 25};
constexpr int kEffect1[5] = {7, 127, 30, 127, 0};
constexpr int kEffect2[5] = {10, 200, 20, 50, 50};

// The global state is prepared once per run, before the callable is handed on, so all iterations
// share the same flags and slider values.
template <typename Run>
void Measure(benchmark::State& state, const int (&sliders)[rt::kSlotCount], Run run) {
  Prepare(sliders);
  MeasureOnPhoto(state, run);
}

void BM_DrawEdgeStrokes(benchmark::State& state) {
  // The three numbers are passed directly and do not come from kEffect1, which is here because
  // Measure needs a slider set to load.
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
// This row and the next differ only in the turn argument, so the gap between their times is the
// cost of one way of turning against the other.
void BM_PencilSketchChainChecked(benchmark::State& state) {
  Measure(state, kEffect0, [](const Bitmap& s, Bitmap& d) { RunPencilSketchChain(s, d, PencilSketchTurn::Checked); });
}
void BM_PencilSketchChainPlgBlt(benchmark::State& state) {
  Measure(state, kEffect0, [](const Bitmap& s, Bitmap& d) { RunPencilSketchChain(s, d, PencilSketchTurn::PlgBlt); });
}

BENCHMARK(BM_DrawEdgeStrokes)->Apply(PreviewAndFullSize);
BENCHMARK(BM_ApplySobelFilter)->Apply(PreviewAndFullSize);
BENCHMARK(BM_ApplyColourSobel)->Apply(PreviewAndFullSize);
BENCHMARK(BM_ApplyPencilSketch)->Apply(PreviewAndFullSize);
BENCHMARK(BM_PencilSketchChainChecked)->Apply(PreviewAndFullSize);
BENCHMARK(BM_PencilSketchChainPlgBlt)->Apply(PreviewAndFullSize);

}  // namespace
