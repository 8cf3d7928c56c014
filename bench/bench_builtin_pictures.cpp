// Painting time of every built-in picture, one by one and all together.
#include <benchmark/benchmark.h>

#include "imaging/builtin_pictures.h"

namespace {

void BM_BuiltinPicture(benchmark::State& state) {
  const quill::BuiltinPicture& p = quill::BuiltinPictures()[static_cast<size_t>(state.range(0))];
  state.SetLabel(p.Name);
  for (auto _ : state) {
    quill::Bitmap b = p.Make();
    // Passing the pixel pointer to DoNotOptimize keeps the compiler from discarding the painting
    // as unused work.
    benchmark::DoNotOptimize(b.Bits());
  }
}
// DenseRange includes both ends, hence size() - 1. The list is already read here during static
// initialisation, before main runs.
BENCHMARK(BM_BuiltinPicture)->DenseRange(0, static_cast<int>(quill::BuiltinPictures().size()) - 1)->Unit(benchmark::kMillisecond);

void BM_AllBuiltinPictures(benchmark::State& state) {
  for (auto _ : state) {
    // One iteration paints the whole list, so the reported time is a total, not an average per
    // picture.
    for (const quill::BuiltinPicture& p : quill::BuiltinPictures()) {
      quill::Bitmap b = p.Make();
      benchmark::DoNotOptimize(b.Bits());
    }
  }
}
BENCHMARK(BM_AllBuiltinPictures)->Unit(benchmark::kMillisecond);

}  // namespace
