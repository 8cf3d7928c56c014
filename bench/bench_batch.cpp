// Batch throughput: one 1-megapixel JPEG after another read through the
// program's reading path, drawn with a fast effect at its factory values
// as its processing method calls it, and written as the batch writes its
// results (JPEG through the atomic save). Reported as files
// per minute; the batch window's own waits (the dispatcher's 100 ms timer
// per file) are not in it.
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "app/main/picture_io.h"
#include "app/parameters/effect_table.h"
#include "app/tools/batch_model.h"
#include "effects/drawing/sobel_sketch.h"
#include "effects/drawing/vintage.h"
#include "bench/bench_photo.h"
#include "imaging/builtin_pictures.h"
#include "imaging/codecs.h"
#include "imaging/finishing.h"

namespace {

using namespace quill;
using namespace quill::app;

constexpr int kWidth = 1155, kHeight = 866;  // 1.0 megapixel, 4:3

void BM_BatchFiles1MP(benchmark::State& state) {
  const int effect = static_cast<int>(state.range(0));
  rt::InitialiseRuntime();
  LoadBuiltinPictures();
  char folder[] = "/tmp/quill-bench-batch-XXXXXX";
  if (!::mkdtemp(folder)) {
    state.SkipWithError("no temporary folder");
    return;
  }
  const std::string input = std::string(folder) + "/photo.jpg";
  std::vector<uint8_t> bytes;
  EncodeJpeg(bench::Photo(kWidth, kHeight), 95, bytes, nullptr);
  WriteFileAtomically(input, bytes, nullptr);
  const std::string output = BatchOutputName(folder, input);

  ParameterModel params;
  InitialiseParameterModel(params);
  ListBox1Click(params, RowOfEffect(effect));
  std::string error;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    Bitmap picture;
    if (!ReadSourcePicture(input, picture, nullptr, &error)) state.SkipWithError(error.c_str());
    rt::Form1.Image2 = picture;
    rt::Form1.Image1 = std::move(picture);
    // Pencil sketch 2 draws straight into the drawing; the vintage photo
    // on an empty page, finished into the drawing.
    if (effect == 1) {
      ApplySobelFilter(rt::Form1.Image1, rt::Form1.Image2);
    } else {
      Bitmap copy = rt::Form1.Image1;
      Bitmap page(copy.Width(), copy.Height());
      ApplySepia(copy, page);
      ApplyFinishing(page, rt::Form1.Image2);
    }
    if (SaveBatchResult(rt::Form1.Image2, output, true, &error) != BatchSave::Written)
      state.SkipWithError(error.c_str());
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (seconds > 0) state.counters["files_per_minute"] = 60.0 * static_cast<double>(state.iterations()) / seconds;
  ::unlink(output.c_str());
  ::unlink(input.c_str());
  ::rmdir(folder);
}
// Pencil sketch 2 and the vintage photo: two of the quick effects.
BENCHMARK(BM_BatchFiles1MP)->Arg(1)->Arg(19)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
