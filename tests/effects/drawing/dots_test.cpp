#include "effects/drawing/dots.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "imaging/canvas.h"
#include "support/thread_counts.h"
#include "tests/effects/drawing/mosaic_fixtures.h"

namespace quill::test {
namespace {

using Mosaic = void (*)(const Bitmap&, Bitmap&);

struct MosaicCase {
  const char* name;
  Mosaic run;
};

const MosaicCase kMosaics[] = {{"squares", ApplyColouredSquares}, {"circles", ApplyColouredCircles}};

class ColouredMosaicTest : public ::testing::TestWithParam<MosaicCase> {
 protected:
  void SetUp() override {
    rt::Form4.EffectIndex = 10;
    SetSliders(65, 100, 55, 15, 180);  // the factory values
    rt::RandomSeed = 4242;
  }
  RuntimeFixtureGuard guard_;
  RecordingHost host_;
};

// The mosaics continue the generator's sequence, so a fixed seed gives a
// fixed picture, and two runs in a row give two different ones.
TEST_P(ColouredMosaicTest, FixedSeedRepeatsThePictureAndARunDoesNotReseed) {
  SetRunMode(RunMode::Preview);
  const Bitmap src = MakeTestPicture(90, 70);
  Bitmap a, b, c;
  rt::RandomSeed = 77;
  GetParam().run(src, a);
  const uint32_t after = rt::RandomSeed;
  GetParam().run(src, c);
  rt::RandomSeed = 77;
  GetParam().run(src, b);
  EXPECT_TRUE(SamePixels(a, b));
  EXPECT_FALSE(SamePixels(a, c));
  EXPECT_NE(after, 77u);
  EXPECT_EQ(a.Width(), 90);
  EXPECT_EQ(a.Height(), 70);
}

TEST_P(ColouredMosaicTest, FullSizeRunShowsThePageOnTheDrawingAndClearsBusy) {
  SetRunMode(RunMode::FullSize);
  const Bitmap src = MakeTestPicture(80, 60);
  rt::Form1.Image1 = src;
  rt::Form1.Image2 = Bitmap(80, 60);
  rt::Form1.Image2.Fill(clBlack);
  Bitmap dst;
  GetParam().run(src, dst);
  EXPECT_TRUE(SamePixels(rt::Form1.Image2, dst));
  EXPECT_FALSE(rt::Form1.Busy);
  EXPECT_TRUE(StatusFaceShown());
  ASSERT_FALSE(host_.cursor_changes.empty());
  EXPECT_FALSE(host_.cursor_changes.back());
  // Messages are pumped for every candidate while Busy is set.
  EXPECT_GT(host_.pumps, 100);
  EXPECT_LT(MeanError(src, dst), 40.0);
}

// In the live preview: messages are pumped once per size (plus the preview
// picture's own two pumps), the drawing is never touched, and the preview
// shows the page so far.
TEST_P(ColouredMosaicTest, PreviewPumpsOncePerSizeAndLeavesTheDrawingAlone) {
  SetRunMode(RunMode::Preview);
  SetSliders(65, 100, 55, 50, 60);  // sizes 12..15
  const Bitmap src = MakeTestPicture(100, 100);
  rt::Form1.Image1 = src;
  rt::Form1.Image2 = Bitmap(100, 100);
  rt::Form1.Image2.Fill(clBlack);
  const Bitmap drawingBefore = rt::Form1.Image2;
  Bitmap dst;
  GetParam().run(src, dst);
  EXPECT_EQ(host_.pumps, 3 * 4);
  EXPECT_EQ(host_.preview_refreshes, 4);
  EXPECT_TRUE(SamePixels(rt::Form1.Image2, drawingBefore));
  EXPECT_EQ(rt::Form4.Image2.Width(), 220);
}

// A stop returns at once: the page stays as far as built and, in a full-size
// run, is on the drawing; Busy stays set for the caller.
TEST_P(ColouredMosaicTest, StopReturnsAtOnceWithThePartialPage) {
  SetRunMode(RunMode::FullSize);
  const Bitmap src = MakeTestPicture(120, 90);
  rt::Form1.Image1 = src;
  Bitmap full;
  rt::RandomSeed = 5;
  GetParam().run(src, full);

  RuntimeFixtureGuard again;
  RecordingHost host;
  SetSliders(65, 100, 55, 15, 180);
  SetRunMode(RunMode::FullSize);
  rt::Form1.Image1 = src;
  host.StopOnPump(40);
  rt::RandomSeed = 5;
  Bitmap stopped;
  GetParam().run(src, stopped);
  EXPECT_EQ(host.pumps, 40);
  EXPECT_TRUE(rt::Form1.Busy);
  EXPECT_TRUE(SamePixels(rt::Form1.Image2, stopped));
  EXPECT_GT(ShareOf(stopped, clWhite), ShareOf(full, clWhite));
  EXPECT_FALSE(SamePixels(stopped, full));
}

// A maximum size below the minimum drags the minimum down silently, and the
// run goes on to a real picture instead of stopping on a white page.
TEST_P(ColouredMosaicTest, MaximumBelowMinimumIsCorrectedSilently) {
  SetRunMode(RunMode::Preview);
  SetSliders(65, 100, 55, 200, 50);
  const Bitmap src = MakeTestPicture(100, 80);
  const Bitmap white = [] { Bitmap w(100, 80); w.Fill(clWhite); return w; }();
  Bitmap dst;
  GetParam().run(src, dst);
  EXPECT_EQ(rt::Form4.TrackBar3.Position(), 50);
  EXPECT_EQ(rt::Form4.TrackBar4.Position(), 50);
  EXPECT_EQ(rt::Form4.ValueLabels[3].Caption, "50");
  EXPECT_FALSE(rt::Form2.StopRequested);
  EXPECT_TRUE(host_.armed_intervals.empty());
  EXPECT_LT(ShareOf(dst, clWhite), 0.05);
  EXPECT_LT(MeanError(src, dst), MeanError(src, white) / 3);
}

// Measured on a flat grey picture, one shape at a time (a full-size run pumps
// before each candidate): every shape fits in 2 smax x 2 smax, and a shape
// laid on untouched white page is exactly 2 s across for a size s between
// the sliders' smallest (TrackBar3 div 5 + 2) and largest (TrackBar4 div 5 + 3).
TEST_P(ColouredMosaicTest, ShapeSizesStayWithinTheSliderBounds) {
  SetRunMode(RunMode::FullSize);
  SetSliders(65, 10, 50, 50, 100);  // s from 12 to 23
  const int smin = 12, smax = 23;
  const Bitmap src = FlatPicture(400, 300, Grey(128));
  Bitmap dst;
  Bitmap before;
  std::set<int> isolatedSides;
  int shapes = 0;
  host_.on_pump = [&](int) {
    if (dst.Empty()) return;
    if (before.Width() == dst.Width()) {
      const TRect box = ChangedBox(before, dst);
      // The mend of the outermost lines at the end spans the whole page.
      const bool border = box.Width() == dst.Width() && box.Height() == dst.Height();
      if (box.Right > box.Left && !border) {
        ++shapes;
        EXPECT_LE(box.Width(), 2 * smax);
        EXPECT_LE(box.Height(), 2 * smax);
        // Laid on untouched page: the box and a one-pixel ring around it were
        // white (a shape that only extends another one is not measured).
        const bool inside = box.Left > 0 && box.Top > 0 && box.Right < dst.Width() && box.Bottom < dst.Height();
        if (inside && AllWhite(before, box.Left - 1, box.Top - 1, box.Right + 1, box.Bottom + 1)) {
          EXPECT_EQ(box.Width(), box.Height());
          isolatedSides.insert(box.Width());
        }
      }
    }
    before = dst;
  };
  GetParam().run(src, dst);
  EXPECT_GT(shapes, 10);
  ASSERT_FALSE(isolatedSides.empty());
  EXPECT_EQ(*isolatedSides.rbegin(), 2 * smax);
  for (int side : isolatedSides) {
    EXPECT_EQ(side % 2, 0) << side;
    EXPECT_GE(side / 2, smin) << side;
    EXPECT_LE(side / 2, smax) << side;
  }
}

// Pictures down to one pixel: nothing is read outside them, nothing divides
// by zero, in every mode.
TEST_P(ColouredMosaicTest, TinyPicturesInEveryMode) {
  const int sizes[][2] = {{1, 1}, {2, 1}, {1, 3}, {2, 2}, {3, 5}, {0, 0}};
  for (RunMode mode : {RunMode::FullSize, RunMode::Preview, RunMode::Retouch}) {
    for (const auto& s : sizes) {
      SetRunMode(mode);
      rt::Form2.StopRequested = false;
      const Bitmap src = s[0] ? MakeTestPicture(s[0], s[1]) : Bitmap();
      Bitmap dst;
      GetParam().run(src, dst);
      EXPECT_EQ(dst.Width(), s[0]);
      EXPECT_EQ(dst.Height(), s[1]);
    }
  }
}

// Large pictures judge their candidates in batches on the pool: the page,
// the drawing shown, the generator's end state and the pumps are the same
// with one, three and eight threads, for stopped and finished runs, full
// size and preview, and pages where most candidates are kept (every shape
// then painting over its successors' windows) or few.
TEST_P(ColouredMosaicTest, SameWithAnyNumberOfThreads) {
  struct Case {
    int w, h;
    uint32_t seed;
    int s0, s1, s2, s3, s4;
    RunMode mode;
    int stopOn;
  };
  const Case cases[] = {
      {1031, 517, 11, 65, 4, 55, 50, 100, RunMode::FullSize, 0},   // sizes 12 to 23
      {757, 701, 12, 0, 2, 80, 0, 255, RunMode::FullSize, 0},      // every size, most kept
      {1031, 517, 13, 200, 6, 30, 100, 120, RunMode::Preview, 0},  // few kept
      {1031, 517, 14, 65, 4, 55, 50, 100, RunMode::FullSize, 6000},
  };
  for (const Case& c : cases) {
    const Bitmap src = MakeTestPicture(c.w, c.h, c.seed);
    SCOPED_TRACE(testing::Message() << c.w << " x " << c.h << ", seed " << c.seed);
    ExpectSameAtEveryThreadCount([&] {
      SetRunMode(c.mode);
      SetSliders(c.s0, c.s1, c.s2, c.s3, c.s4);
      rt::Form2.StopRequested = false;
      rt::Form1.Image1 = src;
      rt::Form1.Image2 = src;
      host_.pumps = 0;
      host_.StopOnPump(c.stopOn);
      rt::RandomSeed = c.seed;
      Bitmap dst;
      GetParam().run(src, dst);
      return HashText(dst) + " shown " + HashText(rt::Form1.Image2) + " seed " + std::to_string(rt::RandomSeed) +
             " pumps " + std::to_string(host_.pumps);
    });
    if (c.stopOn != 0) {
      EXPECT_EQ(host_.pumps, c.stopOn);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Mosaics, ColouredMosaicTest, ::testing::ValuesIn(kMosaics),
                         [](const auto& info) { return std::string(info.param.name); });

// The circles' page: white shapes with a light grey outline over a white
// source, even with the highest tolerance, because the page there is still
// practically white.
TEST(ColouredCircles, WhitePageIsCoveredWithWhiteCirclesOutlinedInLightGrey) {
  RuntimeFixtureGuard guard;
  RecordingHost host;
  SetRunMode(RunMode::Preview);
  SetSliders(255, 30, 50, 100, 120);
  rt::RandomSeed = 9;
  const Bitmap src = FlatPicture(120, 120, clWhite);
  Bitmap dst;
  ApplyColouredCircles(src, dst);
  EXPECT_GT(ShareOf(dst, Grey(245)), 0.0);
  EXPECT_DOUBLE_EQ(ShareOf(dst, Grey(245)) + ShareOf(dst, clWhite), 1.0);
}

// ApplyDots: one dot of diameter 2 (c div 2) per inner grid cell of c =
// TrackBar1 + 5, the colour taken from the source square under it by the
// dot-area formula (a flat grey 100 gives 79 for c = 7), the rest left alone.
TEST(ApplyDots, DotsOfTheCellSizeOnTheGivenBackground) {
  RuntimeFixtureGuard guard;
  RecordingHost host;
  SetSliders(2, 0, 50, 0, 0);  // c = 7, d = 3
  const Bitmap src = FlatPicture(50, 36, Grey(100));
  Bitmap dst(50, 36);
  dst.Fill(clBlack);
  ApplyDots(src, dst);
  const int c = 7, d = 3;
  for (int g = 1; g <= 36 / c - 1; ++g) {
    for (int k = 1; k <= 50 / c - 1; ++k) {
      const int cx = k * c, cy = g * c;
      // The dot's centre row spans the whole box, with background either side.
      EXPECT_EQ(dst.Pixel(cx - d - 1, cy), clBlack);
      for (int x = cx - d; x < cx + d; ++x) EXPECT_EQ(dst.Pixel(x, cy), Grey(79)) << k << "," << g;
      EXPECT_EQ(dst.Pixel(cx + d, cy), clBlack);
    }
  }
  // No dot in the outer cells.
  EXPECT_TRUE(ShareOf(dst, clBlack) > 0.5);
  EXPECT_EQ(dst.Pixel(3, 3), clBlack);
  EXPECT_EQ(dst.Pixel(49, 35), clBlack);
  EXPECT_EQ(host.pumps, 36);  // the saturation pass pumps once per row
}

// A source smaller than the destination is never read outside itself.
TEST(ApplyDots, SmallerSourceOnlyFeedsTheCellsItCovers) {
  RuntimeFixtureGuard guard;
  RecordingHost host;
  SetSliders(0, 0, 50, 0, 0);  // c = 5
  const Bitmap src = FlatPicture(12, 12, Grey(200));
  Bitmap dst(40, 40);
  dst.Fill(clBlack);
  ApplyDots(src, dst);
  EXPECT_NE(dst.Pixel(5, 5), clBlack);
  EXPECT_EQ(dst.Pixel(20, 20), clBlack);
  Bitmap tiny(1, 1);
  ApplyDots(src, tiny);
  EXPECT_EQ(tiny.Pixel(0, 0), clWhite);
}

// The pictures are the same in another process (no state leaks in from the
// process, such as an uninitialised value or an address).
std::string MosaicHashes() {
  std::string text;
  for (const MosaicCase& m : kMosaics) {
    for (RunMode mode : {RunMode::FullSize, RunMode::Preview}) {
      RuntimeFixtureGuard guard;
      RecordingHost host;
      SetRunMode(mode);
      SetSliders(65, 100, 55, 15, 180);
      rt::RandomSeed = 31;
      const Bitmap src = MakeTestPicture(96, 72, 3);
      rt::Form1.Image1 = src;
      Bitmap dst;
      m.run(src, dst);
      text += HashText(dst) + "\n";
    }
  }
  RuntimeFixtureGuard guard;
  RecordingHost host;
  SetSliders(3, 0, 80, 0, 0);
  const Bitmap src = MakeTestPicture(64, 48, 5);
  Bitmap dst(64, 48);
  ApplyDots(src, dst);
  return text + HashText(dst) + "\n";
}

TEST(ColouredMosaicHashes, Dump) {
  const std::string hashes = MosaicHashes();
  EXPECT_EQ(hashes, MosaicHashes());
  DumpHashesIfAsked(hashes);
}

TEST(ColouredMosaicHashes, SameInAnotherProcess) {
  EXPECT_EQ(HashesFromAnotherProcess("ColouredMosaicHashes.Dump"), MosaicHashes());
}

}  // namespace
}  // namespace quill::test
