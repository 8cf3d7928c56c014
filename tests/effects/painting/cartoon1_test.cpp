#include "effects/painting/cartoon1.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "effects/painting/region_growing.h"
#include "tests/effects/painting/painting_fixtures.h"

namespace quill {
namespace {

using namespace test;

class Cartoon1Test : public ::testing::Test {
 protected:
  RuntimeFixtureGuard guard;
  ProgressHost host;
  void SetUp() override {
    SetRunMode(RunMode::FullSize);
    rt::Form4.EffectIndex = 17;
    SetSliders(225, 70, 55, 220, 127);
  }
  Bitmap Run(const Bitmap& src, uint32_t seed = 321) {
    rt::RandomSeed = seed;
    Bitmap dst;
    ApplyCartoonify(src, dst);
    return dst;
  }
};

// A 60 x 40 picture: red on the left half, blue on the right.
constexpr int kW = 60, kH = 40;
Bitmap TwoColourPicture() {
  return PictureOf(kW, kH, [](int x, int) { return x < kW / 2 ? RGB(200, 30, 30) : RGB(30, 30, 200); });
}

TEST_F(Cartoon1Test, PosterizeMap) {
  struct Case {
    int in, out;
  };
  const Case cases[] = {{0, 0}, {10, 0}, {11, 12}, {230, 240}, {231, 252}, {241, 252}, {242, 255}, {254, 255},
                        {255, 255}};
  for (const Case& c : cases) EXPECT_EQ(PosterizeChannel(c.in), c.out) << c.in;
}

// The two-colour picture: one plain patch per half (mean colour, no jitter,
// posterized), no outline inside the halves (their blurred gradient is 0),
// darkened along the boundary; local contrast then works tile by tile.
TEST_F(Cartoon1Test, TwoColourPictureKeepsItsHalvesAndOutlinesTheBoundary) {
  SetSliders(255, 10, 50, 220, 127);
  const Bitmap src = TwoColourPicture();
  const Bitmap dst = Run(src);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      if (x >= kW / 2 - 2 && x <= kW / 2 + 1) continue;
      const TColor c = dst.Pixel(x, y);
      if (x < kW / 2) ASSERT_GT(GetRValue(c), GetBValue(c) + 100) << x << "," << y;
      else ASSERT_GT(GetBValue(c), GetRValue(c) + 100) << x << "," << y;
    }
  EXPECT_LT(MeanOf(dst, kW / 2 - 1, 5, kW / 2 + 1, kH - 5), MeanOf(dst, 5, 5, 15, kH - 5) - 20);
}

TEST_F(Cartoon1Test, RepeatableFromTheSameGeneratorState) {
  const Bitmap src = MakeTestPicture(90, 70);
  const Bitmap a = Run(src, 5);
  EXPECT_FALSE(rt::Form1.Busy);
  const uint32_t after = rt::RandomSeed;
  rt::Form1.Busy = true;
  EXPECT_TRUE(SamePixels(a, Run(src, 5)));
  EXPECT_EQ(rt::RandomSeed, after);
  rt::Form1.Busy = true;
  EXPECT_FALSE(SamePixels(a, Run(src, 6)));
  EXPECT_TRUE(StatusFaceShown());
}

// The preview sets Busy for the run (full-size tolerance) and clears it; it
// reports no progress and draws nothing on the drawing, and pumps only in the
// merge sweeps. A preview run equals a full-size run followed by finishing.
TEST_F(Cartoon1Test, PreviewSetsBusyForTheRun) {
  const Bitmap src = MakeTestPicture(80, 60);
  const Bitmap full = Run(src, 9);
  SetRunMode(RunMode::Preview);
  rt::Form1.Image2 = FlatPicture(80, 60, clBlack);
  host.pumps = 0;
  host.shown.clear();
  bool busyWhilePumping = true;
  host.on_pump = [&busyWhilePumping](int) { busyWhilePumping = busyWhilePumping && rt::Form1.Busy; };
  rt::RandomSeed = 9;
  Bitmap preview;
  PreviewCartoonify(src, preview);
  host.on_pump = nullptr;
  EXPECT_TRUE(SamePixels(preview, full));
  EXPECT_TRUE(busyWhilePumping);
  EXPECT_FALSE(rt::Form1.Busy);
  EXPECT_EQ(host.pumps, 36 * (60 / 2 - 1));  // one per row pair of every sweep
  EXPECT_TRUE(host.shown.empty());
  EXPECT_TRUE(SamePixels(rt::Form1.Image2, FlatPicture(80, 60, clBlack)));
}

// Stops: in pass 1 (a pump of the seeding) the patches stay on white with no
// progress call; in the outline pass the display is closed.
TEST_F(Cartoon1Test, StopsKeepWhatWasDone) {
  const Bitmap src = MakeTestPicture(90, 70);
  host.StopOnPump(20);
  const Bitmap early = Run(src);
  EXPECT_TRUE(rt::Form1.Busy);
  EXPECT_FALSE(StatusFaceShown());  // no closing call after a stop in pass 1
  int white = 0;
  for (int y = 0; y < 70; ++y)
    for (int x = 0; x < 90; ++x) white += early.Pixel(x, y) == clWhite;
  EXPECT_GT(white, 0);

  rt::Form2.StopRequested = false;
  host.pumps = 0;
  host.StopOnPump(0);
  host.on_pump = [](int) {
    if (rt::Form1.Label3.Caption == "67%") rt::Form2.StopRequested = true;  // pass 3 has begun
  };
  Run(src);
  host.on_pump = nullptr;
  EXPECT_TRUE(rt::Form2.StopRequested);
  EXPECT_TRUE(StatusFaceShown());
}

// A stop at the pump of an outline column ends the run with the columns up to
// that one outlined and none after it, wherever the column lies between two
// showings (the columns are outlined in bands, one between two showings).
TEST_F(Cartoon1Test, StopInTheOutlinePassLeavesTheColumnsUpToItOutlined) {
  constexpr int W = 90, H = 70;
  SetSliders(225, 70, 55, 255, 127);  // every step of the blurred picture outlined
  const Bitmap src = MakeTestPicture(W, H);
  // Each outline column x shows the progress (x * 101 div W + 200) div 3
  // percent, then pumps: the first pump under the first percent past
  // column 1's finds column 1's pump.
  Run(src);  // makes the built-in textures, which pump too
  std::vector<std::string> captions;
  rt::Form1.Busy = true;
  host.pumps = 0;
  host.on_pump = [&captions](int) { captions.push_back(rt::Form1.Label3.Caption); };
  Run(src);
  host.on_pump = nullptr;
  auto PercentAt = [](int x) { return (x * 101 / W + 200) / 3; };
  int probe = 1;
  while (PercentAt(probe) == PercentAt(1)) ++probe;
  const auto at = std::find(captions.begin(), captions.end(), std::to_string(PercentAt(probe)) + "%");
  ASSERT_NE(at, captions.end());
  const int firstColumnPump = static_cast<int>(at - captions.begin()) + 1 - (probe - 1);
  auto StoppedAt = [&](int column) {
    rt::Form2.StopRequested = false;
    rt::Form1.Busy = true;
    host.pumps = 0;
    host.StopOnPump(firstColumnPump + column - 1);
    Bitmap dst = Run(src);
    host.StopOnPump(0);
    return dst;
  };
  auto SameColumns = [&](const Bitmap& a, const Bitmap& b, int x0, int x1) {
    for (int y = 0; y < H; ++y)
      for (int x = x0; x <= x1; ++x)
        if (a.Pixel(x, y) != b.Pixel(x, y)) return false;
    return true;
  };
  const Bitmap first = StoppedAt(1), all = StoppedAt(W - 2);
  for (int column : {30, 50, 52}) {
    const Bitmap part = StoppedAt(column);
    EXPECT_TRUE(SameColumns(part, all, 0, column)) << column;
    EXPECT_TRUE(SameColumns(part, first, column + 1, W - 1)) << column;
    EXPECT_FALSE(SameColumns(part, first, 2, column)) << column;  // the outline drew something there
  }
  rt::Form2.StopRequested = false;
}

// Outline thresholds: T3 = 0 draws no outline (g is capped at 255).
TEST_F(Cartoon1Test, NoOutlineAtZeroEdgeIntensity) {
  SetSliders(255, 10, 50, 0, 127);
  const Bitmap src = TwoColourPicture();
  const Bitmap flat = Run(src);
  SetSliders(255, 10, 50, 255, 127);
  rt::Form1.Busy = true;
  const Bitmap outlined = Run(src);
  EXPECT_LT(MeanOf(outlined, kW / 2 - 2, 5, kW / 2 + 2, kH - 5), MeanOf(flat, kW / 2 - 2, 5, kW / 2 + 2, kH - 5));
}

// The outline along the boundary between the halves reaches the top and
// bottom rows as it runs inside (those rows had none: no neighbour past the
// border to take a gradient from), and the rows next to them are outlined
// from a blurred frame, as darkly as the rows further in.
TEST_F(Cartoon1Test, OutlinesReachTheOuterRows) {
  SetSliders(255, 10, 50, 220, 127);
  const Bitmap dst = Run(TwoColourPicture());
  auto darkest = [&](int y) {
    int least = 3 * 255;
    for (int x = kW / 2 - 3; x <= kW / 2 + 2; ++x) {
      const TColor c = dst.Pixel(x, y);
      least = std::min(least, GetRValue(c) + GetGValue(c) + GetBValue(c));
    }
    return least;
  };
  const int inside = darkest(kH / 2);
  ASSERT_LT(inside, 120);
  for (int y : {0, 1, kH - 2, kH - 1}) EXPECT_NEAR(darkest(y), inside, 30) << "row " << y;
}

TEST_F(Cartoon1Test, TinyPicturesAreSafe) {
  struct Case {
    int w, h;
    bool copied;
  };
  const Case cases[] = {{1, 1, true}, {13, 10, true}, {14, 10, false}, {1, 200, false}, {200, 1, false},
                        {3, 60, false}};
  for (const Case& c : cases) {
    SetRunMode(RunMode::FullSize);
    const Bitmap src = MakeTestPicture(c.w, c.h);
    const Bitmap dst = Run(src);
    ASSERT_EQ(dst.Width(), c.w);
    ASSERT_EQ(dst.Height(), c.h);
    if (c.copied) {
      EXPECT_TRUE(SamePixels(dst, src));
    }
    EXPECT_FALSE(rt::Form1.Busy);
    EXPECT_TRUE(StatusFaceShown()) << c.w << "x" << c.h;
  }
}

}  // namespace
}  // namespace quill
