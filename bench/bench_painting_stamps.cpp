// Paintings 4 and 11 at preview size (220 x 220) and at 12 megapixels with
// their factory sliders and the built-in brushes, and the HD re-rendering at
// scale 2 of a 1-megapixel painting 4.
#include <benchmark/benchmark.h>

#include "bench/bench_photo.h"
#include "effects/painting/painting11.h"
#include "effects/painting/painting4.h"
#include "effects/painting/render_hd.h"
#include "imaging/bitmap.h"
#include "imaging/builtin_pictures.h"
#include "imaging/resample.h"
#include "imaging/runtime.h"

namespace {

using namespace quill;

// The benchmarks time effects that work through the global forms as well as their arguments, so
// each one calls Prepare before running anything. The painting 4 and 11 loops repeat that set-up
// in every iteration with the clock paused, which keeps one run's leftovers out of the next. The
// HD benchmark instead paints a picture once, untimed, and then times RenderHD on the state that
// run left behind.
constexpr int kPainting4[rt::kSlotCount] = {20, 80, 25, 0, 30};
constexpr int kPainting11[rt::kSlotCount] = {10, 100, 20, 0, 127};

// Taking the array by reference makes the compiler reject a slider list that does not have exactly
// kSlotCount entries.
void Prepare(int effect, const int (&s)[rt::kSlotCount], bool preview) {
  rt::ResetRuntimeState();
  rt::InitialiseRuntime();
  LoadBuiltinPictures();
  rt::Form4.EffectIndex = effect;
  for (int i = 0; i < rt::kSlotCount; ++i) rt::Form4.SliderOfSlot(i).SetPositionSilently(s[i]);
  rt::Form4.Visible = preview;
  rt::Form1.Busy = !preview;
  if (preview) rt::Form4.Image2 = Bitmap(220, 220);
}

// The full-size caller (or the preview's, at 220 x 220) of painting 4.
void RunPainting4(const Bitmap& source, bool preview) {
  rt::Form1.Image1 = source;
  rt::Form1.Image2 = source;
  rt::Form4.PreviewCropWidth = source.Width();
  rt::Form4.PreviewCropHeight = source.Height();
  rt::Form4.PreviewResult = Bitmap(source.Width(), source.Height());
  // Painting 4 gets a source reduced to a seventh in each direction, rounded down: 4000 x 3000
  // becomes 571 x 428, and 220 x 220 becomes 31 x 31. The same 7 is passed to ApplyPainting4
  // below, so the two must agree.
  Bitmap src(source.Width() / 7, source.Height() / 7);
  ResizeBilinear(source, src);
  Bitmap dst = src;
  const int* s = kPainting4;
  ApplyPainting4(src, dst, s[0], s[1], s[2], s[3], s[4], 7, preview);
}

void Painting4(benchmark::State& state, int w, int h, int picture = bench::kPhoto) {
  const Bitmap source = bench::PictureOf(picture, w, h);
  for (auto _ : state) {
    state.PauseTiming();
    // The width alone decides between preview and full size here, so a full-size row must not be
    // 220 wide.
    Prepare(7, kPainting4, w == 220);
    state.ResumeTiming();
    RunPainting4(source, w == 220);
    benchmark::DoNotOptimize(rt::Form1.Image2.Bits());
  }
}

void Painting11(benchmark::State& state, int w, int h, int picture = bench::kPhoto) {
  const Bitmap source = bench::PictureOf(picture, w, h);
  for (auto _ : state) {
    state.PauseTiming();
    Prepare(30, kPainting11, w == 220);
    // The destination is allocated while the clock is paused, so only the effect itself is timed.
    Bitmap dst(w, h);
    state.ResumeTiming();
    const int* s = kPainting11;
    ApplyPainting11(source, dst, s[0], s[1], s[2], s[3], s[4]);
    benchmark::DoNotOptimize(dst.Bits());
  }
}

void BM_Painting4_Preview(benchmark::State& s) { Painting4(s, 220, 220); }
// FullSizeRows gives a single argument, the picture, so range(0) is not a width here as it is in
// rows made by PreviewAndFullSize.
void BM_Painting4_12MP(benchmark::State& s) { Painting4(s, 4000, 3000, static_cast<int>(s.range(0))); }
void BM_Painting11_Preview(benchmark::State& s) { Painting11(s, 220, 220); }
void BM_Painting11_12MP(benchmark::State& s) { Painting11(s, 4000, 3000, static_cast<int>(s.range(0))); }

void BM_RenderHD_Scale2_1MP(benchmark::State& state) {
  Prepare(7, kPainting4, false);
  // 1155 x 866 is 1000230 pixels, about one megapixel.
  RunPainting4(bench::Photo(1155, 866), false);
  for (auto _ : state) {
    rt::Form1.Busy = true;
    RenderHD(2.0);
    benchmark::DoNotOptimize(rt::Form1.Image2.Bits());
  }
}

BENCHMARK(BM_Painting4_Preview)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Painting4_12MP)->Apply(bench::FullSizeRows);
BENCHMARK(BM_Painting11_Preview)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Painting11_12MP)->Apply(bench::FullSizeRows);
BENCHMARK(BM_RenderHD_Scale2_1MP)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
