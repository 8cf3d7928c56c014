#include "imaging/borders.h"

#include <gtest/gtest.h>

#include <algorithm>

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

}  // namespace
}  // namespace quill
