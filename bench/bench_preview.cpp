// The live preview of every effect: one run of the preview timer at the
// effect's factory values on a 220 x 220 detail (zoom 100 %) of a
// photograph stand-in (BM_LivePreview) or of the photograph
// (BM_LivePreviewPhotograph), through the same path the parameters window
// takes (the list row chosen, the crop, the effect with its finishing, the
// 1:1 copy into the preview).
#include <benchmark/benchmark.h>

#include <string>
#include <utility>

#include "app/parameters/effect_table.h"
#include "app/parameters/preview_model.h"
#include "bench/bench_photo.h"
#include "imaging/builtin_pictures.h"
#include "imaging/runtime.h"

namespace {

using namespace quill;
using namespace quill::app;

// The photograph the detail is cut from, and the detail's corner.
constexpr int kPhotoWidth = 800, kPhotoHeight = 600;
constexpr int kDetailLeft = 290, kDetailTop = 190;

void RunPreviews(benchmark::State& state, Bitmap source) {
  const int effect = static_cast<int>(state.range(0));
  rt::ResetRuntimeState();
  rt::InitialiseRuntime();
  LoadBuiltinPictures();
  ParameterModel m;
  InitialiseParameterModel(m);
  PreviewModel preview;
  rt::Form1.Image1 = std::move(source);
  rt::Form1.Image2 = rt::Form1.Image1;
  rt::Form4.Visible = true;
  ResetPreviewView(preview);
  ListBox1Click(m, RowOfEffect(effect));
  int rendered = 0;
  for (auto _ : state) {
    // What the idle clears between two previews.
    rt::Form1.Busy = false;
    rt::Form2.StopRequested = false;
    rt::Form4.PreviewBusyEffect = 0;
    rt::Form4.EffectIndex = effect;
    rt::Form4.PreviewLeft = kDetailLeft;
    rt::Form4.PreviewTop = kDetailTop;
    const int before = preview.RunCount;
    Timer1Timer(preview);
    rendered += preview.RunCount - before;
    benchmark::DoNotOptimize(rt::Form4.Image2.Bits());
  }
  if (rendered != static_cast<int>(state.iterations())) state.SkipWithError("a preview did not render");
  std::string name = EnglishRowText(RowOfEffect(effect));
  name.erase(name.find_last_not_of(' ') + 1);
  state.SetLabel(name);
}

void EveryEffect(benchmark::internal::Benchmark* b) {
  for (int e = 0; e < rt::kEffectCount; ++e) b->Arg(e);
  b->Unit(benchmark::kMillisecond);
}

void BM_LivePreview(benchmark::State& state) { RunPreviews(state, bench::Photo(kPhotoWidth, kPhotoHeight)); }
void BM_LivePreviewPhotograph(benchmark::State& state) {
  RunPreviews(state, bench::Photograph(kPhotoWidth, kPhotoHeight));
}

BENCHMARK(BM_LivePreview)->Apply(EveryEffect);
BENCHMARK(BM_LivePreviewPhotograph)->Apply(EveryEffect);

}  // namespace
