/*
 * Runs DrawBrushAlongPath on small flat pictures and checks where it paints and where it must
 * leave the canvas alone. The tests draw in place on a canvas of one colour, then compare its
 * pixels with an untouched copy, a second canvas or single expected values. The fixture loads the
 * built-in pictures before each test body runs.
 */
#include "effects/painting/brush_path.h"

#include <gtest/gtest.h>

#include "imaging/builtin_pictures.h"
#include "tests/effects/painting/painting_fixtures.h"

namespace quill {
namespace {

using namespace test;

class BrushPathTest : public ::testing::Test {
 protected:
  RuntimeFixtureGuard guard;
  void SetUp() override { LoadBuiltinPictures(); }
};

TEST_F(BrushPathTest, NothingPaintedWithoutASegmentOfLength) {
  const Bitmap before = FlatPicture(60, 50, Grey(200));
  struct Case {
    std::vector<TPoint> points;
    int last;
  };
  // Index 0 as the last point leaves no segment, even with two points given; the third case has a
  // segment, but from (20, 20) to itself.
  const Case cases[] = {{{Point(10, 10)}, 0}, {{Point(10, 10), Point(30, 30)}, 0}, {{Point(20, 20), Point(20, 20)}, 1}};
  for (const Case& c : cases) {
    Bitmap canvas = before;
    DrawBrushAlongPath(canvas, c.points, c.last, 30, RGB(200, 0, 0), clWhite);
    EXPECT_TRUE(SamePixels(canvas, before));
  }
}

// Colour = paper = the flat colour: every blend gives the colour back.
TEST_F(BrushPathTest, FlatCanvasInItsOwnColourStaysUnchanged) {
  const TColor v = RGB(90, 140, 30);
  const Bitmap before = FlatPicture(80, 60, v);
  Bitmap canvas = before;
  // The path enters and leaves the 80 x 60 canvas from outside, and its middle segment has no
  // length.
  DrawBrushAlongPath(canvas, {Point(-20, 5), Point(40, 30), Point(40, 30), Point(100, 70)}, 3, 200, v, v);
  EXPECT_TRUE(SamePixels(canvas, before));
}

TEST_F(BrushPathTest, PaintsTowardsTheColourAlongThePath) {
  Bitmap canvas = FlatPicture(120, 80, clWhite);
  DrawBrushAlongPath(canvas, {Point(10, 40), Point(110, 40)}, 1, 20, RGB(0, 0, 200), clWhite);
  // White has red 255 and the colour red 0, so a blend towards it lowers the red.
  EXPECT_LT(GetRValue(canvas.Pixel(60, 40)), 255);
  EXPECT_EQ(canvas.Pixel(60, 5), clWhite);  // beyond the radius
  // A radius of 200 is lowered to the brush height - 1 and a dab centred
  // outside the canvas still paints the part inside.
  Bitmap wide = FlatPicture(120, 80, clWhite), lowered = FlatPicture(120, 80, clWhite);
  DrawBrushAlongPath(wide, {Point(-30, 40), Point(-10, 40)}, 1, 200, RGB(0, 0, 200), clWhite);
  DrawBrushAlongPath(lowered, {Point(-30, 40), Point(-10, 40)}, 1, 94, RGB(0, 0, 200), clWhite);
  EXPECT_TRUE(SamePixels(wide, lowered));
  // Without this the comparison would also pass if neither call had painted.
  EXPECT_FALSE(AllWhite(wide));
}

TEST_F(BrushPathTest, TinyCanvasesAndIndicesBeyondThePoints) {
  for (int s : {1, 2}) {
    Bitmap canvas = FlatPicture(s, s, Grey(10));
    DrawBrushAlongPath(canvas, {Point(0, 0), Point(5, 5)}, 7, 10, clWhite, clWhite);
    EXPECT_EQ(canvas.Width(), s);
  }
}

}  // namespace
}  // namespace quill
