/*
 * Checks ApplyAlphaBlend, which merges a source into a drawing in place, against integer formulas
 * applied to each channel. Slider 0 weighs the drawing against the source, slider 1 brings in
 * their product and slider 2 sets that product's divisor. Sliders and run mode are shared run-time
 * state, so they must be set before the call.
 */
#include "effects/drawing/merge.h"

#include <gtest/gtest.h>

#include "support/recording_host.h"
#include "tests/effects/drawing/drawing_fixtures.h"

namespace quill {
namespace {

using namespace test;

class MergeTest : public ::testing::Test {
 protected:
  RuntimeFixtureGuard guard;
  RecordingHost host;
  void SetUp() override { SetRunMode(RunMode::FullSize); }
};

// Every channel value of the source meets every value of the drawing.
Bitmap AllSourceValues() { return PictureOf(256, 256, [](int x, int) { return RGB(x, x, 255 - x); }); }
// Varies down the rows while the source varies across, so red at (x, y) pairs s = x with d = y;
// green reverses d and blue reverses s.
Bitmap AllDrawingValues() { return PictureOf(256, 256, [](int, int y) { return RGB(y, 255 - y, y); }); }

TEST_F(MergeTest, BlendingAndMultiplicationEnds) {
  const Bitmap src = AllSourceValues(), drawing = AllDrawingValues();
  struct Case {
    const char* why;
    int s0, s1, s2;
    int (*expected)(int s, int d);
  };
  // Each division truncates on its own: half and half of 1 and 1 gives 0 + 0 = 0. At S2 = 100 the
  // divisor is 55, and 255 x 55 = 14025 is where white is reached.
  const Case cases[] = {
      {"blending 0: the source", 0, 0, 50, [](int s, int) { return s; }},
      {"blending 255: the drawing", 255, 0, 50, [](int, int d) { return d; }},
      {"factory: half and half", 127, 0, 50, [](int s, int d) { return (d * 127) / 255 + (s * 128) / 255; }},
      {"multiply alone at S2 = 50: S x D div 255", 127, 255, 50, [](int s, int d) { return (s * d) / 255; }},
      {"S2 = 0: darker, divisor 455", 0, 255, 0, [](int s, int d) { return (s * d) / 455; }},
      {"S2 = 100: clipped white from 14025 on", 0, 255, 100,
       [](int s, int d) { return s * d >= 14025 ? 255 : (s * d) / 55; }},
  };
  for (const Case& c : cases) {
    SetSliders(c.s0, c.s1, c.s2, 0, 0);
    Bitmap dst = drawing;
    ApplyAlphaBlend(src, dst);
    ASSERT_EQ(dst.Width(), 256);
    // Steps 5 and 3 both divide 255, so the end values 0 and 255 are still sampled.
    for (int y = 0; y < 256; y += 5)
      for (int x = 0; x < 256; x += 3) {
        const TColor s = src.Pixel(x, y), d = drawing.Pixel(x, y);
        const TColor want = RGB(c.expected(GetRValue(s), GetRValue(d)), c.expected(GetGValue(s), GetGValue(d)),
                                c.expected(GetBValue(s), GetBValue(d)));
        ASSERT_EQ(dst.Pixel(x, y), want) << c.why << " at " << x << "," << y;
      }
  }
  // White and black drawings under the plain multiply.
  SetSliders(0, 255, 50, 0, 0);
  Bitmap white = FlatPicture(256, 256, clWhite);
  ApplyAlphaBlend(src, white);
  EXPECT_TRUE(SamePixels(white, src));
  Bitmap black = FlatPicture(256, 256, clBlack);
  ApplyAlphaBlend(src, black);
  EXPECT_TRUE(SamePixels(black, FlatPicture(256, 256, clBlack)));
}

TEST_F(MergeTest, DifferentSizesChangeNothing) {
  SetSliders(0, 0, 50, 0, 0);
  const Bitmap src = MakeTestPicture(20, 10);
  // 10 x 20 has as many pixels as 20 x 10, so comparing areas alone would not pass.
  for (auto [w, h] : {std::pair{21, 10}, std::pair{20, 11}, std::pair{10, 20}}) {
    Bitmap drawing = MakeTestPicture(w, h, 7);
    const Bitmap before = drawing;
    ApplyAlphaBlend(src, drawing);
    EXPECT_TRUE(SamePixels(drawing, before)) << w << "x" << h;
    EXPECT_TRUE(rt::Form1.Busy) << "returns before anything";
  }
}

TEST_F(MergeTest, EndsWithTheDefaultCursorAndBusyClearedInEveryMode) {
  for (RunMode mode : {RunMode::FullSize, RunMode::Preview, RunMode::Retouch}) {
    SetRunMode(mode);
    SetSliders(127, 0, 50, 0, 0);
    rt::Form2.StopRequested = true;  // never polled
    Bitmap drawing = FlatPicture(1, 1, clBlack);
    // Drops entries left by set-up and earlier modes, so back() below can only come from this
    // merge.
    host.cursor_changes.clear();
    ApplyAlphaBlend(FlatPicture(1, 1, clWhite), drawing);
    EXPECT_EQ(drawing.Pixel(0, 0), Grey(128)) << "the merge ran: 255 x 128 div 255";
    EXPECT_FALSE(rt::Form1.Busy);
    ASSERT_FALSE(host.cursor_changes.empty());
    EXPECT_FALSE(host.cursor_changes.back());
    EXPECT_EQ(host.pumps, 0);
    EXPECT_TRUE(StatusFaceShown());
  }
}

}  // namespace
}  // namespace quill
