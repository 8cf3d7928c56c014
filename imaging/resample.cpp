/*
 * Resamples, crops, cuts up and compares bitmaps through their scan lines, at three or four bytes
 * per pixel. The resizers share one plan: the mapping from destination to source columns is worked
 * out once as a table, and the pixel loops only look it up. The fixed-point bilinear path spreads
 * its rows over ParallelFor, while the float and nearest-neighbour loops run in the calling
 * thread. A resizer needs two different bitmaps, because it writes pixels while the source is
 * still being read. No state is kept between calls.
 */
#include "imaging/resample.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "imaging/canvas.h"
#include "imaging/parallel.h"

namespace quill {

namespace {

// Fixed point of the shared resampler: 1/32768 pixel, 15-bit weights.
constexpr int kFixedShift = 15;
constexpr int64_t kFixedOne = int64_t{1} << kFixedShift;
constexpr int64_t kFixedMask = kFixedOne - 1;

// SB and DB are the bytes per source and destination pixel, fixed at compile time so that the
// inner loop steps by constants. Both bitmaps must be non-empty, since the steps divide by Dst's
// size.
template <int SB, int DB>
void ResizeBilinearRows(const Bitmap& Src, Bitmap& Dst) {
  const int sw = Src.Width(), sh = Src.Height();
  const int dw = Dst.Width(), dh = Dst.Height();
  // Steps in 64 bits: identical to the 32-bit ones for sources up to 65536
  // pixels on a side, and still right beyond.
  const int64_t stepX = (static_cast<int64_t>(sw - 1) * kFixedOne) / dw;
  // Dividing by the full destination size keeps every position below the last source index, so
  // index + 1 leaves the source only when that side is one pixel long.
  const int64_t stepY = (static_cast<int64_t>(sh - 1) * kFixedOne) / dh;

  // Per column: byte offsets of the left and right neighbours and the
  // fraction. A 1-pixel-wide source has fraction 0 and reads its only column.
  std::vector<size_t> left(static_cast<size_t>(dw)), right(static_cast<size_t>(dw));
  std::vector<int> fracX(static_cast<size_t>(dw));
  int64_t sx = 0;
  // With 6 source and 2 destination columns stepX is 5 * 32768 / 2 = 81920; column 1 then gets
  // index 2 and fraction 16384, an even mix of source columns 2 and 3.
  for (int x = 0; x < dw; ++x, sx += stepX) {
    const int ix = static_cast<int>(sx >> kFixedShift);
    left[static_cast<size_t>(x)] = static_cast<size_t>(ix) * SB;
    right[static_cast<size_t>(x)] = static_cast<size_t>(std::min(ix + 1, sw - 1)) * SB;
    fracX[static_cast<size_t>(x)] = static_cast<int>(sx & kFixedMask);
  }

  // Rows of about 16K pixels at a time side by side (some 50 microseconds
  // of work, against some 20 to hand a range over): each row reads only the
  // source.
  ParallelFor(0, dh, std::max(1, (1 << 14) / std::max(dw, 1)), [&](int firstRow, int lastRow) {
    // The ranges share the column tables read-only and write only their own Dst rows, so they need
    // no locking.
    for (int y = firstRow; y < lastRow; ++y) {
      // Multiplied out rather than accumulated, because a range can start at any row.
      const int64_t sy = static_cast<int64_t>(y) * stepY;
      const int iy = static_cast<int>(sy >> kFixedShift);
      const int fy = static_cast<int>(sy & kFixedMask);
      const uint8_t* top = Src.ScanLine(iy);
      const uint8_t* bottom = Src.ScanLine(iy + 1 < sh ? iy + 1 : iy);
      uint8_t* d = Dst.ScanLine(y);
      const int topWeight = static_cast<int>(kFixedOne) - fy;
      for (int x = 0; x < dw; ++x, d += DB) {
        const int fx = fracX[static_cast<size_t>(x)];
        // The left weights are what remains after the right ones are truncated, so the four always
        // add up to exactly 32768 and a flat area keeps its colour: 255 * 32768 >> 15 is 255. The
        // largest product, 32767 * 32768, still fits a 32-bit int.
        const int wtr = (fx * topWeight) >> kFixedShift;
        const int wtl = topWeight - wtr;
        const int wbr = (fx * fy) >> kFixedShift;
        const int wbl = fy - wbr;
        const uint8_t* tl = top + left[static_cast<size_t>(x)];
        const uint8_t* tr = top + right[static_cast<size_t>(x)];
        const uint8_t* bl = bottom + left[static_cast<size_t>(x)];
        const uint8_t* br = bottom + right[static_cast<size_t>(x)];
        // Colour bytes only; the fourth byte of a 32-bit Dst keeps what it held.
        for (int c = 0; c < 3; ++c)
          d[c] = static_cast<uint8_t>((tl[c] * wtl + tr[c] * wtr + bl[c] * wbl + br[c] * wbr) >> kFixedShift);
      }
    }
  });
}

// v clamped to 0..n - 1.
inline size_t ClampIndex(int v, int n) { return static_cast<size_t>(v < 0 ? 0 : (v >= n ? n - 1 : v)); }

}  // namespace

// Turns the two pixel formats into template arguments; a format other than pf24bit is handled as
// four bytes per pixel.
void ResizeBilinear(const Bitmap& Src, Bitmap& Dst) {
  if (Src.Empty() || Dst.Empty()) return;
  const bool s24 = Src.Format() == PixelFormat::pf24bit, d24 = Dst.Format() == PixelFormat::pf24bit;
  if (s24 && d24) ResizeBilinearRows<3, 3>(Src, Dst);
  else if (s24) ResizeBilinearRows<3, 4>(Src, Dst);
  else if (d24) ResizeBilinearRows<4, 3>(Src, Dst);
  else ResizeBilinearRows<4, 4>(Src, Dst);
}

namespace {

// One axis of the float resampler: the first sample index and the two
// weights of each destination position.
struct FloatTap {
  // Both are already multiplied by bytesPerStep: byte offsets within a row for columns, plain row
  // numbers for rows.
  size_t first;
  size_t second;
  float w0;
  float w1;
};

// Splits each position i / scale into a whole index and a fraction. Going from 3 samples to 4, the
// scale is 2, so position 3 falls at 1.5 and takes half each of samples 1 and 2.
std::vector<FloatTap> FloatTaps(int srcSize, int dstSize, size_t bytesPerStep) {
  // Single-precision scale, as stored; a 1-pixel source gives an infinite
  // scale, so every position samples pixel 0 with weights 1 and 0.
  const float scale = static_cast<float>(static_cast<double>(dstSize) / static_cast<double>(srcSize - 1));
  std::vector<FloatTap> taps(static_cast<size_t>(dstSize));
  for (int i = 0; i < dstSize; ++i) {
    const float g = static_cast<float>(i) / scale;
    const int h = static_cast<int>(g);  // Trunc
    const float f = g - static_cast<float>(h);
    taps[static_cast<size_t>(i)] = {ClampIndex(h, srcSize) * bytesPerStep, ClampIndex(h + 1, srcSize) * bytesPerStep,
                                    1.0f - f, f};
  }
  return taps;
}

}  // namespace

void ResizeBilinearFloat(Bitmap& Src, Bitmap& Dst) {
  // Must come before the column table, whose offsets assume three bytes per source pixel. Src is
  // converted even when Dst turns out to be empty.
  Src.SetPixelFormat(PixelFormat::pf24bit);
  if (Src.Empty() || Dst.Empty()) return;
  const int dbpp = Dst.BytesPerPixel();
  const std::vector<FloatTap> cols = FloatTaps(Src.Width(), Dst.Width(), 3);
  const std::vector<FloatTap> rows = FloatTaps(Src.Height(), Dst.Height(), 1);
  for (int y = 0; y < Dst.Height(); ++y) {
    const FloatTap& ty = rows[static_cast<size_t>(y)];
    const uint8_t* r0 = Src.ScanLine(static_cast<int>(ty.first));
    const uint8_t* r1 = Src.ScanLine(static_cast<int>(ty.second));
    const float wy[2] = {ty.w0, ty.w1};
    const uint8_t* rowsY[2] = {r0, r1};
    uint8_t* d = Dst.ScanLine(y);
    for (int x = 0; x < Dst.Width(); ++x, d += dbpp) {
      const FloatTap& tx = cols[static_cast<size_t>(x)];
      const float wx[2] = {tx.w0, tx.w1};
      const size_t colsX[2] = {tx.first, tx.second};
      float sum[3] = {0.0f, 0.0f, 0.0f};
      // Columns outer, rows inner: the order of the single-precision sums.
      for (int i = 0; i < 2; ++i) {
        for (int j = 0; j < 2; ++j) {
          // Each product is added in double and narrowed to float at once; another order or a
          // wider accumulator can change the last bits and, near a tie, the resulting byte.
          const float w = wx[i] * wy[j];
          const uint8_t* p = rowsY[j] + colsX[i];
          for (int c = 0; c < 3; ++c)
            sum[c] = static_cast<float>(static_cast<double>(sum[c]) + static_cast<double>(p[c]) * static_cast<double>(w));
        }
      }
      for (int c = 0; c < 3; ++c) {
        // In the default rounding mode ties go to the even number: halfway between 0 and 255 is
        // 127.5, which gives 128, where the fixed-point resizer truncates to 127.
        const double v = std::nearbyint(static_cast<double>(sum[c]));
        d[c] = static_cast<uint8_t>(v < 0.0 ? 0.0 : (v > 255.0 ? 255.0 : v));
      }
    }
  }
}

// Both formats are set before the emptiness check, so they change even if nothing is copied. The
// offsets and the 4-byte copies below depend on that format.
void ResizeBitmap32(Bitmap& Src, Bitmap& Dst) {
  Src.SetPixelFormat(PixelFormat::pf32bit);
  Dst.SetPixelFormat(PixelFormat::pf32bit);
  if (Src.Empty() || Dst.Empty()) return;
  const int dw = Dst.Width(), dh = Dst.Height();
  const std::vector<int> cols = NearestSamples(Src.Width(), dw), rows = NearestSamples(Src.Height(), dh);
  std::vector<size_t> colOffset(static_cast<size_t>(dw));
  for (int x = 0; x < dw; ++x)
    colOffset[static_cast<size_t>(x)] = static_cast<size_t>(cols[static_cast<size_t>(x)]) * 4;
  for (int y = 0; y < dh; ++y) {
    const uint8_t* s = Src.ScanLine(rows[static_cast<size_t>(y)]);
    uint8_t* d = Dst.ScanLine(y);
    for (int x = 0; x < dw; ++x, d += 4) std::memcpy(d, s + colOffset[static_cast<size_t>(x)], 4);
  }
}

// For 3 samples spread over 5 positions the ratio is 0.6 and the result is 0, 0, 1, 1, 2.
std::vector<int> NearestSamples(int SrcSize, int DstSize) {
  std::vector<int> at(static_cast<size_t>(std::max(DstSize, 0)));
  // An empty source still yields DstSize entries, all 0, so a caller must not use them as indices
  // without its own check.
  if (SrcSize <= 0) return at;
  const double r = static_cast<double>(SrcSize) / static_cast<double>(DstSize);
  for (int i = 0; i < DstSize; ++i)
    at[static_cast<size_t>(i)] = static_cast<int>(ClampIndex(static_cast<int>(std::floor(i * r)), SrcSize));
  return at;
}

// Right and bottom are exclusive. On a picture 100 wide, X1 = 120 and X2 = -5 become left 0 and
// right 100, the full width.
bool CropBitmap(Bitmap& Bmp, int X1, int Y1, int X2, int Y2) {
  const int left = std::max(std::min(X1, X2), 0), right = std::min(std::max(X1, X2), Bmp.Width());
  const int top = std::max(std::min(Y1, Y2), 0), bottom = std::min(std::max(Y1, Y2), Bmp.Height());
  if (right - left < 1 || bottom - top < 1) return false;
  // The result is built apart from Bmp, which stays unchanged until the move at the end, even if
  // this allocation throws.
  Bitmap kept(right - left, bottom - top, PixelFormat::pf24bit);
  const int bpp = Bmp.BytesPerPixel();
  for (int y = top; y < bottom; ++y) {
    const uint8_t* s = Bmp.ScanLine(y) + static_cast<size_t>(left) * bpp;
    uint8_t* d = kept.ScanLine(y - top);
    if (bpp == 3) {
      std::memcpy(d, s, static_cast<size_t>(right - left) * 3);
    } else {
      // Alpha is dropped and the colour bytes are taken as they stand.
      for (int x = left; x < right; ++x, s += 4, d += 3) { d[0] = s[0]; d[1] = s[1]; d[2] = s[2]; }
    }
  }
  // Carried over while Bmp still holds its old settings; the next line replaces it.
  kept.CanvasSettings() = Bmp.CanvasSettings();
  Bmp = std::move(kept);
  return true;
}

void CopySheetCell(const Bitmap& Sheet, Bitmap& Dst, int CellWidth, int CellHeight, int Col, int Row) {
  const TRect cell = Rect(CellWidth * Col, CellHeight * Row, CellWidth * (Col + 1), CellHeight * (Row + 1));
  const TRect target = Rect(0, 0, CellWidth, CellHeight);
  if (Sheet.Format() == PixelFormat::pf24bit) {
    Canvas(Dst).CopyRect(target, Sheet, cell);
    return;
  }
  // A 32-bit sheet is taken as 24-bit colour: convert only the part of the
  // cell that lies on the sheet, and copy it to the matching place.
  const int x0 = std::max(cell.Left, 0), x1 = std::min(cell.Right, Sheet.Width());
  const int y0 = std::max(cell.Top, 0), y1 = std::min(cell.Bottom, Sheet.Height());
  // A cell wholly off the sheet leaves Dst unchanged.
  if (x1 <= x0 || y1 <= y0) return;
  // On a sheet 100 wide with cells of 40, column 2 spans 80 to 120; part is then 20 wide and
  // covers only the left half of the target.
  Bitmap part(x1 - x0, y1 - y0, PixelFormat::pf24bit);
  for (int y = y0; y < y1; ++y) {
    const uint8_t* s = Sheet.ScanLine(y) + static_cast<size_t>(x0) * 4;
    uint8_t* d = part.ScanLine(y - y0);
    for (int x = x0; x < x1; ++x, s += 4, d += 3) { d[0] = s[0]; d[1] = s[1]; d[2] = s[2]; }
  }
  const int dx = x0 - cell.Left, dy = y0 - cell.Top;
  // Source and target rectangles have the same size, so nothing is stretched.
  Canvas(Dst).CopyRect(Rect(dx, dy, dx + part.Width(), dy + part.Height()), part,
                       Rect(0, 0, part.Width(), part.Height()));
}

void ExtractBrushTip(const Bitmap& Sheet, Bitmap& Dst, int CellWidth, int CellHeight, int Col, int Row) {
  if (Dst.Format() != PixelFormat::pf32bit) {
    Dst.Clear();
    Dst.SetPixelFormat(PixelFormat::pf32bit);
  }
  Dst.SetSize(CellWidth + 1, CellHeight + 1);
  // Transparent black everywhere first: the parts the sheet does not cover
  // must not show whatever the previous tip or the resizing left there.
  for (int y = 0; y < Dst.Height(); ++y) std::memset(Dst.ScanLine(y), 0, static_cast<size_t>(Dst.Width()) * 4);
  // Checked after the clearing, so an empty sheet gives a fully transparent tip.
  if (Sheet.Empty() || Dst.Empty()) return;

  // Both ends are inclusive, hence the + 1 in the counts. On a sheet 100 wide with cells of 50,
  // column 0 reads 0 to 50, or 51 pixels, while column 1 stops at 99 and fills 50 of Dst's 51
  // columns.
  const int y0 = std::max(0, CellHeight * Row), y1 = std::min(Sheet.Height() - 1, CellHeight * (Row + 1));
  const int x0 = std::max(0, CellWidth * Col), x1 = std::min(Sheet.Width() - 1, CellWidth * (Col + 1));
  const int rows = std::min(y1 - y0 + 1, Dst.Height());
  const int cols = std::min(x1 - x0 + 1, Dst.Width());
  // A cell beyond the sheet gives a count of zero or less, and the tip stays transparent.
  if (rows <= 0 || cols <= 0) return;
  const int sbpp = Sheet.BytesPerPixel();
  for (int k = 0; k < rows; ++k) {
    const uint8_t* s = Sheet.ScanLine(y0 + k) + static_cast<size_t>(x0) * sbpp;
    uint8_t* d = Dst.ScanLine(k);
    if (sbpp == 4) {
      std::memcpy(d, s, static_cast<size_t>(cols) * 4);
    } else {
      for (int x = 0; x < cols; ++x, s += 3, d += 4) { d[0] = s[0]; d[1] = s[1]; d[2] = s[2]; d[3] = 255; }
    }
  }
}

bool BitmapsEqual(const Bitmap& A, const Bitmap& B) {
  if (A.Width() != B.Width() || A.Height() != B.Height() || A.Format() != B.Format()) return false;
  if (A.Height() <= 0) return false;
  // Alpha bytes count too: two 32-bit pictures with the same colours but different alpha are not
  // equal.
  const size_t n = static_cast<size_t>(A.Width()) * static_cast<size_t>(A.BytesPerPixel());
  for (int y = 0; y < A.Height(); ++y)
    if (std::memcmp(A.ScanLine(y), B.ScanLine(y), n) != 0) return false;
  return true;
}

}  // namespace quill
