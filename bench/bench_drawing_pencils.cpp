// Pencil sketches 4 and 5, the oil pastel sketch and linear halftoning (line
// stage and whole chain) at preview size (220 x 220) and on a 12-megapixel
// picture, with each effect's factory values. Pencil sketch 4's stroke cache
// is filled before its rows are timed; its one-time fill has a row of its own.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "effects/drawing/halftone.h"
#include "effects/drawing/oil_pastel.h"
#include "effects/drawing/pencil_sketch4.h"
#include "effects/drawing/pencil_sketch5.h"
#include "imaging/bitmap.h"
#include "imaging/builtin_pictures.h"
#include "imaging/runtime.h"

namespace {

using namespace quill;

// A photograph stand-in: gradients, a dark disc, bright bands and grain.
Bitmap Photo(int w, int h) {
  Bitmap b(w, h);
  uint32_t s = 4242;
  for (int y = 0; y < h; ++y) {
    uint8_t* p = b.ScanLine(y);
    for (int x = 0; x < w; ++x, p += 3) {
      s = s * 1664525u + 1013904223u;
      const int grain = static_cast<int>((s >> 24) % 17) - 8;
      int r = 40 + (x * 180) / w, g = 60 + (y * 150) / h, bl = 120;
      const int dx = x - w / 3, dy = y - h / 2;
      if (static_cast<int64_t>(dx) * dx + static_cast<int64_t>(dy) * dy < static_cast<int64_t>(w) * w / 30) {
        r /= 3;
        g /= 3;
        bl = 30;
      }
      if ((x / (w / 8 + 1) + y / (h / 6 + 1)) % 5 == 0) bl = 230;
      auto c = [](int v) { return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); };
      p[0] = c(bl + grain);
      p[1] = c(g + grain);
      p[2] = c(r + grain);
    }
  }
  return b;
}

void Prepare(const int (&sliders)[5]) {
  rt::InitialiseRuntime();
  LoadBuiltinPictures();
  rt::Form1.Busy = false;
  rt::Form4.Visible = false;
  rt::Form4.TrackBar2.SetRange(0, 360);
  rt::Form4.TrackBar1.SetPositionSilently(sliders[0]);
  rt::Form4.TrackBar2.SetPositionSilently(sliders[1]);
  rt::Form4.TrackBar5.SetPositionSilently(sliders[2]);
  rt::Form4.TrackBar3.SetPositionSilently(sliders[3]);
  rt::Form4.TrackBar4.SetPositionSilently(sliders[4]);
}

constexpr int kEffect16[5] = {0, 200, 20, 100, 200};
constexpr int kEffect23[5] = {20, 100, 25, 10, 140};
constexpr int kEffect24[5] = {50, 150, 25, 128, 200};
constexpr int kEffect26[5] = {12, 45, 100, 0, 0};

template <typename Run>
void Measure(benchmark::State& state, const int (&sliders)[5], Run run) {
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

#define QUILL_SIZES ->Args({220, 220})->Args({4000, 3000})->Unit(benchmark::kMillisecond)
BENCHMARK(BM_FillPencilStrokeCache)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ApplyNewPencilSketch) QUILL_SIZES;
BENCHMARK(BM_ApplyPencilSketch5) QUILL_SIZES;
BENCHMARK(BM_ApplyPencilStrokes) QUILL_SIZES;
BENCHMARK(BM_ApplyHalftoneLines) QUILL_SIZES;
BENCHMARK(BM_HalftoneChain) QUILL_SIZES;
#undef QUILL_SIZES

}  // namespace
