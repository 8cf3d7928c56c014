// Frames a photograph with every frame type the way the Draw button does
// (effect "frame, texture and text only" and the final composition), and
// writes each framed picture as a PNG with a contact sheet of them all:
// for looking at the frame pictures and the renderers.
//
//   quill_render_frames PHOTO OUTPUT_FOLDER [CONTACT_SHEET.png]
#include <QCoreApplication>
#include <cstdio>
#include <string>
#include <vector>

#include "imaging/builtin_pictures.h"
#include "imaging/codecs.h"
#include "imaging/runtime.h"
#include "tools/contact_sheet.h"
#include "tools/headless_draw.h"

namespace {

using namespace quill;

constexpr int kFrameOnlyEffect = 14;

// One row of the run. Shifts left out of a row are 0 and the fill is black, so a plain row needs
// only its first four values.
struct Framing {
  const char* name;
  int type, number, margin;
  int red = 0, green = 0, blue = 0;
  TColor fill = clBlack;
};

}  // namespace

int main(int argc, char** argv) {
  // Exit status 2 means missing arguments; 1 means a picture could not be read or written.
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s PHOTO OUTPUT_FOLDER [CONTACT_SHEET.png]\n", argv[0]);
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
  rt::InitialiseRuntime();
  LoadBuiltinPictures();
  tools::HeadlessDraw d;
  // Selected once, because the loop changes only frame settings between runs.
  d.Select(kFrameOnlyEffect);

  std::vector<Framing> framings = {
      {"solid", rt::kSolidFrame, 1, 60},
      {"lined", rt::kLinedFrame, 1, 60},
      {"triptych", rt::kTriptychFrame, 1, 80, 0, 0, 0, RGB(235, 232, 224)},
      {"brushstrokes", rt::kBrushstrokeFrame, 1, 80, 0, 0, 0, RGB(245, 242, 235)},
      {"custom", rt::kCustomFrame, 1, 40, 0, 0, 0, clWhite},
  };
  for (int n = 1; n <= 12; ++n) framings.push_back({"realistic", rt::kRealisticFrame, n, 30});
  // Red, green and blue shifts, one row per coloured frame: number 2 takes row 1, {-50, 10, 60}.
  const int shifts[5][3] = {{60, 0, -40}, {-50, 10, 60}, {0, 50, 0}, {70, 30, -30}, {-40, -20, 50}};
  for (int n = 1; n <= 5; ++n)
    framings.push_back({"coloured", rt::kColoredFrame, n, 30, shifts[n - 1][0], shifts[n - 1][1], shifts[n - 1][2]});

  std::vector<Bitmap> framed;
  rt::Form4.CheckBox1.Checked = true;
  for (const Framing& f : framings) {
    // The forms are global and keep their values between runs, so each pass sets every control
    // again. Otherwise the white fill of "custom" would carry over into the first "realistic"
    // frame.
    rt::Form5.ListOfFrames.ItemIndex = f.type;
    rt::Form5.UpDown1.SetPosition(f.margin);
    rt::Form5.UpDown2.SetPosition(f.number);
    rt::Form5.UpDown3.SetPosition(f.number);
    rt::Form5.TrackBar1.SetPosition(f.red);
    rt::Form5.TrackBar2.SetPosition(f.green);
    rt::Form5.TrackBar3.SetPosition(f.blue);
    rt::Form4.FrameFillColor = rt::Form5.Shape1Color = f.fill;
    d.Run(photo, photo);
    char name[64];
    // The count of pictures finished so far is the file's index, so names follow list order: five
    // single frames take 00 to 04, realistic 1 is "/05-realistic-1.png" and coloured 1 is
    // "/17-coloured-1.png".
    std::snprintf(name, sizeof name, "/%02d-%s-%d.png", static_cast<int>(framed.size()), f.name, f.number);
    // The first failed write ends the run, leaving the earlier PNGs in the folder and no contact
    // sheet.
    if (!WritePictureFile(argv[2] + std::string(name), rt::Form1.Image2, &error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return 1;
    }
    std::printf("%-13s %2d: %d x %d\n", f.name, f.number, rt::Form1.Image2.Width(), rt::Form1.Image2.Height());
    // Added only after the name is built, since the size supplies the index.
    framed.push_back(rt::Form1.Image2);
  }
  if (argc > 3) {
    const Bitmap sheet = tools::ContactSheet(framed, 6, 240, false);
    if (!WritePictureFile(argv[3], sheet, &error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return 1;
    }
  }
  return 0;
}
