#include "effects/drawing/cartoon2.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "imaging/borders.h"
#include "imaging/builtin_pictures.h"
#include "imaging/colour.h"
#include "imaging/filters.h"
#include "imaging/finishing.h"
#include "imaging/parallel.h"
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
    ApplyPaperTexture(Dst, Builtin(rt::Form1.Image4), TextureStrengthOf(f.TextureList.ItemIndex),
                      TilePeriod::WithoutLastRowAndColumn);
}

// The picture's rows and columns continued past its border by its edge
// pixels, so a window near the border reads what is next to it instead of
// leaving the border out.
inline int ClampIndex(int i, int n) { return i < 0 ? 0 : (i >= n ? n - 1 : i); }

// Calls body(first, last) for ranges of the picture's rows that cover
// [0, h); each row depends only on pictures the call does not write, so
// the ranges of pictures of some size run side by side on the pool.
constexpr int64_t kPoolFromPixels = 64 * 1024;
constexpr int64_t kPixelsPerRange = 32 * 1024;
template <typename Body>
void ForRowRanges(int w, int h, Body body) {
  if (w < 1 || h < 1) return;
  if (static_cast<int64_t>(w) * h < kPoolFromPixels || ThreadCount() == 1) {
    body(0, h);
    return;
  }
  const int rows = static_cast<int>(std::max<int64_t>(4, kPixelsPerRange / w));
  ParallelFor(0, h, rows, [&](int first, int last) { body(first, last); });
}

// The three-row column sums of the bytes of a row, two columns more on each
// side than the picture (the edge columns repeated): col[3 (x + 2) + ch] for
// x in -2 .. w + 1.
inline void ThreeRowColumns(const uint8_t* __restrict up, const uint8_t* __restrict mid,
                            const uint8_t* __restrict down, uint16_t* __restrict col, int w) {
  const size_t bytes = static_cast<size_t>(w) * 3;
  uint16_t* inside = col + 6;
  for (size_t i = 0; i < bytes; ++i) inside[i] = static_cast<uint16_t>(up[i] + mid[i] + down[i]);
  for (int ch = 0; ch < 3; ++ch) {
    col[ch] = col[3 + ch] = inside[ch];
    inside[bytes + ch] = inside[bytes + 3 + ch] = inside[bytes - 3 + ch];
  }
}

// One smoothing pass from Src (the means) into Dst over the rows [y0, y1):
// a pixel near its mean takes the mean, any other keeps the softened
// photograph of Saved. Every pixel is smoothed; past the border the window
// reads the edge rows and columns (a border left out kept the photograph,
// darker than the smoothed inside, and the passes carried that into a dark
// frame).
void SmoothingRows(const Bitmap& Src, const Bitmap& Saved, Bitmap& Dst, int tolerance, int y0, int y1) {
  const int w = Src.Width(), h = Src.Height();
  const size_t bytes = static_cast<size_t>(w) * 3;
  // Three-row column sums, two columns more on each side than the picture;
  // the means and their distances from the pixel, byte by byte.
  std::vector<uint16_t> col(bytes + 12);
  std::vector<uint8_t> mean(bytes), off(bytes);
  for (int y = y0; y < y1; ++y) {
    const uint8_t* mid = Src.ScanLine(y);
    ThreeRowColumns(Src.ScanLine(ClampIndex(y - 1, h)), mid, Src.ScanLine(ClampIndex(y + 1, h)), col.data(), w);
    {
      const uint16_t* __restrict c = col.data();  // c[i] is column x - 2
      const uint8_t* __restrict m = mid;
      uint8_t* __restrict mn = mean.data();
      uint8_t* __restrict of = off.data();
      for (size_t i = 0; i < bytes; ++i) {
        const uint16_t sum = static_cast<uint16_t>(c[i] + c[i + 3] + c[i + 6] + c[i + 9] + c[i + 12] - m[i]);
        const uint8_t v = static_cast<uint8_t>(sum / kWindowPixels);
        mn[i] = v;
        of[i] = static_cast<uint8_t>(v > m[i] ? v - m[i] : m[i] - v);
      }
    }
    const uint8_t* saved = Saved.ScanLine(y);
    uint8_t* out = Dst.ScanLine(y);
    for (size_t i = 0; i < bytes; i += 3) {
      const int e = std::max({off[i], off[i + 1], off[i + 2]});
      const uint8_t* from = e > tolerance ? saved : mean.data();
      out[i] = from[i];
      out[i + 1] = from[i + 1];
      out[i + 2] = from[i + 2];
    }
  }
}

// The rows [y0, y1) of the outline step: edges of the softened photograph
// drawn slightly darker; flat areas of the smoothed picture shifted by the
// brightness. Row 0 and column 0 compare with themselves where they have no
// row above or column to the left.
void OutlineRows(const Bitmap& Soft, Bitmap& Dst, int T2, int T3, int y0, int y1) {
  const int w = Soft.Width(), h = Soft.Height();
  const int limit = 255 - T2, shift = T3 - 127;
  for (int y = y0; y < y1; ++y) {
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

// The rows [y0, y1) of the ink step: black ink where the sharpening test of
// the softened photograph is low, the other pixels lightened in HLS. Every
// pixel is tested; past the border the 5 x 5 window reads the edge rows and
// columns (the two outer lines, left out, stayed unlightened: a dark frame).
void InkRows(const Bitmap& Soft, Bitmap& Dst, int T2, int y0, int y1) {
  const int w = Soft.Width(), h = Soft.Height();
  const int limit = T2 - kInkOffset;
  // Five-row column totals, two columns more on each side than the picture.
  std::vector<int> colTotal(static_cast<size_t>(w + 4));
  for (int y = y0; y < y1; ++y) {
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
  // The detail enhancement sees white past the bottom and right and leaves
  // the last rows and columns bright or dark; the smoothing's means there,
  // pass after pass, drew a darker band along the bottom and right. Those
  // lines take the picture inside them.
  MirrorBorderFromInside(Src, kEnhanceDetailReach, BorderSides::RightAndBottom);
  AdjustBrightness(Src, kPrepBrightness);

  // The passes go back and forth between Src and Dst; after a pass both
  // stand for its result, which is copied into the other only where a stop
  // or the end needs it.
  const int tolerance = p.T1 / 2;
  Bitmap* from = &Src;
  Bitmap* to = &Dst;
  for (int i = 0; i <= p.T5; ++i) {
    if (!rt::IsPreviewRun()) {
      ShowProgress(i, p.T5, 1, 1);
      rt::host().ProcessMessages();
    }
    if (rt::Form2.StopRequested) {
      if (i > 0) CopyPicture(*from, *to);
      return;
    }
    ForRowRanges(Src.Width(), Src.Height(),
                 [&](int y0, int y1) { SmoothingRows(*from, saved, *to, tolerance, y0, y1); });
    std::swap(from, to);
  }
  if (from != &Dst) CopyPicture(*from, Dst);

  CopyPicture(saved, Src);
  SoftenBlur(Src);
  ForRowRanges(Src.Width(), Src.Height(), [&](int y0, int y1) { OutlineRows(Src, Dst, p.T2, p.T3, y0, y1); });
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
  ForRowRanges(Src.Width(), Src.Height(), [&](int y0, int y1) { InkRows(Src, Dst, p.T2, y0, y1); });
  // The outer line has no neighbours past the border for the ink's
  // sharpening test nor for the softenings, which treat it apart, and came
  // out lighter than the lines inside on a busy picture: it takes the line
  // inside it.
  MirrorBorderFromInside(Dst, 1);
  TextureIfTicked(Dst);
}

}  // namespace quill
