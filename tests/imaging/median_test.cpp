#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "imaging/canvas.h"
#include "imaging/median.h"
#include "imaging/runtime.h"
#include "support/recording_host.h"
#include "support/thread_counts.h"

namespace quill {
namespace {

using namespace rt;

Bitmap RandomPicture(int w, int h, uint32_t seed, int levels = 256) {
  Bitmap b(w, h);
  uint32_t s = seed;
  for (int y = 0; y < h; ++y) {
    uint8_t* p = b.ScanLine(y);
    for (int x = 0; x < w * 3; ++x) {
      s = s * 1664525u + 1013904223u;
      p[x] = static_cast<uint8_t>(((s >> 24) % static_cast<uint32_t>(levels)) * (255 / (levels - 1)));
    }
  }
  return b;
}

// The rank filter done the slow, literal way: the source drawn four times
// into a white padded picture, every window copied out and handed to
// HistogramMedian with its smallest value, the result written into a white
// padded target and its middle copied onto Dst.
void ReferenceMedianFilterHist(const Bitmap& Src, Bitmap& Dst, int Size) {
  const int S = std::clamp(Size, 2, 11);
  Bitmap P(Src.Width() + 2 * S, Src.Height() + 2 * S);
  Bitmap Q(Dst.Width() + 2 * S, Dst.Height() + 2 * S);
  Canvas pc(P);
  pc.Draw(0, 0, Src);
  pc.Draw(0, S, Src);
  pc.Draw(S, 0, Src);
  pc.Draw(S, S, Src);
  std::vector<uint16_t> vals[3];
  for (auto& v : vals) v.resize(static_cast<size_t>(S * S));
  for (int i = 0; i <= P.Height() - S - 1; ++i) {
    for (int j = 0; j <= P.Width() - S - 1; ++j) {
      int smallest[3] = {255, 255, 255};
      size_t k = 0;
      for (int dy = 0; dy < S; ++dy)
        for (int dx = 0; dx < S; ++dx, ++k) {
          const uint8_t* p = P.ScanLine(i + dy) + (j + dx) * 3;
          for (int c = 0; c < 3; ++c) {
            vals[c][k] = p[c];
            smallest[c] = std::min(smallest[c], static_cast<int>(p[c]));
          }
        }
      const int qx = j + S / 2, qy = i + S / 2;
      if (qx >= Q.Width() || qy >= Q.Height()) continue;
      uint8_t* q = Q.ScanLine(qy) + qx * 3;
      for (int c = 0; c < 3; ++c) q[c] = static_cast<uint8_t>(HistogramMedian(vals[c].data(), vals[c].size(), smallest[c]));
    }
  }
  Canvas(Dst).CopyRect(Rect(0, 0, Dst.Width(), Dst.Height()), Q, Rect(S, S, Q.Width() - S, Q.Height() - S));
}

// The plain median done literally: collect the clipped window, sort it by
// counting, take the middle (or the truncated mean of the two middles).
Bitmap ReferenceMedianFilter(const Bitmap& Bmp, int Size) {
  const int K = Size / 2;
  Bitmap R(Bmp.Width(), Bmp.Height());
  for (int x = 0; x < Bmp.Width(); ++x)
    for (int y = 0; y < Bmp.Height(); ++y) {
      std::vector<uint8_t> v[3];
      for (int dx = -K; dx <= K; ++dx)
        for (int dy = -K; dy <= K; ++dy) {
          const int xx = x + dx, yy = y + dy;
          if (xx < 0 || yy < 0 || xx >= Bmp.Width() || yy >= Bmp.Height()) continue;
          const uint8_t* p = Bmp.ScanLine(yy) + xx * 3;
          for (int c = 0; c < 3; ++c) v[c].push_back(p[c]);
        }
      uint8_t* d = R.ScanLine(y) + x * 3;
      for (int c = 0; c < 3; ++c) {
        CountingSortBytes(v[c], 1);
        const size_t n = v[c].size();
        d[c] = static_cast<uint8_t>(n % 2 ? v[c][n / 2] : (v[c][n / 2 - 1] + v[c][n / 2]) / 2);
      }
    }
  return R;
}

class MedianTest : public ::testing::Test {
 protected:
  test::RuntimeFixtureGuard guard;
  test::RecordingHost host;
};

TEST_F(MedianTest, HistogramMedianRanks) {
  const uint16_t nine[] = {5, 9, 1, 7, 3, 2, 8, 4, 6};
  EXPECT_EQ(HistogramMedian(nine, 9, 1), 4);  // the 4th of 9, not the 5th
  const uint16_t four[] = {40, 10, 30, 20};
  EXPECT_EQ(HistogramMedian(four, 4, 10), 10);  // 2 x 2: the smallest
  std::vector<uint16_t> big(121);
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<uint16_t>(120 - i);
  EXPECT_EQ(HistogramMedian(big.data(), big.size(), 0), 59);  // the 60th of 121
  // Counting starts at Start: values below it are not seen, and when nothing
  // at or above Start reaches the rank the result is 0.
  EXPECT_EQ(HistogramMedian(nine, 9, 3), 6);
  const uint16_t low[] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
  EXPECT_EQ(HistogramMedian(low, 9, 2), 0);
}

TEST_F(MedianTest, CountingSortBothWays) {
  std::vector<uint8_t> v = {3, 1, 2};
  CountingSortBytes(v, 1);
  EXPECT_EQ(v, (std::vector<uint8_t>{1, 2, 3}));
  CountingSortBytes(v, 0);
  EXPECT_EQ(v, (std::vector<uint8_t>{3, 2, 1}));
  std::vector<uint8_t> dup = {255, 0, 7, 0, 255};
  CountingSortBytes(dup, 2);  // anything but 1 is descending
  EXPECT_EQ(dup, (std::vector<uint8_t>{255, 255, 7, 0, 0}));
}

TEST_F(MedianTest, HistFilterMatchesLiteralFilter) {
  struct Pic { int w, h; int levels; };
  // Odd and even shapes, pictures smaller than the window, and few levels
  // (many equal values, where rank bookkeeping goes wrong first).
  const Pic pics[] = {{1, 1, 256}, {3, 2, 256}, {7, 5, 256}, {16, 9, 256}, {9, 16, 3}, {23, 11, 2}};
  // Radii 1..4 (sizes 3, 5, 7, 9), the even sizes, and the clamped ones.
  const int sizes[] = {3, 5, 7, 9, 2, 4, 10, 11, 0, 1, 50};
  uint32_t seed = 7;
  for (const Pic& pic : pics)
    for (int size : sizes) {
      const Bitmap src = RandomPicture(pic.w, pic.h, ++seed, pic.levels);
      Bitmap expect(pic.w, pic.h), got(pic.w, pic.h);
      ReferenceMedianFilterHist(src, expect, size);
      MedianFilterHist(src, got, size, 1, 1);
      EXPECT_TRUE(test::SamePixels(expect, got)) << pic.w << "x" << pic.h << " levels " << pic.levels << " size " << size;
    }
}

// Pictures taller and wider than a batch of rows, odd and even, against the
// literal filter with one thread and with several; the 3 x 3 window (the
// selection network) at widths around its 32-byte blocks.
TEST_F(MedianTest, HistFilterSameWithAnyNumberOfThreads) {
  struct Pic { int w, h; int levels; };
  const Pic pics[] = {{67, 301, 256}, {130, 41, 4}, {10, 3, 256}, {11, 600, 2}, {21, 21, 256}, {22, 40, 256}};
  const int sizes[] = {3, 2, 6, 11};
  uint32_t seed = 70;
  for (int threads : test::kThreadCounts) {
    test::ThreadCountGuard guard(threads);
    for (const Pic& pic : pics)
      for (int size : sizes) {
        const Bitmap src = RandomPicture(pic.w, pic.h, ++seed, pic.levels);
        Bitmap expect(pic.w, pic.h), got(pic.w, pic.h);
        ReferenceMedianFilterHist(src, expect, size);
        MedianFilterHist(src, got, size, 1, 1);
        EXPECT_TRUE(test::SamePixels(expect, got))
            << pic.w << "x" << pic.h << " size " << size << ", " << threads << " threads";
      }
  }
}

TEST_F(MedianTest, HistFilterInPlaceAndLargerDestination) {
  const Bitmap src = RandomPicture(12, 8, 99);
  Bitmap expect(12, 8);
  ReferenceMedianFilterHist(src, expect, 5);
  Bitmap same = src;
  MedianFilterHist(same, same, 5, 1, 1);
  EXPECT_TRUE(test::SamePixels(expect, same)) << "Src may be Dst";
  // A larger Dst gets white where Src does not reach, as the padded target
  // would give it.
  Bitmap bigExpect(15, 10), big(15, 10);
  big.Fill(clBlack);
  ReferenceMedianFilterHist(src, bigExpect, 5);
  MedianFilterHist(src, big, 5, 1, 1);
  EXPECT_TRUE(test::SamePixels(bigExpect, big));
  EXPECT_EQ(big.Pixel(14, 9), clWhite);
}

TEST_F(MedianTest, HistFilterFlatPicture) {
  const TColor v = RGB(90, 90, 90);
  const Bitmap src = test::FlatPicture(20, 20, v);
  Bitmap dst(20, 20);
  MedianFilterHist(src, dst, 3, 1, 1);
  EXPECT_TRUE(test::SamePixels(src, dst)) << "size 3 keeps a flat picture";
  MedianFilterHist(src, dst, 11, 1, 1);
  // Size 11: the window of the bottom-right pixel reaches 5 white rows and
  // columns; 36 of its 121 cells are picture, under the 60 the rank needs.
  EXPECT_EQ(dst.Pixel(19, 19), clWhite);
  EXPECT_EQ(dst.Pixel(0, 0), v);
  EXPECT_EQ(dst.Pixel(10, 10), v);
}

TEST_F(MedianTest, HistFilterProgressPumpsAndStop) {
  const Bitmap src = RandomPicture(30, 20, 3);
  Bitmap dst(30, 20);
  Form1.Busy = true;
  MedianFilterHist(src, dst, 3, 1, 1);
  EXPECT_EQ(host.pumps, 20 + 3) << "one pump per padded row";
  EXPECT_FALSE(Form1.ProgressBar1.Visible) << "the last rows run past the step count and end the display";

  // In the live preview it pumps nothing.
  host.pumps = 0;
  SetRunMode(test::RunMode::Preview);
  MedianFilterHist(src, dst, 3, 1, 1);
  EXPECT_EQ(host.pumps, 0);
  SetRunMode(test::RunMode::FullSize);

  // A stop on any row leaves Dst as it was.
  for (int stopAt : {1, 5, 23}) {
    Form2.StopRequested = false;
    host.pumps = 0;
    host.StopOnPump(stopAt);
    Bitmap untouched = test::FlatPicture(30, 20, RGB(1, 2, 3));
    MedianFilterHist(src, untouched, 3, 1, 1);
    EXPECT_TRUE(Form2.StopRequested);
    EXPECT_TRUE(test::SamePixels(test::FlatPicture(30, 20, RGB(1, 2, 3)), untouched)) << "stop on pump " << stopAt;
  }
}

// With several threads the rows (or columns) are worked in batches; the
// pumps still come one per row, a stop inside a batch ends the run on that
// pump and leaves Dst (or the caller's picture) as it was.
TEST_F(MedianTest, BatchesKeepThePumpsAndTheStop) {
  Form1.Busy = true;
  const Bitmap src = RandomPicture(90, 300, 4), wide = RandomPicture(300, 40, 5);
  for (int threads : {1, 4}) {
    test::ThreadCountGuard guard(threads);
    host.pumps = 0;
    host.StopOnPump(0);
    Form2.StopRequested = false;
    Bitmap dst(90, 300);
    MedianFilterHist(src, dst, 5, 1, 1);
    EXPECT_EQ(host.pumps, 300 + 5) << threads << " threads";
    for (int stopAt : {37, 64, 65, 200}) {
      Form2.StopRequested = false;
      host.pumps = 0;
      host.StopOnPump(stopAt);
      Bitmap untouched = test::FlatPicture(90, 300, RGB(1, 2, 3));
      MedianFilterHist(src, untouched, 5, 1, 1);
      EXPECT_EQ(host.pumps, stopAt) << threads << " threads";
      EXPECT_TRUE(test::SamePixels(test::FlatPicture(90, 300, RGB(1, 2, 3)), untouched)) << stopAt;
      Form2.StopRequested = false;
      host.pumps = 0;
      const Bitmap r = MedianFilter(wide, 5);
      EXPECT_EQ(host.pumps, stopAt) << threads << " threads, plain filter";
      EXPECT_TRUE(test::SamePixels(wide, r)) << stopAt;
    }
  }
  host.StopOnPump(0);
  Form2.StopRequested = false;
}

TEST_F(MedianTest, PlainFilterMatchesLiteralFilter) {
  struct Pic { int w, h; int levels; };
  const Pic pics[] = {{1, 1, 256}, {2, 3, 256}, {6, 6, 256}, {17, 10, 256}, {11, 13, 2}, {4, 19, 5}};
  // Radii 1..4, the sizes that give the same window (2 and 4), size 1 (a
  // copy) and windows larger than the picture.
  const int sizes[] = {3, 5, 7, 9, 2, 4, 1, 0, 31};
  uint32_t seed = 40;
  for (const Pic& pic : pics)
    for (int size : sizes) {
      const Bitmap src = RandomPicture(pic.w, pic.h, ++seed, pic.levels);
      const Bitmap expect = ReferenceMedianFilter(src, size);
      const Bitmap got = MedianFilter(src, size);
      EXPECT_TRUE(test::SamePixels(expect, got)) << pic.w << "x" << pic.h << " levels " << pic.levels << " size " << size;
    }
}

TEST_F(MedianTest, PlainFilterSameWithAnyNumberOfThreads) {
  struct Pic { int w, h; };
  const Pic pics[] = {{301, 23}, {40, 61}, {257, 5}};
  uint32_t seed = 90;
  for (int threads : test::kThreadCounts) {
    test::ThreadCountGuard guard(threads);
    for (const Pic& pic : pics)
      for (int size : {3, 4, 7}) {
        const Bitmap src = RandomPicture(pic.w, pic.h, ++seed);
        EXPECT_TRUE(test::SamePixels(ReferenceMedianFilter(src, size), MedianFilter(src, size)))
            << pic.w << "x" << pic.h << " size " << size << ", " << threads << " threads";
      }
  }
}

TEST_F(MedianTest, PlainFilterSmallCases) {
  Bitmap one = test::FlatPicture(1, 1, RGB(10, 20, 30));
  EXPECT_EQ(MedianFilter(one, 3).Pixel(0, 0), RGB(10, 20, 30)) << "c = 1 copies the pixel";
  // At a corner the 3 x 3 window holds 4 pixels: the truncated mean of the
  // 2nd and 3rd smallest.
  Bitmap b = test::FlatPicture(4, 4, RGB(200, 200, 200));
  b.SetPixel(0, 0, RGB(1, 1, 1));
  b.SetPixel(1, 0, RGB(4, 4, 4));
  b.SetPixel(0, 1, RGB(8, 8, 8));
  b.SetPixel(1, 1, RGB(100, 100, 100));
  EXPECT_EQ(MedianFilter(b, 3).Pixel(0, 0), RGB(6, 6, 6));  // (4 + 8) div 2
  // A 32-bit picture is read on its colour bytes; the result is 24-bit.
  Bitmap b32 = b;
  b32.SetPixelFormat(PixelFormat::pf32bit);
  const Bitmap r32 = MedianFilter(b32, 3);
  EXPECT_EQ(r32.Format(), PixelFormat::pf24bit);
  EXPECT_TRUE(test::SamePixels(MedianFilter(b, 3), r32));
}

TEST_F(MedianTest, PlainFilterStopKeepsThePicture) {
  const Bitmap src = RandomPicture(25, 9, 5);
  const Bitmap full = MedianFilter(src, 5);
  EXPECT_EQ(host.pumps, 25) << "one pump per column, in every mode";
  for (int stopAt : {1, 13, 25}) {
    Form2.StopRequested = false;
    host.pumps = 0;
    host.StopOnPump(stopAt);
    const Bitmap r = MedianFilter(src, 5);
    EXPECT_TRUE(test::SamePixels(src, r)) << "stop on pump " << stopAt << ": the caller's picture stays as it was";
  }
  Form2.StopRequested = false;
  host.StopOnPump(0);
  EXPECT_TRUE(test::SamePixels(full, MedianFilter(src, 5))) << "a finished run is not affected";
}

TEST_F(MedianTest, AutoContrastMapping) {
  // Red: 10 once, 20 once, 30 twice; with exponent 1 the counts are the
  // weights: cumulative 1, 2, 4 of 4 -> 63, 127, 255.
  // Green: two values equally often -> Trunc(255 / 2) = 127 and 255.
  // Blue: a single value -> 255.
  Bitmap b(4, 1);
  b.SetPixel(0, 0, RGB(10, 50, 7));
  b.SetPixel(1, 0, RGB(20, 50, 7));
  b.SetPixel(2, 0, RGB(30, 60, 7));
  b.SetPixel(3, 0, RGB(30, 60, 7));
  AutoContrast(b, 1.0f);
  EXPECT_EQ(b.Pixel(0, 0), RGB(63, 127, 255));
  EXPECT_EQ(b.Pixel(1, 0), RGB(127, 127, 255));
  EXPECT_EQ(b.Pixel(2, 0), RGB(255, 255, 255));

  // A small exponent flattens the counts: 1 pixel of 10 and 99 of 200 give
  // weights 1 and 99^0.2, so the rare value still gets a share.
  Bitmap c(100, 1);
  c.Fill(RGB(200, 200, 200));
  c.SetPixel(0, 0, RGB(10, 10, 10));
  AutoContrast(c, 0.2f);
  const float w = std::pow(99.0f, 0.2f);
  const int rare = static_cast<int>(255.0 / static_cast<double>(static_cast<float>(1.0 + w)));
  EXPECT_EQ(GetRValue(c.Pixel(0, 0)), rare);
  EXPECT_GT(rare, 60);
  EXPECT_GE(GetRValue(c.Pixel(1, 0)), 254);
}

TEST_F(MedianTest, AutoContrastFormatsAndEmpty) {
  Bitmap b32(2, 1, PixelFormat::pf32bit);
  b32.SetPixel(0, 0, RGB(0, 0, 0));
  b32.SetPixel(1, 0, RGB(255, 255, 255));
  AutoContrast(b32, 0.3f);
  EXPECT_EQ(b32.Format(), PixelFormat::pf24bit);
  EXPECT_EQ(b32.Pixel(0, 0), RGB(127, 127, 127));
  Bitmap empty;
  AutoContrast(empty, 0.2f);  // no pixels, no division
  EXPECT_TRUE(empty.Empty());
}

TEST_F(MedianTest, CumulativeSums) {
  Table256 t{};
  t[0] = 0.5f;
  t[1] = 1.25f;
  t[255] = 2.0f;
  const Table256 c = CumulativeSum256(t);
  EXPECT_EQ(c[0], 0.5f);
  EXPECT_EQ(c[1], 1.75f);
  EXPECT_EQ(c[254], 1.75f);
  EXPECT_EQ(c[255], 3.75f);
  Histogram256 r, g, bl;
  Bitmap b(3, 2);
  b.Fill(RGB(1, 2, 3));
  b.SetPixel(2, 1, RGB(9, 2, 4));
  BuildRGBHistograms(b, r, g, bl);
  EXPECT_EQ(r[1], 5);
  EXPECT_EQ(r[9], 1);
  EXPECT_EQ(g[2], 6);
  EXPECT_EQ(bl[3], 5);
  EXPECT_EQ(bl[4], 1);
}

}  // namespace
}  // namespace quill
