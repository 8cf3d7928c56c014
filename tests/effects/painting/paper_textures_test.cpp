#include "effects/painting/paper_textures.h"

#include <gtest/gtest.h>

#include "imaging/builtin_pictures.h"
#include "tests/effects/painting/painting_fixtures.h"
#include "support/thread_counts.h"

namespace quill {
namespace {

using namespace test;

class PaperTexturesTest : public ::testing::Test {
 protected:
  RuntimeFixtureGuard guard;
  RecordingHost host;
  void SetUp() override { ClearPaperTextures(); }
  void TearDown() override { ClearPaperTextures(); }
};

TEST_F(PaperTexturesTest, EmptyUntilFilledOnFirstUse) {
  EXPECT_EQ(TextureMean(WatercolorTexture), 0);
  EXPECT_EQ(WatercolorTexture[5][5], 0);
  // No pictures yet: the built-in ones are painted to fill them from.
  EnsurePaperTextures();
  EXPECT_EQ(WatercolorTexture[5][7], GetRValue(MakeWatercolorTexture().Pixel(5, 7)));
  EXPECT_EQ(ImpastoTexture[1023][767], GetRValue(MakeImpastoTexture().Pixel(1023, 767)));
  ClearPaperTextures();
  rt::Form1.Watercolor_Texture = SyntheticTexture(1);
  rt::Form1.impasto_texture = SyntheticTexture(2);
  EnsurePaperTextures();
  EXPECT_EQ(WatercolorTexture[5][7], GetRValue(rt::Form1.Watercolor_Texture.Pixel(5, 7)));
  EXPECT_EQ(ImpastoTexture[1023][767], GetRValue(rt::Form1.impasto_texture.Pixel(1023, 767)));
  EXPECT_GT(TextureMean(WatercolorTexture), 150);
  // Filled once: a later picture does not change the tables.
  const int before = WatercolorTexture[9][9];
  rt::Form1.Watercolor_Texture.Fill(clBlack);
  EnsurePaperTextures();
  EXPECT_EQ(WatercolorTexture[9][9], before);
}

// The impasto relief's marks are drawn on the pool: with one, three and
// eight threads the tables hold the makers' pictures, and the filling pumps
// once a texture row.
TEST_F(PaperTexturesTest, TablesHoldTheMakersPicturesWithAnyNumberOfThreads) {
  const Bitmap water = MakeWatercolorTexture(), impasto = MakeImpastoTexture();
  auto Same = [](const TextureTable& t, const Bitmap& b) {
    for (int x = 0; x < kTextureWidth; ++x)
      for (int y = 0; y < kTextureHeight; ++y)
        if (t[static_cast<size_t>(x)][static_cast<size_t>(y)] != GetRValue(b.Pixel(x, y))) return false;
    return true;
  };
  for (int threads : kThreadCounts) {
    ThreadCountGuard count(threads);
    ClearPaperTextures();
    rt::Form1.Watercolor_Texture = Bitmap();
    rt::Form1.impasto_texture = Bitmap();
    host.pumps = 0;
    EnsurePaperTextures();
    EXPECT_EQ(host.pumps, 2 * kTextureHeight) << threads << " threads";
    EXPECT_TRUE(Same(WatercolorTexture, water)) << threads << " threads";
    EXPECT_TRUE(Same(ImpastoTexture, impasto)) << threads << " threads";
  }
}

TEST_F(PaperTexturesTest, MeanIsTheTruncatedSumOverTheFullSize) {
  struct Case {
    const char* why;
    int value_at_origin;  // the rest of the picture is 0
    int mean;
  };
  // 786,431 in one pixel is impossible (255 at most), so the sums are made
  // of many pixels: a picture of n pixels at 1 has sum n.
  Bitmap pic = FlatPicture(1024, 768, clBlack);
  for (int y = 0; y < 768; ++y)
    for (int x = 0; x < 1024; ++x)
      if (y * 1024 + x < 786431) pic.SetPixel(x, y, Grey(1));
  rt::Form1.Watercolor_Texture = pic;
  LoadPaperTextures();
  EXPECT_EQ(TextureMean(WatercolorTexture), 0) << "786,431 div 786,432";
  pic.SetPixel(1023, 767, Grey(1));
  rt::Form1.Watercolor_Texture = pic;
  LoadPaperTextures();
  EXPECT_EQ(TextureMean(WatercolorTexture), 1);
  // The extra column and row stay 0 but for the mean.
  EXPECT_EQ(WatercolorTexture[1024][0], 0);
  EXPECT_EQ(WatercolorTexture[0][768], 0);
}

TEST_F(PaperTexturesTest, PicturesOfOtherSizesStayInsideTheTable) {
  rt::Form1.Watercolor_Texture = FlatPicture(1500, 900, Grey(200));
  rt::Form1.impasto_texture = FlatPicture(10, 10, Grey(100));
  LoadPaperTextures();
  EXPECT_EQ(WatercolorTexture[1023][767], 200);
  EXPECT_EQ(WatercolorTexture[1024][767], 0);
  EXPECT_EQ(TextureMean(WatercolorTexture), 200);
  EXPECT_EQ(ImpastoTexture[9][9], 100);
  EXPECT_EQ(ImpastoTexture[10][10], 0);
  EXPECT_EQ(TextureMean(ImpastoTexture), 100 * 100 / 786432);
  EXPECT_EQ(host.pumps, 768 + 10 + 3);
}

}  // namespace
}  // namespace quill
