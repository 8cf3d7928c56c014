/*
 * Times JPEG and PNG encoding and decoding of one shared 12-megapixel picture, from memory to
 * memory. The encoders read that picture directly, while the decoders first encode it outside the
 * timed loop and then decode the same bytes on each pass. All four report their speed in
 * megapixels per second through one helper.
 */
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench/bench_photo.h"
#include "imaging/bitmap.h"
#include "imaging/codecs.h"

namespace {

constexpr int kWidth = quill::bench::kFullWidth, kHeight = quill::bench::kFullHeight;
constexpr double kMegapixels = kWidth * static_cast<double>(kHeight) / 1e6;

// The shared photograph stand-in at 12 megapixels, made once.
const quill::Bitmap& Picture() {
  // The picture is built on the first call. Each benchmark calls this ahead of its timed loop, so
  // the building is not measured.
  static const quill::Bitmap bmp = quill::bench::Photo(kWidth, kHeight);
  return bmp;
}

void SetRate(benchmark::State& state) {
  // kIsRate divides the total by the measured time: 10 iterations in 2 seconds give 12 * 10 / 2 =
  // 60 MP/s.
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
