// One effect on one photograph as a whole process, the way a user's batch
// runs it: the picture read through the program's reading path, the effect
// run at its factory values as the Draw button runs it (the dispatcher's
// processing method and final composition), the drawing written as the
// batch writes its results (JPEG quality 95 for a .jpg name). Timed from
// outside (bench/photographs.sh), start-up included.
//
//   quill_process_photo PHOTO EFFECT OUTPUT
//   quill_process_photo --resize WIDTH HEIGHT PHOTO OUTPUT
//   quill_process_photo --stand-in WIDTH HEIGHT OUTPUT
//
// The second form makes the benchmark's photographs: PHOTO scaled to
// WIDTH x HEIGHT with the program's own bilinear resampling; the third
// writes the PhotoLike stand-in where the machine has no photograph. The
// number of threads comes from QUILL_THREADS, as in the program.
#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "app/main/picture_io.h"
#include "app/tools/batch_model.h"
#include "bench/bench_photo.h"
#include "imaging/resample.h"
#include "imaging/runtime.h"
#include "tools/headless_draw.h"

namespace {

using namespace quill;

int Fail(const std::string& error) {
  std::fprintf(stderr, "%s\n", error.c_str());
  return 1;
}

bool Read(const char* path, Bitmap& picture, std::string& error) {
  if (!app::ReadSourcePicture(path, picture, nullptr, &error)) return false;
  picture.SetPixelFormat(PixelFormat::pf24bit);
  return true;
}

bool Write(const Bitmap& picture, const char* path, std::string& error) {
  return app::SaveBatchResult(picture, path, true, &error) == app::BatchSave::Written;
}

int Resize(int width, int height, const char* in, const char* out) {
  if (width <= 0 || height <= 0) return Fail("the size must be positive");
  std::string error;
  Bitmap photo;
  if (!Read(in, photo, error)) return Fail(error);
  Bitmap scaled(width, height);  // throws over the pixel budget
  ResizeBilinear(photo, scaled);
  if (!Write(scaled, out, error)) return Fail(error);
  return 0;
}

int StandIn(int width, int height, const char* out) {
  if (width <= 0 || height <= 0) return Fail("the size must be positive");
  std::string error;
  if (!Write(bench::PhotoLike(width, height), out, error)) return Fail(error);
  return 0;
}

}  // namespace

int main(int argc, char** argv) try {
  if (argc == 6 && std::string(argv[1]) == "--resize")
    return Resize(std::atoi(argv[2]), std::atoi(argv[3]), argv[4], argv[5]);
  if (argc == 5 && std::string(argv[1]) == "--stand-in") return StandIn(std::atoi(argv[2]), std::atoi(argv[3]), argv[4]);
  if (argc != 4) {
    std::fprintf(stderr,
                 "usage: %s PHOTO EFFECT OUTPUT\n       %s --resize WIDTH HEIGHT PHOTO OUTPUT\n"
                 "       %s --stand-in WIDTH HEIGHT OUTPUT\n",
                 argv[0], argv[0], argv[0]);
    return 2;
  }
  const int effect = std::atoi(argv[2]);
  if (effect < 0 || effect >= rt::kEffectCount) return Fail("no such effect: " + std::string(argv[2]));
  QCoreApplication application(argc, argv);
  rt::InitialiseRuntime();
  std::string error;
  Bitmap photo;
  if (!Read(argv[1], photo, error)) return Fail(error);

  tools::HeadlessDraw d;
  d.Select(effect);
  if (d.Run(photo, photo) != app::RenderingOutcome::Finished) return Fail("the effect did not finish");
  if (!Write(rt::Form1.Image2, argv[3], error)) return Fail(error);
  return 0;
} catch (const std::exception& e) {
  return Fail(e.what());
}
