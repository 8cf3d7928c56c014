#include "imaging/borders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "support/recording_host.h"

namespace quill {
namespace {

// A picture whose pixel (x, y) holds x in red and y in green.
Bitmap Numbered(int w, int h) {
  Bitmap b(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b.SetPixel(x, y, RGB(x, y, 7));
  return b;
}

TEST(MirrorBorderFromInside, OuterLinesMirrorTheLinesInside) {
  struct Case {
    int w, h, lines;
    BorderSides sides;
    const char* why;
  };
  const Case cases[] = {
      {9, 7, 1, BorderSides::All, "one line: the border takes its neighbour"},
      {12, 10, 3, BorderSides::All, "three lines mirrored across the third"},
      {6, 9, 3, BorderSides::All, "too narrow for three: columns stay, rows mirror"},
      {5, 5, 2, BorderSides::All, "2 lines + 1 is just enough"},
      {4, 4, 2, BorderSides::All, "too small both ways: nothing changes"},
      {8, 8, 0, BorderSides::All, "no lines: nothing changes"},
      {9, 7, 2, BorderSides::RightAndBottom, "the last two lines only"},
  };
  for (const Case& c : cases) {
    auto from = [&](int i, int n) {
      if (c.lines <= 0 || n <= 2 * c.lines) return i;
      if (i < c.lines) return c.sides == BorderSides::All ? 2 * c.lines - 1 - i : i;
      if (i >= n - c.lines) return n - 2 * c.lines + (n - 1 - i);
      return i;
    };
    Bitmap b = Numbered(c.w, c.h);
    MirrorBorderFromInside(b, c.lines, c.sides);
    for (int y = 0; y < c.h; ++y)
      for (int x = 0; x < c.w; ++x)
        ASSERT_EQ(b.Pixel(x, y), RGB(from(x, c.w), from(y, c.h), 7)) << c.why << " at " << x << "," << y;
  }
  Bitmap empty;
  MirrorBorderFromInside(empty, 2);
  EXPECT_TRUE(empty.Empty());
}

TEST(MirrorBorderFromInside, LinesThatMirrorFitTheSmallerDirection) {
  const struct {
    int w, h, lines, fit;
  } cases[] = {{40, 30, 6, 6}, {12, 10, 6, 4}, {10, 40, 6, 4}, {13, 13, 6, 6}, {3, 8, 6, 1}, {2, 8, 6, 0}, {0, 0, 6, 0}};
  for (const auto& c : cases) {
    Bitmap b(c.w, c.h);
    const int fit = LinesThatMirror(b, c.lines);
    EXPECT_EQ(fit, c.fit) << c.w << " x " << c.h;
    if (fit > 0) {
      EXPECT_GT(std::min(c.w, c.h), 2 * fit);
    }
  }
}

// A grey picture of w x h with the outer `depth` lines of the left side at
// `edge` and a light object of `rows` rows on them from row `from`.
Bitmap Grey(int w, int h, int level, int edge = -1, int depth = 0, int from = 0, int rows = 0, int light = 0) {
  Bitmap b(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      int v = x < depth && edge >= 0 ? edge : level;
      if (x < depth && y >= from && y < from + rows) v = light;
      b.SetPixel(x, y, RGB(v, v, v));
    }
  return b;
}

// The outer four lines take the level just inside them less the
// photograph's own step there; nothing further in moves, and a detail of
// the photograph's own at the side comes in the weaker the broader the reach.
TEST(LevelBorderLines, OuterLinesTakeTheLevelInsideLessThePhotographsStep) {
  const int w = 60, h = 120;
  struct Case {
    const char* why;
    Bitmap photo, painting;
    int reach, row, want;
  };
  const Case cases[] = {
      {"a pale band on a flat photograph goes", Grey(w, h, 128), Grey(w, h, 100, 140, 4), kLevelReachNarrow, 60, 100},
      {"the photograph's own step stays", Grey(w, h, 128, 138, 4), Grey(w, h, 100, 140, 4), kLevelReachNarrow, 60, 110},
      {"a band five deep: the fifth line is inside", Grey(w, h, 128), Grey(w, h, 100, 140, 5), kLevelReachNarrow, 60,
       105},
      {"a light detail at the side, narrow reach", Grey(w, h, 128, -1, 4, 55, 10, 228), Grey(w, h, 100),
       kLevelReachNarrow, 60, 100 + 100 * 10 / 17},
      {"the same detail, broad reach", Grey(w, h, 128, -1, 4, 55, 10, 228), Grey(w, h, 100), kLevelReachBroad, 60,
       100 + 100 * 10 / h},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Bitmap painted = c.painting;
    LevelBorderLines(c.photo, painted, c.reach);
    EXPECT_NEAR(GetRValue(painted.Pixel(0, c.row)), c.want, 1);
    EXPECT_NEAR(GetRValue(painted.Pixel(3, c.row)), c.want, 1);
    for (int y = 4; y < h - 4; ++y)
      for (int x = 4; x < w - 4; ++x) ASSERT_EQ(painted.Pixel(x, y), c.painting.Pixel(x, y)) << x << "," << y;
  }
  // Too small, or unlike the photograph in size: the sides stay.
  for (const auto& [pw, ph, dw, dh] : {std::array<int, 4>{23, 40, 23, 40}, std::array<int, 4>{60, 120, 61, 120}}) {
    Bitmap painted = Grey(dw, dh, 100, 140, 4);
    const Bitmap before = painted;
    LevelBorderLines(Grey(pw, ph, 128), painted, kLevelReachNarrow);
    EXPECT_TRUE(painted.Pixel(0, 10) == before.Pixel(0, 10)) << dw << "x" << dh;
  }
}

}  // namespace
}  // namespace quill
