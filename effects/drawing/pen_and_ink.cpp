#include "effects/drawing/pen_and_ink.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "imaging/borders.h"
#include "imaging/builtin_pictures.h"
#include "imaging/colour.h"
#include "imaging/filters.h"
#include "imaging/finishing.h"
#include "imaging/progress.h"
#include "imaging/resample.h"
#include "imaging/runtime.h"

namespace quill {

namespace {

constexpr uint32_t kInkSeed = 1969;

// ---- Pen and ink 1 ----

// The ink sheet: 3 x 3 tiles of 100 x 200, darkest first in reading order.
constexpr int kTileWidth = 100;
constexpr int kTileHeight = 200;
constexpr int kTileCount = 9;
constexpr int kSheetColumns = 3;
// The sketch's brightness steps: a level M gives tile M div 26, mixed with
// the next one by M mod 26.
constexpr int kLevelStep = 26;
// The brush variant's levels: (mean + shift) div 25, 0..10.
constexpr int kBrushLevelStep = 25;
// The brush variant leaves the paper white from this level up.
constexpr int kBrushFirstWhiteLevel = 9;
// Brush variant's preparation of its source.
constexpr int kBrushBrightness = 10;
constexpr int kBrushSaturation = 25;
// Colouring: the source saturation is taken at 9/10, and faded out below
// this lightness.
constexpr int kDarkLightness = 30;

struct InkTiles {
  std::array<Bitmap, kTileCount> tile;
  InkTiles() {
    for (int i = 0; i < kTileCount; ++i) {
      tile[static_cast<size_t>(i)] = Bitmap(kTileWidth, kTileHeight);
      CopySheetCell(Builtin(rt::Repository.Form1ImageList1), tile[static_cast<size_t>(i)], kTileWidth, kTileHeight,
                    i % kSheetColumns, i / kSheetColumns);
    }
  }
};

inline uint8_t Clamp255(int v) { return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

// The sketch's eleven tile slots for one picture row: slots 0..7 are T0..T7,
// slot 8 repeats T7, slot 9 is T8 and slot 10 is plain white paper.
void SketchTileRows(InkTiles& tiles, const uint8_t* white, int y, std::array<const uint8_t*, 11>& rows) {
  const int ty = y % kTileHeight;
  for (int i = 0; i <= 7; ++i) rows[static_cast<size_t>(i)] = tiles.tile[static_cast<size_t>(i)].ScanLine(ty);
  rows[8] = rows[7];
  rows[9] = tiles.tile[8].ScanLine(ty);
  rows[10] = white;
}

struct SketchSliders {
  int T1, T2, T5, T3, T4;
};
SketchSliders ReadSliders() {
  const rt::TForm4State& f = rt::Form4;
  return SketchSliders{f.TrackBar1.Position(), f.TrackBar2.Position(), f.TrackBar5.Position(),
                       f.TrackBar3.Position(), f.TrackBar4.Position()};
}

// A fresh white 24-bit page of Src's size, white pen and brush.
void MakeWhitePage(const Bitmap& Src, Bitmap& Dst) {
  if (Dst.Format() != PixelFormat::pf24bit) {
    Dst.Clear();
    Dst.SetPixelFormat(PixelFormat::pf24bit);
  }
  Dst.CanvasSettings().Pen.Color = clWhite;
  Dst.CanvasSettings().Brush.Color = clWhite;
  Dst.SetSize(Src.Width(), Src.Height());
  Dst.Fill(clWhite);
}

// One row pumps and polls: true when the run is to stop.
bool RowPumpAndStop() {
  if (!rt::IsPreviewRun()) rt::host().ProcessMessages();
  return rt::Form2.StopRequested;
}

// Draws the hatching; false when stopped.
bool DrawSketchTiles(const Bitmap& Src, Bitmap& Dst, InkTiles& tiles, const SketchSliders& p) {
  const int w = Src.Width(), h = Src.Height();
  std::vector<uint8_t> white(static_cast<size_t>(kTileWidth) * 3, 255);
  std::array<const uint8_t*, 11> trow{};
  // The edge measure compares a pixel with the one above it and the one to
  // its left. Past the top row and the left column it reads the picture's
  // mirror image across them (the second row, the second column): taking
  // the top row as its own neighbour, or leaving the left column without
  // the measure, drew those lines lighter than the lines inside them.
  const int mirrorColumn = w > 1 ? 1 : 0;
  for (int y = 0; y < h; ++y) {
    ShowProgress(y - 1, h - 2, 3, 3);
    if (RowPumpAndStop()) return false;
    const uint8_t* prev = Src.ScanLine(y > 0 ? y - 1 : std::min(1, h - 1));
    const uint8_t* cur = Src.ScanLine(y);
    uint8_t* d = Dst.ScanLine(y);
    SketchTileRows(tiles, white.data(), y, trow);
    int tx = 0;
    for (int x = 0; x < w; ++x) {
      const uint8_t* c = cur + static_cast<size_t>(x) * 3;
      const uint8_t* up = prev + static_cast<size_t>(x) * 3;
      const uint8_t* left = x > 0 ? c - 3 : cur + static_cast<size_t>(mirrorColumn) * 3;
      int k = 0;
      for (int ch = 0; ch < 3; ++ch) k += std::abs(up[ch] - c[ch]) + std::abs(left[ch] - c[ch]);
      k /= 2;
      if (k < p.T1) k = 0;
      const int m = Clamp255((c[0] + c[1] + c[2]) / 3 - (k * p.T2) / 128 + p.T3 - 128);
      const int i = m / kLevelStep, f = m % kLevelStep;
      const uint8_t* a = trow[static_cast<size_t>(i)] + tx * 3;
      const uint8_t* b = trow[static_cast<size_t>(i + 1)] + tx * 3;
      uint8_t* o = d + static_cast<size_t>(x) * 3;
      for (int ch = 0; ch < 3; ++ch)
        o[ch] = static_cast<uint8_t>((b[ch] * f) / kLevelStep + ((kLevelStep - f) * a[ch]) / kLevelStep);
      if (++tx == kTileWidth) tx = 0;
    }
  }
  return true;
}

// Mixes the source colours back into the ink: the source's hue and
// saturation at the ink's lightness, raised by a tenth of that saturation.
void ColourTheInk(const Bitmap& Src, Bitmap& Dst, int T4) {
  const int w = Src.Width(), h = Src.Height();
  for (int y = 0; y < h; ++y) {
    const uint8_t* s = Src.ScanLine(y);
    uint8_t* d = Dst.ScanLine(y);
    for (int x = 0; x < w; ++x, s += 3, d += 3) {
      int hue, sat, lum;
      RGBToHLS(s[2], s[1], s[0], hue, sat, lum);
      sat = std::min(sat * 9 / 10, kHLSMax);
      if (lum < kDarkLightness) sat = sat * lum / kDarkLightness;
      int h2, s2, l2;
      RGBToHLS(d[2], d[1], d[0], h2, s2, l2);
      l2 = std::min(l2 + sat / 10, kHLSMax);
      int r, g, b;
      HLSToRGB(hue, sat, l2, r, g, b);
      const int c[3] = {b, g, r};
      for (int ch = 0; ch < 3; ++ch) d[ch] = static_cast<uint8_t>(((255 - T4) * d[ch] + T4 * c[ch]) / 255);
    }
  }
}

// The effect's own finishing: soften, then the texture with the whole tile
// repeating, at the given strengths for the three TextureList items.
void FinishInk(Bitmap& Dst, int Light, int Normal, int Heavy) {
  const rt::TForm4State& f = rt::Form4;
  if (f.CheckBox2.Checked) SoftenBlur(Dst);
  // The tile is made 24-bit whether or not it is laid.
  Builtin(rt::Form1.Image4).SetPixelFormat(PixelFormat::pf24bit);
  if (f.CheckBox3.Checked)
    ApplyPaperTexture(Dst, rt::Form1.Image4, TextureStrengthOf(f.TextureList.ItemIndex, Light, Normal, Heavy),
                      TilePeriod::FullTile);
}

// Draws the brush variant; false when stopped.
bool DrawBrushTiles(const Bitmap& Src, Bitmap& Dst, InkTiles& tiles, const SketchSliders& p) {
  const int w = Src.Width(), h = Src.Height();
  for (int y = 1; y < h; ++y) {
    ShowProgress(y - 1, h - 2, 1, 1);
    if (RowPumpAndStop()) return false;
    const uint8_t* prev = Src.ScanLine(y - 1);
    const uint8_t* cur = Src.ScanLine(y);
    uint8_t* d = Dst.ScanLine(y);
    const int ty = y % kTileHeight;
    int tx = 1 % kTileWidth;
    for (int x = 1; x < w; ++x) {
      const uint8_t* c = cur + static_cast<size_t>(x) * 3;
      const uint8_t* up = prev + static_cast<size_t>(x) * 3;
      const uint8_t* left = c - 3;
      const int level = Clamp255((c[0] + c[1] + c[2]) / 3 + p.T3 - 127) / kBrushLevelStep;
      int v = 0, dd = 0;
      for (int ch = 0; ch < 3; ++ch) {
        v += std::abs(up[ch] - c[ch]);
        dd += std::abs(left[ch] - c[ch]);
      }
      uint8_t* o = d + static_cast<size_t>(x) * 3;
      if (v <= p.T1 && dd <= p.T1) {
        if (level < kBrushFirstWhiteLevel) {
          const uint8_t* t = tiles.tile[static_cast<size_t>(level)].ScanLine(ty) + tx * 3;
          o[0] = t[0];
          o[1] = t[1];
          o[2] = t[2];
        }
      } else {
        const uint8_t g = Clamp255(level + 255 - (v + dd) - p.T2);
        o[0] = o[1] = o[2] = g;
      }
      if (++tx == kTileWidth) tx = 0;
    }
  }
  return true;
}

// ---- Pen and ink 2 ----

constexpr int kThresholdMargin = 9;  // the 9 x 9 window's reach, and the copies in the margins
constexpr int kThresholdRadius = 4;
constexpr int kThresholdBias = 192;
constexpr int kSharpenRadius = 2;
// 5 x 5 sharpening weights: -1 everywhere, 30 at the pixel, -5 two rows
// below it. As sums: 31 x centre - 4 x below - the plain 5 x 5 sum.
constexpr int kSharpenCentreExtra = 31;
constexpr int kSharpenBelowExtra = 4;
constexpr int kDarkLimitOffset = 15;
constexpr int kCleanupRadius = 3;
constexpr int kCleanupWeightTotal = 175;
constexpr int kCleanupMaxPasses = 11;
constexpr int kCleanupQuietPass = 20;  // a pass with fewer changes is the last
constexpr int kThresholdPumpRows = 50;
constexpr int kThresholdProgressRows = 25;
constexpr int kCleanupReportRows = 50;
// How far in from the border the threshold's window and the cleanup's see
// their margins, white at the bottom and right.
constexpr int kInkBorderLines = 5;

// Draws Src onto Dst with its top-left corner at (ox, oy), clipped.
void DrawAt(Bitmap& Dst, const Bitmap& Src, int ox, int oy) {
  const int x0 = std::max(0, ox), x1 = std::min(Dst.Width(), ox + Src.Width());
  if (x1 <= x0) return;
  for (int y = std::max(0, oy); y < std::min(Dst.Height(), oy + Src.Height()); ++y)
    std::copy_n(Src.ScanLine(y - oy) + static_cast<size_t>(x0 - ox) * 3, static_cast<size_t>(x1 - x0) * 3,
                Dst.ScanLine(y) + static_cast<size_t>(x0) * 3);
}

// Sums of each channel over the (2R + 1)-row column of every pixel of a row,
// kept up to date as the window moves down one row at a time.
class ColumnSums {
 public:
  ColumnSums(const Bitmap& b, int radius, int centre) : b_(b), radius_(radius), sums_(static_cast<size_t>(b.Width()) * 3, 0) {
    for (int y = centre - radius; y <= centre + radius; ++y) Add(y, 1);
    centre_ = centre;
  }
  // Moves the window's centre row down by one.
  void Advance() {
    Add(centre_ - radius_, -1);
    ++centre_;
    Add(centre_ + radius_, 1);
  }
  const int* Sums() const { return sums_.data(); }

 private:
  void Add(int y, int sign) {
    const uint8_t* p = b_.ScanLine(y);
    const size_t n = sums_.size();
    if (sign > 0)
      for (size_t i = 0; i < n; ++i) sums_[i] += p[i];
    else
      for (size_t i = 0; i < n; ++i) sums_[i] -= p[i];
  }
  const Bitmap& b_;
  int radius_;
  int centre_ = 0;
  std::vector<int> sums_;
};

struct Restorer {
  ~Restorer() { rt::host().SetBusyCursor(false); }
};

// Every pixel black or white against its threshold. False when stopped.
bool ThresholdAgainstNeighbourhood(Bitmap& Bmp, const Bitmap& Pad, int T2) {
  const int w = Bmp.Width(), h = Bmp.Height();
  const bool hidden = !rt::IsPreviewRun();
  const int64_t average[3] = {rt::Form1.AverageBlue, rt::Form1.AverageGreen, rt::Form1.AverageRed};
  ColumnSums cols(Pad, kThresholdRadius, kThresholdMargin);
  const int span = 2 * kThresholdRadius + 1;
  std::vector<int> box(static_cast<size_t>(w) * 3);
  for (int y = 0; y < h; ++y) {
    if (y > 0) cols.Advance();
    // Window sums along the row: pad columns x .. x + 8 around pad column x + 9.
    const int* cs = cols.Sums();
    for (int ch = 0; ch < 3; ++ch) {
      int s = 0;
      for (int i = 0; i < span; ++i) s += cs[static_cast<size_t>(kThresholdMargin - kThresholdRadius + i) * 3 + ch];
      for (int x = 0; x < w; ++x) {
        box[static_cast<size_t>(x) * 3 + ch] = s;
        s += cs[static_cast<size_t>(x + kThresholdMargin + kThresholdRadius + 1) * 3 + ch] -
             cs[static_cast<size_t>(x + kThresholdMargin - kThresholdRadius) * 3 + ch];
      }
    }
    const uint8_t* centre = Pad.ScanLine(y + kThresholdMargin) + static_cast<size_t>(kThresholdMargin) * 3;
    uint8_t* out = Bmp.ScanLine(y);
    for (int x = 0; x < w; ++x) {
      const uint8_t* c = centre + static_cast<size_t>(x) * 3;
      int64_t threshold = 0;
      for (int ch = 0; ch < 3; ++ch)
        threshold += (average[ch] + (box[static_cast<size_t>(x) * 3 + ch] - c[ch]) / 20 + kThresholdBias - T2) / 6;
      const uint8_t v = c[0] + c[1] + c[2] > threshold ? 255 : 0;
      uint8_t* o = out + static_cast<size_t>(x) * 3;
      o[0] = o[1] = o[2] = v;
    }
    const int r = y + 5;
    if (r % kThresholdPumpRows == 0 && rt::Form1.Busy) rt::host().ProcessMessages();
    if (r % kThresholdProgressRows == 0 && hidden) ShowProgress(r, h - 1, 1, 2);
    if (rt::Form2.StopRequested) return false;
  }
  return true;
}

// Blackens the dark areas and dark edges of the softened picture.
void SharpeningTest(Bitmap& Bmp, const Bitmap& Soft, int T1) {
  const int w = Bmp.Width(), h = Bmp.Height();
  if (w < 2 * kSharpenRadius + 1 || h < 2 * kSharpenRadius + 1) return;
  const int limit = 5 * (T1 - kDarkLimitOffset);
  // Channel sums of every pixel, then the 5 x 5 sums along each row.
  ColumnSums cols(Soft, kSharpenRadius, kSharpenRadius);
  std::vector<int> colTotal(static_cast<size_t>(w));
  for (int y = kSharpenRadius; y <= h - 1 - kSharpenRadius; ++y) {
    if (y > kSharpenRadius) cols.Advance();
    const int* cs = cols.Sums();
    for (int x = 0; x < w; ++x) {
      const size_t i = static_cast<size_t>(x) * 3;
      colTotal[static_cast<size_t>(x)] = cs[i] + cs[i + 1] + cs[i + 2];
    }
    const uint8_t* c = Soft.ScanLine(y);
    const uint8_t* below = Soft.ScanLine(y + 2);
    uint8_t* out = Bmp.ScanLine(y);
    int box = 0;
    for (int i = 0; i < 2 * kSharpenRadius + 1; ++i) box += colTotal[static_cast<size_t>(i)];
    for (int x = kSharpenRadius; x <= w - 1 - kSharpenRadius; ++x) {
      const size_t i = static_cast<size_t>(x) * 3;
      const int s = kSharpenCentreExtra * (c[i] + c[i + 1] + c[i + 2]) -
                    kSharpenBelowExtra * (below[i] + below[i + 1] + below[i + 2]) - box;
      if (s < limit) out[i] = out[i + 1] = out[i + 2] = 0;
      if (x + kSharpenRadius + 1 < w)
        box += colTotal[static_cast<size_t>(x + kSharpenRadius + 1)] - colTotal[static_cast<size_t>(x - kSharpenRadius)];
    }
  }
}

// The threshold's window sees white past the bottom and right border and
// shifted copies past the top and left, and the cleanup's sees white all
// round: near the border that drew black lines and white ones the inside
// does not have. The cleanup's end (the end of the effect) gives the outer
// lines the ink just inside them; done any earlier it would change what
// the cleanup decides inside.
void MendInkBorder(Bitmap& Bmp) { MirrorBorderFromInside(Bmp, kInkBorderLines); }

// Green and blue take the red decision of the cleanup.
void GreyFromRed(Bitmap& Bmp) {
  for (int y = 0; y < Bmp.Height(); ++y) {
    uint8_t* p = Bmp.ScanLine(y);
    for (int x = 0; x < Bmp.Width(); ++x, p += 3) p[0] = p[1] = p[2];
  }
}

// The pyramid weights 7 - |di| - |dj| of the cleanup window, row by row.
constexpr int CleanupWeight(int di, int dj) {
  return 2 * kCleanupRadius + 1 - (di < 0 ? -di : di) - (dj < 0 ? -dj : dj);
}

}  // namespace

void ApplyPenAndInkSketch(Bitmap& Src, Bitmap& Dst) {
  const SketchSliders p = ReadSliders();
  rt::RandomSeed = kInkSeed;
  ShowProgress(0, 1, 1, 3);
  // The contrast reaches the last rows and columns its tiles would leave
  // flat, so the hatching's tone does not change at the border.
  if (p.T5 > 0) LocalContrast(Src, p.T5, true);
  ShowProgress(0, 1, 2, 3);
  MakeWhitePage(Src, Dst);
  InkTiles tiles;
  if (!DrawSketchTiles(Src, Dst, tiles, p)) return;
  if (p.T4 > 0) ColourTheInk(Src, Dst, p.T4);
  FinishInk(Dst, 128, 200, 400);
}

void ApplyPenAndInkBrush(Bitmap& Src, Bitmap& Dst) {
  const SketchSliders p = ReadSliders();
  rt::RandomSeed = kInkSeed;
  MakeWhitePage(Src, Dst);
  InkTiles tiles;
  BoxBlur3x3(Src);
  AdjustBrightness(Src, kBrushBrightness);
  AdjustSaturation(Src, kBrushSaturation);
  if (!DrawBrushTiles(Src, Dst, tiles, p)) return;
  FinishInk(Dst, 128, 256, 512);
}

void PenAndInkThreshold(Bitmap& Bmp) {
  const int w = Bmp.Width(), h = Bmp.Height();
  if (w <= 0 || h <= 0) return;
  const int T1 = rt::Form4.TrackBar1.Position(), T2 = rt::Form4.TrackBar2.Position();
  rt::host().SetBusyCursor(true);
  Restorer cursor;
  if (!rt::IsPreviewRun()) ShowProgress(0, h - 1, 1, 2);

  Bitmap soft = Bmp;
  SoftenBlur(soft);
  // The picture at (9, 9); the left and top margins hold shifted copies of
  // its first columns and rows, the right and bottom margins stay white.
  Bitmap pad(w + 2 * kThresholdMargin, h + 2 * kThresholdMargin);
  DrawAt(pad, Bmp, 0, 0);
  DrawAt(pad, Bmp, kThresholdMargin, 0);
  DrawAt(pad, Bmp, 0, kThresholdMargin);
  DrawAt(pad, Bmp, kThresholdMargin, kThresholdMargin);
  SoftenBlur(pad);

  if (!ThresholdAgainstNeighbourhood(Bmp, pad, T2)) return;
  SharpeningTest(Bmp, soft, T1);
}

void PenAndInkCleanup(Bitmap& Bmp) {
  const int T5 = rt::Form4.TrackBar5.Position();
  if (T5 == 0 || rt::Form2.StopRequested) {
    if (!rt::Form2.StopRequested) MendInkBorder(Bmp);
    ShowProgress(101, 100, 2, 2);
    return;
  }
  const int w = Bmp.Width(), h = Bmp.Height();
  if (w <= 0 || h <= 0) {
    ShowProgress(101, 100, 2, 2);
    return;
  }
  // Only red is read: the padded picture is kept as one plane of reds with a
  // white border of 3.
  const int pw = w + 2 * kCleanupRadius, ph = h + 2 * kCleanupRadius;
  std::vector<uint8_t> pad(static_cast<size_t>(pw) * ph, 255);
  if (!rt::IsPreviewRun()) ShowProgress(0, h * 10, 2, 2);
  const int lo = T5 * kCleanupWeightTotal, hi = (255 - T5) * kCleanupWeightTotal;
  std::vector<int> acc(static_cast<size_t>(w));

  for (int j = 0; j < kCleanupMaxPasses; ++j) {
    for (int y = 0; y < h; ++y) {
      const uint8_t* s = Bmp.ScanLine(y);
      uint8_t* d = pad.data() + static_cast<size_t>(y + kCleanupRadius) * pw + kCleanupRadius;
      for (int x = 0; x < w; ++x) d[x] = s[static_cast<size_t>(x) * 3 + 2];
    }
    int changes = 0;
    for (int y = 0; y < h; ++y) {
      std::fill(acc.begin(), acc.end(), 0);
      for (int di = -kCleanupRadius; di <= kCleanupRadius; ++di) {
        const uint8_t* row = pad.data() + static_cast<size_t>(y + kCleanupRadius + di) * pw;
        for (int dj = -kCleanupRadius; dj <= kCleanupRadius; ++dj) {
          const int wgt = CleanupWeight(di, dj);
          const uint8_t* src = row + kCleanupRadius + dj;
          for (int x = 0; x < w; ++x) acc[static_cast<size_t>(x)] += wgt * src[x];
        }
      }
      uint8_t* out = Bmp.ScanLine(y);
      for (int x = 0; x < w; ++x) {
        uint8_t& red = out[static_cast<size_t>(x) * 3 + 2];
        const int s = acc[static_cast<size_t>(x)];
        if (s <= lo && red == 255) {
          red = 0;
          ++changes;
        } else if (s >= hi && red == 0) {
          red = 255;
          ++changes;
        }
      }
      if (y % kCleanupReportRows == 0 && rt::Form1.Busy) {
        ShowProgress(h * j + y, h * 10, 2, 2);
        rt::host().ProcessMessages();
      }
      if (rt::Form2.StopRequested) {
        GreyFromRed(Bmp);
        ShowProgress(101, 100, 2, 2);
        return;
      }
    }
    if (changes < kCleanupQuietPass) break;
  }
  GreyFromRed(Bmp);
  MendInkBorder(Bmp);
  ShowProgress(101, 100, 2, 2);
}

}  // namespace quill
