#include "effects/drawing/edge_strokes.h"

#include <gtest/gtest.h>

#include "imaging/canvas.h"
#include "imaging/finishing.h"
#include "imaging/progress.h"
#include "support/effect_fixtures.h"
#include "support/recording_host.h"
#include "support/thread_counts.h"
#include "tests/effects/drawing/drawing_fixtures.h"

namespace quill {
namespace {

using namespace test;

class EdgeStrokesTest : public ::testing::Test {
 protected:
  RuntimeFixtureGuard guard;
  RecordingHost host;
  void SetUp() override { SetRunMode(RunMode::FullSize); }
};

// Two grey levels meeting along a straight line: 100 before, 140 after.
Bitmap VerticalStep(int w, int h, int at) {
  return PictureOf(w, h, [at](int x, int) { return Grey(x < at ? 100 : 140); });
}
Bitmap HorizontalStep(int w, int h, int at) {
  return PictureOf(w, h, [at](int, int y) { return Grey(y < at ? 100 : 140); });
}

TEST_F(EdgeStrokesTest, FlatPicturesGiveAWhitePage) {
  // F = 0 everywhere, whatever the colour and even with threshold 0 (the two
  // gradients are equal, so no stroke).
  const TColor colours[] = {clBlack, clWhite, RGB(200, 30, 90), Grey(128)};
  for (TColor c : colours) {
    for (int threshold : {0, 4, 50}) {
      Bitmap dst;
      DrawEdgeStrokes(FlatPicture(23, 17, c), dst, threshold, 180, 25);
      EXPECT_EQ(dst.Width(), 23);
      EXPECT_EQ(dst.Height(), 17);
      EXPECT_TRUE(AllWhite(dst)) << std::hex << c << " threshold " << std::dec << threshold;
    }
  }
}

TEST_F(EdgeStrokesTest, VerticalEdgeStrokeRunsAlongTheEdge) {
  // Columns 2 and 3 see Gx = -40, Gy = 0: F = 20, theta = 1.5707, so dx = 0
  // and dy = k - 1. With strength 50 and length 150: N = 5, D0 = 10. A pixel
  // deep inside the column is darkened by its own stroke (k = 0 and k = 1
  // both land on it: 2 * 10 + 2 * 9) and by the strokes of the rows 1..4
  // away (8, 7, 6, 5 from each side): 38 + 16 + 14 + 12 + 10 = 90.
  Bitmap dst;
  DrawEdgeStrokes(VerticalStep(6, 20, 3), dst, 20, 150, 50);
  for (int y = 6; y <= 13; ++y) {
    EXPECT_EQ(dst.Pixel(2, y), Grey(165)) << y;
    EXPECT_EQ(dst.Pixel(3, y), Grey(165)) << y;
    for (int x : {0, 1, 4, 5}) EXPECT_EQ(dst.Pixel(x, y), clWhite) << x << "," << y;
  }
  // A threshold above F leaves the page white.
  DrawEdgeStrokes(VerticalStep(6, 20, 3), dst, 21, 150, 50);
  EXPECT_TRUE(AllWhite(dst));
}

TEST_F(EdgeStrokesTest, HorizontalEdgeStrokeRunsAlongTheRow) {
  // Gx = 0: theta = 3.14159, dx = -k, dy = 0. A pixel mid-row: its own
  // k = 0 (2 * 10) and the strokes of the pixels 1..5 away on both sides
  // (2 * (9 + 8 + 7 + 6 + 5)) = 90.
  Bitmap dst;
  DrawEdgeStrokes(HorizontalStep(20, 6, 3), dst, 20, 150, 50);
  for (int x = 6; x <= 13; ++x) {
    EXPECT_EQ(dst.Pixel(x, 2), Grey(165)) << x;
    EXPECT_EQ(dst.Pixel(x, 3), Grey(165)) << x;
    for (int y : {0, 1, 4, 5}) EXPECT_EQ(dst.Pixel(x, y), clWhite) << x << "," << y;
  }
}

TEST_F(EdgeStrokesTest, LengthAndStrengthScaleTheStroke) {
  struct Case {
    const char* why;
    int length, strength;
    int expected;  // column 2, mid-height
  };
  const Case cases[] = {
      // Length 180: offset (150 - 180) div 4 = -7, D0 = 17, N = 5:
      // own 2 * 17 + 2 * 16, rows 1..4 away 2 * (15 + 14 + 13 + 12).
      {"length 180 darkens", 180, 50, 255 - (66 + 108)},
      // Length 130: offset 5, D0 = 5, N = 5: own 2 * 5 + 2 * 4, then 3, 2, 1.
      {"length 130 lightens", 130, 50, 255 - (18 + 12)},
      // Strength 25: N = 5 * 25 div 50 = 2, D0 = 10 * 25 div 50 = 5: 2 * 5 + 2 * 4
      // and the row one away at k = 2 with darkness 3 from each side.
      {"strength 25", 150, 25, 255 - (18 + 6)},
      // Strength 0: N = 0, D0 = 0: nothing.
      {"strength 0", 150, 0, 255},
  };
  for (const Case& c : cases) {
    Bitmap dst;
    DrawEdgeStrokes(VerticalStep(6, 24, 3), dst, 1, c.length, c.strength);
    EXPECT_EQ(dst.Pixel(2, 12), Grey(c.expected)) << c.why;
  }
}

TEST_F(EdgeStrokesTest, ExactDiagonalsGetNoStroke) {
  struct Case {
    const char* why;
    int dark_x, dark_y;
    bool stroked;
  };
  // A 3 x 3 picture has one interior pixel; one brighter neighbour decides
  // its gradient: a corner gives |Gx| = |Gy|, an edge-centre neighbour not.
  const Case cases[] = {
      {"top-left corner: Gx = Gy = 10", 0, 0, false},
      {"bottom-right corner: Gx = Gy = -10", 2, 2, false},
      {"top centre: Gx = 0, Gy = 20", 1, 0, true},
      {"left centre: Gx = 20, Gy = 0", 0, 1, true},
  };
  for (const Case& c : cases) {
    const Bitmap src = PictureOf(3, 3, [&](int x, int y) { return Grey(x == c.dark_x && y == c.dark_y ? 140 : 100); });
    Bitmap dst;
    DrawEdgeStrokes(src, dst, 1, 150, 50);
    EXPECT_EQ(!AllWhite(dst), c.stroked) << c.why;
  }
}

TEST_F(EdgeStrokesTest, StrokesNeverTouchTheLastRowOrColumn) {
  const Bitmap src = MakeTestPicture(64, 48);
  Bitmap dst;
  DrawEdgeStrokes(src, dst, 4, 210, 27);
  EXPECT_TRUE(AllWhite(dst, 63, 0, 64, 48));
  EXPECT_TRUE(AllWhite(dst, 0, 47, 64, 48));
  EXPECT_FALSE(AllWhite(dst, 0, 0, 63, 47));
}

// A page that folds: a darkening past the border lands on its mirror image
// across it when that lies within the fold, else nowhere; inside the page
// it lands where it falls, and the last row and column stay untouched.
TEST_F(EdgeStrokesTest, AFoldingPageMirrorsDarkeningsPastTheBorderIntoTheFold) {
  struct Case {
    int x, y;
    int lands_x, lands_y;  // -1: nowhere
  };
  const Case cases[] = {
      {5, 5, 5, 5},     {-1, 5, 0, 5},     {-3, 5, 2, 5},    {-4, 5, -1, -1}, {5, -2, 5, 1},
      {-2, -3, 1, 2},   {21, 5, 18, 5},    {22, 5, 17, 5},   {23, 5, -1, -1}, {5, 16, 5, 13},
      {20, 5, -1, -1},  {5, 15, -1, -1},   {19, 5, -1, -1},  {5, 14, -1, -1}, {-40, 5, -1, -1},
  };
  for (const Case& c : cases) {
    Bitmap page = FlatPicture(20, 15, clWhite);
    edges::StrokePage folding(page);
    folding.fold = 3;
    folding.Darken(c.x, c.y, 40);
    int found_x = -1, found_y = -1;
    for (int y = 0; y < 15; ++y)
      for (int x = 0; x < 20; ++x)
        if (page.Pixel(x, y) != clWhite) {
          EXPECT_EQ(page.Pixel(x, y), Grey(215));
          found_x = x;
          found_y = y;
        }
    EXPECT_EQ(found_x, c.lands_x) << c.x << "," << c.y;
    EXPECT_EQ(found_y, c.lands_y) << c.x << "," << c.y;
  }
}

TEST_F(EdgeStrokesTest, TinyPicturesGiveAWhitePageOfTheirSize) {
  for (int w = 1; w <= 4; ++w) {
    for (int h = 1; h <= 4; ++h) {
      const Bitmap src = MakeTestPicture(w, h, 7);
      Bitmap dst;
      DrawEdgeStrokes(src, dst, 0, 210, 27);
      EXPECT_EQ(dst.Width(), w);
      EXPECT_EQ(dst.Height(), h);
      if (w < 3 || h < 3) {
        EXPECT_TRUE(AllWhite(dst)) << w << "x" << h;
      }
    }
  }
}

TEST_F(EdgeStrokesTest, FinishingOptionsAreAppliedAsTheCommonFinishingDoes) {
  rt::Form1.Image4 = PictureOf(5, 7, [](int x, int y) { return Grey(90 + 20 * x + 3 * y); });
  const Bitmap src = MakeTestPicture(64, 48);
  Bitmap plain;
  DrawEdgeStrokes(src, plain, 10, 190, 20);
  struct Case {
    bool soften, texture;
    int item;
  };
  const Case cases[] = {{true, false, 1}, {false, true, 0}, {false, true, 2}, {true, true, 1}};
  for (const Case& c : cases) {
    rt::Form4.CheckBox2.Checked = c.soften;
    rt::Form4.CheckBox3.Checked = c.texture;
    rt::Form4.TextureList.ItemIndex = c.item;
    Bitmap expected;
    ApplyFinishing(plain, expected);
    Bitmap dst;
    DrawEdgeStrokes(src, dst, 10, 190, 20);
    EXPECT_TRUE(SamePixels(dst, expected)) << c.soften << c.texture << c.item;
    EXPECT_FALSE(SamePixels(dst, plain));
  }
}

TEST_F(EdgeStrokesTest, FullSizeReportsTheFirstPassAndPumpsEveryTwentyRows) {
  const Bitmap src = MakeTestPicture(30, 64);
  Bitmap dst;
  DrawEdgeStrokes(src, dst, 10, 190, 20);
  EXPECT_EQ(host.pumps, 3);  // rows 20, 40, 60
  EXPECT_EQ(host.drawing_refreshes, 3);
  // The last row reported is 62: 62 * 100 div 64 = 96 of 99 steps in pass 1 of 2.
  EXPECT_EQ(rt::Form1.Label3.Caption, std::to_string((96 * 101 / 99) / 2) + "%");
}

TEST_F(EdgeStrokesTest, StopReturnsWithTheStrokesSoFarAndTheStatusBarRestored) {
  rt::Form4.CheckBox3.Checked = true;  // must not be applied after a stop
  rt::Form1.Image4 = FlatPicture(8, 8, Grey(250));
  const Bitmap src = MakeTestPicture(64, 200);
  ShowProgress(0, 100, 1, 2);  // the caller starts the run
  host.StopOnPump(2);
  Bitmap dst;
  DrawEdgeStrokes(src, dst, 4, 210, 27);
  EXPECT_EQ(host.pumps, 2);  // returned at row 40
  EXPECT_FALSE(AllWhite(dst, 0, 0, 64, 40));
  // Strokes reach at most (255 div 4) * 27 div 50 = 34 pixels from their row:
  // everything below row 74 is the untouched white page, without the texture.
  EXPECT_TRUE(AllWhite(dst, 0, 75, 64, 200));
  EXPECT_TRUE(StatusFaceShown());
}

TEST_F(EdgeStrokesTest, PreviewNeitherReportsNorPumpsNorStops) {
  SetRunMode(RunMode::Preview);
  const Bitmap src = MakeTestPicture(64, 100);
  Bitmap full;
  {
    SetRunMode(RunMode::FullSize);
    DrawEdgeStrokes(src, full, 10, 190, 20);
  }
  SetRunMode(RunMode::Preview);
  host.pumps = 0;
  rt::Form2.StopRequested = true;
  Bitmap preview;
  DrawEdgeStrokes(src, preview, 10, 190, 20);
  EXPECT_EQ(host.pumps, 0);
  EXPECT_TRUE(SamePixels(preview, full));
}

TEST_F(EdgeStrokesTest, ACropMatchesTheFullPictureAwayFromItsBorder) {
  // No random numbers and a fixed neighbourhood: the preview of a detail is
  // the full-size drawing of that detail, except where strokes from outside
  // the detail would reach in (at most 31 pixels with strength 25).
  const Bitmap src = MakeTestPicture(220, 180, 3);
  Bitmap full;
  DrawEdgeStrokes(src, full, 20, 180, 25);
  const int cx = 50, cy = 40, cw = 130, ch = 110;
  Bitmap crop(cw, ch);
  crop.GetCanvas().CopyRect(Rect(0, 0, cw, ch), src, Rect(cx, cy, cx + cw, cy + ch));
  SetRunMode(RunMode::Preview);
  Bitmap preview;
  DrawEdgeStrokes(crop, preview, 20, 180, 25);
  const int margin = 34;
  for (int y = margin; y < ch - margin; ++y)
    for (int x = margin; x < cw - margin; ++x)
      ASSERT_EQ(preview.Pixel(x, y), full.Pixel(cx + x, cy + y)) << x << "," << y;
}

// Large pictures have their strokes found and drawn side by side between
// two pumps: the page, the pumps, the progress and the page each pump finds
// are those of one row after another, with any number of threads; also for
// long strokes that reach past the next pump's rows, dark pages whose
// pixels reach 0, a stop at a pump, and the preview (no pumps).
TEST_F(EdgeStrokesTest, SameWithAnyNumberOfThreads) {
  const Bitmap textured = MakeTestPicture(331, 207, 9);
  const Bitmap stripes = PictureOf(263, 251, [](int x, int y) { return Grey((x * 7 + y * 3) % 61 < 30 ? 40 : 210); });
  struct Case {
    const Bitmap* picture;
    int threshold, length, strength;
    RunMode mode;
    int stopAt;
    bool darkPage;
  };
  const Case cases[] = {
      {&textured, 4, 180, 20, RunMode::FullSize, 0, false},
      {&textured, 20, 180, 25, RunMode::FullSize, 5, false},
      {&stripes, 4, 150, 120, RunMode::FullSize, 0, false},  // strokes over 70 rows long
      {&stripes, 4, 150, 120, RunMode::FullSize, 2, true},
      {&textured, 0, 60, 90, RunMode::FullSize, 0, true},
      {&stripes, 10, 190, 20, RunMode::Preview, 0, false},
  };
  ExpectEachCaseSameAtEveryThreadCount(cases, [&](const Case& c) {
    SetRunMode(c.mode);
    rt::Form2.StopRequested = false;
    rt::Form1.Busy = true;
    ShowProgress(0, 100, 1, 2);
    host.pumps = 0;
    host.StopOnPump(c.stopAt);
    Bitmap dst;
    // A page of the picture's size already there is drawn on as it is.
    if (c.darkPage) dst = FlatPicture(c.picture->Width(), c.picture->Height(), Grey(60));
    std::vector<uint64_t> found;
    EffectRun r;
    host.on_pump = [&](int) {
      found.push_back(PixelHash(dst));
      r.shown.push_back(rt::Form1.ProgressBar1.Position());
    };
    DrawEdgeStrokes(*c.picture, dst, c.threshold, c.length, c.strength);
    host.on_pump = nullptr;
    r.picture = PixelHash(dst);
    r.pumps = host.pumps;
    return std::make_pair(r, found);
  }, [](const std::pair<EffectRun, std::vector<uint64_t>>& got, const std::pair<EffectRun, std::vector<uint64_t>>& want) {
    ExpectSame(got.first, want.first);
    EXPECT_EQ(got.second, want.second) << "the page each pump finds";
  });
  host.StopOnPump(0);
}

}  // namespace
}  // namespace quill
