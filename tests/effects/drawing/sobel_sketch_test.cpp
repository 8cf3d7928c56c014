#include "effects/drawing/sobel_sketch.h"

#include <gtest/gtest.h>

#include "imaging/colour.h"
#include "imaging/progress.h"
#include "support/recording_host.h"
#include "tests/effects/drawing/drawing_fixtures.h"

namespace quill {
namespace {

using namespace test;

using SketchFn = void (*)(const Bitmap&, Bitmap&);

class SobelSketchTest : public ::testing::Test {
 protected:
  RuntimeFixtureGuard guard;
  RecordingHost host;
  void SetUp() override { SetRunMode(RunMode::FullSize); }
  static void Factory1() { SetSliders(7, 127, 30, 127, 0); }
  static void Factory2() { SetSliders(10, 200, 20, 50, 50); }
  // The two sketches with their factory values, for the checks they share.
  struct Sketch {
    const char* name;
    SketchFn fn;
    void (*factory)();
  };
  static constexpr Sketch kSketches[] = {{"pencil sketch 2", ApplySobelFilter, Factory1},
                                         {"pencil sketch 3", ApplyColourSobel, Factory2}};
};

// How many times the generator advanced from `before` to reach `after`.
int DrawsBetween(uint32_t before, uint32_t after, int limit = 1 << 22) {
  uint32_t s = before;
  for (int n = 0; n <= limit; ++n) {
    if (s == after) return n;
    s = s * 134775813u + 1u;
  }
  return -1;
}

TEST_F(SobelSketchTest, WhitePictureDrawsOneHatchNumberPerPixelAndStaysWhite) {
  Factory1();
  rt::RandomSeed = 4242;
  Bitmap dst;
  ApplySobelFilter(FlatPicture(40, 30, clWhite), dst);
  EXPECT_TRUE(AllWhite(dst));
  // C = 255 gives H = 0, yet Random(3) is drawn for every interior pixel.
  EXPECT_EQ(DrawsBetween(4242, rt::RandomSeed), 38 * 28);
}

TEST_F(SobelSketchTest, HatchDarknessFollowsGreyAndLightness) {
  struct Case {
    const char* why;
    int grey, t3;
    int interior;  // every interior pixel of a flat picture
  };
  const Case cases[] = {
      {"grey 128: 382 - 256 - 127 is negative, no hatching", 128, 127, 255},
      {"H = 11 gives D0 = 0, no mark", 122, 127, 255},
      // H = 13: N = 0, D0 = 1: each pixel lowered twice by 1 at k = 0 only,
      // so no stroke reaches a neighbour whatever its direction.
      {"H = 13 marks each pixel by 2", 121, 127, 253},
      {"lighter slider: H = 382 - 242 - 140 = 0", 121, 140, 255},
  };
  for (const Case& c : cases) {
    SetSliders(7, 127, 30, c.t3, 0);
    Bitmap dst;
    ApplySobelFilter(FlatPicture(12, 10, Grey(c.grey)), dst);
    EXPECT_EQ(dst.Pixel(5, 5), Grey(c.interior)) << c.why;
    EXPECT_TRUE(AllWhite(dst, 1, 1, 11, 9) == (c.interior == 255)) << c.why;
    // The outer rows and columns take the strokes of the lines inside them:
    // the page is even up to its border.
    for (int y = 0; y < 10; ++y)
      for (int x = 0; x < 12; ++x)
        if (x == 0 || y == 0 || x == 11 || y == 9) {
          EXPECT_EQ(dst.Pixel(x, y), Grey(c.interior)) << c.why << " at " << x << "," << y;
        }
  }
}

TEST_F(SobelSketchTest, DarkFlatAreasAreHatched) {
  Factory1();
  rt::RandomSeed = 1;
  Bitmap dst;
  ApplySobelFilter(FlatPicture(40, 30, clBlack), dst);
  // H = 255: strokes of darkness 21 down to 14 everywhere.
  EXPECT_LT(MeanOf(dst, 1, 1, 39, 29), 128.0);
}

TEST_F(SobelSketchTest, EdgeThresholdKeepsFlatAreasWhite) {
  // Bright flats (no hatching at T3 = 127) either side of a vertical step.
  // From 200 to 255: Gx = -55, F = 27, D0 = 27 * 30 div 100 - 5 = 3, N = 3.
  struct Case {
    const char* why;
    int right, threshold;
    bool strokes;
  };
  const Case cases[] = {
      {"factory threshold 7 < F", 255, 7, true},
      {"threshold F itself still strokes", 255, 27, true},
      {"threshold above F: the step is treated as flat", 255, 28, false},
      {"step 200 -> 204: F = 2 below the factory threshold", 204, 7, false},
  };
  for (const Case& c : cases) {
    SetSliders(c.threshold, 127, 30, 127, 0);
    const Bitmap src = PictureOf(80, 40, [&](int x, int) { return Grey(x < 40 ? 200 : c.right); });
    Bitmap dst;
    ApplySobelFilter(src, dst);
    EXPECT_EQ(!AllWhite(dst), c.strokes) << c.why;
    // The strokes run along the step (dx = 0): the flats stay white.
    EXPECT_TRUE(AllWhite(dst, 0, 0, 39, 40)) << c.why;
    EXPECT_TRUE(AllWhite(dst, 41, 0, 80, 40)) << c.why;
    if (c.strokes) {
      // Mid-column: k = 0 and k = 1 land on the pixel (2 * 3 + 2 * 2), and the
      // strokes of the rows above and below reach it at k = 2 with darkness 1.
      EXPECT_EQ(dst.Pixel(39, 20), Grey(255 - 12)) << c.why;
      EXPECT_EQ(dst.Pixel(40, 20), Grey(255 - 12)) << c.why;
    }
  }
}

TEST_F(SobelSketchTest, DarkenLightenRaisesTheMeanWithTheSlider) {
  const Bitmap src = MakeTestPicture(64, 48);
  struct Case {
    const char* name;
    SketchFn fn;
    int s0, s1, s2, s4;
  };
  const Case cases[] = {{"pencil sketch 2", ApplySobelFilter, 7, 127, 30, 0},
                        {"pencil sketch 3", ApplyColourSobel, 10, 200, 20, 50}};
  for (const Case& c : cases) {
    double previous = -1;
    for (int t3 : {0, 50, 127, 200, 255}) {
      SetSliders(c.s0, c.s1, c.s2, t3, c.s4);
      rt::RandomSeed = 99;
      Bitmap dst;
      c.fn(src, dst);
      const double mean = MeanOf(dst);
      EXPECT_GT(mean, previous) << c.name << " T3 " << t3;
      previous = mean;
    }
  }
}

TEST_F(SobelSketchTest, ColourBlendOfAWhitePicture) {
  struct Case {
    const char* why;
    int t4;
    int interior;
  };
  const Case cases[] = {
      {"screen: 255 * 255 div 256", 0, 254},
      {"multiply: (255 * 255 div 256) * 255 div 256", 255, 253},
  };
  for (const Case& c : cases) {
    SetSliders(10, 200, 20, 50, c.t4);
    Bitmap dst;
    ApplyColourSobel(FlatPicture(10, 8, clWhite), dst);
    EXPECT_EQ(dst.Pixel(4, 4), Grey(c.interior)) << c.why;
    // The blend reaches the outermost rows and columns too.
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 10; ++x) EXPECT_EQ(dst.Pixel(x, y), Grey(c.interior)) << c.why << " at " << x << "," << y;
  }
}

TEST_F(SobelSketchTest, ColourSketchTakesThePhotographsColours) {
  Factory2();
  // A flat red picture: the grey hatching layer blended with red stays red,
  // its green and blue alike, and the saturation pushes them further apart.
  const Bitmap src = FlatPicture(10, 8, RGB(255, 0, 0));
  Bitmap dst;
  ApplyColourSobel(src, dst);
  const TColor p = dst.Pixel(4, 4);
  EXPECT_GT(GetRValue(p), 200);
  EXPECT_LT(GetGValue(p), GetRValue(p));
  EXPECT_EQ(GetGValue(p), GetBValue(p));
}

TEST_F(SobelSketchTest, ColourSketchSkipsPixelsAlreadyBlack) {
  // On a black picture with the darkest hatching, strokes drive layer pixels
  // to black before the scan reaches them; those draw no random number.
  const Bitmap src = FlatPicture(40, 30, clBlack);
  SetSliders(10, 200, 20, 0, 50);
  rt::RandomSeed = 5;
  Bitmap dst;
  ApplySobelFilter(src, dst);
  EXPECT_EQ(DrawsBetween(5, rt::RandomSeed), 38 * 28);
  rt::RandomSeed = 5;
  ApplyColourSobel(src, dst);
  const int draws = DrawsBetween(5, rt::RandomSeed);
  EXPECT_GT(draws, 0);
  EXPECT_LT(draws, 38 * 28);
}

TEST_F(SobelSketchTest, ModesGiveTheSamePictureForTheSameSeed) {
  const Bitmap src = MakeTestPicture(64, 48);
  for (const Sketch& c : kSketches) {
    c.factory();
    Bitmap results[3];
    const RunMode modes[] = {RunMode::FullSize, RunMode::Preview, RunMode::Retouch};
    for (int i = 0; i < 3; ++i) {
      SetRunMode(modes[i]);
      rt::RandomSeed = 1234;
      c.fn(src, results[i]);
    }
    EXPECT_TRUE(SamePixels(results[0], results[1])) << c.name;
    EXPECT_TRUE(SamePixels(results[0], results[2])) << c.name;
  }
}

TEST_F(SobelSketchTest, StopReturnsWithTheLayerSoFarAndTheStatusBarRestored) {
  const Bitmap src = FlatPicture(50, 120, Grey(110));  // hatched everywhere
  for (const Sketch& c : kSketches) {
    c.factory();
    rt::Form4.CheckBox3.Checked = true;
    rt::Form1.Image4 = FlatPicture(8, 8, Grey(250));
    ShowProgress(0, 99, 1, 1);
    host.pumps = 0;
    host.StopOnPump(1);
    Bitmap dst;
    c.fn(src, dst);
    EXPECT_EQ(host.pumps, 1) << c.name;  // stopped at row 20
    EXPECT_FALSE(AllWhite(dst, 0, 0, 50, 20)) << c.name;
    // Below the reach of the hatching the page is plain white: no colour
    // blend, no saturation, no texture.
    EXPECT_TRUE(AllWhite(dst, 0, 32, 50, 120)) << c.name;
    EXPECT_TRUE(StatusFaceShown()) << c.name;
    rt::Form2.StopRequested = false;
  }
}

TEST_F(SobelSketchTest, PreviewNeverStopsOrPumps) {
  Factory1();
  SetRunMode(RunMode::Preview);
  const Bitmap src = MakeTestPicture(64, 90);
  rt::RandomSeed = 8;
  Bitmap running;
  ApplySobelFilter(src, running);
  rt::Form2.StopRequested = true;
  rt::RandomSeed = 8;
  Bitmap stopped;
  ApplySobelFilter(src, stopped);
  EXPECT_EQ(host.pumps, 0);
  EXPECT_TRUE(SamePixels(running, stopped));
}

TEST_F(SobelSketchTest, TinyPicturesGiveAPageOfTheirSize) {
  for (SketchFn fn : {ApplySobelFilter, ApplyColourSobel}) {
    Factory2();
    for (int w = 1; w <= 4; ++w) {
      for (int h = 1; h <= 4; ++h) {
        Bitmap dst;
        fn(MakeTestPicture(w, h, 11), dst);
        EXPECT_EQ(dst.Width(), w);
        EXPECT_EQ(dst.Height(), h);
        if (w >= 3 && h >= 3) continue;
        // No stroke: a white layer, which the colour sketch blends with the
        // photograph everywhere.
        Bitmap want = FlatPicture(w, h, clWhite);
        if (fn == ApplyColourSobel) {
          const Bitmap src = MakeTestPicture(w, h, 11);
          const int t4 = rt::Form4.TrackBar4.Position();
          for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
              const TColor c = src.Pixel(x, y);
              auto blend = [&](int s) { return (255 * (255 - t4) + (255 * s / 256) * t4) / 256; };
              want.SetPixel(x, y, RGB(blend(GetRValue(c)), blend(GetGValue(c)), blend(GetBValue(c))));
            }
          AdjustSaturation(want, 25);
        }
        EXPECT_TRUE(SamePixels(dst, want)) << w << "x" << h;
      }
    }
  }
}

}  // namespace
}  // namespace quill
