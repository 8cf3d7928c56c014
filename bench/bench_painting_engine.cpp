// Paintings 1, 7 and 8 (the brush-stroke engine's family) at preview size
// (220 x 220, the live preview's settings) and at 12 megapixels (a full-size
// run), with the factory slider values and the built-in brushes.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "effects/painting/painting1.h"
#include "effects/painting/painting8.h"
#include "effects/painting/random_strokes.h"
#include "imaging/bitmap.h"
#include "imaging/builtin_pictures.h"
#include "imaging/runtime.h"

namespace {

using namespace quill;

// A photograph-like picture: gradients, a disc, a bright bar and noise.
Bitmap MakePicture(int w, int h) {
  Bitmap bmp(w, h);
  uint32_t s = 7;
  for (int y = 0; y < h; ++y) {
    uint8_t* p = bmp.ScanLine(y);
    for (int x = 0; x < w; ++x, p += 3) {
      s = s * 1664525u + 1013904223u;
      const int noise = static_cast<int>((s >> 24) % 24) - 12;
      int r = x * 255 / (w - 1), g = y * 255 / (h - 1), b = 128;
      const int dx = x - w / 3, dy = y - h / 2;
      if (dx * dx + dy * dy < (w * w) / 25) { r /= 4; g /= 4; b = 40; }
      if (x > 2 * w / 3 && x < 2 * w / 3 + w / 10 + 1) { r = 240; g = 230; b = 200; }
      auto clamp = [](int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); };
      p[0] = static_cast<uint8_t>(clamp(b + noise));
      p[1] = static_cast<uint8_t>(clamp(g + noise));
      p[2] = static_cast<uint8_t>(clamp(r + noise));
    }
  }
  return bmp;
}

struct Factory {
  int effect;
  int s[rt::kSlotCount];
};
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
  for (int s = 0; s < rt::kSlotCount; ++s) rt::Form4.SliderOfSlot(s).SetPositionSilently(f.s[s]);
  rt::Form4.Visible = preview;
  rt::Form1.Busy = !preview;
  if (preview) rt::Form4.Image2 = Bitmap(220, 220);
}

void Run(benchmark::State& state, const Factory& f, int w, int h) {
  const bool preview = w == 220;
  const Bitmap source = MakePicture(w, h);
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

void BM_Painting1_Preview(benchmark::State& s) { Run(s, kPainting1, 220, 220); }
void BM_Painting1_12MP(benchmark::State& s) { Run(s, kPainting1, 4000, 3000); }
void BM_Painting7_Preview(benchmark::State& s) { Run(s, kPainting7, 220, 220); }
void BM_Painting7_12MP(benchmark::State& s) { Run(s, kPainting7, 4000, 3000); }
void BM_Painting8_Preview(benchmark::State& s) { Run(s, kPainting8, 220, 220); }
void BM_Painting8_12MP(benchmark::State& s) { Run(s, kPainting8, 4000, 3000); }

BENCHMARK(BM_Painting1_Preview)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Painting7_Preview)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Painting8_Preview)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Painting1_12MP)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_Painting7_12MP)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_Painting8_12MP)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
