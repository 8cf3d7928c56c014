// What the tests of the modify-source, resize and print-preview windows
// share: a picture with detail everywhere, the whole program started, and
// a picture put in as source and drawing the way an open leaves them.
#pragma once

#include "app/main/main_window.h"
#include "app/windows.h"
#include "imaging/bitmap.h"
#include "imaging/runtime.h"
#include "tests/app/started_program.h"

namespace quill::app {

// Each channel a ramp of its own along x, y or both.
inline Bitmap Ramp(int w, int h) {
  Bitmap b(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      b.SetPixel(x, y, static_cast<TColor>((x * 7 & 255) | ((y * 5 & 255) << 8) | (((x + y) * 3 & 255) << 16)));
  return b;
}

// The program started, its main window at a size where both panes show.
struct StartedWindows {
  StartedWindows() {
    Form1->resize(1000, 700);
    Form1->FormResize();
    RunMainLoopFor(20);
  }
  Started s;
};

// The picture as source and drawing, its name, both at natural size and
// centred.
inline void SetSource(const Bitmap& source, const std::string& name = "picture.png") {
  TForm1& w = *Form1;
  rt::Form1.Image1 = source;
  rt::Form1.Image2 = source;
  w.Model.SourceWidth = rt::Form1.DrawingWidth = source.Width();
  w.Model.SourceHeight = rt::Form1.DrawingHeight = source.Height();
  w.Model.SourceName = name;
  w.ImagesNaturalSize();
  w.CenterImages();
}

}  // namespace quill::app
