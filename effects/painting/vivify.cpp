#include "effects/painting/vivify.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "imaging/canvas.h"
#include "imaging/colour.h"
#include "imaging/filters.h"
#include "imaging/progress.h"
#include "imaging/runtime.h"

namespace quill {

using namespace rt;

namespace {

constexpr int kProgressEveryColumns = 20;

struct VivifySliders {
  int T1, T2, T5, T3, T4;
};

// The main pass over columns x0 .. x1 - 1 of rows y0 .. y1 - 1: each pixel
// is pushed by its gradient to the right and below, measured on Src. Past
// the last column and the last row the picture's mirror image across them
// stands in (column W - 2, row H - 2), so the outer lines are judged as the
// lines inside them are; a picture one pixel wide or high reads itself. The
// pixels depend only on Src, so a band of columns is worked row by row.
void MainPass(const RowTable<>& src, const RowTable<>& dst, int x0, int x1, int y0, int y1, int W, int H,
              const VivifySliders& t) {
  const int shift = t.T3 - 127, divisor = 256 - t.T2;
  for (int y = y0; y < y1; ++y) {
    const uint8_t* s = src[y];
    const uint8_t* below = src[y + 1 < H ? y + 1 : std::max(H - 2, 0)];
    uint8_t* d = dst[y];
    for (int x = x0; x < x1; ++x) {
      const size_t o = static_cast<size_t>(x) * 3;
      const size_t right = x + 1 < W ? o + 3 : static_cast<size_t>(std::max(W - 2, 0)) * 3;
      int g = 0;
      for (int c = 0; c < 3; ++c) g += std::abs(s[o + c] - s[right + c]) + std::abs(s[o + c] - below[o + c]);
      g /= 4;
      const int M = (g * (256 - (s[o] + s[o + 1] + s[o + 2]) / 3)) / divisor;
      for (int c = 0; c < 3; ++c) d[o + c] = static_cast<uint8_t>(VivifyChannel(s[o + c], M, t.T1, shift));
    }
  }
}

}  // namespace

void ApplyVivify(Bitmap& Src, Bitmap& Dst) {
  const VivifySliders t{Form4.TrackBar1.Position(), Form4.TrackBar2.Position(), Form4.TrackBar5.Position(),
                        Form4.TrackBar3.Position(), Form4.TrackBar4.Position()};
  const int W = Src.Width(), H = Src.Height();
  // A full-size run shows the drawing on a white page while it works.
  if (Form1.Busy && !Form1.ManualBrushMode) {
    Form1.Image2.Fill(clWhite);
    host().RefreshDrawing();
  }
  Src.SetPixelFormat(PixelFormat::pf24bit);
  Dst.SetPixelFormat(PixelFormat::pf24bit);
  Dst.SetSize(W, H);
  Dst.Fill(clWhite);
  ShowProgress(0, W, 1, 1);
  // Seeing white past the right and bottom, and leaving the last row and
  // column as they were, the enhancement would make the outer lines there
  // darker than the lines inside them at a strong level of contrast (up to
  // 40 levels on a photograph): its window sees the picture's mirror image
  // there instead.
  if (t.T4 > 1) EnhanceDetail(Src, t.T4 / 2, DetailFarSides::Mirror);
  // Progress after every column x with x mod 20 = 0, so the bands end there.
  {
    const RowTable<> src(Src);
    const RowTable<> dst(Dst);
    for (int x = 0; x + 1 < W;) {
      const int end = std::min(W - 1, x % kProgressEveryColumns == 0 ? x + 1 : (x / kProgressEveryColumns + 1) * kProgressEveryColumns + 1);
      MainPass(src, dst, x, end, 0, H - 1, W, H, t);
      const int last = end - 1;
      if (last % kProgressEveryColumns == 0) ShowProgress(last, W, 1, 1);
      x = end;
    }
    // The last column, then the last row.
    if (W > 0) MainPass(src, dst, W - 1, W, 0, H - 1, W, H, t);
    if (H > 0) MainPass(src, dst, 0, W, H - 1, H, W, H, t);
  }
  // The colour slider: duller below the middle, livelier above.
  AdjustSaturation(Dst, (t.T5 - 50) * 2);
  if (t.T5 > 50) BoostSaturationLightness(Dst, Dst, 0, 0, 0, 0, 0);
  ShowProgress(100, 100, 1, 1);
  if (Form1.Busy && !Form1.ManualBrushMode) {
    Canvas(Form1.Image2).Draw(0, 0, Dst);
    host().RefreshDrawing();
  }
  host().SetBusyCursor(false);
  Form1.Busy = false;
}

}  // namespace quill
