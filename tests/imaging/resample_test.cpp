#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "imaging/parallel.h"
#include "imaging/resample.h"
#include "support/recording_host.h"

namespace quill {
namespace {

// A grey picture from a table of rows.
Bitmap Grey(const std::vector<std::vector<int>>& rows) {
  Bitmap b(static_cast<int>(rows[0].size()), static_cast<int>(rows.size()));
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) {
      const int v = rows[static_cast<size_t>(y)][static_cast<size_t>(x)];
      b.SetPixel(x, y, RGB(v, v, v));
    }
  return b;
}

std::vector<std::vector<int>> GreyRows(const Bitmap& b) {
  std::vector<std::vector<int>> rows(static_cast<size_t>(b.Height()));
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) rows[static_cast<size_t>(y)].push_back(GetRValue(b.Pixel(x, y)));
  return rows;
}

using Rows = std::vector<std::vector<int>>;

// The fixed-point sample at (x, y) in 32-bit arithmetic, one channel, as the
// formulas give it: steps, fractions, the four weights, a 15-bit shift.
int FixedPointSample(const Rows& src, int dw, int dh, int x, int y) {
  const int sw = static_cast<int>(src[0].size()), sh = static_cast<int>(src.size());
  const int stepX = ((sw - 1) * 32768) / dw, stepY = ((sh - 1) * 32768) / dh;
  const int sx = x * stepX, sy = y * stepY;
  const int ix = sx / 32768, fx = sx % 32768, iy = sy / 32768, fy = sy % 32768;
  const int low = iy + 1 < sh ? iy + 1 : iy;
  const int wtr = (fx * (32768 - fy)) >> 15, wtl = (32768 - fy) - wtr;
  const int wbr = (fx * fy) >> 15, wbl = fy - wbr;
  auto at = [&](int row, int col) { return col < sw ? src[static_cast<size_t>(row)][static_cast<size_t>(col)] : 0; };
  return (at(iy, ix) * wtl + at(iy, ix + 1) * wtr + at(low, ix) * wbl + at(low, ix + 1) * wbr) >> 15;
}

TEST(ResizeBilinearTest, TablesFromTheFormulas) {
  struct Case {
    const char* why;
    Rows src;
    int dw, dh;
    Rows expect;  // empty: compare with FixedPointSample only
  };
  const Case cases[] = {
      // A step of 8192: column 1 takes 3/4 of column 0 and 1/4 of column 1
      // (0 * 24576 + 255 * 8192) >> 15 = 63; row 3 is 1/4 short of row 1.
      {"2x2 to 4x4", {{0, 255}, {255, 0}}, 4, 4,
       {{0, 63, 127, 191}, {63, 95, 127, 159}, {127, 127, 127, 127}, {191, 159, 127, 95}}},
      // A step of (3 * 32768) div 2 = 49152: samples at 0 and 1.5.
      {"4x4 to 2x2", {{0, 40, 80, 120}, {10, 50, 90, 130}, {20, 60, 100, 140}, {30, 70, 110, 150}}, 2, 2,
       {{0, 60}, {15, 75}}},
      // The samples fall short of the right edge: 0, 255 becomes 0, 127.
      {"equal size, one row", {{0, 255}}, 2, 1, {{0, 127}}},
      {"equal size, 3x3", {{0, 90, 180}, {30, 120, 210}, {60, 150, 240}}, 3, 3, {}},
      // A 1-pixel source has a step of 0 and is repeated; its right neighbour
      // has weight 0 and is never read.
      {"1x1 to 3x2", {{77}}, 3, 2, {{77, 77, 77}, {77, 77, 77}}},
      {"1-wide column to 3x4", {{0}, {100}, {200}}, 3, 4, {{0, 0, 0}, {50, 50, 50}, {100, 100, 100}, {150, 150, 150}}},
      {"1-high row to 5x2", {{0, 100, 200}}, 5, 2, {}},
      {"to 1x1", {{12, 34}, {56, 78}}, 1, 1, {{12}}},
      {"odd upscale 3x2 to 7x5", {{5, 250, 17}, {128, 3, 99}}, 7, 5, {}},
  };
  for (const Case& c : cases) {
    const Bitmap src = Grey(c.src);
    Bitmap dst(c.dw, c.dh);
    ResizeBilinear(src, dst);
    Rows formula(static_cast<size_t>(c.dh));
    for (int y = 0; y < c.dh; ++y)
      for (int x = 0; x < c.dw; ++x) formula[static_cast<size_t>(y)].push_back(FixedPointSample(c.src, c.dw, c.dh, x, y));
    EXPECT_EQ(GreyRows(dst), formula) << c.why;
    if (!c.expect.empty()) {
      EXPECT_EQ(GreyRows(dst), c.expect) << c.why;
    }
  }
}

// Pictures of many rows are resampled in ranges of rows side by side: every
// pixel is still the formulas' sample, with one, three and eight threads,
// enlarged and reduced, onto 24 and 32 bits, the last range short.
TEST(ResizeBilinearTest, ManyRowsGiveTheFormulasWithAnyNumberOfThreads) {
  struct Sizes {
    int sw, sh, dw, dh;
  };
  for (const Sizes& z : {Sizes{97, 61, 700, 203}, Sizes{900, 401, 333, 250}, Sizes{5, 700, 90, 1001}}) {
    Rows src(static_cast<size_t>(z.sh));
    for (int y = 0; y < z.sh; ++y)
      for (int x = 0; x < z.sw; ++x) src[static_cast<size_t>(y)].push_back((x * 7 + y * 13 + x * y) % 256);
    const Bitmap from = Grey(src);
    for (PixelFormat format : {PixelFormat::pf24bit, PixelFormat::pf32bit})
      for (int threads : {1, 3, 8}) {
        SetThreadCount(threads);
        Bitmap to(z.dw, z.dh, format);
        ResizeBilinear(from, to);
        int wrong = 0;
        for (int y = 0; y < z.dh; ++y)
          for (int x = 0; x < z.dw; ++x) {
            const int v = FixedPointSample(src, z.dw, z.dh, x, y);
            wrong += to.Pixel(x, y) != RGB(v, v, v);
          }
        EXPECT_EQ(wrong, 0) << z.sw << " x " << z.sh << " to " << z.dw << " x " << z.dh << ", " << threads
                            << " threads";
      }
  }
  SetThreadCount(0);
}

TEST(ResizeBilinearTest, ChannelsAndEmptyPictures) {
  Bitmap src(2, 1);
  src.SetPixel(0, 0, RGB(0, 100, 200));
  src.SetPixel(1, 0, RGB(200, 0, 100));
  Bitmap dst(4, 1);
  ResizeBilinear(src, dst);
  // Column 2 samples half way: each channel on its own.
  EXPECT_EQ(dst.Pixel(2, 0), RGB(100, 50, 150));
  // A 32-bit destination is written on its colour bytes.
  Bitmap d32(4, 1, PixelFormat::pf32bit);
  ResizeBilinear(src, d32);
  EXPECT_EQ(d32.Pixel(2, 0), RGB(100, 50, 150));
  // Empty pictures: nothing to divide by, nothing happens.
  Bitmap empty;
  ResizeBilinear(empty, dst);
  EXPECT_EQ(dst.Pixel(2, 0), RGB(100, 50, 150));
  ResizeBilinear(src, empty);
  EXPECT_TRUE(empty.Empty());
}

TEST(ResizeBilinearFloatTest, Samples) {
  struct Case {
    const char* why;
    Rows src;
    int dw, dh;
    Rows expect;
  };
  const Case cases[] = {
      // Scale 2 / 1: samples at 0 and 0.5; the halves 0.5, 1.5 and 2.5 go
      // to the even neighbours 0, 2 and 2.
      {"0.5 rounds to 0", {{0, 1}, {0, 1}}, 2, 2, {{0, 0}, {0, 0}}},
      {"1.5 rounds to 2", {{1, 2}, {1, 2}}, 2, 2, {{1, 2}, {1, 2}}},
      {"2.5 rounds to 2", {{2, 3}, {2, 3}}, 2, 2, {{2, 2}, {2, 2}}},
      // Scale 4: samples at 0, 0.25, 0.5, 0.75 both ways.
      {"2x2 to 4x4", {{0, 200}, {100, 40}}, 4, 4,
       {{0, 50, 100, 150}, {25, 59, 92, 126}, {50, 68, 85, 102}, {75, 76, 78, 79}}},
      {"1x1 repeated", {{33}}, 3, 2, {{33, 33, 33}, {33, 33, 33}}},
      {"1-wide column", {{0}, {100}}, 2, 2, {{0, 0}, {50, 50}}},
  };
  for (const Case& c : cases) {
    Bitmap src = Grey(c.src);
    Bitmap dst(c.dw, c.dh);
    ResizeBilinearFloat(src, dst);
    EXPECT_EQ(GreyRows(dst), c.expect) << c.why;
  }
  // The source is made 24-bit.
  Bitmap s32(2, 2, PixelFormat::pf32bit);
  Bitmap d(3, 3);
  ResizeBilinearFloat(s32, d);
  EXPECT_EQ(s32.Format(), PixelFormat::pf24bit);
}

TEST(ResizeBitmap32Test, NearestNeighbourWithAlpha) {
  Bitmap src(4, 4, PixelFormat::pf32bit);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) {
      uint8_t* p = src.ScanLine(y) + x * 4;
      p[0] = static_cast<uint8_t>(x);
      p[1] = static_cast<uint8_t>(y);
      p[2] = 0;
      p[3] = static_cast<uint8_t>(10 * x + y);
    }
  Bitmap dst(2, 2);  // 24-bit: made 32-bit
  ResizeBitmap32(src, dst);
  ASSERT_EQ(dst.Format(), PixelFormat::pf32bit);
  const int picks[4][2] = {{0, 0}, {2, 0}, {0, 2}, {2, 2}};
  for (int i = 0; i < 4; ++i) {
    const uint8_t* d = dst.ScanLine(i / 2) + (i % 2) * 4;
    EXPECT_EQ(d[0], picks[i][0]);
    EXPECT_EQ(d[1], picks[i][1]);
    EXPECT_EQ(d[3], 10 * picks[i][0] + picks[i][1]) << "alpha comes along";
  }
  // Enlarging 4 -> 6 columns: Floor(x * 2 / 3) = 0, 0, 1, 2, 2, 3.
  Bitmap wide(6, 1);
  ResizeBitmap32(src, wide);
  const int cols[6] = {0, 0, 1, 2, 2, 3};
  for (int x = 0; x < 6; ++x) EXPECT_EQ(wide.ScanLine(0)[x * 4], cols[x]) << x;
}

TEST(CropBitmapTest, Rectangles) {
  const Bitmap pic = test::MakeTestPicture(200, 100);
  struct Case {
    const char* why;
    int x1, y1, x2, y2;
    bool ok;
    int left, top, w, h;
  };
  const Case cases[] = {
      {"plain", 10, 20, 110, 70, true, 10, 20, 100, 50},
      {"corners in any order", 110, 70, 10, 20, true, 10, 20, 100, 50},
      {"up to the last row and column", 150, 60, 200, 100, true, 150, 60, 50, 40},
      {"clipped to the picture", -5, -7, 250, 130, true, 0, 0, 200, 100},
      {"one pixel", 199, 99, 200, 100, true, 199, 99, 1, 1},
      {"zero width refused", 50, 10, 50, 90, false, 0, 0, 0, 0},
      {"zero height refused", 10, 40, 90, 40, false, 0, 0, 0, 0},
      {"outside the picture refused", 210, 10, 260, 90, false, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    Bitmap b = pic;
    EXPECT_EQ(CropBitmap(b, c.x1, c.y1, c.x2, c.y2), c.ok) << c.why;
    if (!c.ok) {
      EXPECT_TRUE(test::SamePixels(pic, b)) << c.why << ": a refused crop leaves the picture";
      continue;
    }
    ASSERT_EQ(b.Width(), c.w) << c.why;
    ASSERT_EQ(b.Height(), c.h) << c.why;
    bool same = true;
    for (int y = 0; y < c.h; ++y)
      for (int x = 0; x < c.w; ++x) same = same && b.Pixel(x, y) == pic.Pixel(c.left + x, c.top + y);
    EXPECT_TRUE(same) << c.why;
  }
  // The result is 24-bit whatever the picture was.
  Bitmap b32 = pic;
  b32.SetPixelFormat(PixelFormat::pf32bit);
  ASSERT_TRUE(CropBitmap(b32, 10, 20, 110, 70));
  EXPECT_EQ(b32.Format(), PixelFormat::pf24bit);
  EXPECT_EQ(b32.Pixel(0, 0), pic.Pixel(10, 20));
}

TEST(CopySheetCellTest, Cells) {
  // A sheet of 3 x 2 cells of 4 x 3 pixels; each pixel tells where it is.
  Bitmap sheet(12, 6);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 12; ++x) sheet.SetPixel(x, y, RGB(x, y, 7));
  Bitmap dst(4, 3);
  CopySheetCell(sheet, dst, 4, 3, 2, 1);
  EXPECT_EQ(dst.Pixel(0, 0), RGB(8, 3, 7));
  EXPECT_EQ(dst.Pixel(3, 2), RGB(11, 5, 7));

  // Dst keeps its size and format; what lies beyond it is cut off, and a
  // 32-bit Dst is written opaque.
  Bitmap small(2, 2, PixelFormat::pf32bit);
  CopySheetCell(sheet, small, 4, 3, 1, 0);
  EXPECT_EQ(small.Width(), 2);
  EXPECT_EQ(small.Format(), PixelFormat::pf32bit);
  EXPECT_EQ(small.Pixel(1, 1), RGB(5, 1, 7));
  EXPECT_EQ(small.Alpha(1, 1), 255);

  // A cell partly off the sheet copies what is there; the rest of Dst keeps
  // what it held.
  Bitmap part(4, 3);
  part.Fill(clBlack);
  CopySheetCell(sheet, part, 5, 4, 2, 1);  // (10, 4) - (15, 8)
  EXPECT_EQ(part.Pixel(1, 1), RGB(11, 5, 7));
  EXPECT_EQ(part.Pixel(2, 0), clBlack);
  EXPECT_EQ(part.Pixel(0, 2), clBlack);

  // A 32-bit sheet is taken as colour only.
  Bitmap sheet32 = sheet;
  sheet32.SetPixelFormat(PixelFormat::pf32bit);
  Bitmap fromAlpha(4, 3);
  part.Fill(clBlack);
  CopySheetCell(sheet32, fromAlpha, 4, 3, 2, 1);
  EXPECT_TRUE(test::SamePixels(dst, fromAlpha));
  CopySheetCell(sheet32, part, 5, 4, 2, 1);
  EXPECT_EQ(part.Pixel(1, 1), RGB(11, 5, 7));
  EXPECT_EQ(part.Pixel(2, 0), clBlack);
}

TEST(ExtractBrushTipTest, TipsAndEdges) {
  Bitmap sheet(1024, 1024, PixelFormat::pf32bit);
  for (int y = 0; y < 1024; ++y) {
    uint8_t* p = sheet.ScanLine(y);
    for (int x = 0; x < 1024; ++x, p += 4) {
      p[0] = static_cast<uint8_t>(x / 256);
      p[1] = static_cast<uint8_t>(y / 256);
      p[2] = static_cast<uint8_t>(x % 256);
      p[3] = static_cast<uint8_t>(1 + y % 250);
    }
  }
  Bitmap tip(10, 10);  // any earlier state is replaced
  tip.Fill(clRed);
  ExtractBrushTip(sheet, tip, 256, 256, 0, 0);
  ASSERT_EQ(tip.Format(), PixelFormat::pf32bit);
  ASSERT_EQ(tip.Width(), 257);
  ASSERT_EQ(tip.Height(), 257);
  EXPECT_EQ(tip.ScanLine(10)[10 * 4 + 3], 11) << "alpha included";
  // The last row and column come from the neighbouring cells.
  EXPECT_EQ(tip.ScanLine(0)[256 * 4], 1);
  EXPECT_EQ(tip.ScanLine(256)[1], 1);

  // The last column of the sheet: the copy stops at the edge and Dst's last
  // column stays transparent, even over a tip that held something.
  ExtractBrushTip(sheet, tip, 256, 256, 3, 3);
  EXPECT_EQ(tip.ScanLine(0)[0], 3);
  EXPECT_EQ(tip.ScanLine(255)[255 * 4 + 2], 255);
  for (int k = 0; k < 257; ++k) {
    const uint8_t* lastCol = tip.ScanLine(k) + 256 * 4;
    const uint8_t* lastRow = tip.ScanLine(256) + k * 4;
    ASSERT_EQ(lastCol[0] | lastCol[1] | lastCol[2] | lastCol[3], 0) << k;
    ASSERT_EQ(lastRow[0] | lastRow[1] | lastRow[2] | lastRow[3], 0) << k;
  }
  // A cell wholly off the sheet gives a transparent tip.
  ExtractBrushTip(sheet, tip, 256, 256, 7, 0);
  EXPECT_EQ(tip.Alpha(100, 100), 0);
  // A 24-bit sheet reads as opaque.
  Bitmap sheet24(8, 8);
  sheet24.Fill(RGB(1, 2, 3));
  ExtractBrushTip(sheet24, tip, 4, 4, 0, 0);
  EXPECT_EQ(tip.Pixel(4, 4), RGB(1, 2, 3));
  EXPECT_EQ(tip.Alpha(4, 4), 255);
}

TEST(BitmapsEqualTest, Cases) {
  const Bitmap a = test::MakeTestPicture(7, 5);  // 21 bytes a row, 3 of padding
  Bitmap lastPixel = a;
  lastPixel.ScanLine(2)[6 * 3 + 2] ^= 1;
  Bitmap lastRow = a;
  lastRow.ScanLine(4)[0] ^= 0x80;
  Bitmap padding = a;
  padding.ScanLine(1)[21] = 0x55;
  Bitmap wider = test::MakeTestPicture(8, 5);
  Bitmap other32 = a;
  other32.SetPixelFormat(PixelFormat::pf32bit);
  Bitmap alpha32 = other32;
  alpha32.ScanLine(3)[6 * 4 + 3] = 0;
  struct Case {
    const char* why;
    const Bitmap& b;
    bool equal;
  };
  const Case cases[] = {
      {"a copy", a, true},
      {"last pixel of a row differs", lastPixel, false},
      {"last row differs", lastRow, false},
      {"row padding is not picture", padding, true},
      {"other width", wider, false},
      {"other pixel format", other32, false},
  };
  for (const Case& c : cases) EXPECT_EQ(BitmapsEqual(a, c.b), c.equal) << c.why;
  EXPECT_FALSE(BitmapsEqual(other32, alpha32)) << "32-bit rows compare their alpha bytes";
  EXPECT_FALSE(BitmapsEqual(Bitmap(), Bitmap())) << "height 0";
}

}  // namespace
}  // namespace quill
