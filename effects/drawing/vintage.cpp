#include "effects/drawing/vintage.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "imaging/builtin_pictures.h"
#include "imaging/canvas.h"
#include "imaging/parallel.h"
#include "imaging/progress.h"
#include "imaging/runtime.h"

namespace quill {

namespace {

// The paper tile: the top-left corner of the old paper, as large as the
// control that shows it, repeated with one row and column less.
constexpr int kPaperTileWidth = 57;
constexpr int kPaperTileHeight = 64;
constexpr int kPaperPeriodX = 56;
constexpr int kPaperPeriodY = 63;
// Paper darker than this lightens the picture, lighter paper darkens it.
constexpr int kPaperMidGrey = 190;
constexpr int kDefectsUnit = 50;
constexpr int kVignettePenWidth = 2;
// The rings darken by 16/10 of a level step per ring.
constexpr int kVignetteFalloffTenths = 16;

// Columns one thread tones at a time, and the most ranges a batch between
// two rounds of pumps holds.
constexpr int kColumnsPerRange = 64;
constexpr int kMostRangesPerBatch = 16;
// Rows one thread darkens at a time.
constexpr int kRowsPerRange = 64;

inline int Clamp255(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

struct SepiaSliders {
  int S0, S1, S2, S3, S4;
};
SepiaSliders ReadSliders() {
  const rt::TForm4State& f = rt::Form4;
  return SepiaSliders{f.TrackBar1.Position(), f.TrackBar2.Position(), f.TrackBar5.Position(),
                      f.TrackBar3.Position(), f.TrackBar4.Position()};
}

// Division of 0 .. max by a divisor through a multiply and a shift. With
// mul = 2^32 div d + 1 the quotient is exact whenever max x d < 2^32 (the
// error stays below 1/d); otherwise the plain division is used.
class Divider {
 public:
  Divider(int divisor, int max)
      : divisor_(divisor),
        mul_((uint64_t{1} << kShift) / static_cast<uint64_t>(divisor) + 1),
        exact_(static_cast<uint64_t>(max) * static_cast<uint64_t>(divisor) < (uint64_t{1} << kShift)) {}
  int operator()(int n) const {
    return exact_ ? static_cast<int>((static_cast<uint64_t>(n) * mul_) >> kShift) : n / divisor_;
  }

 private:
  static constexpr int kShift = 32;
  int divisor_;
  uint64_t mul_;
  bool exact_;
};

// The interior of one blur pass is worked in cells of kBandRows rows and
// about kTileColumns columns, so that cells apart from each other run at
// once. Within a band each row's column range sits one column further left
// than the row above it: a pixel reads the new values of the three pixels
// above it and the old values of the three below it, so a cell needs only
// cells of earlier waves. Cell (band b, tile k) runs in wave 2 b + k, after
// its left neighbour and after the cells of the band above that it reads
// from or writes under (tiles k and k + 1), which keeps every pixel's reads
// in the order of a plain top-to-bottom, left-to-right scan.
constexpr int kBandRows = 96;
constexpr int kTileColumns = 160;
static_assert(kBandRows <= kTileColumns, "a band's slant must stay within one tile");
// Below this many interior pixels a pass is scanned in one piece.
constexpr int64_t kWavefrontFromPixels = 64 * 1024;

// One blur pass in place; later pixels of the pass see the new values of
// earlier ones, so the scan order is part of the result.
void BlurPass(Bitmap& Bmp, int w) {
  const int W = Bmp.Width(), H = Bmp.Height();
  const Divider inner(w + 8, 8 * 255 + w * 255);
  const Divider edge(w + 5, 5 * 255 + w * 255);
  // The interior pixels of row y from column xa to before xb, left to right. The left neighbour is the value just written; it is carried in
  // a register rather than read back.
  // The weight and the divider are copied in: a byte written to the row
  // could otherwise be one of them, as far as the compiler knows.
  const auto scan = [&Bmp, w, inner](int y, int xa, int xb) {
    const uint8_t* up = Bmp.ScanLine(y - 1);
    uint8_t* mid = Bmp.ScanLine(y);
    const uint8_t* down = Bmp.ScanLine(y + 1);
    const size_t l = static_cast<size_t>(xa - 1) * 3;
    int left0 = mid[l], left1 = mid[l + 1], left2 = mid[l + 2];
    for (int x = xa; x < xb; ++x) {
      const size_t i = static_cast<size_t>(x) * 3;
      const int n0 = up[i - 3] + up[i] + up[i + 3] + mid[i + 3] + down[i - 3] + down[i] + down[i + 3];
      const int n1 = up[i - 2] + up[i + 1] + up[i + 4] + mid[i + 4] + down[i - 2] + down[i + 1] + down[i + 4];
      const int n2 = up[i - 1] + up[i + 2] + up[i + 5] + mid[i + 5] + down[i - 1] + down[i + 2] + down[i + 5];
      left0 = inner(n0 + left0 + w * mid[i]);
      left1 = inner(n1 + left1 + w * mid[i + 1]);
      left2 = inner(n2 + left2 + w * mid[i + 2]);
      mid[i] = static_cast<uint8_t>(left0);
      mid[i + 1] = static_cast<uint8_t>(left1);
      mid[i + 2] = static_cast<uint8_t>(left2);
    }
  };
  const int64_t interior = static_cast<int64_t>(W - 2) * (H - 2);
  if (interior < kWavefrontFromPixels || ThreadCount() == 1) {
    for (int y = 1; y <= H - 2; ++y) scan(y, 1, W - 1);
  } else {
    const int bands = (H - 2 + kBandRows - 1) / kBandRows;
    // The last tile only takes the columns the slant leaves at the right.
    const int tiles = (W - 2 + kTileColumns - 1) / kTileColumns + 1;
    const auto cell = [&](int b, int k) {
      const int y0 = 1 + b * kBandRows, y1 = std::min(y0 + kBandRows, H - 1);
      for (int y = y0; y < y1; ++y) {
        const int slant = y - y0;
        const int xa = std::max(1, 1 + k * kTileColumns - slant);
        const int xb = std::min(W - 1, 1 + (k + 1) * kTileColumns - slant);
        if (xa < xb) scan(y, xa, xb);
      }
    };
    for (int wave = 0; wave <= 2 * (bands - 1) + tiles - 1; ++wave) {
      // The bands with a cell in this wave: k = wave - 2 b within [0, tiles).
      const int bFirst = std::max(0, (wave - tiles + 2) / 2), bLast = std::min(bands - 1, wave / 2);
      ParallelFor(bFirst, bLast + 1, 1, [&](int first, int last) {
        for (int b = first; b < last; ++b) cell(b, wave - 2 * b);
      });
    }
  }
  // Top and bottom rows, each with its one neighbouring row.
  const auto edgeRow = [&](int y, int other) {
    uint8_t* row = Bmp.ScanLine(y);
    const uint8_t* nb = Bmp.ScanLine(other);
    for (int ch = 0; ch < 3; ++ch)
      for (int x = 1; x <= W - 2; ++x) {
        const size_t i = static_cast<size_t>(x) * 3 + ch;
        const int n = row[i - 3] + row[i + 3] + nb[i - 3] + nb[i] + nb[i + 3];
        row[i] = static_cast<uint8_t>(edge(n + w * row[i]));
      }
  };
  edgeRow(0, 1);
  edgeRow(H - 1, H - 2);
  // Left and right columns, each with its one neighbouring column.
  const auto edgeColumn = [&](int x, int other) {
    for (int y = 1; y <= H - 2; ++y) {
      const uint8_t* up = Bmp.ScanLine(y - 1);
      uint8_t* mid = Bmp.ScanLine(y);
      const uint8_t* down = Bmp.ScanLine(y + 1);
      for (int ch = 0; ch < 3; ++ch) {
        const size_t i = static_cast<size_t>(x) * 3 + ch, o = static_cast<size_t>(other) * 3 + ch;
        const int n = up[i] + down[i] + up[o] + mid[o] + down[o];
        mid[i] = static_cast<uint8_t>(edge(n + w * mid[i]));
      }
    }
  };
  edgeColumn(0, 1);
  edgeColumn(W - 1, W - 2);
}

// The stained, toned and mixed colour of every pixel, column by column.
void Tone(const Bitmap& Src, Bitmap& Dst, const Bitmap& Tile, const SepiaSliders& p, bool hidden) {
  const int W = Src.Width(), H = Src.Height();
  // offset[t] = ((190 - t) * S2) div 50 for every paper value t.
  int offset[256];
  for (int t = 0; t < 256; ++t) offset[t] = ((kPaperMidGrey - t) * p.S2) / kDefectsUnit;
  // Every pixel is toned on its own: a batch of columns is toned at once,
  // each range of columns row by row, and then each column's pump and
  // report follow in order, as column by column.
  const auto toneColumns = [&](int first, int last) {
    for (int y = 0; y < H; ++y) {
      const uint8_t* tile = Tile.ScanLine(y % kPaperPeriodY);
      const uint8_t* s = Src.ScanLine(y) + static_cast<size_t>(first) * 3;
      uint8_t* d = Dst.ScanLine(y) + static_cast<size_t>(first) * 3;
      for (int x = first; x < last; ++x, s += 3, d += 3) {
        const int e = offset[tile[static_cast<size_t>(x % kPaperPeriodX) * 3 + 2]];
        const int B = s[0], G = s[1], R = s[2];
        const int r = Clamp255(R + e), g = Clamp255(G + e), b = Clamp255(B + e);
        const int sr = std::min((420 * r + 769 * g + 189 * b) / 1000, 255);
        const int sg = std::min((349 * r + 686 * g + 168 * b) / 1000, 255);
        const int sb = std::min((272 * r + 534 * g + 131 * b) / 1000, 255);
        const int v = (r + g + b) / 3;
        const int toned[3] = {sb, sg, sr};
        for (int ch = 0; ch < 3; ++ch) {
          const int c = s[ch];
          const int mixed = (toned[ch] * p.S0) / 255 + (c * (255 - p.S0)) / 255;
          d[ch] = static_cast<uint8_t>(Clamp255((mixed * p.S3) / 255 + (v * (255 - p.S3)) / 255 + p.S4 - 127));
        }
      }
    }
  };
  const int batch = kColumnsPerRange * std::min(ThreadCount(), kMostRangesPerBatch);
  for (int x0 = 0; x0 < W; x0 += batch) {
    const int x1 = std::min(W, x0 + batch);
    ParallelFor(x0, x1, kColumnsPerRange, toneColumns);
    for (int x = x0; x < x1; ++x) {
      rt::host().ProcessMessages();
      if (hidden) ShowProgress(x, W - 1, 2, 2);
    }
  }
}

}  // namespace

void ApplyVignette(Bitmap& Bmp) {
  const int W = Bmp.Width(), H = Bmp.Height();
  const int r = std::max(W, H) / 2;
  // Without a radius there are no rings to darken (and nothing to divide by).
  if (r <= 0) return;
  Bitmap mask(W, H);
  Canvas canvas(mask);
  canvas.Pen().Width = kVignettePenWidth;
  canvas.Pen().Style = PenStyle::psSolid;
  canvas.Brush().Style = BrushStyle::bsClear;
  for (int i = 0; i <= r; ++i) {
    const int a = ((r - (kVignetteFalloffTenths * i) / 10) * 255) / r;
    canvas.Pen().Color = a < 0 ? clBlack : RGB(a, a, a);
    canvas.Ellipse(-i, -i, W + i, H + i);
  }
  ParallelFor(0, H, kRowsPerRange, [&](int first, int last) {
    for (int y = first; y < last; ++y) {
      const uint8_t* m = mask.ScanLine(y);
      uint8_t* p = Bmp.ScanLine(y);
      for (size_t i = 0; i < static_cast<size_t>(W) * 3; ++i) p[i] = static_cast<uint8_t>((p[i] * m[i]) / 256);
    }
  });
}

void ApplySepia(Bitmap& Src, Bitmap& Dst) {
  const SepiaSliders p = ReadSliders();
  rt::Form1.Busy = true;
  const bool hidden = !rt::IsPreviewRun();
  if (hidden) ApplyVignette(Src);

  Bitmap tile(kPaperTileWidth, kPaperTileHeight);
  Canvas(tile).Draw(0, 0, Builtin(rt::Repository.Image1));
  if (Dst.Format() != PixelFormat::pf24bit) {
    Dst.Clear();
    Dst.SetPixelFormat(PixelFormat::pf24bit);
  }
  Dst.SetSize(Src.Width(), Src.Height());
  Dst.Fill(clWhite);

  const int w = 255 - p.S1, passes = p.S1 / 10 + 1;
  if (hidden) ShowProgress(0, passes, 1, 2);
  // The edge rules read the neighbouring row and column: a picture of one
  // row or column has none and is not blurred.
  const bool blurrable = Src.Width() >= 2 && Src.Height() >= 2;
  for (int i = 0; i < passes; ++i) {
    if (hidden) ShowProgress(i, passes, 1, 2);
    rt::host().ProcessMessages();
    if (blurrable) BlurPass(Src, w);
  }

  if (hidden) ShowProgress(0, Src.Width() - 1, 2, 2);
  Tone(Src, Dst, tile, p, hidden);
  if (hidden) ShowProgress(100, 100, 2, 2);
  rt::Form1.Busy = false;
}

}  // namespace quill
