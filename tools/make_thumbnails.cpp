// Renders the effect thumbnails of the parameters window's popup: every
// effect of the effect list, in list order, at its factory values, on one
// detail of the built-in start picture, through the live preview's own
// path; reduced to 195 x 195 and written side by side into one PNG sheet
// (31 cells in one row) that the program embeds.
//
//   quill_make_thumbnails OUTPUT.png
#include <QGuiApplication>
#include <cstdio>
#include <string>

#include "app/main/start_picture.h"
#include "app/parameters/effect_table.h"
#include "app/parameters/preview_model.h"
#include "imaging/canvas.h"
#include "imaging/codecs.h"
#include "imaging/resample.h"
#include "imaging/runtime.h"

namespace {

using namespace quill;
using namespace quill::app;

constexpr int kSide = 195;
// The detail: half scale, so the thumbnail shows a good part of the
// picture, centred on the lake's shore.
constexpr int kZoom = 50;
constexpr int kDetailLeft = 230;
constexpr int kDetailTop = 120;

// The effect of a list row on the detail, at crop size: the row chosen as a
// click would, then one run of the preview timer.
Bitmap RenderRow(ParameterModel& m, PreviewModel& preview, int row) {
  ListBox1Click(m, row);
  rt::Form2.StopRequested = false;
  rt::Form1.Busy = false;
  const int runs = preview.RunCount;
  Timer1Timer(preview);
  if (preview.RunCount != runs + 1) std::fprintf(stderr, "quill_make_thumbnails: row %d did not render\n", row);
  rt::Form1.Busy = false;
  rt::Form2.StopRequested = false;
  return rt::Form4.PreviewResult;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: quill_make_thumbnails OUTPUT.png\n");
    return 2;
  }
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication application(argc, argv);

  rt::InitialiseRuntime();
  ParameterModel m;
  InitialiseParameterModel(m);
  PreviewModel preview;
  rt::Form1.Image1 = PaintStartPicture();
  rt::Form1.Image2 = rt::Form1.Image1;
  rt::Form4.Visible = true;
  rt::Form4.PreviewZoom = kZoom;
  rt::Form4.PreviewLeft = kDetailLeft;
  rt::Form4.PreviewTop = kDetailTop;

  Bitmap sheet(kSide * kThumbnailCount, kSide);
  for (int row = 0; row < kListRowCount; ++row) {
    const int k = ThumbnailOfRow(row);
    if (k < 0) continue;
    const int effect = EffectOfRow(row);
    // Frame, texture and text only adds nothing but the finishing: show it
    // with the paper texture on.
    rt::Form4.CheckBox3.Checked = effect == kNoEffect;
    Bitmap result = RenderRow(m, preview, row);
    if (effect == 0) {
      // Merge blends the source with the drawing: let the drawing be this
      // pencil sketch.
      rt::Form1.Image2.GetCanvas().Draw(rt::Form4.PreviewLeft, rt::Form4.PreviewTop, result);
    }
    Bitmap cell(kSide, kSide);
    ResizeBilinear(result, cell);
    sheet.GetCanvas().Draw(k * kSide, 0, cell);
    std::printf("thumbnail %2d: effect %2d\n", k, effect);
  }
  std::string error;
  if (!WritePictureFile(argv[1], sheet, &error)) {
    std::fprintf(stderr, "quill_make_thumbnails: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
