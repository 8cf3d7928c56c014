/*
 * Checks rectangles turned about their centre by an angle in degrees: their rounded corners, their
 * bounding box, the pixels painted and the SVG text written for them. Fixed tables hold worked
 * results, while a sweep over many angles recomputes the box from sine and cosine. Corners and box
 * are rounded separately, so the two can disagree by a pixel. The SVG append tests run through
 * shared state: the opacity comes from TrackBar3 and the text lands at the end of SVGMemo, so both
 * are set up before the call.
 */
#include "effects/drawing/angled_rect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <locale>
#include <sstream>
#include <vector>

#include "support/recording_host.h"
#include "tests/effects/drawing/drawing_fixtures.h"

namespace quill {
namespace {

using namespace test;

// Corners start at the unturned rectangle's top left and go clockwise on screen, keeping that
// order after the turn. At 90 degrees the first corner is therefore the top right one, (52, 15).
struct RectCase {
  const char* why;
  double cx, cy, w, h, deg;
  std::array<TPoint, 4> corners;
  int left, top, right, bottom;
};

bool operator==(const TPoint& a, const TPoint& b) { return a.X == b.X && a.Y == b.Y; }

// The 30 degree row, worked: the half sizes 20 and 5 give a first corner x of 100 - 17.32 + 2.5 =
// 85.18, so 85, and y of 100 - 10 - 4.33 = 85.67, so 86. The box height is 8.66 + 20 = 28.66,
// rounded to 29 and halved to 14, hence 86 to 114.
const RectCase kRectCases[] = {
    {"angle 0", 50, 20, 10, 4, 0, {{{45, 18}, {55, 18}, {55, 22}, {45, 22}}}, 45, 18, 55, 22},
    {"quarter turn clockwise", 50, 20, 10, 4, 90, {{{52, 15}, {52, 25}, {48, 25}, {48, 15}}}, 48, 15, 52, 25},
    {"halves round to even", 10, 10, 6, 2, 0, {{{7, 9}, {13, 9}, {13, 11}, {7, 11}}}, 7, 9, 13, 11},
    // Corners at 7.5 and 12.5 round to 8 and 12; the box width 5 halves to 2.
    {"odd width", 10, 10, 5, 2, 0, {{{8, 9}, {12, 9}, {12, 11}, {8, 11}}}, 8, 9, 12, 11},
    {"30 degrees", 100, 100, 40, 10, 30, {{{85, 86}, {120, 106}, {115, 114}, {80, 94}}}, 80, 86, 120, 114},
    // A corner may lie one pixel outside the box: corners at +-6, box -5..5.
    {"square at 45 degrees", 0, 0, 8, 8, 45, {{{0, -6}, {6, 0}, {0, 6}, {-6, 0}}}, -5, -5, 5, 5},
};

TEST(AngledRect, CornersAndBox) {
  RuntimeFixtureGuard guard;
  for (const RectCase& c : kRectCases) {
    const std::array<TPoint, 4> p = AngledRectCorners(c.cx, c.cy, c.w, c.h, c.deg);
    for (int i = 0; i < 4; ++i)
      EXPECT_TRUE(p[static_cast<size_t>(i)] == c.corners[static_cast<size_t>(i)])
          << c.why << " P" << i + 1 << " = " << p[static_cast<size_t>(i)].X << "," << p[static_cast<size_t>(i)].Y;
    Bitmap bmp(200, 200);
    int l = 0, t = 0, r = 0, b = 0;
    DrawAngledRect(c.cx, c.cy, c.w, c.h, c.deg, bmp, clRed, l, t, r, b);
    EXPECT_EQ(l, c.left) << c.why;
    EXPECT_EQ(t, c.top) << c.why;
    EXPECT_EQ(r, c.right) << c.why;
    EXPECT_EQ(b, c.bottom) << c.why;
  }
}

// The box of every whole-degree turn (looked up) and of other turns (worked
// out at the call) is the turned rectangle's, as its description gives it.
TEST(AngledRect, BoxOfEveryTurn) {
  const double sizes[][2] = {{10, 4}, {1, 1}, {37, 91}, {512, 3}, {200.5, 71.25}};
  std::vector<double> turns;
  for (int d = 0; d < 360; ++d) turns.push_back(d);
  // A negative angle, a full turn and more than a full turn must give the same box as the
  // equivalent angle within 0 to 360.
  for (double d : {-30.0, 360.0, 390.0, 12.5, 359.75}) turns.push_back(d);
  for (double deg : turns)
    for (const auto& size : sizes) {
      const double r = deg * 3.141592653589793 / 180.0;
      const double w = size[0], h = size[1];
      // The turned extent is rounded to a whole number first and halved afterwards; doing it the
      // other way round would shift some edges by a pixel.
      const int bw = static_cast<int>(std::nearbyint(h * std::fabs(std::sin(r)) + w * std::fabs(std::cos(r))));
      const int bh = static_cast<int>(std::nearbyint(h * std::fabs(std::cos(r)) + w * std::fabs(std::sin(r))));
      int l = 0, t = 0, rt = 0, b = 0;
      // Both centre coordinates end in .5 to pin rounding to even: 40.5 goes down to 40 and 41.5
      // goes up to 42. Integer halving then drops the odd pixel, so a 1 x 1 rectangle at angle 0
      // gets a box of zero width and height.
      AngledRectBox(40.5, 41.5, w, h, deg, l, t, rt, b);
      ASSERT_EQ(l, 40 - bw / 2) << deg << " " << w << " x " << h;
      ASSERT_EQ(rt, 40 + bw / 2) << deg << " " << w << " x " << h;
      ASSERT_EQ(t, 42 - bh / 2) << deg << " " << w << " x " << h;
      ASSERT_EQ(b, 42 + bh / 2) << deg << " " << w << " x " << h;
    }
}

TEST(AngledRect, PaintsTheStrokeAndLeavesTheCanvasColoursSet) {
  RuntimeFixtureGuard guard;
  Bitmap bmp(120, 60);
  const TColor colour = RGB(200, 100, 50);
  int l, t, r, b;
  DrawAngledRect(50, 20, 10, 4, 0, bmp, colour, l, t, r, b);
  EXPECT_EQ(bmp.Pixel(50, 20), colour);
  // The box runs from (45, 18) to (55, 22), so this point lies just inside its top left corner.
  EXPECT_EQ(bmp.Pixel(46, 19), colour);
  EXPECT_EQ(bmp.Pixel(30, 20), clWhite);
  EXPECT_EQ(bmp.Pixel(50, 30), clWhite);
  EXPECT_EQ(bmp.CanvasSettings().Pen.Color, colour);
  EXPECT_EQ(bmp.CanvasSettings().Brush.Color, colour);
  // Corners outside the bitmap are clipped, the box is not.
  DrawAngledRect(2, 2, 20, 20, 10, bmp, colour, l, t, r, b);
  // The 20 x 20 square turned by 10 degrees is 23.17 wide, rounded to 23 and halved to 11, so the
  // left edge is 2 - 11 = -9.
  EXPECT_LT(l, 0);
  EXPECT_LT(t, 0);
  EXPECT_EQ(bmp.Pixel(0, 0), colour);
}

TEST(AngledRect, OutlinedRectangleUsesIntegerHalfSizes) {
  RuntimeFixtureGuard guard;
  struct Case {
    const char* why;
    int cx, cy, w, h;
    double deg;
    int left, top, right, bottom;
  };
  const Case cases[] = {
      {"even sizes", 30, 30, 10, 6, 0, 25, 27, 35, 33},
      // (-5) div 2 = -2 and 5 div 2 = 2: one pixel narrower than asked.
      {"odd width", 30, 30, 5, 6, 0, 28, 27, 32, 33},
      {"quarter turn", 30, 30, 10, 6, 90, 27, 25, 33, 35},
  };
  for (const Case& c : cases) {
    Bitmap bmp(60, 60);
    int l, t, r, b;
    DrawAngledRectOutlined(c.cx, c.cy, c.w, c.h, c.deg, bmp, clBlue, clLime, l, t, r, b);
    EXPECT_EQ(l, c.left) << c.why;
    EXPECT_EQ(t, c.top) << c.why;
    EXPECT_EQ(r, c.right) << c.why;
    EXPECT_EQ(b, c.bottom) << c.why;
    EXPECT_EQ(bmp.Pixel(c.cx, c.cy), clLime) << c.why;
    // At 0 and 90 degrees the box's top left is also a corner of the outline, so it shows the
    // first colour, while the centre shows the second, the fill.
    EXPECT_EQ(bmp.Pixel(c.left, c.top), clBlue) << c.why;
  }
}

TEST(SvgPolygon, LineForAKnownRectangleIsExact) {
  RuntimeFixtureGuard guard;
  rt::Form4.TrackBar3.SetPositionSilently(127);
  rt::Form1.SVGMemo = {"<svg>"};
  const Bitmap bmp(4, 4);
  // The line takes its fill from the last colour; the black passed before it does not appear in
  // the text.
  AppendSvgPolygon(50, 20, 10, 4, 0, bmp, clBlack, RGB(200, 100, 50));
  ASSERT_EQ(rt::Form1.SVGMemo.size(), 2u);
  EXPECT_EQ(rt::Form1.SVGMemo[0], "<svg>");
  EXPECT_EQ(rt::Form1.SVGMemo[1],
            "<polygon points=\"45,18,55,18,55,22,45,22\" style=\"fill:rgb(200,100,50)\" fill-opacity=\"0.5\" />");
  // Negative corners keep their minus sign.
  AppendSvgPolygon(0, 0, 8, 8, 45, bmp, clBlack, RGB(1, 2, 3));
  EXPECT_EQ(rt::Form1.SVGMemo[2],
            "<polygon points=\"0,-6,6,0,0,6,-6,0\" style=\"fill:rgb(1,2,3)\" fill-opacity=\"0.5\" />");
}

TEST(SvgPolygon, OpacityFromTheSlider) {
  RuntimeFixtureGuard guard;
  struct Case {
    int position;
    const char* text;
  };
  // The expected texts follow 1 - position / 255 rounded to two decimals without trailing zeros:
  // 200 gives 0.2157, written 0.22, and 127 gives 0.50196, written 0.5.
  const Case cases[] = {{0, "1"}, {127, "0.5"}, {200, "0.22"}, {255, "0"}, {64, "0.75"}, {250, "0.02"}};
  for (const Case& c : cases) {
    rt::Form4.TrackBar3.SetPositionSilently(c.position);
    rt::Form1.SVGMemo.clear();
    AppendSvgPolygon(50, 20, 10, 4, 0, Bitmap(), clBlack, clWhite);
    ASSERT_EQ(rt::Form1.SVGMemo.size(), 1u);
    const std::string expected = std::string("fill-opacity=\"") + c.text + "\" />";
    const std::string& line = rt::Form1.SVGMemo[0];
    // Only the end of the line is compared. If the line were shorter than the expected text, the
    // subtraction would wrap and substr would throw.
    EXPECT_EQ(line.substr(line.size() - expected.size()), expected) << c.position;
  }
}

// A locale whose decimal separator is a comma and which groups thousands.
struct CommaPunct : std::numpunct<char> {
  char do_decimal_point() const override { return ','; }
  char do_thousands_sep() const override { return '.'; }
  std::string do_grouping() const override { return "\3"; }
};

TEST(SvgPolygon, LocaleDoesNotChangeTheNumbers) {
  RuntimeFixtureGuard guard;
  rt::Form4.TrackBar3.SetPositionSilently(200);
  // The new locale owns the facet and deletes it with its last reference, so there is no delete
  // here.
  const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new CommaPunct));
  // A stream takes the global locale when it is constructed, so the probe has to be created after
  // the switch.
  std::ostringstream probe;
  probe << 0.5 << " " << 1500;
  // The x of 1500.2 gives four-digit corners, which a locale-dependent conversion would write as
  // 1.495.
  const std::string line = SvgPolygonLine(1500.2, 20, 10, 4, 0, RGB(200, 100, 50), SvgFillOpacity(200));
  // The old locale goes back before the checks, because a failing ASSERT_EQ returns at once and
  // would leave the comma locale in force for later tests.
  std::locale::global(previous);
  ASSERT_EQ(probe.str(), "0,5 1.500");  // the locale is really in force
  EXPECT_EQ(line, "<polygon points=\"1495,18,1505,18,1505,22,1495,22\" style=\"fill:rgb(200,100,50)\" "
                  "fill-opacity=\"0.22\" />");
}

}  // namespace
}  // namespace quill
