// The photographs and photograph stand-ins, the picture sizes and the small
// helpers the benchmarks share.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "imaging/bitmap.h"
#include "imaging/codecs.h"
#include "imaging/resample.h"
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

// A photograph-like stand-in: large regions of smooth colour (sky, walls, a
// table top) under soft light falling across the whole picture, regions
// with fine grain, and two of strong fine texture (foliage, fabric). Real
// photographs look more like this than like Photo: most pixels sit in
// large, quiet areas, where strokes and blobs grow large.
inline Bitmap PhotoLike(int w, int h) {
  struct Region {
    int x, y;       // seed, in thousandths of the picture's width and height
    int r, g, b;    // base colour
    int texture;    // amplitude of the fine texture
  };
  static const Region regions[] = {
      {150, 120, 150, 185, 225, 0},  {550, 80, 160, 195, 230, 0},   {900, 150, 140, 175, 215, 0},
      {120, 600, 95, 120, 60, 38},   {380, 700, 170, 140, 110, 2},  {700, 560, 205, 200, 190, 0},
      {880, 720, 60, 45, 40, 3},     {500, 930, 120, 80, 50, 26},   {250, 380, 225, 215, 200, 0},
      {760, 330, 110, 130, 150, 1},
  };
  Bitmap b(w, h);
  uint32_t s = 4242;
  for (int y = 0; y < h; ++y) {
    uint8_t* p = b.ScanLine(y);
    const int64_t fy = h > 1 ? static_cast<int64_t>(y) * 1000 / (h - 1) : 0;
    for (int x = 0; x < w; ++x, p += 3) {
      const int64_t fx = w > 1 ? static_cast<int64_t>(x) * 1000 / (w - 1) : 0;
      const Region* best = &regions[0];
      int64_t bestD = INT64_MAX;
      for (const Region& r : regions) {
        const int64_t d = (fx - r.x) * (fx - r.x) + (fy - r.y) * (fy - r.y);
        if (d < bestD) {
          bestD = d;
          best = &r;
        }
      }
      s = s * 1664525u + 1013904223u;
      const int grain = best->texture ? static_cast<int>((s >> 24) % 5) - 2 : 0;
      const int fine = best->texture ? static_cast<int>((s >> 12) % static_cast<uint32_t>(2 * best->texture + 1)) -
                                           best->texture
                                     : 0;
      // Light from the top left, darker towards the bottom right.
      const int light = static_cast<int>(30 - (fx + fy) * 45 / 2000);
      auto c = [](int v) { return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); };
      p[0] = c(best->b + light + grain + fine);
      p[1] = c(best->g + light + grain + fine);
      p[2] = c(best->r + light + grain + fine / 2);
    }
  }
  return b;
}

// The photograph the Photograph rows measure: QUILL_PHOTOGRAPH when set,
// otherwise the coffee photograph that python3-skimage installs.
inline std::string PhotographPath() {
  const char* named = std::getenv("QUILL_PHOTOGRAPH");
  return named && *named ? named : "/usr/lib/python3/dist-packages/skimage/data/coffee.png";
}

// The photograph scaled to w x h with the program's bilinear resampling
// (the last one asked for is kept: a 12-megapixel row may ask for it again).
// Where the machine has no photograph it says so, once, on stderr, and the
// rows run on PhotoLike, which understates what most effects cost on a
// photograph.
inline Bitmap Photograph(int w, int h) {
  static Bitmap original;
  static bool tried = false, found = false;
  static Bitmap scaled;
  if (!tried) {
    tried = true;
    std::string error;
    found = ReadPictureFile(PhotographPath(), original, &error);
    if (found) original.SetPixelFormat(PixelFormat::pf24bit);
    else
      std::fprintf(stderr, "No photograph (%s): the Photograph rows run on the PhotoLike stand-in.\n", error.c_str());
  }
  if (!found) return PhotoLike(w, h);
  if (scaled.Width() != w || scaled.Height() != h) {
    scaled = Bitmap(w, h);
    ResizeBilinear(original, scaled);
  }
  return scaled;
}

// The pictures an effect row may run on, as its third argument.
enum Picture { kPhoto = 0, kPhotoLike = 1, kPhotograph = 2 };
inline Bitmap PictureOf(int picture, int w, int h) {
  if (picture == kPhotograph) return Photograph(w, h);
  return picture == kPhotoLike ? PhotoLike(w, h) : Photo(w, h);
}
// The picture of a row made by PreviewAndFullSize: its third argument.
inline Bitmap PictureOf(const benchmark::State& state, int w, int h) {
  return PictureOf(static_cast<int>(state.range(2)), w, h);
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
  const Bitmap src = PictureOf(state, w, h);
  Bitmap dst;
  for (auto _ : state) {
    rt::RandomSeed = 1969;
    run(src, dst);
    benchmark::DoNotOptimize(dst.Bits());
  }
  CountMegapixels(state, w, h);
}

// The rows an effect runs at, as (w, h, picture) arguments: the live preview
// and a full-size 12-megapixel run on Photo, and 12-megapixel runs on
// PhotoLike and on the photograph, timed in milliseconds. The times are wall-clock; the CPU column
// counts every thread of the process, so CPU over wall tells how many cores
// a row kept busy.
inline void PreviewAndFullSize(benchmark::internal::Benchmark* b) {
  b->Args({kPreviewWidth, kPreviewHeight, kPhoto})
      ->Args({kFullWidth, kFullHeight, kPhoto})
      ->Args({kFullWidth, kFullHeight, kPhotoLike})
      ->Args({kFullWidth, kFullHeight, kPhotograph})
      ->Unit(benchmark::kMillisecond)
      ->MeasureProcessCPUTime()
      ->UseRealTime();
}

// The 12-megapixel rows of an effect timed one run at a time: one row per
// picture (its argument, Photo, PhotoLike, then the photograph), wall-clock
// times with the CPU time of every thread, in seconds.
inline void FullSizeRows(benchmark::internal::Benchmark* b) {
  b->Arg(kPhoto)->Arg(kPhotoLike)->Arg(kPhotograph)->Unit(benchmark::kSecond)->Iterations(1)->MeasureProcessCPUTime()->UseRealTime();
}

}  // namespace quill::bench
