// Polygon fill and outline against a plain per-pixel reference, on many random
// shapes: small turned rectangles, general polygons, shapes reaching off the
// picture and degenerate ones. A hash over the same drawings, wide pens
// included, pins every byte the canvas writes. The coverage of a
// four-cornered polygon, worked out without painting, is the canvas's
// painting of it.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <random>
#include <vector>

#include "imaging/canvas.h"
#include "imaging/polygon_coverage.h"
#include "tests/support/effect_fixtures.h"
#include "tests/support/recording_host.h"

namespace quill {
namespace {

constexpr int kWidth = 37, kHeight = 29;
constexpr TColor kBrush = RGB(200, 30, 60), kPen = RGB(10, 220, 90);

// Writes one pixel the way the canvas's shapes do: colour, alpha 0.
void Put(Bitmap& b, int x, int y, TColor c) {
  if (x < 0 || y < 0 || x >= b.Width() || y >= b.Height()) return;
  uint8_t* p = b.ScanLine(y) + static_cast<size_t>(x) * b.BytesPerPixel();
  p[0] = static_cast<uint8_t>(GetBValue(c));
  p[1] = static_cast<uint8_t>(GetGValue(c));
  p[2] = static_cast<uint8_t>(GetRValue(c));
  if (b.BytesPerPixel() == 4) p[3] = 0;
}

// Even-odd fill, one pixel at a time: pixel x of row y is in when an odd
// number of the edges crossing the row (upper end in, lower end out) cross
// it at or left of x, a crossing at c counting from column ceil(c).
void ReferenceFill(Bitmap& b, const std::vector<TPoint>& pts, TColor c) {
  const size_t n = pts.size();
  if (n < 3) return;
  for (int y = 0; y < b.Height(); ++y) {
    for (int x = 0; x < b.Width(); ++x) {
      int count = 0;
      for (size_t i = 0; i < n; ++i) {
        const TPoint& p = pts[i];
        const TPoint& q = pts[(i + 1) % n];
        if (p.Y == q.Y) continue;
        const double yc = y, ya = p.Y, yb = q.Y;
        if (!((yc >= ya && yc < yb) || (yc >= yb && yc < ya))) continue;
        const double xc = p.X + (yc - ya) * (static_cast<double>(q.X) - p.X) / (yb - ya);
        count += std::ceil(xc) <= x;
      }
      if (count % 2 == 1) Put(b, x, y, c);
    }
  }
}

// A one-pixel pen line without its end point: at major step t the minor
// coordinate moves by t * dMinor / dMajor rounded half up.
void ReferenceLine(Bitmap& b, TPoint a, TPoint e, TColor c) {
  const int64_t dx = static_cast<int64_t>(e.X) - a.X, dy = static_cast<int64_t>(e.Y) - a.Y;
  const bool xMajor = std::llabs(dx) >= std::llabs(dy);
  const int64_t M = std::llabs(xMajor ? dx : dy), m = std::llabs(xMajor ? dy : dx);
  const int64_t sM = (xMajor ? dx : dy) < 0 ? -1 : 1, sm = (xMajor ? dy : dx) < 0 ? -1 : 1;
  // Only the steps whose major coordinate lies on the picture, so that lines
  // far across it stay quick to walk.
  const int64_t major0 = xMajor ? a.X : a.Y, extent = xMajor ? b.Width() : b.Height();
  const int64_t first = std::max<int64_t>(0, sM > 0 ? -major0 : major0 - extent + 1);
  const int64_t last = std::min<int64_t>(M, sM > 0 ? extent - major0 : major0 + 1);
  for (int64_t t = first; t < last; ++t) {
    const int64_t major = major0 + sM * t;
    const int64_t minor = (xMajor ? a.Y : a.X) + sm * ((2 * t * m + M) / (2 * M));
    const int64_t x = xMajor ? major : minor, y = xMajor ? minor : major;
    if (x >= 0 && y >= 0 && x < b.Width() && y < b.Height()) Put(b, static_cast<int>(x), static_cast<int>(y), c);
  }
}

void ReferencePolygon(Bitmap& b, const std::vector<TPoint>& pts, bool fill, bool outline) {
  if (fill) ReferenceFill(b, pts, kBrush);
  if (!outline || pts.size() < 2) return;
  for (size_t i = 0; i < pts.size(); ++i) ReferenceLine(b, pts[i], pts[(i + 1) % pts.size()], kPen);
}

// The test shapes, fixed by the seed.
std::vector<std::vector<TPoint>> Shapes() {
  std::mt19937 gen(20261216u);
  auto Uniform = [&gen](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(gen); };
  std::vector<std::vector<TPoint>> shapes;
  // Small turned rectangles, corners rounded half to even, some off the picture.
  for (int k = 0; k < 300; ++k) {
    const double cx = Uniform(-6, kWidth + 6) + Uniform(0, 3) * 0.25, cy = Uniform(-6, kHeight + 6) + Uniform(0, 1) * 0.5;
    const double w = Uniform(1, 14), h = Uniform(1, 9), a = Uniform(0, 359) * 3.141592653589793 / 180;
    const double c = std::cos(a), s = std::sin(a);
    std::vector<TPoint> p;
    for (const auto& o : {std::pair{-w, -h}, std::pair{w, -h}, std::pair{w, h}, std::pair{-w, h}}) {
      const double dx = o.first / 2, dy = o.second / 2;
      p.push_back(Point(static_cast<int>(std::nearbyint(cx + dx * c - dy * s)),
                        static_cast<int>(std::nearbyint(cy + dy * c + dx * s))));
    }
    shapes.push_back(p);
  }
  // General polygons, self-crossing ones among them.
  for (int k = 0; k < 150; ++k) {
    std::vector<TPoint> p(static_cast<size_t>(Uniform(3, 7)));
    for (TPoint& q : p) q = Point(Uniform(-15, kWidth + 15), Uniform(-15, kHeight + 15));
    shapes.push_back(p);
  }
  // Degenerate ones: repeated points, collinear points, flat and thin shapes.
  for (int k = 0; k < 60; ++k) {
    const int x = Uniform(-3, kWidth + 3), y = Uniform(-3, kHeight + 3), d = Uniform(-12, 12), e = Uniform(-12, 12);
    switch (k % 6) {
      case 0: shapes.push_back({Point(x, y)}); break;
      case 1: shapes.push_back({Point(x, y), Point(x + d, y + e)}); break;
      case 2: shapes.push_back({Point(x, y), Point(x, y), Point(x, y), Point(x, y)}); break;
      case 3: shapes.push_back({Point(x, y), Point(x + d, y + e), Point(x + 2 * d, y + 2 * e)}); break;
      case 4: shapes.push_back({Point(x, y), Point(x + d, y), Point(x + d, y + 1), Point(x, y + 1)}); break;
      default: shapes.push_back({Point(x, y), Point(x + d, y + e), Point(x + d, y + e), Point(x, y + 1)}); break;
    }
  }
  // Far off the picture: long edges crossing it, and shapes wholly outside.
  shapes.push_back({Point(-100000, -5), Point(100000, 3), Point(-7, 100000)});
  shapes.push_back({Point(-1000000000, 2), Point(1000000000, -1000000000), Point(1000000000, 20), Point(5, 1000000000)});
  shapes.push_back({Point(50, 50), Point(90, 60), Point(70, 95)});
  shapes.push_back({Point(-50, -40), Point(-10, -45), Point(-20, -1)});
  return shapes;
}

// Polygons of many points, some far past the picture.
std::vector<std::vector<TPoint>> ManyPointShapes() {
  std::mt19937 gen(1612u);
  auto Uniform = [&gen](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(gen); };
  std::vector<std::vector<TPoint>> shapes;
  for (int k = 0; k < 60; ++k) {
    const int reach = k % 10 == 9 ? 3000000 : 12;
    std::vector<TPoint> p(static_cast<size_t>(Uniform(9, 17)));
    for (TPoint& q : p) q = Point(Uniform(-reach, kWidth + reach), Uniform(-reach, kHeight + reach));
    shapes.push_back(p);
  }
  return shapes;
}

Bitmap Background(PixelFormat format) {
  Bitmap b(kWidth, kHeight, format);
  const Bitmap picture = test::MakeTestPicture(kWidth, kHeight, 7);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) b.SetPixel(x, y, picture.Pixel(x, y));
  return b;
}

struct Mode {
  bool fill, outline;
};
constexpr Mode kModes[] = {{true, true}, {true, false}, {false, true}};

void Prepare(Canvas& c, Mode m, int penWidth) {
  c.Brush().Color = kBrush;
  c.Brush().Style = m.fill ? BrushStyle::bsSolid : BrushStyle::bsClear;
  c.Pen().Color = kPen;
  c.Pen().Style = m.outline ? PenStyle::psSolid : PenStyle::psClear;
  c.Pen().Width = penWidth;
}

TEST(CanvasPolygonReference, FillAndThinOutlineMatchAPerPixelReference) {
  std::vector<std::vector<TPoint>> shapes = Shapes();
  for (std::vector<TPoint>& p : ManyPointShapes()) shapes.push_back(std::move(p));
  for (PixelFormat format : {PixelFormat::pf24bit, PixelFormat::pf32bit}) {
    const Bitmap background = Background(format);
    for (const Mode m : kModes) {
      for (size_t k = 0; k < shapes.size(); ++k) {
        Bitmap got = background, want = background;
        Canvas c(got);
        Prepare(c, m, 1);
        c.Polygon(shapes[k]);
        ReferencePolygon(want, shapes[k], m.fill, m.outline);
        ASSERT_TRUE(test::SamePixels(got, want))
            << "shape " << k << " fill " << m.fill << " outline " << m.outline << " bpp " << got.BytesPerPixel();
      }
    }
  }
}

// All the shapes over one another, pen widths 1 to 4 in turn, every mode.
TEST(CanvasPolygonReference, LayeredShapesWithWidePensKeepTheirHash) {
  const std::vector<std::vector<TPoint>> shapes = Shapes();
  struct Case {
    PixelFormat format;
    const char* hash;
  };
  const Case cases[] = {{PixelFormat::pf24bit, "10878f0200eecbbb"}, {PixelFormat::pf32bit, "e515f2460a65acc1"}};
  for (const Case& cs : cases) {
    Bitmap b = Background(cs.format);
    Canvas c(b);
    for (size_t k = 0; k < shapes.size(); ++k) {
      Prepare(c, kModes[k % 3], 1 + static_cast<int>(k / 3 % 4));
      c.Polygon(shapes[k]);
    }
    EXPECT_EQ(test::HashText(b), cs.hash) << "bpp " << b.BytesPerPixel();
  }
}

// The runs of `runs` are the rows of the mask of `mask`: on each row of
// the area the mask holds 1 exactly inside the row's run.
void ExpectRunsOfMask(const PolygonCoverage& runs, const PolygonCoverage& mask, size_t k) {
  const TRect& a = mask.area;
  ASSERT_TRUE(runs.runsOnly) << "quad " << k;
  ASSERT_TRUE(runs.area.Left == a.Left && runs.area.Top == a.Top && runs.area.Right == a.Right &&
              runs.area.Bottom == a.Bottom)
      << "quad " << k;
  for (int py = a.Top; py < a.Bottom; ++py) {
    int first = 0, last = 0;
    runs.RunOf(py, a.Left, a.Right, first, last);
    for (int px = a.Left; px < a.Right; ++px)
      ASSERT_EQ(*mask.At(px, py), px >= first && px < last ? 1 : 0) << "quad " << k << " at " << px << "," << py;
  }
}

// Every four-cornered test shape within reach of the picture, and random
// ones of every size on it, each with a box of its own beside, inside or
// around it: the mask holds 1 exactly where the canvas paints the polygon
// with its brush and a one-pixel pen, over the corners' bounds and the box
// cut to the picture, and 0 in the bytes past each row of the area.
TEST(PolygonCoverage, CoversWhatTheCanvasPaints) {
  std::vector<std::array<TPoint, 4>> quads;
  for (const std::vector<TPoint>& p : Shapes()) {
    const bool near =
        std::all_of(p.begin(), p.end(), [](const TPoint& q) { return std::abs(q.X) < 1000 && std::abs(q.Y) < 1000; });
    if (p.size() == 4 && near) quads.push_back({p[0], p[1], p[2], p[3]});
  }
  // Long edges across the picture, whose steps' quotients reach past 2^32.
  quads.push_back({Point(-60000, -36000), Point(60000, 36010), Point(61000, -35000), Point(-59000, 36500)});
  quads.push_back({Point(-3, -70000), Point(20, 70000), Point(90000, 15), Point(-80000, 9)});
  quads.push_back({Point(50000, 40000), Point(-50000, -40003), Point(5, 50000), Point(30, -50000)});
  std::mt19937 gen(1712u);
  auto Uniform = [&gen](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(gen); };
  for (int k = 0; k < 200; ++k) {
    std::array<TPoint, 4> q;
    for (TPoint& c : q) c = Point(Uniform(0, kWidth - 1), Uniform(0, kHeight - 1));
    quads.push_back(q);
  }
  const Bitmap white = [] {
    Bitmap b(kWidth, kHeight, PixelFormat::pf24bit);
    b.Fill(clWhite);
    return b;
  }();
  PolygonCoverage cover;
  for (size_t k = 0; k < quads.size(); ++k) {
    const std::array<TPoint, 4>& q = quads[k];
    Bitmap painted = white;
    Canvas c(painted);
    c.Brush().Color = c.Pen().Color = clBlack;
    c.Polygon(q.data(), q.size());
    const int x = Uniform(-5, kWidth), y = Uniform(-5, kHeight);
    const TRect box = Rect(x, y, x + Uniform(0, 12), y + Uniform(0, 12));
    cover.Cover(q, box, kWidth, kHeight);
    int x0 = box.Left, y0 = box.Top, x1 = box.Right, y1 = box.Bottom;
    for (const TPoint& p : q) {
      x0 = std::min(x0, p.X), y0 = std::min(y0, p.Y), x1 = std::max(x1, p.X + 1), y1 = std::max(y1, p.Y + 1);
    }
    const TRect want = Rect(std::max(x0, 0), std::max(y0, 0), std::min(x1, kWidth), std::min(y1, kHeight));
    const TRect& a = cover.area;
    if (want.Left >= want.Right || want.Top >= want.Bottom) {
      EXPECT_TRUE(a.Left == a.Right || a.Top == a.Bottom) << "quad " << k;
      EXPECT_TRUE(test::SamePixels(painted, white)) << "quad " << k;
      continue;
    }
    ASSERT_TRUE(a.Left == want.Left && a.Top == want.Top && a.Right == want.Right && a.Bottom == want.Bottom)
        << "quad " << k;
    ASSERT_EQ(cover.stride, a.Right - a.Left + 8) << "quad " << k;
    for (int py = 0; py < kHeight; ++py) {
      for (int px = 0; px < kWidth; ++px) {
        const bool paints = painted.ScanLine(py)[px * 3] == 0;
        const bool inArea = px >= a.Left && px < a.Right && py >= a.Top && py < a.Bottom;
        if (!inArea) {
          ASSERT_FALSE(paints) << "quad " << k << " at " << px << "," << py;
          continue;
        }
        ASSERT_EQ(*cover.At(px, py), paints ? 1 : 0) << "quad " << k << " at " << px << "," << py;
      }
    }
    for (int py = a.Top; py < a.Bottom; ++py)
      for (int i = 0; i < 8; ++i) ASSERT_EQ(cover.At(a.Right, py)[i], 0) << "quad " << k << " row " << py;
    // Where the runs can be worked out, they are the mask's row by row.
    PolygonCoverage runs;
    if (runs.CoverRuns(q, box, kWidth, kHeight)) ExpectRunsOfMask(runs, cover, k);
  }
}

// Turned rectangles of every size and turn, cut by the picture's edges as
// painting 4's strokes are: each row's pixels are nearly always one run,
// and then the runs, and the mask made from them, are the mask's.
TEST(PolygonCoverage, TurnedRectanglesAsRuns) {
  constexpr int W = 90, H = 70;
  std::mt19937 gen(4711u);
  auto Uniform = [&gen](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(gen); };
  int asRuns = 0, tried = 0;
  PolygonCoverage mask, runs;
  for (int k = 0; k < 4000; ++k) {
    const double cx = Uniform(-10, W + 10), cy = Uniform(-10, H + 10);
    const double w = Uniform(1, 60), h = Uniform(1, 60), r = Uniform(0, 359) * 3.141592653589793 / 180.0;
    const double ux = std::cos(r), uy = std::sin(r);
    std::array<TPoint, 4> q;
    const double sx[] = {-1, 1, 1, -1}, sy[] = {-1, -1, 1, 1};
    for (int i = 0; i < 4; ++i) {
      const double px = sx[i] * w / 2, py = sy[i] * h / 2;
      q[static_cast<size_t>(i)] = Point(static_cast<int>(std::nearbyint(cx + px * ux - py * uy)),
                                        static_cast<int>(std::nearbyint(cy + px * uy + py * ux)));
    }
    const int bw = Uniform(0, 70), bh = Uniform(0, 70);
    const TRect box = Rect(static_cast<int>(cx) - bw / 2, static_cast<int>(cy) - bh / 2, static_cast<int>(cx) + bw / 2,
                           static_cast<int>(cy) + bh / 2);
    mask.Cover(q, box, W, H);
    ++tried;
    if (!runs.CoverRuns(q, box, W, H)) continue;
    ++asRuns;
    ExpectRunsOfMask(runs, mask, k);
    runs.MaskFromRuns();
    if (mask.area.Right > mask.area.Left && mask.area.Bottom > mask.area.Top) {
      ASSERT_EQ(runs.mask, mask.mask) << "rectangle " << k;
    }
  }
  EXPECT_GE(asRuns, tried * 99 / 100) << asRuns << " of " << tried;
}

}  // namespace
}  // namespace quill
