#include "effects/drawing/abstract.h"

#include <gtest/gtest.h>

#include <set>

#include "tests/effects/drawing/mosaic_fixtures.h"

namespace quill::test {
namespace {

class AbstractTest : public ::testing::Test {
 protected:
  void SetUp() override {
    rt::Form4.EffectIndex = 29;
    // No brightness offset, no detail enhancement, no saturation change: the
    // result is the plain average of the layers.
    SetSliders(150, 15, 50, 127, 0);
    source_ = MakeTestPicture(120, 90);
    rt::Form1.Image1 = source_;
  }

  Bitmap Run(int P0, int P1) {
    Bitmap dst;
    const auto s = rt::Form4.SliderPositions();
    ApplyAbstract(source_, dst, P0, P1, s[2], s[3], s[4]);
    return dst;
  }

  // True when every pixel is white or a colour the source has somewhere:
  // the picture is one layer, not an average of several.
  bool OnlySourceColoursAndWhite(const Bitmap& b) const {
    std::set<TColor> colours;
    for (int y = 0; y < source_.Height(); ++y)
      for (int x = 0; x < source_.Width(); ++x) colours.insert(source_.Pixel(x, y));
    for (int y = 0; y < b.Height(); ++y)
      for (int x = 0; x < b.Width(); ++x)
        if (b.Pixel(x, y) != clWhite && !colours.count(b.Pixel(x, y))) return false;
    return true;
  }

  RuntimeFixtureGuard guard_;
  RecordingHost host_;
  Bitmap source_;
};

// Seeded with P0 + P1: the generator's state before does not matter.
TEST_F(AbstractTest, SeededFromItsFirstTwoValues) {
  rt::RandomSeed = 5;
  const Bitmap a = Run(150, 15);
  rt::RandomSeed = 99999;
  const Bitmap b = Run(150, 15);
  EXPECT_TRUE(SamePixels(a, b));
  EXPECT_FALSE(SamePixels(a, Run(151, 15)));
  EXPECT_EQ(a.Width(), 120);
  EXPECT_EQ(a.Height(), 90);
  // Sixteen layers averaged: soft mixtures, no longer the source's colours.
  EXPECT_FALSE(OnlySourceColoursAndWhite(a));
}

// P1 = 0 paints one layer, and the average is that layer itself, moved by
// TrackBar3 - 127 (clamped).
TEST_F(AbstractTest, OneLayerIsTheAverageMovedByTheBrightnessOffset) {
  const Bitmap plain = Run(150, 0);
  EXPECT_TRUE(OnlySourceColoursAndWhite(plain));
  EXPECT_LT(ShareOf(plain, clWhite), 0.5);
  rt::Form4.TrackBar3.SetPositionSilently(0);
  const Bitmap dark = Run(150, 0);
  for (int y = 0; y < 90; ++y) {
    const uint8_t* p = plain.ScanLine(y);
    const uint8_t* d = dark.ScanLine(y);
    for (int i = 0; i < 120 * 3; ++i) ASSERT_EQ(d[i], std::max(0, p[i] - 127));
  }
}

// The shape size base is (P0 + 1) x the source control's width / 314: with
// P0 = 0 and a 314-pixel source every shape of the last layer has a box of
// size 0, so a single layer leaves the page white.
TEST_F(AbstractTest, ShapesOfTheLastLayerVanishWithTheSmallestBase) {
  rt::Form1.Image1 = Bitmap(314, 10);
  EXPECT_DOUBLE_EQ(ShareOf(Run(0, 0), clWhite), 1.0);
  EXPECT_LT(ShareOf(Run(0, 3), clWhite), 1.0);
}

// Under 40 pixels in a direction each layer is a single square.
TEST_F(AbstractTest, SmallPicturesGetOneSquarePerLayer) {
  source_ = MakeTestPicture(30, 80);
  rt::Form1.Image1 = Bitmap(314, 10);
  const Bitmap b = Run(99, 0);  // base 100
  const TRect box = ChangedBox([] { Bitmap w(30, 80); w.Fill(clWhite); return w; }(), b);
  ASSERT_GT(box.Right, box.Left);
  const TColor c = b.Pixel(box.Left, box.Top);
  for (int y = box.Top; y < box.Bottom; ++y)
    for (int x = box.Left; x < box.Right; ++x) ASSERT_EQ(b.Pixel(x, y), c);
}

// A stop ends the layer loop after the layer in progress; that layer is
// still averaged and finished into a whole picture.
TEST_F(AbstractTest, StopAfterTheFirstLayerStillGivesAWholePicture) {
  SetRunMode(RunMode::FullSize);
  host_.StopOnPump(1);  // the first shape of the first layer
  const Bitmap b = Run(150, 15);
  EXPECT_TRUE(OnlySourceColoursAndWhite(b));
  EXPECT_LT(ShareOf(b, clWhite), 0.5);
  EXPECT_TRUE(StatusFaceShown());
}

// In the live preview nothing but the destination changes.
TEST_F(AbstractTest, PreviewTouchesNeitherPane) {
  SetRunMode(RunMode::Preview);
  rt::Form1.Image2 = source_;
  Run(150, 15);
  EXPECT_TRUE(SamePixels(rt::Form1.Image2, source_));
  EXPECT_EQ(host_.preview_refreshes + host_.drawing_refreshes, 0);
}

// Pictures down to one pixel, with one layer under the retouch brush (a
// progress report of zero steps), in every mode.
TEST_F(AbstractTest, TinyPicturesInEveryMode) {
  const int sizes[][2] = {{1, 1}, {2, 1}, {1, 3}, {39, 2}, {0, 0}};
  for (RunMode mode : {RunMode::FullSize, RunMode::Preview, RunMode::Retouch}) {
    for (const auto& s : sizes) {
      SetRunMode(mode);
      rt::Form2.StopRequested = false;
      source_ = s[0] ? MakeTestPicture(s[0], s[1]) : Bitmap();
      for (int p1 : {0, 2}) {
        const Bitmap b = Run(255, p1);
        EXPECT_EQ(b.Width(), s[0]);
        EXPECT_EQ(b.Height(), s[1]);
      }
    }
  }
}

// The picture is the same in another process.
std::string AbstractHashes() {
  std::string text;
  for (RunMode mode : {RunMode::FullSize, RunMode::Preview}) {
    RuntimeFixtureGuard guard;
    RecordingHost host;
    SetRunMode(mode);
    SetSliders(150, 15, 55, 127, 127);  // the factory values
    const Bitmap src = MakeTestPicture(100, 80, 4);
    rt::Form1.Image1 = src;
    Bitmap dst;
    ApplyAbstract(src, dst, 150, mode == RunMode::FullSize ? 16 : 15, 55, 127, 127);
    text += HashText(dst) + "\n";
  }
  return text;
}

TEST(AbstractHashes, Dump) {
  const std::string hashes = AbstractHashes();
  EXPECT_EQ(hashes, AbstractHashes());
  DumpHashesIfAsked(hashes);
}

TEST(AbstractHashes, SameInAnotherProcess) {
  EXPECT_EQ(HashesFromAnotherProcess("AbstractHashes.Dump"), AbstractHashes());
}

}  // namespace
}  // namespace quill::test
