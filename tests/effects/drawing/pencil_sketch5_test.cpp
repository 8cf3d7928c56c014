/*
 * Runs ApplyPencilSketch5 on small synthetic pictures and checks the drawing's pixels, its size,
 * the generator's end state and the status bar. The effect takes its sliders and options from
 * shared rt state, so a test sets those first and then calls Run, which seeds the generator and
 * returns the drawing. Comparisons between two drawings rely on equal seeds, leaving the changed
 * setting as the only difference.
 */
#include "effects/drawing/pencil_sketch5.h"

#include <gtest/gtest.h>

#include "imaging/builtin_pictures.h"
#include "imaging/progress.h"
#include "support/recording_host.h"
#include "tests/effects/drawing/drawing_fixtures.h"

namespace quill {
namespace {

using namespace test;

class PencilSketch5Test : public ::testing::Test {
 protected:
  // Members are destroyed in reverse order, so the guard outlives the host.
  RuntimeFixtureGuard guard;
  RecordingHost host;
  void SetUp() override {
    LoadBuiltinPictures();
    SetRunMode(RunMode::FullSize);
    SetSliders(50, 150, 25, 128, 200);
  }
  // Reseeding on each call keeps one run's draws from leaking into the next; sliders and check
  // boxes are not reset here and carry over between calls.
  static Bitmap Run(const Bitmap& src, uint32_t seed = 1969) {
    rt::RandomSeed = seed;
    Bitmap dst;
    ApplyPencilSketch5(src, dst);
    return dst;
  }
};

TEST_F(PencilSketch5Test, WhitePictureTakesOnlyTheShadingTexture) {
  const Bitmap white = FlatPicture(60, 40, clWhite);
  struct Case {
    const char* why;
    int s2, s3;
    bool stays_white;
  };
  const Case cases[] = {
      {"factory darken/lighten: level 8 blended towards 9", 25, 128, false},
      {"from 210 up the texture is white", 25, 210, true},
      {"blending 0 leaves the page as it is", 0, 128, true},
  };
  for (const Case& c : cases) {
    SetSliders(50, 150, c.s2, c.s3, 0);  // no wash, no saturation, no contrast
    const Bitmap dst = Run(white);
    EXPECT_EQ(AllWhite(dst), c.stays_white) << c.why;
    if (!c.stays_white) {
      EXPECT_GT(MeanOf(dst), 200.0) << c.why;
    }
  }
}

TEST_F(PencilSketch5Test, SameSeedSameDrawingInEveryModeAndTheTextureLeavesItsSeed) {
  const Bitmap src = MakeTestPicture(64, 48);
  const Bitmap full = Run(src);
  EXPECT_EQ(rt::RandomSeed, 1969u);  // the texture layer reseeds; nothing after it draws
  SetRunMode(RunMode::Preview);
  const Bitmap preview = Run(src);
  SetRunMode(RunMode::Retouch);
  const Bitmap retouch = Run(src);
  EXPECT_TRUE(SamePixels(full, preview));
  // The run below is still in Retouch mode; as the modes have just been shown to agree, a
  // difference can come only from the seed.
  EXPECT_TRUE(SamePixels(full, retouch));
  // The hatching continues the generator as it finds it.
  EXPECT_FALSE(SamePixels(full, Run(src, 4242)));
  EXPECT_EQ(full.Width(), 64);
  EXPECT_LT(MeanOf(full), 250.0);
  EXPECT_TRUE(StatusFaceShown());
}

TEST_F(PencilSketch5Test, EdgeThresholdDecidesTheEdgeLines) {
  // A hard vertical edge: with threshold 0 lines run along it, with 255 none.
  SetSliders(0, 255, 0, 255, 0);
  // The step at x = 30 is 230 - 60 = 170 levels, well between the two thresholds tried; the means
  // below cover columns 26 to 33 around it.
  const Bitmap src = PictureOf(60, 40, [](int x, int) { return Grey(x < 30 ? 60 : 230); });
  const Bitmap lines = Run(src);
  SetSliders(255, 255, 0, 255, 0);
  const Bitmap none = Run(src);
  EXPECT_LT(MeanOf(lines, 26, 5, 34, 35), MeanOf(none, 26, 5, 34, 35) - 5.0);
}

TEST_F(PencilSketch5Test, FinishingOptions) {
  const Bitmap src = MakeTestPicture(64, 48);
  const Bitmap plain = Run(src);
  rt::Form4.CheckBox2.Checked = true;
  const Bitmap soft = Run(src);
  EXPECT_FALSE(SamePixels(plain, soft));
  // Softening goes off again so that the textured runs differ from plain by the texture alone.
  rt::Form4.CheckBox2.Checked = false;
  rt::Form4.CheckBox3.Checked = true;
  rt::Form1.Image4 = FlatPicture(7, 5, Grey(100));
  rt::Form4.TextureList.ItemIndex = 0;
  const Bitmap light = Run(src);
  rt::Form4.TextureList.ItemIndex = 2;
  const Bitmap heavy = Run(src);
  // Strength 128 over a tile of 100: v + 28; strength 400: v + 400 - 310.
  EXPECT_EQ(GetRValue(light.Pixel(5, 5)), std::min(255, GetRValue(plain.Pixel(5, 5)) + 28));
  EXPECT_EQ(GetRValue(heavy.Pixel(5, 5)), std::min(255, GetRValue(plain.Pixel(5, 5)) + 90));
  EXPECT_EQ(GetRValue(light.Pixel(0, 5)), std::min(255, GetRValue(plain.Pixel(0, 5)) + 28));  // column 0 too
}

TEST_F(PencilSketch5Test, StopAfterARowKeepsTheHatchingSoFar) {
  host.StopOnPump(1);  // the first pump, after row 0 of the hatching
  const Bitmap src = FlatPicture(60, 300, Grey(40));
  const Bitmap dst = Run(src);
  EXPECT_EQ(host.pumps, 1);
  EXPECT_FALSE(AllWhite(dst, 0, 0, 60, 8));
  // Rows 8 and 9 are covered by neither check.
  EXPECT_TRUE(AllWhite(dst, 0, 10, 60, 300));  // segments reach at most 7 rows
  // The partial drawing was shown on the main window.
  EXPECT_GE(host.drawing_refreshes, 1);
}

TEST_F(PencilSketch5Test, TinyPictures) {
  for (int w = 1; w <= 4; ++w)
    for (int h = 1; h <= 4; ++h) {
      const Bitmap dst = Run(MakeTestPicture(w, h, 5));
      EXPECT_EQ(dst.Width(), w);
      EXPECT_EQ(dst.Height(), h);
    }
}

}  // namespace
}  // namespace quill
