// Renders every effect at its factory values on one photograph, full size,
// the way the Draw button runs it (the dispatcher's processing method and
// final composition), and writes each drawing as a PNG with a contact sheet
// of all 31: for looking at the effects and the pictures they use.
//
//   quill_render_effects PHOTO OUTPUT_FOLDER [CONTACT_SHEET.jpg [EFFECT ...]]
//
// Merge source and result blends the photograph with the drawing of pencil
// sketch 1. Painting 11 seeds its generator from the clock, so it differs
// from run to run.
#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "imaging/builtin_pictures.h"
#include "imaging/codecs.h"
#include "imaging/runtime.h"
#include "tools/contact_sheet.h"
#include "tools/headless_draw.h"

namespace {

using namespace quill;

constexpr int kMergeEffect = 13;

Bitmap Render(tools::HeadlessDraw& d, int effect, const Bitmap& photo, const Bitmap& drawing) {
  d.Select(effect);
  d.Run(photo, drawing);
  return rt::Form1.Image2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s PHOTO OUTPUT_FOLDER [CONTACT_SHEET.jpg [EFFECT ...]]\n", argv[0]);
    return 2;
  }
  QCoreApplication application(argc, argv);
  Bitmap photo;
  std::string error;
  if (!ReadPictureFile(argv[1], photo, &error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  photo.SetPixelFormat(PixelFormat::pf24bit);
  const std::string folder = argv[2];
  std::vector<int> effects;
  for (int i = 4; i < argc; ++i) effects.push_back(std::atoi(argv[i]));
  if (effects.empty())
    for (int e = 0; e < rt::kEffectCount; ++e) effects.push_back(e);

  rt::InitialiseRuntime();
  LoadBuiltinPictures();
  tools::HeadlessDraw d;

  std::vector<Bitmap> drawings;
  Bitmap pencil;  // the drawing merge blends with
  for (int effect : effects) {
    if (effect == kMergeEffect && pencil.Empty()) pencil = Render(d, 0, photo, photo);
    Bitmap drawing = Render(d, effect, photo, effect == kMergeEffect ? pencil : photo);
    if (effect == 0) pencil = drawing;
    char name[32];
    std::snprintf(name, sizeof name, "/%02d.png", effect);
    if (!WritePictureFile(folder + name, drawing, &error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return 1;
    }
    std::printf("effect %2d: %d x %d\n", effect, drawing.Width(), drawing.Height());
    drawings.push_back(std::move(drawing));
  }
  if (argc > 3) {
    const Bitmap sheet = tools::ContactSheet(drawings, 8, 240, false, effects);
    if (!WritePictureFile(argv[3], sheet, &error, 85)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return 1;
    }
  }
  return 0;
}
