#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "imaging/bitmap.h"
#include "imaging/codecs.h"

namespace {

constexpr int kWidth = 4000, kHeight = 3000;  // 12 megapixels
constexpr double kMegapixels = kWidth * static_cast<double>(kHeight) / 1e6;

// A photograph-like picture: smooth gradients with fine noise, so the
// encoders see both flat areas and detail.
const quill::Bitmap& Picture() {
  static const quill::Bitmap bmp = [] {
    quill::Bitmap b(kWidth, kHeight);
    uint32_t seed = 1969;
    for (int y = 0; y < kHeight; ++y) {
      uint8_t* p = b.ScanLine(y);
      for (int x = 0; x < kWidth; ++x, p += 3) {
        seed = seed * 134775813u + 1u;
        const int noise = static_cast<int>(seed >> 29) - 4;
        auto clamp = [](int v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); };
        p[0] = clamp(x * 255 / kWidth + noise);
        p[1] = clamp(y * 255 / kHeight + noise);
        p[2] = clamp(((x / 50 + y / 50) % 2) * 120 + 60 + noise);
      }
    }
    return b;
  }();
  return bmp;
}

void SetRate(benchmark::State& state) {
  state.counters["MP/s"] = benchmark::Counter(kMegapixels * state.iterations(), benchmark::Counter::kIsRate);
}

void BM_JpegEncode12MP(benchmark::State& state) {
  const quill::Bitmap& b = Picture();
  std::vector<uint8_t> out;
  for (auto _ : state) {
    quill::EncodeJpeg(b, 95, out, nullptr);
    benchmark::DoNotOptimize(out.data());
  }
  SetRate(state);
}
BENCHMARK(BM_JpegEncode12MP)->Unit(benchmark::kMillisecond);

void BM_JpegDecode12MP(benchmark::State& state) {
  std::vector<uint8_t> file;
  quill::EncodeJpeg(Picture(), 95, file, nullptr);
  quill::Bitmap out;
  for (auto _ : state) {
    quill::DecodeJpeg(file.data(), file.size(), out, nullptr);
    benchmark::DoNotOptimize(out.Bits());
  }
  SetRate(state);
}
BENCHMARK(BM_JpegDecode12MP)->Unit(benchmark::kMillisecond);

void BM_PngEncode12MP(benchmark::State& state) {
  const quill::Bitmap& b = Picture();
  std::vector<uint8_t> out;
  for (auto _ : state) {
    quill::EncodePng(b, out, nullptr);
    benchmark::DoNotOptimize(out.data());
  }
  SetRate(state);
}
BENCHMARK(BM_PngEncode12MP)->Unit(benchmark::kMillisecond);

void BM_PngDecode12MP(benchmark::State& state) {
  std::vector<uint8_t> file;
  quill::EncodePng(Picture(), file, nullptr);
  quill::Bitmap out;
  for (auto _ : state) {
    quill::DecodePng(file.data(), file.size(), out, nullptr);
    benchmark::DoNotOptimize(out.Bits());
  }
  SetRate(state);
}
BENCHMARK(BM_PngDecode12MP)->Unit(benchmark::kMillisecond);

}  // namespace
