// The photograph stand-in, the picture sizes and the small helpers the
// benchmarks share.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>

#include "imaging/bitmap.h"
#include "imaging/runtime.h"

namespace quill::bench {

// The live preview's picture size and a full-size 12-megapixel run.
constexpr int kPreviewWidth = 220, kPreviewHeight = 220;
constexpr int kFullWidth = 4000, kFullHeight = 3000;

// True when a w x h run stands for the live preview rather than a full-size run.
inline bool IsPreviewSize(int w, int h) { return w * h <= kPreviewWidth * kPreviewHeight; }

// A photograph stand-in: smooth gradients, a few hard-edged shapes and grain,
// so that edges, flat areas and hatching all occur.
inline Bitmap Photo(int w, int h) {
  Bitmap b(w, h);
  uint32_t s = 12345;
  for (int y = 0; y < h; ++y) {
    uint8_t* p = b.ScanLine(y);
    for (int x = 0; x < w; ++x, p += 3) {
      s = s * 1664525u + 1013904223u;
      const int grain = static_cast<int>((s >> 24) % 17) - 8;
      int r = 40 + (x * 180) / w, g = 60 + (y * 150) / h, bl = 120;
      const int dx = x - w / 3, dy = y - h / 2;
      if (static_cast<int64_t>(dx) * dx + static_cast<int64_t>(dy) * dy < static_cast<int64_t>(w) * w / 30) {
        r = r / 3;
        g = g / 3;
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

// An effect's index with its factory slider positions in slot order.
struct Factory {
  int effect;
  int s[rt::kSlotCount];
};

// Sets the five parameter sliders, in slot order, without running their change handlers.
inline void SetSliders(const int (&s)[rt::kSlotCount]) {
  for (int i = 0; i < rt::kSlotCount; ++i) rt::Form4.SliderOfSlot(i).SetPositionSilently(s[i]);
}

// Reports the megapixels a second of w x h runs over all iterations as "MP/s".
inline void CountMegapixels(benchmark::State& state, int w, int h) {
  state.counters["MP/s"] = benchmark::Counter(static_cast<double>(w) * h / 1e6 * static_cast<double>(state.iterations()),
                                              benchmark::Counter::kIsRate);
}

// Times run(src, dst) on the photograph stand-in at the row's (w, h)
// arguments, the generator set to 1969 before each run so that every run
// starts from one state, and reports MP/s. The caller prepares the run-time
// state; dst is kept between runs.
template <typename Run>
void MeasureOnPhoto(benchmark::State& state, Run run) {
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  const Bitmap src = Photo(w, h);
  Bitmap dst;
  for (auto _ : state) {
    rt::RandomSeed = 1969;
    run(src, dst);
    benchmark::DoNotOptimize(dst.Bits());
  }
  CountMegapixels(state, w, h);
}

// The two sizes an effect row runs at, as (w, h) arguments: the live preview
// and a full-size 12-megapixel run, timed in milliseconds.
inline void PreviewAndFullSize(benchmark::internal::Benchmark* b) {
  b->Args({kPreviewWidth, kPreviewHeight})->Args({kFullWidth, kFullHeight})->Unit(benchmark::kMillisecond);
}

}  // namespace quill::bench
