#include "effects/painting/cartoon1.h"

#include <cstdlib>

#include "effects/painting/painting3.h"
#include "effects/painting/region_growing.h"
#include "imaging/canvas.h"
#include "imaging/colour.h"
#include "imaging/filters.h"
#include "imaging/finishing.h"
#include "imaging/progress.h"
#include "imaging/runtime.h"

namespace quill {

using namespace rt;

namespace {

constexpr int kGrowthSteps = 85;
constexpr int kPasses = 3;
constexpr int kSweeps = 36;
// The block merge of the cartoon: a neighbour joins below (R + G + B) div 30 + 15.
constexpr int kMergeAllowance = 15;
constexpr int kDrawOutlineEvery = 25;
constexpr int kLocalContrast = 50;
constexpr int kPaintedMax = 254;

struct CartoonSliders {
  int T1, T2, T5, T3, T4;
};

inline bool Hidden() { return !Form4.Visible; }
// Partial pictures go onto the drawing only in a full-size run.
inline bool DrawsOnDrawing() { return Form1.Busy && Hidden() && !Form1.ManualBrushMode; }

void ShowOnDrawing(const Bitmap& Dst) {
  Canvas(Form1.Image2).Draw(0, 0, Dst);
  host().RefreshDrawing();
}

// A stop after pass 1: the progress display is closed.
bool StoppedLate() {
  if (!Form2.StopRequested) return false;
  ShowProgress(101, 100, kPasses, kPasses);
  return true;
}

void Posterize(Bitmap& Dst) {
  for (int y = 0; y < Dst.Height(); ++y) {
    uint8_t* d = Dst.ScanLine(y);
    for (size_t i = 0; i < static_cast<size_t>(Dst.Width()) * 3; ++i) d[i] = static_cast<uint8_t>(PosterizeChannel(d[i]));
  }
}

// A 3 x 3 mean in place, so the pixels above and to the left are
// read already blurred; the one-pixel frame keeps the source.
void BlurInPlace(Bitmap& B) {
  const int W = B.Width(), H = B.Height();
  for (int y = 1; y + 1 < H; ++y) {
    const uint8_t* up = B.ScanLine(y - 1);
    uint8_t* mid = B.ScanLine(y);
    const uint8_t* down = B.ScanLine(y + 1);
    for (int x = 1; x + 1 < W; ++x) {
      const size_t o = static_cast<size_t>(x) * 3;
      for (int c = 0; c < 3; ++c) {
        const size_t l = o - 3 + c, m = o + c, r = o + 3 + c;
        const int sum = up[l] + up[m] + up[r] + mid[l] + mid[m] + mid[r] + down[l] + down[m] + down[r];
        mid[m] = static_cast<uint8_t>(sum / 9);
      }
    }
  }
}

// One outline column x of Dst from the blurred picture: the stronger the
// blurred gradient, the darker.
void OutlineColumn(const RowTable<>& blur, const RowTable<>& dst, int x, int H, int limit) {
  const size_t o = static_cast<size_t>(x) * 3;
  for (int y = 1; y + 1 < H; ++y) {
    const uint8_t* up = blur[y - 1] + o;
    const uint8_t* down = blur[y + 1] + o;
    const uint8_t* left = blur[y] + o - 3;
    const uint8_t* right = blur[y] + o + 3;
    int g = 0;
    for (int c = 0; c < 3; ++c) g += std::abs(up[c] - down[c]) + std::abs(left[c] - right[c]);
    g /= 3;
    if (g > 255) g = 255;
    if (g <= limit) continue;
    uint8_t* d = dst[y] + o;
    for (int c = 0; c < 3; ++c) {
      const int v = d[c] - 2 * g + 1;
      d[c] = static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
    }
  }
}

// Pixels still white take the source colour, capped at 254.
void FillWhiteFromSource(const Bitmap& Src, Bitmap& Dst) {
  for (int y = 0; y < Dst.Height(); ++y) {
    const uint8_t* s = Src.ScanLine(y);
    uint8_t* d = Dst.ScanLine(y);
    for (int x = 0; x < Dst.Width(); ++x, s += 3, d += 3) {
      if (d[0] != 255 || d[1] != 255 || d[2] != 255) continue;
      for (int c = 0; c < 3; ++c) d[c] = static_cast<uint8_t>(s[c] > kPaintedMax ? kPaintedMax : s[c]);
    }
  }
}

void CopyPicture(const Bitmap& Src, Bitmap& Dst) {
  const CanvasState settings = Dst.CanvasSettings();
  Dst = Src;
  Dst.SetPixelFormat(PixelFormat::pf24bit);
  Dst.CanvasSettings() = settings;
}

void EndRun(const Bitmap& Dst) {
  if (DrawsOnDrawing()) ShowOnDrawing(Dst);
  host().SetBusyCursor(false);
  Form1.Busy = false;
}

}  // namespace

void ApplyCartoonify(const Bitmap& Src, Bitmap& Dst) {
  const CartoonSliders t{Form4.TrackBar1.Position(), Form4.TrackBar2.Position(), Form4.TrackBar5.Position(),
                         Form4.TrackBar3.Position(), Form4.TrackBar4.Position()};
  const int W = Src.Width(), H = Src.Height();
  if (static_cast<int64_t>(W) * H < kRegionMinPixels) {
    CopyPicture(Src, Dst);
    EndRun(Dst);
    return;
  }
  // A white page, and a marker picture of the regions grown.
  Bitmap marker(W, H);
  if (DrawsOnDrawing()) {
    Form1.Image2.Fill(clWhite);
    host().RefreshDrawing();
  }
  Dst.SetPixelFormat(PixelFormat::pf24bit);
  Dst.SetSize(W, H);
  Dst.Fill(clWhite);
  if (Hidden()) ShowProgress(0, kGrowthSteps, 1, kPasses);

  // First pass: regions grown from the source in plain colours.
  region::GrowthRules rules;
  rules.colouring = region::GrowthRules::Colouring::Plain;
  rules.T1 = t.T1;
  rules.T2 = t.T2;
  rules.progressPasses = kPasses;
  rules.progressOnlyHidden = true;
  rules.drawOnlyHidden = true;
  rules.stopAfterColourPass = true;
  if (!region::GrowRegions(Src, Dst, marker, rules)) return;
  // Fewer colours.
  if (Hidden()) ShowProgress(100, 100, 1, kPasses);
  Posterize(Dst);
  if (Hidden()) ShowProgress(0, kSweeps - 1, 2, kPasses);
  if (Form2.StopRequested) return;

  // Second pass: neighbouring blocks merged, sweep after sweep, then the
  // brightness.
  for (int j = 0; j < kSweeps; ++j) {
    if (Hidden()) ShowProgress(j, kSweeps - 1, 2, kPasses);
    MergeBlockPass(Dst, j % 2, kMergeAllowance, true);
    if (StoppedLate()) return;
  }
  if (Hidden()) ShowProgress(100, 100, 2, kPasses);
  AdjustBrightness(Dst, (t.T5 - 50) * 2);

  // Third pass: the outlines, from the source blurred in place.
  marker.GetCanvas().Draw(0, 0, Src);
  BlurInPlace(marker);
  if (Hidden()) ShowProgress(0, W, 3, kPasses);
  if (StoppedLate()) return;
  {
    const RowTable<> blur(marker);
    const RowTable<> dst(Dst);
    const int limit = 255 - t.T3;
    for (int x = 1; x + 1 < W; ++x) {
      if (Hidden()) {
        ShowProgress(x, W, 3, kPasses);
        host().ProcessMessages();
      }
      OutlineColumn(blur, dst, x, H, limit);
      if (x % kDrawOutlineEvery == 0 && DrawsOnDrawing()) ShowOnDrawing(Dst);
      if (StoppedLate()) return;
    }
  }
  if (DrawsOnDrawing()) ShowOnDrawing(Dst);

  // Finish: the gaps take the source's colour, then contrast and saturation.
  FillWhiteFromSource(Src, Dst);
  if (StoppedLate()) return;
  LocalContrast(Dst, kLocalContrast);
  if (!Form2.StopRequested) AdjustSaturation(Dst, (t.T4 - 127) * 100 / 127);
  if (StoppedLate()) return;
  if (Hidden()) ShowProgress(101, 100, kPasses, kPasses);
  EndRun(Dst);
}

void PreviewCartoonify(const Bitmap& Crop, Bitmap& Dst) {
  Form1.Busy = true;
  ApplyCartoonify(Crop, Dst);
  ApplyFinishing(Dst, Dst);
  Form1.Busy = false;
}

}  // namespace quill
