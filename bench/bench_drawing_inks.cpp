// Pen and ink sketches 1 (full size and the retouch brush's variant) and 2,
// cartoon 2, vintage photo and the merge of source and drawing, at preview
// size (220 x 220) and on a 12-megapixel picture, with each effect's factory
// values. The effects change their source in place, so every iteration
// starts from a fresh copy (the copy is part of the time, as in a run).
#include <benchmark/benchmark.h>

#include <algorithm>

#include "bench/bench_photo.h"
#include "effects/drawing/cartoon2.h"
#include "effects/drawing/merge.h"
#include "effects/drawing/pen_and_ink.h"
#include "effects/drawing/vintage.h"
#include "imaging/bitmap.h"
#include "imaging/builtin_pictures.h"
#include "imaging/runtime.h"

namespace {

using namespace quill;
using namespace quill::bench;

constexpr int kEffect3[rt::kSlotCount] = {50, 50, 90, 110, 0};
constexpr int kEffect13[rt::kSlotCount] = {127, 0, 50, 0, 0};
constexpr int kEffect18[rt::kSlotCount] = {30, 30, 10, 127, 0};
constexpr int kEffect19[rt::kSlotCount] = {255, 127, 50, 220, 140};
constexpr int kEffect21[rt::kSlotCount] = {40, 160, 40, 0, 0};

// A full-size run: progress face silent (Busy clear), parameters window hidden.
void Prepare(const int (&s)[rt::kSlotCount]) {
  rt::InitialiseRuntime();
  LoadBuiltinPictures();
  rt::Form1.Busy = false;
  rt::Form1.ManualBrushMode = false;
  rt::Form4.Visible = false;
  SetSliders(s);
}

template <typename Run>
void Measure(benchmark::State& state, const int (&sliders)[rt::kSlotCount], Run run) {
  Prepare(sliders);
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  const Bitmap photo = PictureOf(state, w, h);
  Bitmap dst;
  for (auto _ : state) {
    Bitmap src = photo;
    run(src, dst);
    benchmark::DoNotOptimize(dst.Bits());
    rt::Form1.Busy = false;  // the vintage photo sets and clears it itself
  }
  CountMegapixels(state, w, h);
}

void BM_ApplyPenAndInkSketch(benchmark::State& state) {
  Measure(state, kEffect3, [](Bitmap& s, Bitmap& d) { ApplyPenAndInkSketch(s, d); });
}
void BM_ApplyPenAndInkBrush(benchmark::State& state) {
  Measure(state, kEffect3, [](Bitmap& s, Bitmap& d) { ApplyPenAndInkBrush(s, d); });
}
// The dispatcher's pen and ink 2: one threshold, one cleanup, in place.
void BM_PenAndInk2(benchmark::State& state) {
  Measure(state, kEffect21, [](Bitmap& s, Bitmap& d) {
    PenAndInkThreshold(s);
    PenAndInkCleanup(s);
    d = std::move(s);
  });
}
void BM_ApplyColourInk(benchmark::State& state) {
  Measure(state, kEffect18, [](Bitmap& s, Bitmap& d) { ApplyColourInk(s, d); });
}
void BM_ApplySepia(benchmark::State& state) {
  Measure(state, kEffect19, [](Bitmap& s, Bitmap& d) { ApplySepia(s, d); });
}
// The merge against a drawing of the same size (the photo turned upside
// down stands in for it); the drawing is replaced, so each iteration starts
// from a fresh copy of it.
void BM_ApplyAlphaBlend(benchmark::State& state) {
  Prepare(kEffect13);
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  const Bitmap src = PictureOf(state, w, h);
  Bitmap drawing(w, h);
  for (int y = 0; y < h; ++y)
    std::copy_n(src.ScanLine(h - 1 - y), static_cast<size_t>(w) * 3, drawing.ScanLine(y));
  Bitmap dst = drawing;
  for (auto _ : state) {
    std::copy_n(drawing.Bits(), drawing.Stride() * static_cast<size_t>(h), dst.Bits());
    ApplyAlphaBlend(src, dst);
    benchmark::DoNotOptimize(dst.Bits());
  }
  CountMegapixels(state, w, h);
}

BENCHMARK(BM_ApplyPenAndInkSketch)->Apply(PreviewAndFullSize);
BENCHMARK(BM_ApplyPenAndInkBrush)->Apply(PreviewAndFullSize);
BENCHMARK(BM_PenAndInk2)->Apply(PreviewAndFullSize);
BENCHMARK(BM_ApplyColourInk)->Apply(PreviewAndFullSize);
BENCHMARK(BM_ApplySepia)->Apply(PreviewAndFullSize);
BENCHMARK(BM_ApplyAlphaBlend)->Apply(PreviewAndFullSize);

}  // namespace
