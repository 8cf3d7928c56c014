#include "effects/drawing/emergence.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "imaging/canvas.h"
#include "imaging/progress.h"
#include "tests/effects/drawing/mosaic_fixtures.h"

namespace quill::test {
namespace {

// ---- ShadeTriangle ----

TShadedVertex Corner(int x, int y, TColor c) {
  TShadedVertex v;
  v.X = x;
  v.Y = y;
  v.Red = static_cast<float>(GetRValue(c));
  v.Green = static_cast<float>(GetGValue(c));
  v.Blue = static_cast<float>(GetBValue(c));
  return v;
}

TShadedTriangle Triangle(TShadedVertex a, TShadedVertex b, TShadedVertex c) {
  TShadedTriangle t;
  t.V[0] = a;
  t.V[1] = b;
  t.V[2] = c;
  return t;
}

Bitmap WhitePage(int w, int h) {
  Bitmap b(w, h);
  b.Fill(clWhite);
  return b;
}

TEST(ShadeTriangle, RowZeroGoesFromRedTowardsGreenAndTheLowestRowStaysUntouched) {
  Bitmap b = WhitePage(20, 20);
  ASSERT_TRUE(ShadeTriangle(b, Triangle(Corner(0, 0, clRed), Corner(10, 0, clLime), Corner(0, 10, clBlue))));
  // Row 0: columns 0..9, red falling and green rising in steps of 255 / 11.
  for (int x = 0; x < 10; ++x) {
    const TColor c = b.Pixel(x, 0);
    EXPECT_NEAR(GetRValue(c), 255 - 255.0 * x / 11, 1.0) << x;
    EXPECT_NEAR(GetGValue(c), 255.0 * x / 11, 1.0) << x;
    EXPECT_EQ(GetBValue(c), 0) << x;
  }
  EXPECT_EQ(b.Pixel(0, 0), clRed);
  EXPECT_EQ(b.Pixel(10, 0), clWhite);
  for (int x = 0; x < 20; ++x) EXPECT_EQ(b.Pixel(x, 10), clWhite) << x;
  EXPECT_NE(b.Pixel(0, 9), clWhite);
}

TEST(ShadeTriangle, CornersOnOneRowDrawNothing) {
  Bitmap b = WhitePage(20, 20);
  EXPECT_TRUE(ShadeTriangle(b, Triangle(Corner(2, 5, clRed), Corner(15, 5, clLime), Corner(8, 5, clBlue))));
  EXPECT_TRUE(AllWhite(b));
}

// The corner order does not matter: the corners are sorted by Y first.
TEST(ShadeTriangle, AnyCornerOrderFillsTheSamePixels) {
  const TShadedVertex a = Corner(3, 2, clRed), b = Corner(17, 9, clLime), c = Corner(6, 18, clBlue);
  Bitmap first = WhitePage(24, 24);
  ShadeTriangle(first, Triangle(a, b, c));
  const TShadedVertex orders[][3] = {{a, c, b}, {b, a, c}, {b, c, a}, {c, a, b}, {c, b, a}};
  for (const auto& o : orders) {
    Bitmap other = WhitePage(24, 24);
    ShadeTriangle(other, Triangle(o[0], o[1], o[2]));
    EXPECT_TRUE(SamePixels(first, other));
  }
  EXPECT_LT(ShareOf(first, clWhite), 0.9);
}

// Rows above the bitmap advance the edges, so the visible part is exactly
// the clipped triangle: the same rows as the whole triangle drawn lower
// down on a taller bitmap.
TEST(ShadeTriangle, RowsAboveTheBitmapAreSkippedButTheEdgesAdvance) {
  const int shift = 7;
  Bitmap clipped = WhitePage(30, 20);
  ShadeTriangle(clipped, Triangle(Corner(4, -shift, clRed), Corner(25, 6, clLime), Corner(9, 15, clBlue)));
  Bitmap whole = WhitePage(30, 20 + shift);
  ShadeTriangle(whole, Triangle(Corner(4, 0, clRed), Corner(25, 6 + shift, clLime), Corner(9, 15 + shift, clBlue)));
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 30; ++x) ASSERT_EQ(clipped.Pixel(x, y), whole.Pixel(x, y + shift)) << x << "," << y;
  EXPECT_NE(clipped.Pixel(6, 0), clWhite);
}

// Past the right edge rows end at the last column (nothing wraps into the
// next row); past the left edge they start at column 0.
TEST(ShadeTriangle, RowsAreClippedAtBothSides) {
  Bitmap right = WhitePage(16, 16);
  ShadeTriangle(right, Triangle(Corner(10, 0, clRed), Corner(40, 8, clLime), Corner(10, 15, clBlue)));
  for (int y = 3; y < 13; ++y) {
    EXPECT_NE(right.Pixel(15, y), clWhite) << y;
    EXPECT_EQ(right.Pixel(0, y), clWhite) << y;
  }
  Bitmap left = WhitePage(16, 16);
  ShadeTriangle(left, Triangle(Corner(5, 0, clRed), Corner(-30, 8, clLime), Corner(5, 15, clBlue)));
  for (int y = 2; y < 14; ++y) {
    EXPECT_NE(left.Pixel(0, y), clWhite) << y;
    EXPECT_EQ(left.Pixel(15, y), clWhite) << y;
  }
}

// A triangle that cannot be filled (a colour with no integer part) reports
// it; the rows already filled stay.
TEST(ShadeTriangle, AColourWithoutIntegerPartIsAFault) {
  Bitmap b = WhitePage(10, 10);
  TShadedVertex bad = Corner(9, 9, clBlue);
  bad.Red = std::numeric_limits<float>::quiet_NaN();
  EXPECT_FALSE(ShadeTriangle(b, Triangle(Corner(0, 0, clRed), Corner(9, 0, clLime), bad)));
  Bitmap huge = WhitePage(10, 10);
  TShadedVertex far = Corner(0, 9, clBlue);
  far.Green = 1e30f;
  EXPECT_FALSE(ShadeTriangle(huge, Triangle(Corner(0, 0, clRed), Corner(9, 0, clLime), far)));
  EXPECT_TRUE(ShadeTriangle(huge, Triangle(Corner(0, 0, clRed), Corner(9, 0, clLime), Corner(0, 9, clBlue))));
}

// ---- The emergence runs ----

using Emergence = void (*)(Bitmap&, Bitmap&);

struct EmergenceCase {
  const char* name;
  Emergence run;
  int effect;
  int sliders[5];  // factory values
};

const EmergenceCase kEmergences[] = {
    {"polygons", ApplyRandomPolygons, 22, {100, 80, 30, 25, 130}},
    {"triangles", ApplyShadedTriangles, 25, {130, 100, 10, 15, 180}},
};

class EmergenceTest : public ::testing::TestWithParam<EmergenceCase> {
 protected:
  void SetUp() override { UseSliders(GetParam().sliders); }
  static void UseSliders(const int (&s)[5]) { SetSliders(s[0], s[1], s[2], s[3], s[4]); }

  // Runs the effect on copies of the source, as the callers do, after an
  // idle (which clears the stop flag); returns the destination and leaves
  // the prepared source in `prepared`.
  static Bitmap Run(const Bitmap& source, Bitmap* prepared = nullptr) {
    rt::Form2.StopRequested = false;
    Bitmap src = source, dst = source;
    GetParam().run(src, dst);
    if (prepared) *prepared = src;
    return dst;
  }

  RuntimeFixtureGuard guard_;
  RecordingHost host_;
};

// The run seeds itself, so the generator's state before does not matter.
TEST_P(EmergenceTest, SeedsItselfAndRepeatsThePicture) {
  SetRunMode(RunMode::Preview);
  const Bitmap src = MakeTestPicture(64, 48);
  rt::RandomSeed = 1;
  const Bitmap a = Run(src);
  rt::RandomSeed = 123456;
  const Bitmap b = Run(src);
  EXPECT_TRUE(SamePixels(a, b));
  EXPECT_EQ(rt::Form4.EffectIndex, GetParam().effect);
}

// The page starts black and the picture emerges: more iterations bring it
// closer to the source (small spreads, no margin, no source preparation).
TEST_P(EmergenceTest, MoreIterationsBringThePictureCloserToTheSource) {
  SetRunMode(RunMode::FullSize);
  const Bitmap src = PictureOf(120, 90, [](int x, int y) {
    const int dx = x - 40, dy = y - 45;
    return dx * dx + dy * dy < 400 ? RGB(40, 60, 30) : RGB(x * 2, y * 2, 128);
  });
  std::vector<double> errors;
  for (int iterations : {0, 50, 100}) {
    SetSliders(0, iterations, 0, 0, 10);
    errors.push_back(MeanError(src, Run(src)));
    EXPECT_FALSE(rt::Form2.StopRequested);
  }
  EXPECT_GT(errors[0], errors[1]);
  EXPECT_GT(errors[1], errors[2]);
  Bitmap black(120, 90);
  black.Fill(clBlack);
  EXPECT_LT(errors[0], MeanError(src, black) / 20);
}

// Partial pictures go to the preview in the live preview and to the drawing
// in a full-size run; the other pane is left alone.
TEST_P(EmergenceTest, PartialPicturesGoToThePaneOfTheMode) {
  const Bitmap src = MakeTestPicture(64, 48);
  SetRunMode(RunMode::Preview);
  rt::Form1.Image2 = src;
  Run(src);
  EXPECT_GT(host_.preview_refreshes, 0);
  EXPECT_EQ(host_.drawing_refreshes, 0);
  EXPECT_TRUE(SamePixels(rt::Form1.Image2, src));

  RuntimeFixtureGuard again;
  RecordingHost host;
  UseSliders(GetParam().sliders);
  SetRunMode(RunMode::FullSize);
  rt::Form1.Image2 = src;
  Run(src);
  EXPECT_GT(host.drawing_refreshes, 0);
  EXPECT_EQ(host.preview_refreshes, 0);
  EXPECT_FALSE(SamePixels(rt::Form1.Image2, src));

  RuntimeFixtureGuard third;
  RecordingHost retouch;
  UseSliders(GetParam().sliders);
  SetRunMode(RunMode::Retouch);
  rt::Form1.Image2 = src;
  Run(src);
  EXPECT_EQ(retouch.drawing_refreshes + retouch.preview_refreshes, 0);
  EXPECT_TRUE(SamePixels(rt::Form1.Image2, src));
}

// A stop is seen at the next poll: the run reports its end and returns with
// the picture as far as it was built.
TEST_P(EmergenceTest, StopEndsTheRunWithThePartialPicture) {
  SetRunMode(RunMode::FullSize);
  const Bitmap src = MakeTestPicture(64, 48);
  const Bitmap full = Run(src);

  RuntimeFixtureGuard again;
  RecordingHost host;
  UseSliders(GetParam().sliders);
  SetRunMode(RunMode::FullSize);
  host.StopOnPump(30);
  const Bitmap stopped = Run(src);
  EXPECT_EQ(host.pumps, 30);
  EXPECT_TRUE(StatusFaceShown());
  EXPECT_FALSE(SamePixels(stopped, full));
  EXPECT_LT(ShareOf(stopped, clBlack), 0.9);  // the large shapes of the start are there
}

// A largest spread below the smallest is raised silently, and the run goes
// to its end instead of stopping on a black page.
TEST_P(EmergenceTest, LargestSpreadBelowTheSmallestIsRaisedSilently) {
  SetRunMode(RunMode::Preview);
  int s[5];
  std::copy(GetParam().sliders, GetParam().sliders + 5, s);
  s[0] = 0;  // no margin: the run goes to its end
  s[3] = 90;
  s[4] = 20;
  UseSliders(s);
  const Bitmap src = MakeTestPicture(64, 48);
  Bitmap prepared;
  const Bitmap dst = Run(src, &prepared);
  EXPECT_EQ(rt::Form4.TrackBar4.Position(), 90);
  EXPECT_EQ(rt::Form4.ValueLabels[4].Caption, "90");
  EXPECT_EQ(rt::Form4.TrackBar3.Position(), 90);
  EXPECT_FALSE(rt::Form2.StopRequested);
  EXPECT_TRUE(host_.armed_intervals.empty());
  int black = 0;
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) black += dst.Pixel(x, y) == clBlack;
  EXPECT_LT(black, 30);
  EXPECT_LT(MeanError(prepared, dst), 30.0);
}

// On a flat picture every small candidate after the page is covered changes
// nothing: after 800 rejections in a row the run stops itself and brings the
// parameters window back, except under the retouch brush.
TEST_P(EmergenceTest, EightHundredRejectionsStopTheRun) {
  for (RunMode mode : {RunMode::FullSize, RunMode::Retouch}) {
    RuntimeFixtureGuard guard;
    RecordingHost host;
    SetSliders(0, 0, 0, 10, 10);
    SetRunMode(mode);
    const Bitmap src = FlatPicture(60, 40, RGB(90, 140, 200));
    const Bitmap dst = Run(src);
    EXPECT_TRUE(rt::Form2.StopRequested);
    EXPECT_EQ(host.parameter_window_shows, mode == RunMode::FullSize ? 1 : 0);
    // Covered with the flat colour up to the border: the last row and column,
    // which no shaded triangle reaches, take the row and column inside them.
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 60; ++x) ASSERT_EQ(dst.Pixel(x, y), src.Pixel(x, y)) << x << "," << y;
  }
}

// In the live preview every step runs one candidate, whatever the MAX label
// says; a full-size run takes three times the candidates with it.
TEST_P(EmergenceTest, MaxLabelMultipliesFullSizeCandidatesOnly) {
  const Bitmap src = MakeTestPicture(64, 48);
  auto run = [&](RunMode mode, const char* label) {
    RuntimeFixtureGuard guard;
    RecordingHost host;
    UseSliders(GetParam().sliders);
    rt::Form4.TrackBar2.SetPositionSilently(20);
    rt::Form4.Label6.Caption = label;
    SetRunMode(mode);
    return Run(src);
  };
  EXPECT_TRUE(SamePixels(run(RunMode::Preview, "MAX"), run(RunMode::Preview, "20")));
  EXPECT_FALSE(SamePixels(run(RunMode::FullSize, "MAX"), run(RunMode::FullSize, "20")));
}

// Pictures down to one pixel, in every mode: nothing read outside them.
TEST_P(EmergenceTest, TinyPicturesInEveryMode) {
  const int sizes[][2] = {{1, 1}, {2, 1}, {1, 4}, {2, 2}, {3, 3}, {0, 0}};
  for (RunMode mode : {RunMode::FullSize, RunMode::Preview, RunMode::Retouch}) {
    for (const auto& s : sizes) {
      RuntimeFixtureGuard guard;
      RecordingHost host;
      UseSliders(GetParam().sliders);
      rt::Form4.TrackBar2.SetPositionSilently(0);
      SetRunMode(mode);
      const Bitmap src = s[0] ? MakeTestPicture(s[0], s[1]) : Bitmap();
      const Bitmap dst = Run(src);
      EXPECT_EQ(dst.Width(), s[0]);
      EXPECT_EQ(dst.Height(), s[1]);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Emergence, EmergenceTest, ::testing::ValuesIn(kEmergences),
                         [](const auto& info) { return std::string(info.param.name); });

// The small candidates are tested on the pixels the polygon fills, found
// only inside the box of its corners: the canvas fills a polygon there
// alone, whatever the bitmap held before.
TEST(EmergenceCanvas, PolygonsFillOnlyInsideTheBoxOfTheirCorners) {
  std::mt19937 gen(11);
  std::uniform_int_distribution<int> coord(0, 39);
  for (int trial = 0; trial < 300; ++trial) {
    std::vector<TPoint> p(4);
    for (TPoint& q : p) q = Point(coord(gen), coord(gen));
    Bitmap a(40, 40), b(40, 40);
    a.Fill(clBlack);
    b.Fill(RGB(1, 2, 3));
    for (Bitmap* bmp : {&a, &b}) {
      Canvas c(*bmp);
      c.Pen().Color = RGB(9, 99, 199);
      c.Brush().Color = RGB(9, 99, 199);
      c.Polygon(p);
    }
    int x0 = 40, y0 = 40, x1 = -1, y1 = -1;
    for (const TPoint& q : p) {
      x0 = std::min(x0, q.X);
      x1 = std::max(x1, q.X);
      y0 = std::min(y0, q.Y);
      y1 = std::max(y1, q.Y);
    }
    for (int y = 0; y < 40; ++y) {
      for (int x = 0; x < 40; ++x) {
        const bool filledA = a.Pixel(x, y) == RGB(9, 99, 199), filledB = b.Pixel(x, y) == RGB(9, 99, 199);
        ASSERT_EQ(filledA, filledB);
        if (filledA) {
          ASSERT_TRUE(x >= x0 && x <= x1 && y >= y0 && y <= y1) << trial;
        }
      }
    }
  }
}

// The pictures are the same in another process.
std::string EmergenceHashes() {
  std::string text;
  for (const EmergenceCase& e : kEmergences) {
    for (RunMode mode : {RunMode::FullSize, RunMode::Preview}) {
      RuntimeFixtureGuard guard;
      RecordingHost host;
      SetSliders(e.sliders[0], 10, e.sliders[2], e.sliders[3], e.sliders[4]);
      SetRunMode(mode);
      Bitmap src = MakeTestPicture(72, 54, 9), dst = src;
      e.run(src, dst);
      text += HashText(dst) + "\n";
    }
  }
  return text;
}

TEST(EmergenceHashes, Dump) {
  const std::string hashes = EmergenceHashes();
  EXPECT_EQ(hashes, EmergenceHashes());
  DumpHashesIfAsked(hashes);
}

TEST(EmergenceHashes, SameInAnotherProcess) {
  EXPECT_EQ(HashesFromAnotherProcess("EmergenceHashes.Dump"), EmergenceHashes());
}

}  // namespace
}  // namespace quill::test
