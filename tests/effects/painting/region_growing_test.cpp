#include "effects/painting/region_growing.h"

#include <gtest/gtest.h>

#include "effects/painting/paper_textures.h"
#include "support/thread_counts.h"
#include "tests/effects/painting/painting_fixtures.h"

namespace quill {
namespace {

using namespace test;

class RegionGrowingTest : public ::testing::Test {
 protected:
  RuntimeFixtureGuard guard;
  ProgressHost host;
  void SetUp() override {
    SetRunMode(RunMode::FullSize);
    ClearPaperTextures();
    rt::Form1.Watercolor_Texture = SyntheticTexture(7);
    rt::Form1.impasto_texture = SyntheticTexture(8);
    EnsurePaperTextures();  // pumps once per texture row
    host.pumps = 0;
    SetSliders(200, 10, 60, 160, 70);
  }
  void TearDown() override { ClearPaperTextures(); }
  Bitmap Run(const Bitmap& src, const char* mode, uint32_t seed = 12345) {
    rt::RandomSeed = seed;
    Bitmap dst;
    ApplyRegionGrowing(src, dst, mode);
    return dst;
  }
};

Bitmap TwoColours(int w, int h) {
  return PictureOf(w, h, [w](int x, int) { return x < w / 2 ? RGB(255, 0, 0) : RGB(0, 0, 255); });
}

// One seed grows over the whole of its half (every ring matches exactly), so
// each half is one patch of one colour. Oil mode without texture, brightness
// or saturation change leaves the patches flat; only the column left of the
// boundary is darkened by the source's edge.
TEST_F(RegionGrowingTest, TwoColourPictureBecomesTwoFlatPatches) {
  SetSliders(255, 10, 50, 127, 0);
  const int W = 60, H = 40;
  const Bitmap dst = Run(TwoColours(W, H), kImpastoMode);
  ASSERT_EQ(dst.Width(), W);
  const TColor left = dst.Pixel(0, 0), right = dst.Pixel(W - 1, 0);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      if (x == W / 2 - 1) continue;
      ASSERT_EQ(dst.Pixel(x, y), x < W / 2 ? left : right) << x << "," << y;
    }
  // Mean colour (sum div (count + 1)) with a jitter of -8 .. 15, capped at 254.
  EXPECT_GE(GetRValue(left), 245);
  EXPECT_LE(GetGValue(left), 15);
  EXPECT_LE(GetBValue(left), 15);
  EXPECT_GE(GetBValue(right), 245);
  EXPECT_LE(GetRValue(right), 15);
  EXPECT_LT(GetRValue(dst.Pixel(W / 2 - 1, 5)), GetRValue(left));  // the edge darkening
}

// Four flat quarters: the edge darkening runs along both boundaries right
// to the last row and the last column (which had nothing past them to step
// to and stayed bright), and the last row and column are each like the
// line before them.
TEST_F(RegionGrowingTest, EdgeDarkeningReachesTheLastRowAndColumn) {
  SetSliders(255, 10, 50, 127, 0);
  const int W = 60, H = 40;
  const Bitmap src = PictureOf(W, H, [](int x, int y) {
    return x < W / 2 ? (y < H / 2 ? RGB(255, 0, 0) : RGB(0, 160, 0)) : (y < H / 2 ? RGB(0, 0, 255) : RGB(200, 200, 0));
  });
  const Bitmap dst = Run(src, kImpastoMode);
  ASSERT_LT(GetRValue(dst.Pixel(W / 2 - 1, 5)), GetRValue(dst.Pixel(5, 5)));  // darkened inside
  for (int x = 0; x < W; ++x) ASSERT_EQ(dst.Pixel(x, H - 1), dst.Pixel(x, H - 2)) << "column " << x;
  for (int y = 0; y < H; ++y) ASSERT_EQ(dst.Pixel(W - 1, y), dst.Pixel(W - 2, y)) << "row " << y;
}

TEST_F(RegionGrowingTest, RingToleranceAndStopRule) {
  struct Case {
    int T2, k;
    uint32_t n;
    int shift, expected;
  };
  const Case cases[] = {
      {10, 1, 0, 9, 10},         // T2 - k + 1
      {10, 20, 0, 9, 2},         // floor T2 shr 3, plus 1
      {0, 5, 0, 9, 1},           // exact matches only
      {10, 1, 1000, 9, 10 + 21},  // 11000 shr 9
      {10, 1, 1000, 5, 10 + 343}, // sixteen times faster in the preview
      {255, 1, 4000000, 9, 254 + 1 + 2000000},  // the product needs 64 bits
  };
  for (const Case& c : cases) EXPECT_EQ(region::RingTolerance(c.T2, c.k, c.n, c.shift), c.expected) << c.n;
  EXPECT_TRUE(region::RingEndsGrowth(19, 3));
  EXPECT_FALSE(region::RingEndsGrowth(19, 4));
  EXPECT_TRUE(region::RingEndsGrowth(20, 10));
  EXPECT_FALSE(region::RingEndsGrowth(20, 11));
}

TEST_F(RegionGrowingTest, EdgeDarkeningFollowsTheFormula) {
  EXPECT_EQ(region::EdgeDarkening(0, 10, 10, 10), 0);
  EXPECT_EQ(region::EdgeDarkening(10, 255, 255, 255), (10 * 101) / 256);  // not applied: 3
  EXPECT_EQ(region::EdgeDarkening(20, 0, 0, 0), 27);
  EXPECT_EQ(region::EdgeDarkening(200, 0, 0, 0), 65);  // capped
}

// The routine draws from the generator as it finds it: the same start state
// gives the same picture, another gives another.
TEST_F(RegionGrowingTest, RepeatableFromTheSameGeneratorState) {
  const Bitmap src = MakeTestPicture(90, 70);
  for (const char* mode : {kWatercolorMode, kImpastoMode}) {
    const Bitmap a = Run(src, mode, 99);
    const uint32_t after = rt::RandomSeed;
    rt::Form1.Busy = true;
    const Bitmap b = Run(src, mode, 99);
    EXPECT_TRUE(SamePixels(a, b)) << mode;
    EXPECT_EQ(rt::RandomSeed, after) << mode;
    rt::Form1.Busy = true;
    EXPECT_FALSE(SamePixels(a, Run(src, mode, 100))) << mode;
    rt::Form1.Busy = true;
  }
}

// The grain pass draws one number per pixel in both modes (Random(0) in oil);
// oil's grain adds nothing, so oil and a watercolour run differ but the oil
// run ends with the generator W x H draws past its patches.
TEST_F(RegionGrowingTest, ModesDifferAndClearBusy) {
  const Bitmap src = MakeTestPicture(80, 60);
  const Bitmap water = Run(src, kWatercolorMode);
  EXPECT_FALSE(rt::Form1.Busy);
  rt::Form1.Busy = true;
  const Bitmap oil = Run(src, "anything else");
  rt::Form1.Busy = true;
  EXPECT_TRUE(SamePixels(oil, Run(src, kImpastoMode)));
  EXPECT_FALSE(SamePixels(water, oil));
  EXPECT_TRUE(StatusFaceShown());
}

// Pure white and near-white areas never seed; on a picture with nothing
// below 250 every pixel comes from the fill pass: source colour through the
// texture, capped at 254 before the brightness.
TEST_F(RegionGrowingTest, BrightPictureIsFilledFromTheSource) {
  SetSliders(200, 10, 50, 127, 0);
  const Bitmap src = FlatPicture(40, 30, RGB(252, 251, 255));
  const uint32_t seed = 777;
  const Bitmap dst = Run(src, kImpastoMode, seed);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) ASSERT_EQ(dst.Pixel(x, y), RGB(252, 251, 254));
  // 151 failed tries (two draws each), then one draw per pixel.
  EXPECT_EQ(rt::RandomSeed, SeedAfter(seed, 151 * 2 + 40 * 30));
}

TEST_F(RegionGrowingTest, StopKeepsThePatchesOnWhiteAndSkipsTheFinalPasses) {
  const Bitmap src = MakeTestPicture(90, 70);
  host.StopOnPump(300);
  const Bitmap dst = Run(src, kWatercolorMode);
  EXPECT_TRUE(rt::Form1.Busy);  // left to the caller
  int white = 0, painted = 0;
  for (int y = 0; y < 70; ++y)
    for (int x = 0; x < 90; ++x) (dst.Pixel(x, y) == clWhite ? white : painted)++;
  EXPECT_GT(white, 0);
  EXPECT_GT(painted, 0);
  EXPECT_EQ(host.pumps, 300);
  // Painted pixels are capped at 254: nothing reached the brightness pass.
  for (int y = 0; y < 70; ++y)
    for (int x = 0; x < 90; ++x) {
      const TColor c = dst.Pixel(x, y);
      if (c != clWhite) {
        ASSERT_TRUE(GetRValue(c) <= 254 && GetGValue(c) <= 254 && GetBValue(c) <= 254);
      }
    }
}

// Full size: white page first, Dst every 150 iterations, the result at the end.
// Retouch: nothing on the drawing. Preview: no pumps, no progress.
TEST_F(RegionGrowingTest, RunModesShowAndPumpAsTheyShould) {
  const Bitmap src = MakeTestPicture(70, 50);
  rt::Form1.Image2 = FlatPicture(70, 50, clBlack);
  const Bitmap full = Run(src, kWatercolorMode);
  EXPECT_TRUE(SamePixels(rt::Form1.Image2, full));
  EXPECT_GT(host.pumps, 0);

  SetRunMode(RunMode::Retouch);
  rt::Form1.Image2 = FlatPicture(70, 50, clBlack);
  Run(src, kWatercolorMode);
  EXPECT_TRUE(SamePixels(rt::Form1.Image2, FlatPicture(70, 50, clBlack)));
  EXPECT_FALSE(rt::Form1.Busy);

  SetRunMode(RunMode::Preview);
  host.pumps = 0;
  host.shown.clear();
  const Bitmap preview = Run(src, kWatercolorMode);
  EXPECT_EQ(host.pumps, 0);
  EXPECT_TRUE(host.shown.empty());
  EXPECT_FALSE(SamePixels(preview, full));  // the faster growing tolerance
}

TEST_F(RegionGrowingTest, TinyPicturesAreSafe) {
  struct Case {
    int w, h;
    bool copied;
  };
  const Case cases[] = {{1, 1, true}, {13, 10, true}, {1, 139, true}, {14, 10, false}, {1, 200, false},
                        {200, 1, false}, {2, 70, false}};
  for (const Case& c : cases) {
    SetRunMode(RunMode::FullSize);
    const Bitmap src = MakeTestPicture(c.w, c.h);
    const Bitmap dst = Run(src, kWatercolorMode);
    ASSERT_EQ(dst.Width(), c.w);
    ASSERT_EQ(dst.Height(), c.h);
    if (c.copied) {
      EXPECT_TRUE(SamePixels(dst, src)) << c.w << "x" << c.h;
    }
    EXPECT_FALSE(rt::Form1.Busy);
    EXPECT_TRUE(StatusFaceShown()) << c.w << "x" << c.h;
  }
}

// Quiet pictures of a few large flat areas with soft light and some grain:
// their patches grow far (rings judged in blocks, boxes worked in ranges of
// rows) beside small ones. Odd sizes, both modes, several sliders and
// generator states, stopped and finished runs, and the plain patches the
// growth also paints: the same bytes, generator state, pumps and progress
// with one, three and eight threads.
TEST_F(RegionGrowingTest, SameWithAnyNumberOfThreads) {
  const Bitmap quiet = PictureOf(347, 263, [](int x, int y) {
    const int light = (x + y) / 40;
    if (x < 200 && y < 150) return RGB(90 + light, 140, 200 - light);
    if (x > 260) return RGB(210 - light, 180, 120 + (x * y) % 3);
    return RGB(150 + (x * 7 + y * 3) % 5, 110, 60 + light);
  });
  const Bitmap busy = MakeTestPicture(129, 97, 5);
  struct Case {
    const Bitmap* src;
    const char* mode;
    int sliders[5];
    uint32_t seed;
    int stopAt;
  };
  const Case cases[] = {
      {&quiet, kWatercolorMode, {200, 10, 60, 160, 70}, 12345, 0},
      {&quiet, kImpastoMode, {200, 10, 60, 140, 50}, 7, 0},
      {&quiet, kWatercolorMode, {255, 40, 20, 100, 127}, 99, 40},
      {&quiet, kImpastoMode, {90, 3, 90, 200, 0}, 5, 0},
      {&busy, kWatercolorMode, {255, 25, 50, 127, 255}, 1, 0},
      {&busy, kImpastoMode, {200, 10, 60, 140, 50}, 3, 25},
  };
  std::vector<EffectRun> first = ExpectEachCaseSameAtEveryThreadCount(cases, [&](const Case& r) {
    SetSliders(r.sliders[0], r.sliders[1], r.sliders[2], r.sliders[3], r.sliders[4]);
    SetRunMode(RunMode::FullSize);
    rt::Form2.StopRequested = false;
    host.pumps = 0;
    host.shown.clear();
    host.StopOnPump(r.stopAt);
    const Bitmap dst = Run(*r.src, r.mode, r.seed);
    return EffectRun{PixelHash(dst), rt::RandomSeed, host.pumps, host.shown};
  });
  // The plain patches on their own, as cartoons grow them.
  const uint32_t plainSeeds[] = {11u, 12u};
  const std::vector<EffectRun> plain = ExpectEachCaseSameAtEveryThreadCount(plainSeeds, [&](uint32_t seed) {
    region::GrowthRules rules;
    rules.colouring = region::GrowthRules::Colouring::Plain;
    rules.T1 = 255;
    rules.T2 = 60;
    Bitmap dst(quiet.Width(), quiet.Height()), marker(quiet.Width(), quiet.Height());
    dst.Fill(clWhite);
    marker.Fill(clWhite);
    rt::RandomSeed = seed;
    rt::Form2.StopRequested = false;
    host.pumps = 0;
    host.shown.clear();
    host.StopOnPump(0);
    EXPECT_TRUE(region::GrowRegions(quiet, dst, marker, rules));
    return EffectRun{PixelHash(dst) ^ PixelHash(marker), rt::RandomSeed, host.pumps, host.shown};
  });
  first.insert(first.end(), plain.begin(), plain.end());
  host.StopOnPump(0);
  // Today's pictures, pinned.
  const uint64_t pinned[] = {0xfbc491eb676d89ef, 0xaf75f91cd373bb08, 0x3b1f9a74371b543f, 0x3ae3ee73f898211d,
                             0x4f34791fbf360259, 0xe1dbe1cf9a6bc627, 0x2407356d5191223c, 0xbfb5878624461e1a};
  for (size_t i = 0; i < first.size(); ++i)
    EXPECT_EQ(first[i].picture, pinned[i]) << i << ": 0x" << std::hex << first[i].picture;
}

TEST_F(RegionGrowingTest, SameHashInAnotherProcess) {
  const Bitmap dst = Run(MakeTestPicture(80, 60), kWatercolorMode);
  const std::string mine = HashText(dst);
  ExpectSameInAnotherProcess(mine);
}

}  // namespace
}  // namespace quill
