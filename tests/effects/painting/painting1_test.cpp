#include "effects/painting/painting1.h"

#include <gtest/gtest.h>

#include "effects/painting/paper_textures.h"
#include "support/thread_counts.h"
#include "tests/effects/painting/painting_fixtures.h"

namespace quill {
namespace {

using namespace test;

class WatercolourPaintingTest : public ::testing::Test {
 protected:
  RuntimeFixtureGuard guard;
  ProgressHost host;
  void SetUp() override {
    SetRunMode(RunMode::FullSize);
    rt::Repository.Form1ImageList2 = SyntheticBrushSheet();
    rt::Form1.Watercolor_Texture = SyntheticTexture(3);
    rt::Form4.EffectIndex = 4;
    SetSliders(90, 110, 2, 140, 50);
    ClearPaperTextures();
  }
  void TearDown() override { ClearPaperTextures(); }
  Bitmap Run(const Bitmap& src) {
    Bitmap dst;
    ApplyPainting(src, dst);
    return dst;
  }
  // One run from a given seed at the given sliders, stopped on pump stopAt
  // (0 never), in the preview or full size, as the comparisons take it.
  EffectRun RunRecorded(const Bitmap& src, const int (&sliders)[5], int stopAt, bool preview, uint32_t seed) {
    SetRunMode(preview ? RunMode::Preview : RunMode::FullSize);
    rt::Form4.Image2 = Bitmap(220, 220);
    SetSliders(sliders[0], sliders[1], sliders[2], sliders[3], sliders[4]);
    rt::Form2.StopRequested = false;
    rt::RandomSeed = seed;
    host.pumps = 0;
    host.shown.clear();
    host.StopOnPump(stopAt);
    const Bitmap dst = Run(src);
    host.StopOnPump(0);
    return EffectRun{PixelHash(dst), rt::RandomSeed, host.pumps, host.shown};
  }
};

TEST_F(WatercolourPaintingTest, PaintsAtTheSourceSizeAndLeavesTheSource) {
  const Bitmap src = MakeTestPicture(90, 70);
  const Bitmap before = src;
  const Bitmap dst = Run(src);
  EXPECT_EQ(dst.Width(), 90);
  EXPECT_EQ(dst.Height(), 70);
  EXPECT_TRUE(SamePixels(src, before));
  EXPECT_FALSE(SamePixels(dst, src));
  EXPECT_FALSE(rt::Form1.Busy);
  EXPECT_TRUE(StatusFaceShown());
  EXPECT_EQ(rt::Form1.BrushImage.Width(), 250);  // the engine's brush picture
}

// With the ink layer the engine seeds 1969 and the dabs follow, so runs
// agree whatever the seed was; without it (T2 <= 10) the dabs take the
// generator as they find it.
TEST_F(WatercolourPaintingTest, SeedingFollowsTheInkLayer) {
  const Bitmap src = MakeTestPicture(70, 60);
  rt::RandomSeed = 1;
  const Bitmap a = Run(src);
  rt::RandomSeed = 2;
  EXPECT_TRUE(SamePixels(Run(src), a));
  SetSliders(90, 10, 2, 140, 50);
  rt::RandomSeed = 1;
  const Bitmap c = Run(src);
  rt::RandomSeed = 1;
  EXPECT_TRUE(SamePixels(Run(src), c));
  rt::RandomSeed = 2;
  EXPECT_FALSE(SamePixels(Run(src), c));
}

// The paper grain moves each channel by ((mean - t) * T4) div 255: with T4
// = 0 it changes nothing, so the texture's table plays no part; with the
// table filled and T4 = 255 the picture follows the texture.
TEST_F(WatercolourPaintingTest, PaperGrainFollowsTheTable) {
  const Bitmap src = MakeTestPicture(60, 50);
  SetSliders(90, 110, 1, 127, 0);
  const Bitmap flat = Run(src);
  rt::Form1.Watercolor_Texture = SyntheticTexture(99);
  ClearPaperTextures();
  EXPECT_TRUE(SamePixels(Run(src), flat));
  SetSliders(90, 110, 1, 127, 255);
  const Bitmap grained = Run(src);
  EXPECT_FALSE(SamePixels(grained, flat));
  // Where the texture is at its mean, the pixel keeps its ungrained value
  // (inside the outer four lines of every side, which take the level of the
  // lines inside them, grain and all).
  const int mean = TextureMean(WatercolorTexture);
  for (int y = 4; y < 46; ++y)
    for (int x = 4; x < 56; ++x)
      if (WatercolorTexture[static_cast<size_t>(x)][static_cast<size_t>(y)] == mean) {
        EXPECT_EQ(grained.Pixel(x, y), flat.Pixel(x, y)) << x << "," << y;
      }
}

TEST_F(WatercolourPaintingTest, GrainAdvancesTheGeneratorSixTimesAPixel) {
  // Without the ink layer the effect draws only in the dab passes and the
  // grain; two runs from one seed end on one seed, and the grain's share is
  // six draws a pixel.
  SetSliders(90, 0, 0, 127, 50);
  const Bitmap src = MakeTestPicture(3, 3);  // one dab pass of 10 iterations
  rt::RandomSeed = 5;
  Run(src);
  const uint32_t after = rt::RandomSeed;
  // Replay the dab pass's draws: 10 iterations, each a jump (two draws) and
  // eight neighbour draws; a jump never needs a second try on 3 x 3.
  const uint32_t dabs = SeedAfter(5, 10 * (2 + 8));
  EXPECT_EQ(after, SeedAfter(dabs, 6 * 9));
}

TEST_F(WatercolourPaintingTest, StopLeavesThePassesDone) {
  const Bitmap src = MakeTestPicture(80, 60);
  Run(src);  // fills the texture tables, which pump once a row
  host.pumps = 0;
  rt::Form1.Busy = true;
  const Bitmap full = Run(src);
  const int pumps = host.pumps;
  host.pumps = 0;
  host.StopOnPump(pumps - 5);  // in the last dab pass
  rt::Form1.Busy = true;
  const Bitmap stopped = Run(src);
  EXPECT_TRUE(rt::Form2.StopRequested);
  EXPECT_FALSE(SamePixels(stopped, full));
  EXPECT_TRUE(rt::Form1.Busy);  // left to the caller
  EXPECT_TRUE(StatusFaceShown());
}

TEST_F(WatercolourPaintingTest, PicturesTooLargeForMemoryGetTheMessage) {
  const Bitmap src = MakeTestPicture(80, 60);
  Bitmap dst = FlatPicture(80, 60, clBlack);
  SetPixelBudget(4000);
  ApplyPainting(src, dst);
  SetPixelBudget(int64_t{1} << 40);
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(host.messages[0], kNotEnoughMemoryMsg);
  EXPECT_TRUE(rt::Form1.Image2Visible);
  EXPECT_TRUE(StatusFaceShown());
}

TEST_F(WatercolourPaintingTest, PreviewDrawsIntoThePreview) {
  SetRunMode(RunMode::Preview);
  rt::Form4.Image2 = Bitmap(220, 220);
  Run(MakeTestPicture(60, 60));
  EXPECT_GT(host.preview_refreshes, 0);
  EXPECT_TRUE(host.shown.empty());
}

TEST_F(WatercolourPaintingTest, TinyPicturesAreFinished) {
  for (int w = 1; w <= 4; ++w)
    for (int h = 1; h <= 4; ++h) {
      rt::Form1.Busy = true;
      const Bitmap dst = Run(MakeTestPicture(w, h));
      EXPECT_EQ(dst.Width(), w);
      EXPECT_EQ(dst.Height(), h);
      EXPECT_FALSE(rt::Form1.Busy);
    }
}

// The ink layer's cells are worked out a row at a time with more than one
// thread: every number of threads gives the same paintings, generator,
// pumps and progress, with and without the ink layer, stopped, and in the
// preview; and with many dab passes, whose slider is also the ink layer's
// acceptance: high, few of its tested pixels cool its scan down.
TEST_F(WatercolourPaintingTest, SameWithAnyNumberOfThreads) {
  struct Case {
    int w, h;
    uint32_t picture;
    int sliders[5];
    int stopAt;
    bool preview;
  };
  const Case cases[] = {
      {241, 187, 1, {90, 110, 2, 140, 50}, 0, false},
      {241, 187, 1, {90, 110, 2, 140, 50}, 40, false},
      {199, 230, 2, {30, 255, 1, 60, 200}, 0, false},
      {199, 230, 2, {90, 10, 1, 140, 50}, 0, false},
      {150, 150, 3, {90, 110, 1, 140, 50}, 0, true},
      {173, 151, 4, {90, 200, 120, 140, 50}, 0, false},
      {9, 11, 5, {90, 110, 6, 140, 50}, 0, false},
  };
  Run(MakeTestPicture(40, 30));  // fills the texture tables, which pump once a row
  const std::vector<EffectRun> first = ExpectEachCaseSameAtEveryThreadCount(cases, [&](const Case& c) {
    return RunRecorded(MakeTestPicture(c.w, c.h, c.picture), c.sliders, c.stopAt, c.preview, 7);
  });
  EXPECT_NE(first[1].picture, first[0].picture);
}

// The paired search (each inner pixel's search also makes the next one's),
// the search eight at a time and one by one give the same paintings,
// generator, pumps and progress: grain, where the walk turns at every dab;
// smooth colour, where it runs on and carries its colour; a flat patch, whose
// neighbours are too near to take, so every dab jumps; no walk at all (T1 <=
// 4); a high limit, where most dabs smear (and so pair with nothing); low
// limits, where the walk ends early; the smallest pictures, where no pixel or
// only one is inner; a picture of 99 pixels, whose passes end on a pump;
// thin ones, whose walks keep meeting the edge; stops inside the passes; and
// the preview. The saturation is nudged every 166 dabs with three passes and
// every 177 with twenty-six, so now on the first dab of a pair, now on the
// second.
TEST_F(WatercolourPaintingTest, EverySearchGivesTheSamePaintings) {
  const Bitmap grain = MakeTestPicture(97, 61, 3);
  const Bitmap smooth = PictureOf(83, 59, [](int x, int y) {
    if (x > 50 && y > 30) return RGB(120, 160, 90);  // flat: no neighbour differs by more than 3
    return RGB(40 + x * 2, 60 + (x + y), 200 - y * 2);
  });
  const Bitmap smallest = MakeTestPicture(3, 3, 5);
  const Bitmap oneInner = MakeTestPicture(5, 5, 8);
  const Bitmap ninetyNine = MakeTestPicture(9, 11, 6);
  const Bitmap thin = MakeTestPicture(3, 47, 7);
  const Bitmap narrow = MakeTestPicture(6, 53, 9);
  struct Case {
    const Bitmap* picture;
    int sliders[5];
    int stopAt;
    bool preview;
  };
  const Case cases[] = {
      {&grain, {90, 110, 3, 140, 50}, 0, false},    {&smooth, {90, 110, 3, 140, 50}, 0, false},
      {&smooth, {4, 0, 2, 140, 50}, 0, false},      {&grain, {255, 0, 2, 127, 0}, 0, false},
      {&grain, {30, 255, 1, 60, 200}, 0, false},    {&smallest, {90, 0, 6, 140, 50}, 0, false},
      {&ninetyNine, {90, 0, 5, 140, 50}, 0, false}, {&thin, {150, 0, 4, 140, 50}, 0, false},
      {&grain, {90, 0, 3, 140, 50}, 60, false},     {&grain, {90, 0, 3, 140, 50}, 0, false},
      {&smooth, {120, 0, 4, 140, 50}, 130, false},  {&grain, {90, 110, 3, 140, 50}, 0, true},
      {&oneInner, {90, 0, 8, 140, 50}, 0, false},   {&narrow, {200, 0, 5, 140, 50}, 0, false},
      {&smooth, {12, 0, 3, 140, 50}, 0, false},     {&smooth, {90, 0, 25, 140, 50}, 0, false},
      {&smooth, {90, 0, 25, 140, 50}, 301, false},
  };
  Run(MakeTestPicture(40, 30));  // fills the texture tables, which pump once a row
  std::vector<EffectRun> paired;
  for (DabSearch search : {DabSearch::Paired, DabSearch::Wide, DabSearch::Plain}) {
    SetPainting1Search(search);
    std::vector<EffectRun> runs;
    for (const Case& c : cases) runs.push_back(RunRecorded(*c.picture, c.sliders, c.stopAt, c.preview, 11));
    if (paired.empty()) {
      paired = runs;
      continue;
    }
    for (size_t i = 0; i < runs.size(); ++i) {
      SCOPED_TRACE(testing::Message() << "search " << static_cast<int>(search) << ", case " << i);
      ExpectSame(runs[i], paired[i]);
    }
  }
  SetPainting1Search(DabSearch::Paired);
  // The stop came inside the passes, which end one dab after the pump.
  EXPECT_EQ(paired[8].pumps, 60);
  EXPECT_NE(paired[8].picture, paired[9].picture);
}

TEST_F(WatercolourPaintingTest, SameHashInAnotherProcess) {
  const Bitmap dst = Run(MakeTestPicture(100, 80));
  const std::string mine = HashText(dst);
  ExpectSameInAnotherProcess(mine);
}

}  // namespace
}  // namespace quill
