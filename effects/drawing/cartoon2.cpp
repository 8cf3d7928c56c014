#include "effects/drawing/cartoon2.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "imaging/colour.h"
#include "imaging/filters.h"
#include "imaging/finishing.h"
#include "imaging/progress.h"
#include "imaging/runtime.h"

namespace quill {

namespace {

constexpr uint32_t kCartoonSeed = 1969;
// Preparation of the picture whose neighbourhood means the smoothing takes.
constexpr int kPrepSaturation = 15;
constexpr int kPrepDetail = 100;
constexpr int kPrepBrightness = 25;
// The smoothing window: rows y - 1 .. y + 1, columns x - 2 .. x + 2, the
// pixel itself left out.
constexpr int kWindowPixels = 14;
// Edges of the outline step keep 98 % of the softened photograph.
constexpr int kEdgeKeep = 98;
// Ink step: sharpening weights -1 everywhere, 30 at the pixel, -5 two rows
// below it; as sums: 31 x centre - 4 x below - the plain 5 x 5 sum.
constexpr int kSharpenCentreExtra = 31;
constexpr int kSharpenBelowExtra = 4;
constexpr int kInkOffset = 64;
constexpr int kLightnessLift = 25;
constexpr int kLightnessMin = 10;
constexpr int kLightnessMax = 255;

inline uint8_t Clamp255(int v) { return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

struct CartoonSliders {
  int T1, T2, T5, T3;
};
CartoonSliders ReadSliders() {
  const rt::TForm4State& f = rt::Form4;
  return CartoonSliders{f.TrackBar1.Position(), f.TrackBar2.Position(), f.TrackBar5.Position(),
                        f.TrackBar3.Position()};
}

// Dst := a copy of Src's picture; Dst keeps its own pen, brush and font.
void CopyPicture(const Bitmap& Src, Bitmap& Dst) {
  const CanvasState settings = Dst.CanvasSettings();
  Dst = Src;
  Dst.CanvasSettings() = settings;
}

// The texture step of the finishing on Dst in place, when the option is on.
void TextureIfTicked(Bitmap& Dst) {
  const rt::TForm4State& f = rt::Form4;
  if (f.CheckBox3.Checked)
    ApplyPaperTexture(Dst, rt::Form1.Image4, TextureStrengthOf(f.TextureList.ItemIndex),
                      TilePeriod::WithoutLastRowAndColumn);
}

// The picture's rows and columns continued past its border by its edge
// pixels, so a window near the border reads what is next to it instead of
// leaving the border out.
inline int ClampIndex(int i, int n) { return i < 0 ? 0 : (i >= n ? n - 1 : i); }

// One smoothing pass from Src (the means) into Dst: a pixel near its mean
// takes the mean, any other keeps the softened photograph of Saved. Every
// pixel is smoothed; past the border the window reads the edge rows and
// columns (a border left out kept the photograph, darker than the smoothed
// inside, and the passes carried that into a dark frame).
void SmoothingPass(const Bitmap& Src, const Bitmap& Saved, Bitmap& Dst, int tolerance) {
  const int w = Src.Width(), h = Src.Height();
  if (w < 1 || h < 1) return;
  // Three-row column sums, two columns more on each side than the picture.
  std::vector<int> col(static_cast<size_t>(w + 4) * 3);
  for (int y = 0; y < h; ++y) {
    const uint8_t* up = Src.ScanLine(ClampIndex(y - 1, h));
    const uint8_t* mid = Src.ScanLine(y);
    const uint8_t* down = Src.ScanLine(ClampIndex(y + 1, h));
    for (int x = -2; x < w + 2; ++x) {
      const size_t from = static_cast<size_t>(ClampIndex(x, w)) * 3, to = static_cast<size_t>(x + 2) * 3;
      for (int ch = 0; ch < 3; ++ch) col[to + ch] = up[from + ch] + mid[from + ch] + down[from + ch];
    }
    const uint8_t* saved = Saved.ScanLine(y);
    uint8_t* out = Dst.ScanLine(y);
    for (int x = 0; x < w; ++x) {
      const size_t i = static_cast<size_t>(x) * 3;
      int mean[3];
      int e = 0;
      for (int ch = 0; ch < 3; ++ch) {
        const size_t c = i + ch;  // col[c] is column x - 2
        const int sum = col[c] + col[c + 3] + col[c + 6] + col[c + 9] + col[c + 12] - mid[c];
        mean[ch] = sum / kWindowPixels;
        e = std::max(e, std::abs(mean[ch] - mid[c]));
      }
      if (e > tolerance) {
        out[i] = saved[i];
        out[i + 1] = saved[i + 1];
        out[i + 2] = saved[i + 2];
      } else {
        out[i] = static_cast<uint8_t>(mean[0]);
        out[i + 1] = static_cast<uint8_t>(mean[1]);
        out[i + 2] = static_cast<uint8_t>(mean[2]);
      }
    }
  }
}

// Edges of the softened photograph drawn slightly darker; flat areas of the
// smoothed picture shifted by the brightness. Row 0 and column 0 compare
// with themselves where they have no row above or column to the left.
void OutlineStep(const Bitmap& Soft, Bitmap& Dst, int T2, int T3) {
  const int w = Soft.Width(), h = Soft.Height();
  const int limit = 255 - T2, shift = T3 - 127;
  for (int y = 0; y < h; ++y) {
    const uint8_t* above = Soft.ScanLine(ClampIndex(y - 1, h));
    const uint8_t* s = Soft.ScanLine(y);
    uint8_t* d = Dst.ScanLine(y);
    for (int x = 0; x < w; ++x) {
      const size_t i = static_cast<size_t>(x) * 3, l = static_cast<size_t>(ClampIndex(x - 1, w)) * 3;
      int d1 = 0, d2 = 0;
      for (int ch = 0; ch < 3; ++ch) {
        d1 += std::abs(s[l + ch] - s[i + ch]);
        d2 += std::abs(s[i + ch] - above[i + ch]);
      }
      if (d1 >= limit || d2 >= limit) {
        for (int ch = 0; ch < 3; ++ch) d[i + ch] = static_cast<uint8_t>(s[i + ch] * kEdgeKeep / 100);
      } else {
        for (int ch = 0; ch < 3; ++ch) d[i + ch] = Clamp255(d[i + ch] + shift);
      }
    }
  }
}

// The platform's conversion back from HLS, which limits every channel to
// 0..255 (the lightness here may lie above the 0..240 scale).
void HLSToColourLimited(int H, int S, int L, uint8_t* bgr) {
  int r, g, b;
  HLSToRGB(H, S, L, r, g, b);
  bgr[0] = Clamp255(b);
  bgr[1] = Clamp255(g);
  bgr[2] = Clamp255(r);
}

// Black ink where the sharpening test of the softened photograph is low, the
// other pixels lightened in HLS. Every pixel is tested; past the border the
// 5 x 5 window reads the edge rows and columns (the two outer lines, left
// out, stayed unlightened: a dark frame).
void InkStep(const Bitmap& Soft, Bitmap& Dst, int T2) {
  const int w = Soft.Width(), h = Soft.Height();
  if (w < 1 || h < 1) return;
  const int limit = T2 - kInkOffset;
  // Five-row column totals, two columns more on each side than the picture.
  std::vector<int> colTotal(static_cast<size_t>(w + 4));
  for (int y = 0; y < h; ++y) {
    for (int x = -2; x < w + 2; ++x) {
      const size_t from = static_cast<size_t>(ClampIndex(x, w)) * 3;
      int s = 0;
      for (int dy = -2; dy <= 2; ++dy) {
        const uint8_t* p = Soft.ScanLine(ClampIndex(y + dy, h)) + from;
        s += p[0] + p[1] + p[2];
      }
      colTotal[static_cast<size_t>(x + 2)] = s;
    }
    const uint8_t* c = Soft.ScanLine(y);
    const uint8_t* below = Soft.ScanLine(ClampIndex(y + 2, h));
    uint8_t* d = Dst.ScanLine(y);
    int box = colTotal[0] + colTotal[1] + colTotal[2] + colTotal[3] + colTotal[4];
    for (int x = 0; x < w; ++x) {
      const size_t i = static_cast<size_t>(x) * 3;
      const int s = kSharpenCentreExtra * (c[i] + c[i + 1] + c[i + 2]) -
                    kSharpenBelowExtra * (below[i] + below[i + 1] + below[i + 2]) - box;
      const int f = s / 3;
      if (f < limit) {
        d[i] = d[i + 1] = d[i + 2] = 0;
      } else {
        int hue, sat, lum;
        RGBToHLS(d[i + 2], d[i + 1], d[i], hue, sat, lum);
        lum = std::clamp(lum - sat / 10 + kLightnessLift, kLightnessMin, kLightnessMax);
        HLSToColourLimited(hue, sat, lum, d + i);
      }
      if (x + 1 < w) box += colTotal[static_cast<size_t>(x + 5)] - colTotal[static_cast<size_t>(x)];
    }
  }
}

}  // namespace

void EdgePreservingSmooth(Bitmap& Src, Bitmap& Dst) {
  const CartoonSliders p = ReadSliders();
  rt::RandomSeed = kCartoonSeed;
  SoftenBlur(Src);
  const Bitmap saved = Src;
  Dst.CanvasSettings().Pen.Color = clWhite;
  Dst.CanvasSettings().Brush.Color = clWhite;
  CopyPicture(Src, Dst);

  SoftenBlur(Src);
  AdjustSaturation(Src, kPrepSaturation);
  AdjustSaturation(Src, kPrepSaturation);
  EnhanceDetail(Src, kPrepDetail);
  AdjustBrightness(Src, kPrepBrightness);

  const int tolerance = p.T1 / 2;
  for (int i = 0; i <= p.T5; ++i) {
    if (!rt::IsPreviewRun()) {
      ShowProgress(i, p.T5, 1, 1);
      rt::host().ProcessMessages();
    }
    if (rt::Form2.StopRequested) return;
    SmoothingPass(Src, saved, Dst, tolerance);
    CopyPicture(Dst, Src);
  }

  CopyPicture(saved, Src);
  SoftenBlur(Src);
  OutlineStep(Src, Dst, p.T2, p.T3);
  SoftenBlur(Dst);
  TextureIfTicked(Dst);
}

void ApplyColourInk(Bitmap& Src, Bitmap& Dst) {
  const CartoonSliders p = ReadSliders();
  rt::RandomSeed = kCartoonSeed;
  SoftenBlur(Src);
  Bitmap tmp = Src;
  CopyPicture(Src, Dst);
  EdgePreservingSmooth(tmp, Dst);
  AdjustBrightness(Dst, p.T3 - 127);
  InkStep(Src, Dst, p.T2);
  TextureIfTicked(Dst);
}

}  // namespace quill
