#include "effects/painting/vivify.h"

#include <gtest/gtest.h>

#include "imaging/colour.h"
#include "imaging/filters.h"
#include "tests/effects/painting/painting_fixtures.h"

namespace quill {
namespace {

using namespace test;

class VivifyTest : public ::testing::Test {
 protected:
  RuntimeFixtureGuard guard;
  ProgressHost host;
  void SetUp() override {
    SetRunMode(RunMode::FullSize);
    rt::Form4.EffectIndex = 12;
    SetSliders(35, 100, 55, 128, 20);
  }
  Bitmap Run(const Bitmap& src) {
    Bitmap work = src, dst;
    ApplyVivify(work, dst);
    return dst;
  }
};

TEST_F(VivifyTest, ChannelFormula) {
  struct Case {
    const char* why;
    int c, M, threshold, shift, expected;
  };
  const Case cases[] = {
      {"flat: offset", 100, 10, 35, 10, 110},
      {"flat: clamped high", 250, 0, 35, 10, 255},
      {"flat: clamped low", 5, 0, 35, -20, 0},
      {"edge at the threshold: darkened, no offset", 100, 35, 35, 10, (220 * 100) / 255},
      {"edge beyond 255 gives black", 200, 300, 35, 10, 0},
      {"threshold 0: every pixel is an edge", 100, 0, 0, 50, 100},
  };
  for (const Case& c : cases) EXPECT_EQ(VivifyChannel(c.c, c.M, c.threshold, c.shift), c.expected) << c.why;
}

// Grey 100 in columns 0 and 1, grey 200 in columns 2 and 3. Pixel (1, y): g =
// 3 x 100 div 4 = 75, M = 75 x (256 - 100) div (256 - 100) = 75, an edge:
// (255 - 75) x 100 div 255 = 70. Pixel (0, y) and (2, y): g = 0, flat, +10.
// Past the last column and row the pixels inside them stand in, so the last
// row darkens as the rows above it do and the last column is flat as the
// column inside it is.
TEST_F(VivifyTest, EdgesDarkenAndFlatsShift) {
  SetSliders(35, 100, 50, 137, 0);  // no detail, no saturation change
  const Bitmap src = PictureOf(4, 3, [](int x, int) { return Grey(x < 2 ? 100 : 200); });
  const Bitmap dst = Run(src);
  for (int y = 0; y < 3; ++y) {
    EXPECT_EQ(dst.Pixel(0, y), Grey(110)) << y;
    EXPECT_EQ(dst.Pixel(1, y), Grey(70)) << y;
    EXPECT_EQ(dst.Pixel(2, y), Grey(210)) << y;
    EXPECT_EQ(dst.Pixel(3, y), Grey(210)) << y;
  }
  // A dark pixel makes a larger edge value: grey 20 against 120 gives g = 75,
  // M = 75 x 236 div 156 = 113, (255 - 113) x 20 div 255 = 11.
  const Bitmap dark = Run(PictureOf(4, 3, [](int x, int) { return Grey(x < 2 ? 20 : 120); }));
  EXPECT_EQ(dark.Pixel(1, 0), Grey(11));
  // Threshold 0: every pixel is an edge, no offset.
  SetSliders(0, 100, 50, 137, 0);
  const Bitmap all = Run(src);
  EXPECT_EQ(all.Pixel(0, 0), Grey(100));
  EXPECT_EQ(all.Pixel(3, 0), Grey(200));
  EXPECT_EQ(all.Pixel(0, 2), Grey(100));
}

// An edge between the last line and the one inside it darkens the last line
// as it would darken a line inside (grey 100 against 200: 70), on either
// side; the corner pixel reads both mirror images. The 200 side has M = 75 x
// 56 div 156 = 26, flat: +10.
TEST_F(VivifyTest, TheLastRowAndColumnDarkenAtAnEdge) {
  SetSliders(35, 100, 50, 137, 0);
  const Bitmap column = Run(PictureOf(4, 3, [](int x, int) { return Grey(x < 3 ? 200 : 100); }));
  const Bitmap row = Run(PictureOf(3, 4, [](int, int y) { return Grey(y < 3 ? 200 : 100); }));
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(column.Pixel(3, i), Grey(70)) << i;
    EXPECT_EQ(column.Pixel(2, i), Grey(210)) << i;
    EXPECT_EQ(row.Pixel(i, 3), Grey(70)) << i;
    EXPECT_EQ(row.Pixel(i, 2), Grey(210)) << i;
  }
}

// T4 > 1 enhances the source's detail by T4 div 2 percent, in place (the
// last lines on the right and at the bottom by a window that sees the
// picture's mirror image past them, below); T5 above 50 adds the saturation
// and lightness boost.
TEST_F(VivifyTest, DetailAndSaturationSteps) {
  const Bitmap src = MakeTestPicture(50, 40);
  for (int T4 : {0, 1}) {
    SetSliders(35, 100, 50, 128, T4);
    Bitmap work = src, dst;
    ApplyVivify(work, dst);
    EXPECT_TRUE(SamePixels(work, src)) << T4;
    rt::Form1.Busy = true;
  }
  SetSliders(35, 100, 50, 128, 20);
  Bitmap work = src, dst;
  ApplyVivify(work, dst);
  Bitmap enhanced = src;
  EnhanceDetail(enhanced, 10);
  for (int y = 0; y + kEnhanceDetailReach < src.Height(); ++y)
    for (int x = 0; x + kEnhanceDetailReach < src.Width(); ++x) ASSERT_EQ(work.Pixel(x, y), enhanced.Pixel(x, y)) << x << " " << y;
  EXPECT_FALSE(SamePixels(work, enhanced));

  SetSliders(35, 100, 50, 128, 0);
  rt::Form1.Busy = true;
  const Bitmap neutral = Run(src);
  SetSliders(35, 100, 51, 128, 0);
  rt::Form1.Busy = true;
  Bitmap boosted = neutral;
  AdjustSaturation(boosted, 2);
  BoostSaturationLightness(boosted, boosted, 0, 0, 0, 0, 0);
  EXPECT_TRUE(SamePixels(Run(src), boosted));
}

// The detail enhancement's window sees white past the right and the bottom
// and leaves the last row and column alone: at the strongest level of
// contrast a flat picture came out with its last four lines there darker
// (and the last one lighter). With the mirror image past them it stays flat.
TEST_F(VivifyTest, AStrongContrastLeavesTheFarSidesAsTheInside) {
  SetSliders(35, 100, 50, 128, 255);
  Bitmap work = PictureOf(30, 20, [](int, int) { return Grey(120); }), dst;
  ApplyVivify(work, dst);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 30; ++x) {
      ASSERT_EQ(work.Pixel(x, y), work.Pixel(0, 0)) << x << " " << y;
      ASSERT_EQ(dst.Pixel(x, y), dst.Pixel(0, 0)) << x << " " << y;
    }
  EXPECT_NE(work.Pixel(0, 0), Grey(120));
}

// No random numbers, no stop polls of its own; progress as one
// pass; Busy cleared; the result on the drawing only at full size.
TEST_F(VivifyTest, RunsToTheEndInEveryMode) {
  const Bitmap src = MakeTestPicture(70, 50);
  rt::RandomSeed = 4;
  rt::Form1.Image2 = FlatPicture(70, 50, clBlack);
  const Bitmap full = Run(src);
  EXPECT_EQ(rt::RandomSeed, 4u);
  EXPECT_TRUE(SamePixels(rt::Form1.Image2, full));
  EXPECT_FALSE(rt::Form1.Busy);
  ASSERT_FALSE(host.shown.empty());
  EXPECT_TRUE(StatusFaceShown());

  SetRunMode(RunMode::Retouch);
  rt::Form1.Image2 = FlatPicture(70, 50, clBlack);
  rt::Form2.StopRequested = true;  // never polled: the same picture
  SetSliders(35, 100, 50, 128, 20);
  const Bitmap stopped = Run(src);
  rt::Form2.StopRequested = false;
  SetRunMode(RunMode::Retouch);
  EXPECT_TRUE(SamePixels(stopped, Run(src)));
  EXPECT_TRUE(SamePixels(rt::Form1.Image2, FlatPicture(70, 50, clBlack)));

  SetRunMode(RunMode::Preview);
  host.shown.clear();
  SetSliders(35, 100, 55, 128, 20);
  EXPECT_TRUE(SamePixels(Run(src), full));
  EXPECT_TRUE(host.shown.empty());
}

TEST_F(VivifyTest, TinyPicturesAreSafe) {
  for (int w : {1, 2, 3})
    for (int h : {1, 2, 3}) {
      SetRunMode(RunMode::FullSize);
      const Bitmap dst = Run(MakeTestPicture(w, h));
      EXPECT_EQ(dst.Width(), w);
      EXPECT_EQ(dst.Height(), h);
      EXPECT_TRUE(StatusFaceShown());
    }
}

}  // namespace
}  // namespace quill
