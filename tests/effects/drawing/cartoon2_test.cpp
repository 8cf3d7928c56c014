#include "effects/drawing/cartoon2.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "imaging/filters.h"
#include "imaging/progress.h"
#include "support/recording_host.h"
#include "support/thread_counts.h"
#include "tests/effects/drawing/drawing_fixtures.h"

namespace quill {
namespace {

using namespace test;

class Cartoon2Test : public ::testing::Test {
 protected:
  RuntimeFixtureGuard guard;
  RecordingHost host;
  void SetUp() override { SetRunMode(RunMode::FullSize); }
  // Slots 0..3: tolerance, outline, passes - 1, brightness.
  static void Sliders(int t1, int t2, int t5, int t3) { SetSliders(t1, t2, t5, t3, 0); }
  static void SetAverage(int v) { rt::Form1.AverageRed = rt::Form1.AverageGreen = rt::Form1.AverageBlue = v; }
  static Bitmap Run(Bitmap src) {
    Bitmap dst;
    ApplyColourInk(src, dst);
    return dst;
  }
};

// A flat grey v whose mean colour is v keeps its detail enhancement neutral
// far from the right and bottom edges; its prepared picture is brightened by
// 25 %: v + 25 (255 - v) div 100, which the smoothing takes as the mean.
TEST_F(Cartoon2Test, FlatGreyIsSmoothedBrightenedAndLifted) {
  struct Case {
    const char* why;
    int t3;
    bool texture;
    int expected;
  };
  const Case cases[] = {
      // 100 -> 138; lightness 130 + 25 = 155 -> 155 x 255 div 240.
      {"neutral brightness", 127, false, 164},
      // 138 + 10 = 148, then +10 %: 158; lightness 149 + 25 -> 184.
      {"brightness +10 in both places", 137, false, 184},
      // Normal texture of a flat 100 tile adds 28 after the smoothing (166,
      // lifted to 192) and 28 again after the ink.
      {"texture applied twice", 127, true, 220},
  };
  for (const Case& c : cases) {
    SetAverage(100);
    Sliders(30, 30, 0, c.t3);
    rt::Form4.CheckBox3.Checked = c.texture;
    rt::Form4.TextureList.ItemIndex = 1;
    rt::Form1.Image4 = FlatPicture(16, 16, Grey(100));
    const Bitmap dst = Run(FlatPicture(40, 40, Grey(100)));
    EXPECT_EQ(dst.Width(), 40);
    EXPECT_EQ(dst.Height(), 40);
    EXPECT_EQ(dst.Pixel(20, 20), Grey(c.expected)) << c.why;
    EXPECT_EQ(dst.Pixel(12, 15), Grey(c.expected)) << c.why;
  }
}

// The detail enhancement of the smoothing's prepared picture sees white past
// the bottom and right; its last lines, which the means took pass after
// pass, are replaced by the lines inside them, so a flat grey comes out flat
// right to the border, however many passes run.
TEST_F(Cartoon2Test, FlatGreyStaysFlatToTheBottomAndRight) {
  for (int passes : {0, 10, 100}) {
    SetAverage(100);
    Sliders(30, 30, passes, 127);
    const Bitmap dst = Run(FlatPicture(50, 40, Grey(100)));
    for (int y = 0; y < dst.Height(); ++y)
      for (int x = 0; x < dst.Width(); ++x)
        ASSERT_EQ(dst.Pixel(x, y), Grey(164)) << passes << " passes, at " << x << "," << y;
  }
}

TEST_F(Cartoon2Test, InkLimitOnFlatGreys) {
  // The sharpening test of a flat grey v gives f = 2 v; ink where f < T2 - 64.
  struct Case {
    const char* why;
    int grey, t2;
    bool black;
  };
  const Case cases[] = {
      {"T2 = 255: 190 < 191", 95, 255, true},
      {"T2 = 255: 192 is not", 96, 255, false},
      {"T2 = 30: no flat area, not even black", 0, 30, false},
      {"T2 = 0: the limit is -64", 0, 0, false},
  };
  for (const Case& c : cases) {
    SetAverage(c.grey);
    Sliders(30, c.t2, 0, 127);
    const Bitmap dst = Run(FlatPicture(30, 30, Grey(c.grey)));
    EXPECT_EQ(dst.Pixel(15, 15) == clBlack, c.black) << c.why;
    // The outermost rows and columns take the ink step too, reading the
    // edge pixels past the border: a flat picture comes out flat.
    for (int k = 0; k < 30; ++k)
      for (const auto& [x, y] : {std::pair{0, k}, std::pair{1, k}, std::pair{29, k}, std::pair{k, 0}, std::pair{k, 29}})
        ASSERT_EQ(dst.Pixel(x, y), dst.Pixel(15, 15)) << c.why << " at " << x << "," << y;
  }
}

TEST_F(Cartoon2Test, LightnessAboveTheScaleIsLimitedToWhite) {
  // A white picture: lightness 240 + 25 = 265 is capped at 255, which the
  // conversion back would take above 255; it must give white, not wrap.
  SetAverage(255);
  Sliders(30, 30, 0, 127);
  const Bitmap dst = Run(FlatPicture(20, 20, clWhite));
  EXPECT_EQ(dst.Pixel(10, 10), clWhite);
}

TEST_F(Cartoon2Test, OutlinesOfStrongEdges) {
  // Black beside white: the sharpening test of the softened photograph is
  // far below the ink limit on the dark side of the edge; the flat areas on
  // either side are lifted instead.
  const Bitmap src = PictureOf(40, 30, [](int x, int) { return Grey(x < 20 ? 0 : 255); });
  SetAverage(128);
  Sliders(30, 30, 0, 127);
  const Bitmap dst = Run(src);
  // Left of the edge the flat black area is lifted; the edge itself is inked.
  EXPECT_NE(dst.Pixel(5, 15), clBlack);
  EXPECT_EQ(dst.Pixel(19, 15), clBlack);
  EXPECT_GT(GetRValue(dst.Pixel(35, 15)), 200);
}

TEST_F(Cartoon2Test, SmoothingPassesAndTolerance) {
  const Bitmap src = MakeTestPicture(48, 36, 9);
  // The smoothing alone, before outline and texture, is seen through its
  // own routine: more passes change more, tolerance 0 keeps the softened
  // photograph wherever a pixel differs from its mean.
  auto smooth = [&](int t1, int t5) {
    Sliders(t1, 30, t5, 127);
    Bitmap s = src, d;
    EdgePreservingSmooth(s, d);
    return d;
  };
  const Bitmap one = smooth(255, 0), two = smooth(255, 1), strict = smooth(0, 0);
  EXPECT_FALSE(SamePixels(one, two)) << "T5 = 1 runs a second pass";
  EXPECT_FALSE(SamePixels(one, strict));
  // A stop before the first pass: no pass, no outline (Dst is the softened
  // source), and the run says so only by its picture.
  rt::Form2.StopRequested = true;
  Bitmap s = src, stopped;
  EdgePreservingSmooth(s, stopped);
  Bitmap softened = src;
  SoftenBlur(softened);
  EXPECT_TRUE(SamePixels(stopped, softened));
  EXPECT_FALSE(SamePixels(stopped, one)) << "T5 = 0 still runs one pass";
}

TEST_F(Cartoon2Test, AfterAStoppedSmoothingTheInkStillRuns) {
  // Stopped before any pass: Dst is the flat 100 softened; brightness 0,
  // then the ink lifts lightness 94 to 119 -> 126, and the texture is laid.
  SetAverage(100);
  Sliders(30, 30, 10, 127);
  rt::Form4.CheckBox3.Checked = true;
  rt::Form4.TextureList.ItemIndex = 1;
  rt::Form1.Image4 = FlatPicture(16, 16, Grey(100));
  rt::Form2.StopRequested = true;
  const Bitmap dst = Run(FlatPicture(30, 30, Grey(100)));
  EXPECT_EQ(dst.Pixel(15, 15), Grey(126 + 28));
}

TEST_F(Cartoon2Test, ModesGiveTheSamePicture) {
  const Bitmap src = MakeTestPicture(64, 48);
  Bitmap results[3];
  const RunMode modes[] = {RunMode::FullSize, RunMode::Preview, RunMode::Retouch};
  for (int i = 0; i < 3; ++i) {
    Sliders(30, 30, 10, 127);
    SetRunMode(modes[i]);
    rt::RandomSeed = 3;
    results[i] = Run(src);
    EXPECT_EQ(rt::RandomSeed, 1969u);
  }
  EXPECT_TRUE(SamePixels(results[0], results[1]));
  EXPECT_TRUE(SamePixels(results[0], results[2]));
  EXPECT_TRUE(StatusFaceShown());
}

TEST_F(Cartoon2Test, TinyPicturesAndTheLastColumn) {
  // Widths 4 and 5 make the smoothing's last column (W - 2) reach past the
  // right edge on every row, the last row included (checked by the
  // sanitizer build); the edge column stands in for the missing one.
  rt::Form4.CheckBox3.Checked = true;
  for (int w = 1; w <= 7; ++w) {
    for (int h = 1; h <= 7; ++h) {
      Sliders(255, 30, 2, 127);
      const Bitmap dst = Run(MakeTestPicture(w, h, 5));
      EXPECT_EQ(dst.Width(), w);
      EXPECT_EQ(dst.Height(), h);
    }
  }
}

// The smoothing passes, the outline and the ink work ranges of rows side by
// side on pictures of 64K pixels or more, and the passes go back and forth
// between two pictures: one, three and eight threads give the same cartoon,
// the same softened source, pumps and progress, for pictures whose ranges
// end anywhere, with and without the texture, finished and stopped after an
// even and an odd number of passes (where the smoothing's two pictures must
// both hold the last pass).
TEST_F(Cartoon2Test, SameWithAnyNumberOfThreads) {
  struct Case {
    int w, h;
    uint32_t seed;
    int t1, t2, t5, t3;
    bool texture;
    int stopAt;  // progress at which the smoothing's pump raises the stop; -1 never
  };
  const Case cases[] = {
      {331, 211, 1, 30, 30, 10, 127, false, -1},  // factory values, three ranges
      {257, 300, 2, 80, 200, 3, 160, true, -1},   // rows of 127 pixels a range
      {1031, 67, 3, 255, 255, 0, 0, false, -1},   // one pass
      {301, 233, 4, 40, 120, 4, 127, false, 50},  // stopped after two passes
      {301, 233, 4, 40, 120, 4, 127, true, 75},   // stopped after three passes
      {61, 47, 5, 30, 30, 10, 127, true, -1},     // small: on the calling thread
  };
  rt::Form1.Image4 = MakeTestPicture(23, 19, 7);
  rt::Form4.TextureList.ItemIndex = 2;
  for (const Case& c : cases) {
    const Bitmap picture = MakeTestPicture(c.w, c.h, c.seed);
    SetAverage(110);
    SCOPED_TRACE(::testing::Message() << c.w << " x " << c.h);
    struct Result {
      Bitmap cartoon, smooth, src;
      std::vector<int> shown;
    };
    ExpectSameAtEveryThreadCount(
        [&] {
          Sliders(c.t1, c.t2, c.t5, c.t3);
          rt::Form4.CheckBox3.Checked = c.texture;
          Result r;
          host.on_pump = [&](int) {
            const int at = rt::Form1.ProgressBar1.Position();
            r.shown.push_back(at);
            if (at == c.stopAt) rt::Form2.StopRequested = true;
          };
          rt::Form2.StopRequested = false;
          rt::Form1.ProgressBar1.SetPosition(0);
          r.cartoon = Run(picture);
          rt::Form2.StopRequested = false;
          rt::Form1.ProgressBar1.SetPosition(0);
          r.src = picture;
          EdgePreservingSmooth(r.src, r.smooth);
          host.on_pump = nullptr;
          if (c.stopAt >= 0) {
            EXPECT_TRUE(SamePixels(r.src, r.smooth)) << "both pictures hold the last pass";
          }
          return r;
        },
        [](const Result& got, const Result& want) {
          EXPECT_TRUE(SamePixels(got.cartoon, want.cartoon));
          EXPECT_TRUE(SamePixels(got.smooth, want.smooth));
          EXPECT_TRUE(SamePixels(got.src, want.src));
          EXPECT_EQ(got.shown, want.shown);
        });
  }
}

}  // namespace
}  // namespace quill
