#include "effects/painting/brush_engine.h"

#include <gtest/gtest.h>

#include <vector>

#include "imaging/resample.h"
#include "imaging/rotate.h"
#include "support/thread_counts.h"
#include "tests/effects/painting/painting_fixtures.h"

namespace quill {
namespace {

using namespace test;

class BrushEngineTest : public ::testing::Test {
 protected:
  RuntimeFixtureGuard guard;
  ProgressHost host;
  void SetUp() override {
    SetRunMode(RunMode::FullSize);
    rt::Repository.Form1ImageList2 = SyntheticBrushSheet();
    rt::Form4.EffectIndex = 20;
    SetSliders(50, 25, 70, 85, 215);
  }
};

TEST_F(BrushEngineTest, TMatchIsTwelveBytes) { EXPECT_EQ(sizeof(TMatch), static_cast<size_t>(kMatchBytesPerPixel)); }

TEST_F(BrushEngineTest, StopOnEntryChangesNothing) {
  const Bitmap src = MakeTestPicture(60, 50);
  Bitmap dst = src;
  rt::Form2.StopRequested = true;
  rt::RandomSeed = 4242;
  StrokeEngine(src, dst, 10, 5, 120, 1);
  EXPECT_TRUE(SamePixels(dst, src));
  EXPECT_EQ(rt::RandomSeed, 4242u);
  EXPECT_EQ(host.pumps, 0);
}

// With no edges and R <= 97 no pixel passes the random test: nothing is
// painted, and the generator advances twice per pixel from 1969.
TEST_F(BrushEngineTest, FlatPictureWithShortRangeTestsNothingAndAdvancesTwicePerPixel) {
  for (int range : {1, 50, 97}) {
    const Bitmap src = FlatPicture(40, 30, RGB(120, 80, 200));
    Bitmap dst = src;
    StrokeEngine(src, dst, 9, 10, range, 1);
    EXPECT_TRUE(SamePixels(dst, src)) << range;
    EXPECT_EQ(rt::RandomSeed, SeedAfter(1969, 2 * 40 * 30)) << range;
  }
}

// The copy 0 of the engine: the sheet cell resized to S x S and given a
// quarter turn to the left.
Bitmap CopyZero(int S, int row) {
  Bitmap cell(250, 250);
  CopySheetCell(rt::Repository.Form1ImageList2, cell, 250, 250, 1, row);
  Bitmap copy(S, S), turned;
  ResizeBilinear(cell, copy);
  Rotate90Copy(0, copy, turned);
  return turned;
}

// A flat picture: every copy fits with error 0, so copy 0 is kept
// everywhere, every tested pixel is an excellent fit (cool-down after it) and
// is dabbed with the flat colour. A picture under 2 S high has no cell, so
// the scan phase is the whole picture; it is replayed here from the
// generator's sequence.
TEST_F(BrushEngineTest, FlatPictureKeepsCopyZeroAndFollowsTheDrawOrder) {
  const int W = 37, H = 19, S = 10, h = 5, R = 110;
  const int c[3] = {200, 80, 120};  // blue, green, red
  const Bitmap src = FlatPicture(W, H, RGB(c[2], c[1], c[0]));
  SetSliders(50, 100, 40, 85, 215);  // cool-down 33 - 100 shr 3 = 21
  Bitmap dst = src;
  StrokeEngine(src, dst, 9, 10, R, 1);  // 9 is painted as 10

  const Bitmap brush = CopyZero(S, 2);
  int64_t D = 0;
  for (int y = 0; y < S; ++y)
    for (int x = 0; x < S; ++x) {
      const int v = GetRValue(brush.Pixel(x, y));
      if (v < 245) D += 255 - v;
    }
  const int T = static_cast<int>(D * (125 - 40) / 5);
  Bitmap expected = src;
  rt::RandomSeed = 1969;
  int C = 0, tested = 0;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      rt::Random(T >> 3);
      if (C > 0) --C;
      const int r = rt::Random(R);
      if (r < 97 || C != 0) continue;
      ++tested;
      C = 21;
      const int g = 14;
      const int dx = rt::Random(g) - g / 2, dy = rt::Random(g) - g / 2;
      const int ax = std::abs(dx), ay = std::abs(dy);
      for (int Y = y - h + ay; Y <= y + h - ay - 1; ++Y)
        for (int X = x - h + ax; X <= x + h - ax - 1; ++X) {
          if (X < 0 || Y < 0 || X >= W || Y >= H) continue;
          const int v = GetRValue(brush.Pixel(X - x + h - dx, Y - y + h - dy));
          if (v >= 245) continue;
          uint8_t* p = expected.ScanLine(Y) + X * 3;
          for (int k = 0; k < 3; ++k) p[k] = static_cast<uint8_t>((p[k] * v + c[k] * (255 - v)) >> 8);
        }
    }
  ASSERT_GT(tested, 5);
  EXPECT_TRUE(SamePixels(dst, expected));
  EXPECT_EQ(rt::RandomSeed, SeedAfter(1969, 2 * W * H + 2 * tested));
}

TEST_F(BrushEngineTest, BrushWithoutInkChangesNothing) {
  rt::Repository.Form1ImageList2 = FlatPicture(1250, 2000, clWhite);
  const Bitmap src = MakeTestPicture(80, 70);
  Bitmap dst = src;
  StrokeEngine(src, dst, 12, 20, 150, 1);
  EXPECT_TRUE(SamePixels(dst, src));
}

TEST_F(BrushEngineTest, PaintsTowardsTheSourceAndIsRepeatable) {
  const Bitmap src = MakeTestPicture(120, 90);
  Bitmap first = FlatPicture(120, 90, clWhite), second = first;
  StrokeEngine(src, first, 16, 40, 120, 1);
  const uint32_t seed = rt::RandomSeed;
  StrokeEngine(src, second, 16, 40, 120, 1);
  EXPECT_TRUE(SamePixels(first, second));
  EXPECT_EQ(rt::RandomSeed, seed);
  EXPECT_LT(MeanOf(first), 250.0);  // strokes were laid on the white page
  EXPECT_EQ(rt::Form1.BrushImage.Width(), 250);
}

TEST_F(BrushEngineTest, CustomBrushReplacesTheSheet) {
  const Bitmap src = MakeTestPicture(90, 90);
  Bitmap sheet = FlatPicture(90, 90, clWhite), custom = sheet;
  StrokeEngine(src, sheet, 12, 20, 120, 1);
  rt::Repository.CustomBrush = FlatPicture(64, 64, clWhite);
  rt::Repository.CustomBrush.GetCanvas().FillRect(Rect(8, 28, 56, 36));
  rt::Form4.CheckBox5.Checked = true;
  StrokeEngine(src, custom, 12, 20, 120, 1);
  EXPECT_EQ(rt::Form1.BrushImage.Width(), 64);
  EXPECT_FALSE(SamePixels(sheet, custom));
}

// Progress: effect 20 reports the scan as pass 2P - 1 and the cells as pass
// 2P of 4; effect 4 only its cells, as pass 3; other effects nothing.
TEST_F(BrushEngineTest, ProgressPassesFollowTheEffect) {
  const Bitmap src = MakeTestPicture(100, 100);
  struct Case {
    int effect, pass;
    bool reports;
  };
  for (const Case& k : {Case{20, 1, true}, Case{20, 2, true}, Case{4, 2, true}, Case{15, 1, false}}) {
    rt::Form4.EffectIndex = k.effect;
    host.shown.clear();
    Bitmap dst = src;
    StrokeEngine(src, dst, 16, 10, 120, k.pass);
    EXPECT_EQ(!host.shown.empty(), k.reports) << k.effect;
  }
}

TEST_F(BrushEngineTest, PreviewDrawsIntoThePreviewOnlyForEffect20) {
  SetRunMode(RunMode::Preview);
  rt::Form4.Image2 = Bitmap(220, 220);
  const Bitmap src = MakeTestPicture(64, 64);
  Bitmap dst = src;
  StrokeEngine(src, dst, 12, 10, 120, 1);
  EXPECT_GT(host.preview_refreshes, 0);
  EXPECT_TRUE(host.shown.empty());
  host.preview_refreshes = 0;
  rt::Form4.EffectIndex = 4;
  StrokeEngine(src, dst, 12, 10, 120, 1);
  EXPECT_EQ(host.preview_refreshes, 0);
}

// A stop raised by a pump during the scan ends the run at the next tested
// pixel; during the cells after the cell, with the status bar restored.
TEST_F(BrushEngineTest, StopDuringTheRunKeepsWhatWasPainted) {
  const Bitmap src = MakeTestPicture(150, 120);
  Bitmap full = FlatPicture(150, 120, clWhite);
  StrokeEngine(src, full, 16, 10, 120, 1);
  const int pumps = host.pumps;
  ASSERT_GT(pumps, 4);
  for (int n : {2, pumps - 2}) {
    host.pumps = 0;
    host.StopOnPump(n);
    rt::Form2.StopRequested = false;
    Bitmap dst = FlatPicture(150, 120, clWhite);
    StrokeEngine(src, dst, 16, 10, 120, 1);
    EXPECT_TRUE(rt::Form2.StopRequested);
    EXPECT_FALSE(SamePixels(dst, full)) << n;
    EXPECT_LT(host.pumps, pumps) << n;
  }
  EXPECT_TRUE(StatusFaceShown());  // the cell phase's stop ends the progress
}

TEST_F(BrushEngineTest, TinyPicturesAreSafe) {
  for (int w = 1; w <= 4; ++w)
    for (int h = 1; h <= 4; ++h) {
      const Bitmap src = MakeTestPicture(w, h);
      Bitmap dst = src;
      StrokeEngine(src, dst, 16, 100, 200, 1);
      EXPECT_EQ(dst.Width(), w);
      EXPECT_EQ(dst.Height(), h);
    }
}

TEST_F(BrushEngineTest, WorkBitmapTooLargeThrowsAndLeavesTheDestination) {
  const Bitmap src = MakeTestPicture(64, 64);
  Bitmap dst = src;
  SetPixelBudget(64 * 63);
  EXPECT_THROW(StrokeEngine(src, dst, 12, 10, 120, 1), OutOfMemoryError);
  SetPixelBudget(int64_t{1} << 40);
  EXPECT_TRUE(SamePixels(dst, src));
}

// The quiet turn gives the pixels of RotateBitmapChecked, without pumping,
// reporting or stopping (the checked turn is silenced here by the preview
// flag, under which it neither pumps nor reports).
TEST_F(BrushEngineTest, QuietTurnMatchesTheCheckedTurnSilently) {
  for (int side : {1, 2, 5, 10, 17, 64, 101}) {
    const Bitmap brush = MakeTestPicture(side, side, static_cast<uint32_t>(side));
    for (int a = 0; a < 360; a += (side > 20 ? 7 : 1)) {
      for (int angle : {a, 30}) {
        rt::Form4.Visible = true;
        Bitmap expected;
        RotateBitmapChecked(brush, expected, angle);
        rt::Form4.Visible = false;
        rt::Form2.StopRequested = true;  // a quiet turn does not look at it
        const int pumps = host.pumps, changes = host.status_changes;
        Bitmap quiet;
        TurnBrushQuietly(brush, quiet, angle);
        rt::Form2.StopRequested = false;
        ASSERT_TRUE(SamePixels(quiet, expected)) << side << " at " << angle;
        EXPECT_EQ(host.pumps, pumps);
        EXPECT_EQ(host.status_changes, changes);
      }
    }
  }
}

// With more than one thread a row of cells is worked out at once where
// nothing shows or can stop the drawing between its cells: every number of
// threads gives the same drawing, generator, pumps, progress and preview
// pictures, for both effects' progress, run to the end, stopped in the scan
// or after a row of cells, stopped by the progress below a stop percentage
// (in the scan, and after a cell inside a row), and with the preview
// pictures of effect 20. The scan's dabs wait to be painted between pumps,
// and its tests look only as far into a match as they need, so the
// acceptance slider (the threshold both tests take their limits from) is
// moved too: low, most tested pixels pass and cool down; high, few do.
TEST_F(BrushEngineTest, SameWithAnyNumberOfThreads) {
  struct Case {
    int effect, w, h;
    uint32_t picture;
    int brush, strokes, range, pass;
    int stopAt;  // pump; 0: never
    const char* stopPercent;
    bool preview;
    int acceptance = 70;  // Form4.TrackBar5
  };
  const Case cases[] = {
      {20, 301, 211, 1, 16, 40, 120, 1, 0, "100", false},
      {20, 301, 211, 1, 16, 40, 120, 1, 8, "100", false},
      {20, 301, 211, 1, 16, 40, 120, 1, 20, "100", false},
      {20, 301, 211, 1, 16, 40, 120, 1, 0, "20", false},
      {4, 257, 199, 2, 10, 100, 100, 2, 0, "100", false},
      {4, 257, 199, 2, 10, 100, 100, 2, 0, "60", false},
      {20, 180, 150, 3, 28, 150, 104, 2, 0, "40", false},
      {20, 120, 110, 4, 12, 20, 120, 1, 0, "100", true},
      {20, 233, 177, 5, 16, 40, 120, 1, 0, "100", false, 0},
      {20, 233, 177, 5, 16, 40, 120, 1, 0, "100", false, 122},
      {4, 211, 163, 6, 10, 100, 100, 2, 0, "100", false, 118},
  };
  struct Result {
    uint64_t dst, preview;
    uint32_t seed;
    int pumps, previews;
    bool stopped;
    std::vector<int> shown;
  };
  const std::vector<Result> first = ExpectEachCaseSameAtEveryThreadCount(
      cases,
      [&](const Case& c) {
        SetRunMode(c.preview ? RunMode::Preview : RunMode::FullSize);
        rt::Form4.EffectIndex = c.effect;
        rt::Form4.Image2 = Bitmap(220, 220);
        rt::Form1.StopPercentEdit.Caption = c.stopPercent;
        SetSliders(50, 25, c.acceptance, 85, 215);
        rt::Form2.StopRequested = false;
        host.pumps = 0;
        host.preview_refreshes = 0;
        host.shown.clear();
        host.StopOnPump(c.stopAt);
        const Bitmap src = MakeTestPicture(c.w, c.h, c.picture);
        Bitmap dst = src;
        StrokeEngine(src, dst, c.brush, c.strokes, c.range, c.pass);
        return Result{PixelHash(dst), PixelHash(rt::Form4.Image2), rt::RandomSeed, host.pumps,
                      host.preview_refreshes, rt::Form2.StopRequested, host.shown};
      },
      [](const Result& got, const Result& want) {
        EXPECT_EQ(got.dst, want.dst);
        EXPECT_EQ(got.preview, want.preview);
        EXPECT_EQ(got.seed, want.seed);
        EXPECT_EQ(got.pumps, want.pumps);
        EXPECT_EQ(got.previews, want.previews);
        EXPECT_EQ(got.stopped, want.stopped);
        EXPECT_EQ(got.shown, want.shown);
      });
  host.StopOnPump(0);
  // The stops came where they were meant to: in the scan, in the cells,
  // and from the progress in the scan and part of the way through the cells.
  EXPECT_TRUE(first[1].stopped && first[2].stopped && first[3].stopped && first[5].stopped && first[6].stopped);
  EXPECT_FALSE(first[0].stopped || first[4].stopped);
  EXPECT_NE(first[1].dst, first[2].dst);
  EXPECT_NE(first[2].dst, first[0].dst);
  EXPECT_NE(first[3].dst, first[1].dst);
  EXPECT_NE(first[5].dst, first[4].dst);
  EXPECT_GT(first[7].previews, 0);
}

TEST_F(BrushEngineTest, SameHashInAnotherProcess) {
  const Bitmap src = MakeTestPicture(140, 100);
  Bitmap dst = src;
  StrokeEngine(src, dst, 20, 50, 130, 1);
  const std::string mine = HashText(dst);
  ExpectSameInAnotherProcess(mine);
}

}  // namespace
}  // namespace quill
