#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "imaging/canvas.h"

namespace quill {
namespace {

// Counts the pixels of one colour, optionally within a rectangle.
int Count(const Bitmap& b, TColor c, TRect r = Rect(0, 0, 1 << 30, 1 << 30)) {
  int n = 0;
  for (int y = std::max(r.Top, 0); y < std::min(r.Bottom, b.Height()); ++y)
    for (int x = std::max(r.Left, 0); x < std::min(r.Right, b.Width()); ++x) n += b.Pixel(x, y) == c;
  return n;
}

// The bounding box of the pixels that are not `background`; empty if none.
TRect InkBox(const Bitmap& b, TColor background = clWhite) {
  TRect box{1 << 30, 1 << 30, -1, -1};
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x)
      if (b.Pixel(x, y) != background) {
        box.Left = std::min(box.Left, x);
        box.Top = std::min(box.Top, y);
        box.Right = std::max(box.Right, x + 1);
        box.Bottom = std::max(box.Bottom, y + 1);
      }
  if (box.Right < 0) return TRect{};
  return box;
}

void ExpectBox(const TRect& got, const TRect& want) {
  EXPECT_EQ(got.Left, want.Left);
  EXPECT_EQ(got.Top, want.Top);
  EXPECT_EQ(got.Right, want.Right);
  EXPECT_EQ(got.Bottom, want.Bottom);
}

TEST(CanvasFillRect, RightAndBottomExclusiveAndClipped) {
  Bitmap b(8, 6);
  Canvas c(b);
  c.Brush().Color = clRed;
  c.FillRect(Rect(2, 1, 5, 3));
  ExpectBox(InkBox(b), Rect(2, 1, 5, 3));
  EXPECT_EQ(Count(b, clRed), 6);

  Bitmap clipped(8, 6);
  Canvas cc(clipped);
  cc.Brush().Color = clBlue;
  cc.FillRect(Rect(-100, 4, 100, 1000));  // reaches far past every edge
  EXPECT_EQ(Count(clipped, clBlue), 16);
  cc.FillRect(Rect(20, 20, 30, 30));  // wholly outside: nothing
  cc.Brush().Style = BrushStyle::bsClear;
  cc.FillRect(Rect(0, 0, 8, 6));  // clear brush: nothing
  EXPECT_EQ(Count(clipped, clBlue), 16);
}

TEST(CanvasFillRect, ThirtyTwoBitAlphaLeftAtZeroByFillsAndShapes) {
  Bitmap b(3, 3, PixelFormat::pf32bit);
  b.Fill(clWhite);
  Canvas c(b);
  c.Brush().Color = clRed;
  c.FillRect(Rect(0, 0, 2, 2));
  EXPECT_EQ(b.Pixel(1, 1), clRed);
  EXPECT_EQ(b.Alpha(1, 1), 0);
  EXPECT_EQ(b.Alpha(2, 2), 255);
  // Shapes follow the same rule as fills.
  c.Brush().Color = clBlue;
  c.Pen().Color = clBlue;
  c.Polygon({Point(2, 0), Point(2, 2)});
  EXPECT_EQ(b.Pixel(2, 1), clBlue);
  EXPECT_EQ(b.Alpha(2, 1), 0);
  EXPECT_EQ(b.Alpha(2, 2), 0);    // the closing line draws the last vertex
  EXPECT_EQ(b.Alpha(1, 2), 255);  // untouched
}

TEST(CanvasCopyRect, EqualSizeStretchedAndClipped) {
  Bitmap src(2, 2);
  src.SetPixel(0, 0, clRed);
  src.SetPixel(1, 0, clLime);
  src.SetPixel(0, 1, clBlue);
  src.SetPixel(1, 1, clBlack);

  Bitmap d(5, 5);
  Canvas c(d);
  c.CopyRect(Rect(1, 1, 3, 3), src, Rect(0, 0, 2, 2));
  EXPECT_EQ(d.Pixel(1, 1), clRed);
  EXPECT_EQ(d.Pixel(2, 2), clBlack);
  EXPECT_EQ(d.Pixel(3, 3), clWhite);

  Bitmap s4(4, 4);
  Canvas(s4).CopyRect(Rect(0, 0, 4, 4), src, Rect(0, 0, 2, 2));  // nearest neighbour, each pixel 2 x 2
  EXPECT_EQ(s4.Pixel(1, 1), clRed);
  EXPECT_EQ(s4.Pixel(2, 1), clLime);
  EXPECT_EQ(s4.Pixel(1, 2), clBlue);
  EXPECT_EQ(s4.Pixel(3, 3), clBlack);

  Bitmap e(3, 3);
  Canvas(e).CopyRect(Rect(-1, -1, 1, 1), src, Rect(0, 0, 2, 2));  // only the source's bottom-right lands
  EXPECT_EQ(e.Pixel(0, 0), clBlack);
  EXPECT_EQ(Count(e, clWhite), 8);

  Bitmap f(3, 3);
  Canvas(f).CopyRect(Rect(0, 0, 3, 3), src, Rect(1, 1, 4, 4));  // source rectangle past the source: skipped
  EXPECT_EQ(f.Pixel(0, 0), clBlack);
  EXPECT_EQ(Count(f, clWhite), 8);
}

// Unscaled copies and draws between bitmaps of one format, checked pixel by
// pixel against the rule (destination (x, y) takes source (x - d.Left +
// s.Left, y - d.Top + s.Top) where both lie inside their bitmaps) on many
// random rectangles reaching past every edge, 24-bit and 32-bit, and with
// the alpha byte kept on a 32-bit copy.
TEST(CanvasCopyRect, UnscaledCopiesMatchThePixelRule) {
  uint32_t seed = 7;
  auto next = [&seed](int n) {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<int>((seed >> 8) % static_cast<uint32_t>(n));
  };
  for (PixelFormat format : {PixelFormat::pf24bit, PixelFormat::pf32bit}) {
    const int bpp = format == PixelFormat::pf24bit ? 3 : 4;
    Bitmap src(13, 9, format);
    for (int y = 0; y < src.Height(); ++y)
      for (int i = 0; i < src.Width() * bpp; ++i) src.ScanLine(y)[i] = static_cast<uint8_t>(next(256));
    for (int trial = 0; trial < 400; ++trial) {
      Bitmap dst(11, 10, format);
      for (int y = 0; y < dst.Height(); ++y) std::memset(dst.ScanLine(y), 77, static_cast<size_t>(dst.Width()) * bpp);
      Bitmap want = dst;
      const int w = next(18) + 1, h = next(16) + 1;
      const TRect d = Rect(next(26) - 8, next(24) - 8, 0, 0);
      const TRect dr = Rect(d.Left, d.Top, d.Left + w, d.Top + h);
      const TRect sr = Rect(next(26) - 8, next(22) - 8, 0, 0);
      const TRect s = Rect(sr.Left, sr.Top, sr.Left + w, sr.Top + h);
      const bool draw = format == PixelFormat::pf24bit && trial % 2 == 1;
      for (int y = std::max(dr.Top, 0); y < std::min(dr.Bottom, dst.Height()); ++y)
        for (int x = std::max(dr.Left, 0); x < std::min(dr.Right, dst.Width()); ++x) {
          const int sx = x - dr.Left + s.Left, sy = y - dr.Top + s.Top;
          if (sx < 0 || sy < 0 || sx >= src.Width() || sy >= src.Height()) continue;
          std::memcpy(want.ScanLine(y) + x * bpp, src.ScanLine(sy) + sx * bpp, static_cast<size_t>(bpp));
        }
      if (draw) {
        // Draw of a whole 24-bit picture is the same unscaled copy.
        Bitmap piece(w, h, format);
        Canvas(piece).CopyRect(Rect(0, 0, w, h), src, s);
        Bitmap viaPiece = dst;
        Canvas(dst).CopyRect(dr, src, s);
        Canvas(viaPiece).Draw(dr.Left, dr.Top, piece);
        for (int y = 0; y < dst.Height(); ++y)
          for (int x = 0; x < dst.Width(); ++x) {
            const int sx = x - dr.Left + s.Left, sy = y - dr.Top + s.Top;
            // Pixels the piece did not get stay white in it.
            if (sx < 0 || sy < 0 || sx >= src.Width() || sy >= src.Height()) continue;
            ASSERT_EQ(viaPiece.Pixel(x, y), dst.Pixel(x, y)) << "trial " << trial;
          }
      } else {
        Canvas(dst).CopyRect(dr, src, s);
      }
      for (int y = 0; y < dst.Height(); ++y)
        ASSERT_EQ(std::memcmp(dst.ScanLine(y), want.ScanLine(y), static_cast<size_t>(dst.Width()) * bpp), 0)
            << "format " << bpp << ", trial " << trial << ", row " << y;
    }
  }
}

// Draw of a 32-bit premultiplied picture at random places, past every edge,
// onto 24-bit and 32-bit pictures, against "over" worked out per pixel: a
// small picture, and a wide one whose rows are composited eight pixels at a
// time, with colours above their alpha (sums over 255) and colours under
// alpha 0 as some callers leave them.
TEST(CanvasDraw, PremultipliedDrawsMatchThePixelRule) {
  uint32_t seed = 11;
  auto next = [&seed](int n) {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<int>((seed >> 8) % static_cast<uint32_t>(n));
  };
  for (const bool wide : {false, true}) {
    Bitmap stamp(wide ? 37 : 9, wide ? 5 : 7, PixelFormat::pf32bit);
    for (int y = 0; y < stamp.Height(); ++y) {
      uint8_t* p = stamp.ScanLine(y);
      for (int x = 0; x < stamp.Width(); ++x, p += 4) {
        const int pick = next(4);
        const int a = pick == 0 ? 0 : pick == 1 ? 255 : next(256);
        for (int k = 0; k < 3; ++k) p[k] = static_cast<uint8_t>(next(wide ? 256 : a + 1));  // premultiplied
        p[3] = static_cast<uint8_t>(a);
      }
    }
    for (PixelFormat format : {PixelFormat::pf24bit, PixelFormat::pf32bit}) {
      const int bpp = format == PixelFormat::pf24bit ? 3 : 4;
      for (int trial = 0; trial < 200; ++trial) {
        Bitmap dst(wide ? 50 : 12, 10, format);
        for (int y = 0; y < dst.Height(); ++y)
          for (int i = 0; i < dst.Width() * bpp; ++i) dst.ScanLine(y)[i] = static_cast<uint8_t>(next(256));
        Bitmap want = dst;
        const int X = wide ? next(70) - 30 : next(24) - 10, Y = next(20) - 8;
        for (int y = std::max(Y, 0); y < std::min(Y + stamp.Height(), dst.Height()); ++y)
          for (int x = std::max(X, 0); x < std::min(X + stamp.Width(), dst.Width()); ++x) {
            const uint8_t* s = stamp.ScanLine(y - Y) + (x - X) * 4;
            uint8_t* d = want.ScanLine(y) + x * bpp;
            const int a = s[3], inv = 255 - a;
            if (a == 0) continue;
            for (int k = 0; k < 3; ++k) d[k] = static_cast<uint8_t>(a == 255 ? s[k] : std::min(255, s[k] + (d[k] * inv + 127) / 255));
            if (bpp == 4) d[3] = static_cast<uint8_t>(a == 255 ? 255 : std::min(255, a + (d[3] * inv + 127) / 255));
          }
        Canvas(dst).Draw(X, Y, stamp);
        for (int y = 0; y < dst.Height(); ++y)
          ASSERT_EQ(std::memcmp(dst.ScanLine(y), want.ScanLine(y), static_cast<size_t>(dst.Width()) * bpp), 0)
              << "format " << bpp << ", trial " << trial << ", row " << y << (wide ? ", wide" : "");
      }
    }
  }
}

// A tinted draw is the draw of the stamp tinted first: every pixel of alpha
// above 0 takes the colour times its alpha shr 8, the colour of a pixel of
// alpha 0 is never drawn, and the stamp stays as it was; across the wide
// rows' blocks, their ends and every clipped side.
TEST(CanvasDraw, TintedDrawIsTheDrawOfTheTintedStamp) {
  uint32_t seed = 5;
  auto next = [&seed](int n) {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<int>((seed >> 8) % static_cast<uint32_t>(n));
  };
  for (const bool wide : {false, true}) {
    Bitmap stamp(wide ? 41 : 9, 6, PixelFormat::pf32bit);
    for (int y = 0; y < stamp.Height(); ++y) {
      uint8_t* p = stamp.ScanLine(y);
      for (int x = 0; x < stamp.Width() * 4; ++x) p[x] = static_cast<uint8_t>(next(256));
      for (int x = 0; x < stamp.Width(); ++x)
        if (next(4) == 0) p[x * 4 + 3] = next(2) ? 0 : 255;
    }
    const Bitmap untouched = stamp;
    for (PixelFormat format : {PixelFormat::pf24bit, PixelFormat::pf32bit}) {
      const int bpp = format == PixelFormat::pf24bit ? 3 : 4;
      for (int trial = 0; trial < 100; ++trial) {
        const TColor colour = RGB(next(256), next(256), next(256));
        Bitmap tinted = stamp;
        for (int y = 0; y < tinted.Height(); ++y)
          for (int x = 0; x < tinted.Width(); ++x) {
            uint8_t* p = tinted.ScanLine(y) + x * 4;
            if (p[3] == 0) continue;
            p[0] = static_cast<uint8_t>(GetBValue(colour) * p[3] >> 8);
            p[1] = static_cast<uint8_t>(GetGValue(colour) * p[3] >> 8);
            p[2] = static_cast<uint8_t>(GetRValue(colour) * p[3] >> 8);
          }
        Bitmap dst(wide ? 50 : 12, 9, format);
        for (int y = 0; y < dst.Height(); ++y)
          for (int i = 0; i < dst.Width() * bpp; ++i) dst.ScanLine(y)[i] = static_cast<uint8_t>(next(256));
        Bitmap want = dst;
        const int X = wide ? next(70) - 30 : next(24) - 10, Y = next(16) - 6;
        Canvas(want).Draw(X, Y, tinted);
        Canvas(dst).DrawTinted(X, Y, stamp, colour);
        for (int y = 0; y < dst.Height(); ++y)
          ASSERT_EQ(std::memcmp(dst.ScanLine(y), want.ScanLine(y), static_cast<size_t>(dst.Width()) * bpp), 0)
              << "format " << bpp << ", trial " << trial << ", row " << y << (wide ? ", wide" : "");
      }
    }
    for (int y = 0; y < stamp.Height(); ++y)
      ASSERT_EQ(std::memcmp(stamp.ScanLine(y), untouched.ScanLine(y), static_cast<size_t>(stamp.Width()) * 4), 0);
  }
  // A 24-bit source has no alphas to tint by: nothing is drawn.
  Bitmap d(4, 2), flat(2, 2);
  flat.Fill(clBlack);
  Canvas(d).DrawTinted(1, 0, flat, clRed);
  EXPECT_EQ(Count(d, clWhite), 8);
  // A stamp placed at the ends of the range of an int, its far corner past
  // it, lands nowhere (and sums nothing that overflows).
  Bitmap opaque(9, 9, PixelFormat::pf32bit);
  for (int y = 0; y < opaque.Height(); ++y) std::memset(opaque.ScanLine(y), 255, static_cast<size_t>(opaque.Width()) * 4);
  const int far = std::numeric_limits<int>::max() - 3, near = std::numeric_limits<int>::min();
  for (const auto& [X, Y] : {std::pair{far, 0}, std::pair{0, far}, std::pair{far, far}, std::pair{near, 0}}) {
    Canvas(d).DrawTinted(X, Y, opaque, clRed);
    EXPECT_EQ(Count(d, clWhite), 8) << X << ", " << Y;
  }
}

TEST(CanvasCopyRect, OverlappingCopyWithinOneBitmap) {
  Bitmap b(4, 1);
  for (int x = 0; x < 4; ++x) b.SetPixel(x, 0, RGB(x * 10, 0, 0));
  Canvas(b).CopyRect(Rect(1, 0, 4, 1), b, Rect(0, 0, 3, 1));  // shift right by one
  EXPECT_EQ(b.Pixel(1, 0), RGB(0, 0, 0));
  EXPECT_EQ(b.Pixel(2, 0), RGB(10, 0, 0));
  EXPECT_EQ(b.Pixel(3, 0), RGB(20, 0, 0));
}

TEST(CanvasDraw, PremultipliedAlphaOver) {
  Bitmap brush(3, 1, PixelFormat::pf32bit);
  uint8_t* p = brush.ScanLine(0);
  const uint8_t px[3][4] = {{0, 0, 0, 0}, {0, 0, 128, 128}, {10, 20, 30, 255}};  // clear, half red, opaque
  for (int i = 0; i < 3; ++i)
    for (int k = 0; k < 4; ++k) p[i * 4 + k] = px[i][k];

  Bitmap d(4, 2);
  Canvas c(d);
  c.Draw(1, 1, brush);
  EXPECT_EQ(d.Pixel(1, 1), clWhite);
  // red: 128 + 255 * 127 / 255 = 255; green and blue: 0 + 127.
  EXPECT_EQ(d.Pixel(2, 1), RGB(255, 127, 127));
  EXPECT_EQ(d.Pixel(3, 1), RGB(30, 20, 10));
  EXPECT_EQ(Count(d, clWhite), 6);

  Bitmap s(4, 2);
  Canvas(s).StretchDraw(Rect(0, 0, 6, 2), brush);  // doubled across, clipped at 4
  EXPECT_EQ(s.Pixel(0, 0), clWhite);
  EXPECT_EQ(s.Pixel(2, 1), RGB(255, 127, 127));
  EXPECT_EQ(s.Pixel(3, 0), RGB(255, 127, 127));
}

TEST(CanvasPolygon, FillPlusOutlineCoversVerticesInclusive) {
  Bitmap b(10, 8);
  Canvas c(b);
  c.Brush().Color = clRed;
  c.Pen().Color = clBlue;
  c.Polygon({Point(1, 1), Point(6, 1), Point(6, 4), Point(1, 4)});
  ExpectBox(InkBox(b), Rect(1, 1, 7, 5));
  EXPECT_EQ(Count(b, clRed), 4 * 2);       // interior 2..5 x 2..3
  EXPECT_EQ(Count(b, clBlue), 6 * 4 - 8);  // the one-pixel ring

  // Without a pen the fill alone keeps right and bottom edges out.
  Bitmap f(10, 8);
  Canvas cf(f);
  cf.Brush().Color = clRed;
  cf.Pen().Style = PenStyle::psClear;
  cf.Polygon({Point(1, 1), Point(6, 1), Point(6, 4), Point(1, 4)});
  ExpectBox(InkBox(f), Rect(1, 1, 6, 4));
}

TEST(CanvasPolygon, SlopedEdgesMeetTheOutlineWithoutGaps) {
  Bitmap b(40, 40);
  Canvas c(b);
  c.Brush().Color = clRed;
  c.Pen().Color = clBlue;
  c.Polygon({Point(3, 2), Point(36, 11), Point(17, 37), Point(5, 20)});
  // Every row: the painted pixels form one unbroken run.
  for (int y = 0; y < 40; ++y) {
    int first = -1, last = -1, painted = 0;
    for (int x = 0; x < 40; ++x)
      if (b.Pixel(x, y) != clWhite) {
        if (first < 0) first = x;
        last = x;
        ++painted;
      }
    if (first >= 0) {
      EXPECT_EQ(painted, last - first + 1) << "row " << y;
    }
  }
  ExpectBox(InkBox(b), Rect(3, 2, 37, 38));
}

TEST(CanvasPolygon, EvenOddLeavesTheDoubleCoveredCentre) {
  // A pentagram: its inner pentagon is crossed twice and stays unfilled.
  Bitmap b(40, 40);
  Canvas c(b);
  c.Brush().Color = clRed;
  c.Pen().Style = PenStyle::psClear;
  c.Polygon({Point(20, 1), Point(31, 37), Point(1, 14), Point(39, 14), Point(9, 37)});
  EXPECT_EQ(b.Pixel(20, 22), clWhite);  // centre
  EXPECT_EQ(b.Pixel(20, 6), clRed);     // top point
  EXPECT_EQ(b.Pixel(5, 15), clRed);     // left point
}

TEST(CanvasPolygon, FarOutsideCoordinatesClip) {
  Bitmap b(6, 6);
  Canvas c(b);
  c.Brush().Color = clRed;
  c.Pen().Color = clRed;
  c.Polygon({Point(-1000000000, -1000000000), Point(1000000000, -1000000000), Point(1000000000, 3),
             Point(-1000000000, 3)});
  ExpectBox(InkBox(b), Rect(0, 0, 6, 4));
  c.Polygon({Point(100, 100), Point(200, 100), Point(150, 200)});  // wholly outside
  ExpectBox(InkBox(b), Rect(0, 0, 6, 4));
}

TEST(CanvasEllipse, FilledInsideItsBoxSymmetricAndOutlined) {
  Bitmap b(12, 12);
  Canvas c(b);
  c.Brush().Color = clRed;
  c.Pen().Color = clBlue;
  c.Ellipse(1, 1, 11, 9);
  ExpectBox(InkBox(b), Rect(1, 1, 11, 9));
  EXPECT_EQ(b.Pixel(1, 1), clWhite);  // corners of the box stay
  EXPECT_EQ(b.Pixel(10, 8), clWhite);
  EXPECT_EQ(b.Pixel(6, 5), clRed);    // inside
  EXPECT_EQ(b.Pixel(1, 4), clBlue);   // leftmost column is outline
  EXPECT_EQ(b.Pixel(10, 4), clBlue);  // rightmost column inside the box
  for (int y = 1; y < 9; ++y)
    for (int x = 1; x < 11; ++x) {  // symmetric about the box's centre lines
      EXPECT_EQ(b.Pixel(x, y), b.Pixel(11 - x, y)) << x << "," << y;
      EXPECT_EQ(b.Pixel(x, y), b.Pixel(x, 9 - y)) << x << "," << y;
    }
}

TEST(CanvasEllipse, ClearBrushOutlineOnlyAndPenWidth) {
  Bitmap thin(20, 20), wide(20, 20);
  for (Bitmap* b : {&thin, &wide}) {
    Canvas c(*b);
    c.Brush().Style = BrushStyle::bsClear;
    c.Pen().Width = b == &thin ? 1 : 2;
    c.Ellipse(2, 2, 18, 18);
    EXPECT_EQ(b->Pixel(10, 10), clWhite);  // inside untouched
  }
  const int ring1 = Count(thin, clBlack), ring2 = Count(wide, clBlack);
  EXPECT_GT(ring1, 40);
  EXPECT_GT(ring2, ring1 + ring1 / 2);
  // A closed ring: the inside, flood-filled, does not leak out.
  Canvas c(thin);
  c.Brush().Style = BrushStyle::bsSolid;
  c.Brush().Color = clRed;
  c.FloodFill(10, 10, clWhite, FillStyle::fsSurface);
  EXPECT_EQ(thin.Pixel(0, 0), clWhite);
  EXPECT_EQ(thin.Pixel(10, 10), clRed);
}

TEST(CanvasEllipse, TinyReversedAndClippedBoxes) {
  Bitmap b(6, 6);
  Canvas c(b);
  c.Brush().Color = clRed;
  c.Pen().Color = clRed;
  c.Ellipse(2, 2, 3, 3);  // one pixel
  EXPECT_EQ(Count(b, clRed), 1);
  EXPECT_EQ(b.Pixel(2, 2), clRed);
  c.Ellipse(4, 4, 4, 6);  // no width: nothing
  EXPECT_EQ(Count(b, clRed), 1);

  Bitmap r(6, 6);
  Canvas cr(r);
  cr.Brush().Color = clRed;
  cr.Ellipse(5, 5, 1, 1);  // corners given the other way round
  ExpectBox(InkBox(r), Rect(1, 1, 5, 5));

  Bitmap q(6, 6);
  Canvas cq(q);
  cq.Brush().Color = clRed;
  cq.Ellipse(-6, -6, 6, 6);  // a quarter shows
  EXPECT_NE(q.Pixel(0, 0), clWhite);
  EXPECT_EQ(q.Pixel(5, 5), clWhite);
  cq.Ellipse(-2000000000, -2000000000, 2000000000, 2000000000);  // huge: clipped, no overflow
  EXPECT_EQ(Count(q, clWhite), 0);
}

TEST(CanvasRectangle, OutlineInsideTheBoxAndFill) {
  Bitmap b(8, 6);
  Canvas c(b);
  c.Brush().Color = clRed;
  c.Pen().Color = clBlue;
  c.Rectangle(1, 1, 7, 5);
  ExpectBox(InkBox(b), Rect(1, 1, 7, 5));
  EXPECT_EQ(Count(b, clRed), 4 * 2);
  EXPECT_EQ(Count(b, clBlue), 6 * 4 - 8);

  // A box reaching past every edge by the whole int range: its outline is
  // off the bitmap, the fill covers it.
  Bitmap h(5, 5);
  Canvas ch(h);
  ch.Brush().Color = clRed;
  ch.Pen().Color = clBlue;
  ch.Pen().Width = 3;
  ch.Rectangle(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX);
  EXPECT_EQ(Count(h, clRed), 25);
  ch.Ellipse(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX);
  EXPECT_EQ(Count(h, clRed), 25);
}

TEST(CanvasLineTo, LeavesOutTheEndPointAndMovesThePen) {
  Bitmap b(8, 8);
  Canvas c(b);
  c.MoveTo(1, 1);
  c.LineTo(5, 1);
  EXPECT_EQ(Count(b, clBlack), 4);
  EXPECT_EQ(b.Pixel(4, 1), clBlack);
  EXPECT_EQ(b.Pixel(5, 1), clWhite);
  EXPECT_EQ(b.CanvasSettings().PenPos.X, 5);
  c.LineTo(5, 6);  // continues from the end point, which it now draws
  EXPECT_EQ(b.Pixel(5, 1), clBlack);
  EXPECT_EQ(b.Pixel(5, 6), clWhite);
  EXPECT_EQ(Count(b, clBlack), 9);

  // A diagonal: exactly one pixel per step.
  Bitmap d(8, 8);
  Canvas cd(d);
  cd.MoveTo(0, 0);
  cd.LineTo(7, 7);
  EXPECT_EQ(Count(d, clBlack), 7);
  for (int i = 0; i < 7; ++i) EXPECT_EQ(d.Pixel(i, i), clBlack);
}

TEST(CanvasLineTo, PenWidthAndFarOutsideEnds) {
  Bitmap b(12, 12);
  Canvas c(b);
  c.Pen().Width = 3;
  c.MoveTo(2, 6);
  c.LineTo(10, 6);
  EXPECT_EQ(b.Pixel(5, 5), clBlack);
  EXPECT_EQ(b.Pixel(5, 6), clBlack);
  EXPECT_EQ(b.Pixel(5, 7), clBlack);
  EXPECT_EQ(b.Pixel(5, 4), clWhite);
  EXPECT_EQ(b.Pixel(5, 8), clWhite);

  Bitmap f(12, 12);
  Canvas cf(f);
  cf.MoveTo(-2000000000, 5);
  cf.LineTo(2000000000, 5);  // crosses the bitmap: only its row, no long walk
  EXPECT_EQ(Count(f, clBlack), 12);
  cf.MoveTo(-2000000000, -2000000000);
  cf.LineTo(-1999999990, 2000000000);  // never near the bitmap
  EXPECT_EQ(Count(f, clBlack), 12);
}

// A 9 x 7 picture: a black ring around a white hole, a diagonal gap at the
// ring's bottom-right corner (4-connected fill must not pass it).
Bitmap RingPicture() {
  Bitmap b(9, 7);
  Canvas c(b);
  c.Pen().Color = clBlack;
  c.Brush().Style = BrushStyle::bsClear;
  c.Rectangle(1, 1, 7, 6);
  b.SetPixel(6, 5, clWhite);  // the corner pixel gone: inside and outside touch only diagonally
  c.Brush().Style = BrushStyle::bsSolid;
  return b;
}

TEST(CanvasFloodFill, SurfaceModeFillsOneFourConnectedArea) {
  Bitmap b = RingPicture();
  Canvas c(b);
  c.Brush().Color = clRed;
  c.FloodFill(3, 3, clWhite, FillStyle::fsSurface);
  EXPECT_EQ(Count(b, clRed), 4 * 3);
  ExpectBox(InkBox(b, clWhite), Rect(1, 1, 7, 6));
  EXPECT_EQ(b.Pixel(0, 0), clWhite);
  EXPECT_EQ(b.Pixel(6, 5), clWhite);
}

TEST(CanvasFloodFill, NothingWhenTheSeedDoesNotQualify) {
  struct Case {
    const char* why;
    int x, y;
    TColor target, brush;
    FillStyle style;
  };
  const Case cases[] = {
      {"seed is not the surface colour", 1, 1, clWhite, clRed, FillStyle::fsSurface},
      {"seed already has the brush colour", 3, 3, clWhite, clWhite, FillStyle::fsSurface},
      {"seed outside the bitmap", -1, 3, clWhite, clRed, FillStyle::fsSurface},
      {"seed outside the bitmap, far", 3, 99, clWhite, clRed, FillStyle::fsSurface},
      {"seed is the border colour", 1, 1, clBlack, clRed, FillStyle::fsBorder},
      {"border mode, seed already has the brush colour", 3, 3, clBlack, clWhite, FillStyle::fsBorder},
  };
  for (const Case& k : cases) {
    Bitmap b = RingPicture();
    const Bitmap before = b;
    Canvas c(b);
    c.Brush().Color = k.brush;
    c.FloodFill(k.x, k.y, k.target, k.style);
    for (int y = 0; y < b.Height(); ++y)
      for (int x = 0; x < b.Width(); ++x) ASSERT_EQ(b.Pixel(x, y), before.Pixel(x, y)) << k.why;
  }
  Bitmap b = RingPicture();
  Canvas c(b);
  c.Brush().Style = BrushStyle::bsClear;
  c.FloodFill(3, 3, clWhite, FillStyle::fsSurface);
  EXPECT_EQ(Count(b, clWhite), 9 * 7 - 17);
}

TEST(CanvasFloodFill, BorderModeFillsUpToTheBorderColour) {
  Bitmap b = RingPicture();
  b.SetPixel(3, 3, clRed);   // already the brush colour
  b.SetPixel(4, 2, clBlue);  // another colour inside
  Canvas c(b);
  c.Brush().Color = clRed;
  c.FloodFill(2, 2, clBlack, FillStyle::fsBorder);
  EXPECT_EQ(Count(b, clRed), 4 * 3);
  EXPECT_EQ(b.Pixel(0, 0), clWhite);
}

TEST(CanvasFloodFill, LargeAreaIsIterative) {
  Bitmap b(1500, 1500);
  // A maze of vertical walls makes a serpentine area of many runs.
  Canvas c(b);
  c.Pen().Color = clBlack;
  for (int x = 2; x < 1500; x += 2) {
    c.MoveTo(x, x % 4 == 0 ? 1 : 0);
    c.LineTo(x, x % 4 == 0 ? 1500 : 1499);
  }
  c.Brush().Color = clRed;
  c.FloodFill(0, 0, clWhite, FillStyle::fsSurface);
  EXPECT_EQ(Count(b, clWhite), 0);
}

TEST(CanvasText, DrawsWithinItsBoxOnly) {
  const std::string texts[] = {"0123456789", "50 %", "Quill, 3.5-7/8: ok", "ABCXYZ abcxyz"};
  for (const std::string& t : texts) {
    Bitmap b(200, 40);
    Canvas c(b);
    c.Brush().Style = BrushStyle::bsClear;
    c.TextOut(10, 12, t);
    const TRect ink = InkBox(b);
    const int w = c.TextWidth(t), h = c.TextHeight(t);
    EXPECT_GT(ink.Width(), 0) << t;
    EXPECT_GE(ink.Left, 10) << t;
    EXPECT_GE(ink.Top, 12) << t;
    EXPECT_LE(ink.Right, 10 + w) << t;
    EXPECT_LE(ink.Bottom, 12 + h) << t;
    EXPECT_GT(ink.Width(), w / 2) << t;
  }
}

TEST(CanvasText, EveryNeededCharacterHasItsOwnGlyph) {
  const std::string chars =
      "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz%.,-/:";
  std::set<std::vector<bool>> seen;
  for (char ch : chars) {
    Bitmap b(12, 12);
    Canvas c(b);
    c.TextOut(0, 0, std::string(1, ch));
    std::vector<bool> shape;
    for (int y = 0; y < 12; ++y)
      for (int x = 0; x < 12; ++x) shape.push_back(b.Pixel(x, y) != clWhite);
    EXPECT_GT(Count(b, clBlack), 0) << ch;
    EXPECT_TRUE(seen.insert(shape).second) << "glyph of '" << ch << "' repeats another";
  }
  Bitmap space(12, 12);
  Canvas(space).TextOut(0, 0, " ");  // solid brush: the cell is filled white, nothing drawn
  EXPECT_EQ(Count(space, clWhite), 144);
}

TEST(CanvasText, BoldSizeBackgroundAndClipping) {
  Bitmap b(100, 60);
  Canvas c(b);
  const int plain = c.TextWidth("42");
  c.Font().Bold = true;
  EXPECT_GT(c.TextWidth("42"), plain);
  const int h8 = c.TextHeight("42");
  c.Font().Size = 24;
  EXPECT_GE(c.TextHeight("42"), 2 * h8);
  EXPECT_GE(c.TextWidth("42"), 2 * plain);

  // A solid brush paints the text box behind the glyphs.
  c.Font().Size = 8;
  c.Font().Color = clWhite;
  c.Brush().Color = clBlue;
  c.TextOut(5, 5, "7");
  ExpectBox(InkBox(b), Rect(5, 5, 5 + c.TextWidth("7"), 5 + c.TextHeight("7")));
  EXPECT_GT(Count(b, clWhite, Rect(5, 5, 12, 15)), 0);

  // Text crossing every edge clips; a multi-byte character is one glyph.
  Bitmap e(10, 6);
  Canvas ce(e);
  ce.Brush().Style = BrushStyle::bsClear;
  ce.TextOut(-3, -4, "88888888");
  ce.TextOut(7, 3, "%%");
  EXPECT_GT(Count(e, clBlack), 0);
  EXPECT_EQ(ce.TextWidth("\xC3\xA9t\xC3\xA9"), 3 * ce.TextWidth("a"));
}

}  // namespace
}  // namespace quill
