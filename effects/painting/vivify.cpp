#include "effects/painting/vivify.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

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

// The detail enhancement's window sees white past the right and the bottom
// border and leaves the last row and column as they were, so at a strong
// level of contrast the outer lines there came out darker than the lines
// inside them (up to 40 levels on a photograph). These lines are enhanced
// again here from the picture as it was, with the window seeing the
// picture's mirror image past those borders; to the left and top it sees
// what the enhancement's window sees there. No pixel whose window stays
// off the right and bottom margins changes.
class FarSidesDetail {
 public:
  // Keeps the lines the window of the far sides' pixels reads, before the
  // enhancement.
  explicit FarSidesDetail(const Bitmap& Src)
      : W_(Src.Width()), H_(Src.Height()), x0_(std::max(0, W_ - kWindow)), y0_(std::max(0, H_ - kWindow)) {
    const size_t rowBytes = static_cast<size_t>(W_) * 3, colBytes = static_cast<size_t>(W_ - x0_) * 3;
    rows_.resize(static_cast<size_t>(H_ - y0_) * rowBytes);
    cols_.resize(static_cast<size_t>(H_) * colBytes);
    for (int y = 0; y < H_; ++y) {
      const uint8_t* s = Src.ScanLine(y);
      std::copy(s + static_cast<size_t>(x0_) * 3, s + rowBytes, cols_.data() + static_cast<size_t>(y) * colBytes);
      if (y >= y0_) std::copy(s, s + rowBytes, rows_.data() + static_cast<size_t>(y - y0_) * rowBytes);
    }
  }

  // Enhances the last kEnhanceDetailReach rows and columns of Src by Percent.
  void Mend(Bitmap& Src, int Percent) const {
    const int64_t avg[3] = {Form1.AverageBlue, Form1.AverageGreen, Form1.AverageRed};
    const int firstX = std::max(0, W_ - kEnhanceDetailReach), firstY = std::max(0, H_ - kEnhanceDetailReach);
    for (int y = 0; y < H_; ++y) {
      uint8_t* d = Src.ScanLine(y);
      for (int x = y >= firstY ? 0 : firstX; x < W_; ++x) {
        int64_t sum[3] = {0, 0, 0};
        for (int v = -kEnhanceDetailReach; v <= kEnhanceDetailReach; ++v) {
          const int Y = Line(y + v, H_);
          for (int u = -kEnhanceDetailReach; u <= kEnhanceDetailReach; ++u) {
            const int X = Line(x + u, W_);
            for (int c = 0; c < 3; ++c) sum[c] += X < 0 || Y < 0 ? 255 : At(X, Y)[c];
          }
        }
        const uint8_t* own = At(x, y);
        for (int c = 0; c < 3; ++c) {
          const int64_t n = (sum[c] - own[c]) / (kWindow * kWindow - 1);
          const int64_t v = own[c] + ((own[c] - (avg[c] + 2 * n) / 3) * Percent) / 100;
          d[static_cast<size_t>(x) * 3 + c] = static_cast<uint8_t>(std::clamp<int64_t>(v, 0, 255));
        }
      }
    }
  }

 private:
  static constexpr int kWindow = 2 * kEnhanceDetailReach + 1;

  // The picture line the window reads for line i of a side n long: before
  // the first, the enhancement's own (one window on, white past the far
  // side: -1); past the last, the mirror image across it.
  static int Line(int i, int n) {
    if (i < 0) return i + kWindow < n ? i + kWindow : -1;
    while (i < 0 || i >= n) i = i < 0 ? -1 - i : 2 * n - 1 - i;
    return i;
  }

  const uint8_t* At(int x, int y) const {
    if (y >= y0_) return rows_.data() + (static_cast<size_t>(y - y0_) * W_ + x) * 3;
    return cols_.data() + (static_cast<size_t>(y) * (W_ - x0_) + (x - x0_)) * 3;
  }

  int W_, H_, x0_, y0_;
  std::vector<uint8_t> rows_, cols_;
};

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
  if (t.T4 > 1) {
    const FarSidesDetail farSides(Src);
    EnhanceDetail(Src, t.T4 / 2);
    farSides.Mend(Src, t.T4 / 2);
  }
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
