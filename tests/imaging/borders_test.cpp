#include "imaging/borders.h"

#include <gtest/gtest.h>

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
    const char* why;
  };
  const Case cases[] = {
      {9, 7, 1, "one line: the border takes its neighbour"},
      {12, 10, 3, "three lines mirrored across the third"},
      {6, 9, 3, "too narrow for three: columns stay, rows mirror"},
      {5, 5, 2, "2 lines + 1 is just enough"},
      {4, 4, 2, "too small both ways: nothing changes"},
      {8, 8, 0, "no lines: nothing changes"},
  };
  for (const Case& c : cases) {
    auto from = [&](int i, int n) {
      if (c.lines <= 0 || n <= 2 * c.lines) return i;
      if (i < c.lines) return 2 * c.lines - 1 - i;
      if (i >= n - c.lines) return n - 2 * c.lines + (n - 1 - i);
      return i;
    };
    Bitmap b = Numbered(c.w, c.h);
    MirrorBorderFromInside(b, c.lines);
    for (int y = 0; y < c.h; ++y)
      for (int x = 0; x < c.w; ++x)
        ASSERT_EQ(b.Pixel(x, y), RGB(from(x, c.w), from(y, c.h), 7)) << c.why << " at " << x << "," << y;
  }
  Bitmap empty;
  MirrorBorderFromInside(empty, 2);
  EXPECT_TRUE(empty.Empty());
}

}  // namespace
}  // namespace quill
