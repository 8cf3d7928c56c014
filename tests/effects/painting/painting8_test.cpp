#include "effects/painting/painting8.h"

#include <gtest/gtest.h>

#include "imaging/filters.h"
#include "support/thread_counts.h"
#include "tests/effects/painting/painting_fixtures.h"

namespace quill {
namespace {

using namespace test;

class ExpressivePaintingTest : public ::testing::Test {
 protected:
  RuntimeFixtureGuard guard;
  DrawingHost host;
  void SetUp() override {
    SetRunMode(RunMode::FullSize);
    rt::Repository.Form1ImageList2 = SyntheticBrushSheet();
    SetSliders(50, 25, 70, 85, 215);
  }
};

TEST_F(ExpressivePaintingTest, DerivedValues) {
  struct Case {
    const char* why;
    int T1, T2, T5, T3, T4;
    ExpressivePaintingPlan p;
  };
  const Case cases[] = {
      {"factory values", 50, 25, 70, 85, 215, {27, 199, 104, 17, 21, true, 14, 96}},
      {"T1 = 0: S 15 (painted 16), second size 8", 0, 0, 100, 0, 1, {15, 87, 98, 0, 0, true, 8, 25}},
      {"T1 = 255: S 78, N 2376 at T5 = 100", 255, 255, 100, 255, 255, {78, 2376, 161, 51, 63, true, 42, 110}},
      {"T5 = 0: one stroke a cell", 100, 40, 0, 20, 30, {40, 0, 108, 4, 5, true, 21, 35}},
      {"T4 = 0: no second pass", 100, 40, 50, 20, 0, {40, 312, 108, 4, 5, false, 21, 25}},
  };
  for (const Case& c : cases) {
    const ExpressivePaintingPlan p = PlanExpressivePainting(c.T1, c.T2, c.T5, c.T3, c.T4);
    EXPECT_EQ(p.BrushSize, c.p.BrushSize) << c.why;
    EXPECT_EQ(p.StrokesPerCell, c.p.StrokesPerCell) << c.why;
    EXPECT_EQ(p.TestRange1, c.p.TestRange1) << c.why;
    EXPECT_EQ(p.DetailBefore, c.p.DetailBefore) << c.why;
    EXPECT_EQ(p.DetailAfter, c.p.DetailAfter) << c.why;
    EXPECT_EQ(p.SecondPass, c.p.SecondPass) << c.why;
    EXPECT_EQ(p.BrushSize2, c.p.BrushSize2) << c.why;
    EXPECT_EQ(p.TestRange2, c.p.TestRange2) << c.why;
  }
}

TEST_F(ExpressivePaintingTest, SetsItsEffectAndBusyAndKeepsTheSourceThroughTheCopy) {
  rt::Form4.EffectIndex = 3;
  rt::Form1.Busy = false;
  const Bitmap src = MakeTestPicture(120, 90);
  const Bitmap before = src;
  Bitmap dst = src;
  ApplyExpressivePaintingOnCopy(src, dst);
  EXPECT_EQ(rt::Form4.EffectIndex, 20);
  EXPECT_TRUE(rt::Form1.Busy);  // the caller clears it
  EXPECT_TRUE(SamePixels(src, before));
  EXPECT_FALSE(SamePixels(dst, before));
  EXPECT_TRUE(StatusFaceShown());
}

// Called directly the source is enhanced in place, so two runs on one source
// differ; through the caller's copy they are the same picture.
TEST_F(ExpressivePaintingTest, DirectCallsEnhanceTheSourceEachTime) {
  Bitmap src = MakeTestPicture(100, 80);
  const Bitmap original = src;
  Bitmap first = original, second = original;
  ApplyExpressivePainting(src, first);
  Bitmap enhanced = original;
  EnhanceDetail(enhanced, 85 / 5);
  EXPECT_TRUE(SamePixels(src, enhanced));
  ApplyExpressivePainting(src, second);
  EXPECT_FALSE(SamePixels(first, second));
  Bitmap a = original, b = original;
  ApplyExpressivePaintingOnCopy(original, a);
  ApplyExpressivePaintingOnCopy(original, b);
  EXPECT_TRUE(SamePixels(a, b));
  EXPECT_TRUE(SamePixels(a, first));
}

TEST_F(ExpressivePaintingTest, WithoutSecondPassTheProgressJumpsToTheEnd) {
  const Bitmap src = MakeTestPicture(100, 100);
  SetSliders(0, 25, 70, 85, 0);
  Bitmap dst = src;
  ApplyExpressivePaintingOnCopy(src, dst);
  for (int v : host.shown) EXPECT_LE(v, 50) << "passes 3 and 4 never shown";
  SetSliders(0, 25, 70, 85, 215);
  host.shown.clear();
  dst = src;
  ApplyExpressivePaintingOnCopy(src, dst);
  int later = 0;
  for (int v : host.shown) later += v > 50;
  EXPECT_GT(later, 0);
}

TEST_F(ExpressivePaintingTest, StopInTheFirstPassSkipsTheRest) {
  const Bitmap src = MakeTestPicture(150, 120);
  Bitmap full = src;
  ApplyExpressivePaintingOnCopy(src, full);
  const int all = host.pumps;
  host.pumps = 0;
  host.StopOnPump(9);  // in the first pass's scan
  Bitmap stopped = src;
  ApplyExpressivePaintingOnCopy(src, stopped);
  EXPECT_TRUE(rt::Form2.StopRequested);
  EXPECT_FALSE(SamePixels(stopped, full));
  EXPECT_TRUE(StatusFaceShown());
  // Nothing after the first pass: no sharpening, no second pass, no final
  // enhancement (each would pump again).
  EXPECT_LT(host.pumps, all / 2);
}

TEST_F(ExpressivePaintingTest, PreviewShowsPicturesAndNoProgress) {
  SetRunMode(RunMode::Preview);
  rt::Form4.Image2 = Bitmap(220, 220);
  const Bitmap src = MakeTestPicture(110, 110);
  Bitmap dst = src;
  ApplyExpressivePaintingOnCopy(src, dst);
  EXPECT_GT(host.preview_refreshes, 0);
  EXPECT_TRUE(host.shown.empty());
  EXPECT_FALSE(rt::Form1.Busy);
}

TEST_F(ExpressivePaintingTest, TinyPicturesAreFinished) {
  for (int w = 1; w <= 4; ++w)
    for (int h = 1; h <= 4; ++h) {
      const Bitmap src = MakeTestPicture(w, h);
      Bitmap dst = src;
      ApplyExpressivePaintingOnCopy(src, dst);
      EXPECT_EQ(dst.Width(), w);
      EXPECT_EQ(dst.Height(), h);
      EXPECT_TRUE(StatusFaceShown());
    }
}

// The engine's cells are worked out a row at a time with more than one
// thread: every number of threads gives the same paintings, generator,
// pumps and progress, with and without the second pass, stopped in either
// pass, and in the preview, finished and stopped; the acceptance slider high enough that few
// tested pixels cool the scan down, and so high that none is accepted.
TEST_F(ExpressivePaintingTest, SameWithAnyNumberOfThreads) {
  struct Case {
    int w, h;
    uint32_t picture;
    int sliders[5];
    int stopAt;
    bool preview;
  };
  const Case cases[] = {
      {263, 197, 1, {50, 25, 70, 85, 215}, 0, false},
      {263, 197, 1, {50, 25, 70, 85, 215}, 30, false},
      {211, 240, 2, {10, 200, 120, 30, 0}, 0, false},
      {211, 240, 2, {90, 100, 30, 200, 90}, 12, false},
      {150, 150, 3, {50, 25, 70, 85, 215}, 0, true},
      {150, 150, 3, {50, 25, 70, 85, 215}, 6, true},
      {237, 181, 4, {50, 25, 124, 85, 215}, 0, false},
      {237, 181, 4, {50, 25, 255, 85, 215}, 0, false},
  };
  const std::vector<EffectRun> first = ExpectEachCaseSameAtEveryThreadCount(cases, [&](const Case& c) {
    SetRunMode(c.preview ? RunMode::Preview : RunMode::FullSize);
    rt::Form4.Image2 = Bitmap(220, 220);
    SetSliders(c.sliders[0], c.sliders[1], c.sliders[2], c.sliders[3], c.sliders[4]);
    rt::Form2.StopRequested = false;
    host.pumps = 0;
    host.shown.clear();
    host.seen = 0;
    host.StopOnPump(c.stopAt);
    const Bitmap src = MakeTestPicture(c.w, c.h, c.picture);
    Bitmap dst = src;
    ApplyExpressivePaintingOnCopy(src, dst);
    // The painting together with every preview picture shown on the way.
    return EffectRun{PixelHash(dst) * 1099511628211ull + host.seen, rt::RandomSeed, host.pumps, host.shown};
  });
  host.StopOnPump(0);
  EXPECT_NE(first[1].picture, first[0].picture);
  EXPECT_LT(first[1].pumps, first[0].pumps);
}

TEST_F(ExpressivePaintingTest, SameHashInAnotherProcess) {
  const Bitmap src = MakeTestPicture(130, 100);
  Bitmap dst = src;
  ApplyExpressivePaintingOnCopy(src, dst);
  const std::string mine = HashText(dst);
  ExpectSameInAnotherProcess(mine);
}

}  // namespace
}  // namespace quill
