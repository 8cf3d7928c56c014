// The frame renderers on small pictures whose pixels can be worked out by
// hand: the panel shading and the edge shadow, the triptych's geometry, the
// realistic and coloured frames around a small synthetic moulding, and the
// custom frame's window search and scaling.
#include "effects/frames/frame_renderers.h"

#include <gtest/gtest.h>

#include "imaging/canvas.h"
#include "imaging/runtime.h"
#include "support/recording_host.h"

namespace quill {
namespace {

using namespace test;

class FrameRenderersTest : public ::testing::Test {
 protected:
  RuntimeFixtureGuard guard;
  RecordingHost host;
};

// A picture whose pixel (x, y) has a colour no other pixel has (for pictures
// up to 256 pixels wide), so every copy can be traced back.
Bitmap Traceable(int w, int h) {
  Bitmap b(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b.SetPixel(x, y, RGB(x & 0xFF, y & 0xFF, 77));
  return b;
}

// A 40 x 30 moulding: borders of 6 (left), 5 (top), 4 (right) and 3 (bottom)
// pixels of one colour around a white window.
Bitmap SmallMoulding(TColor border) {
  Bitmap b(40, 30);
  b.Fill(border);
  b.GetCanvas().Brush().Color = clWhite;
  b.GetCanvas().FillRect(Rect(6, 5, 36, 27));
  return b;
}

// What ShadePanelEdges takes off a pixel at (dx, dy) from the panel's corner.
int ShadeOf(int dx, int dy) {
  if (dy <= 10 && dx > dy) return (10 - dy) * 8;
  if (dx <= 10 && dy >= dx) return (10 - dx) * 8;
  return 0;
}

TEST_F(FrameRenderersTest, PanelShadingBandsMeetInAMitre) {
  struct Case {
    const char* why;
    int dx, dy, darkening;
  };
  const Case cases[] = {
      {"the corner pixel belongs to the left band", 0, 0, 80},
      {"top band, first row", 5, 0, 80},
      {"on the diagonal: left band", 3, 3, 56},
      {"just right of the diagonal: top band", 4, 3, 56},
      {"last shaded row of the top band", 30, 10, 0},
      {"left band below the top band's reach", 5, 11, 40},
      {"top band beyond the left band's reach", 12, 5, 40},
      {"inside the panel", 11, 11, 0},
  };
  Bitmap b(40, 40);
  b.Fill(RGB(200, 200, 200));
  ShadePanelEdges(b, 2, 3, 37, 38);
  for (const Case& c : cases) {
    const int v = 200 - c.darkening;
    EXPECT_EQ(b.Pixel(2 + c.dx, 3 + c.dy), RGB(v, v, v)) << c.why;
    EXPECT_EQ(ShadeOf(c.dx, c.dy), c.darkening) << c.why;
  }
  // Outside the panel nothing changes; the panel's own right and bottom
  // edges are not part of it.
  EXPECT_EQ(b.Pixel(1, 3), RGB(200, 200, 200));
  EXPECT_EQ(b.Pixel(5, 2), RGB(200, 200, 200));
  EXPECT_EQ(b.Pixel(37, 3), RGB(200, 200, 200));
}

TEST_F(FrameRenderersTest, PanelShadingClampsAtBlackAndClipsToThePicture) {
  Bitmap dark(12, 12);
  dark.Fill(RGB(30, 50, 90));
  ShadePanelEdges(dark, 0, 0, 12, 12);
  EXPECT_EQ(dark.Pixel(0, 0), RGB(0, 0, 10));  // 80 taken from each byte, none below 0
  // A panel reaching beyond the picture on every side shades only what exists.
  Bitmap small(8, 8);
  small.Fill(RGB(200, 200, 200));
  ShadePanelEdges(small, -3, -2, 20, 20);
  EXPECT_EQ(small.Pixel(0, 0), RGB(200 - ShadeOf(3, 2), 200 - ShadeOf(3, 2), 200 - ShadeOf(3, 2)));
  EXPECT_EQ(small.Pixel(7, 7), RGB(200 - ShadeOf(10, 9), 200 - ShadeOf(10, 9), 200 - ShadeOf(10, 9)));
}

TEST_F(FrameRenderersTest, EdgeShadowSoftensItsCorner) {
  Bitmap b(40, 30);
  b.Fill(RGB(200, 200, 200));
  ApplyEdgeShadow(b);
  // (5, 0) lies on the blurred square's own border: the plain top band.
  EXPECT_EQ(b.Pixel(5, 0), RGB(120, 120, 120));
  // (3, 3): the mean of its shaded 3 x 3 neighbourhood,
  // (136 * 5 + 144 * 3 + 152) div 9 = 140.
  EXPECT_EQ(b.Pixel(3, 3), RGB(140, 140, 140));
  // Beyond the 10 x 10 corner the bands stay as shaded.
  EXPECT_EQ(b.Pixel(20, 4), RGB(152, 152, 152));
  EXPECT_EQ(b.Pixel(4, 20), RGB(152, 152, 152));
  EXPECT_EQ(b.Pixel(20, 20), RGB(200, 200, 200));
}

TEST_F(FrameRenderersTest, EdgeShadowOnPicturesSmallerThanItsCorner) {
  for (int side : {1, 2, 5, 9}) {
    Bitmap b(side, side + 1);
    b.Fill(clWhite);
    ApplyEdgeShadow(b);
    EXPECT_EQ(b.Width(), side);
    EXPECT_EQ(b.Pixel(0, 0), RGB(175, 175, 175)) << side;
  }
}

TEST_F(FrameRenderersTest, TriptychGeometry) {
  rt::Form5.Shape1Color = RGB(10, 120, 30);
  rt::Form5.UpDown5.SetPosition(75);
  Bitmap b = Traceable(300, 200);
  AddTriptychFrame(b, 150);
  ASSERT_EQ(b.Width(), 599);
  ASSERT_EQ(b.Height(), 350);
  for (int k = 0; k < 3; ++k) {
    const int x = 75 + k * 175;  // 75, 250, 425
    // Past the shaded bands every panel pixel is its source pixel.
    EXPECT_EQ(b.Pixel(x + 20, 75 + 15), RGB(k * 100 + 20, 15, 77)) << k;
    EXPECT_EQ(b.Pixel(x + 99, 75 + 198), RGB(k * 100 + 99, 198, 77)) << k;
    // The source's last row is no part of a panel: the page shows below.
    EXPECT_EQ(b.Pixel(x + 50, 75 + 199), RGB(10, 120, 30)) << k;
    EXPECT_EQ(b.Pixel(x + 100, 100), RGB(10, 120, 30)) << k;  // the gap
  }
  EXPECT_EQ(b.Pixel(74, 100), RGB(10, 120, 30));
  EXPECT_EQ(b.Pixel(598, 349), RGB(10, 120, 30));
  // The top-left of a panel is shaded like ShadePanelEdges says.
  EXPECT_EQ(b.Pixel(250 + 5, 75), RGB(105 - 80, 0, 0));
}

TEST_F(FrameRenderersTest, TriptychWithoutMarginOrDistanceCutsTheLastColumn) {
  rt::Form5.UpDown5.SetPosition(0);
  Bitmap b = Traceable(300, 60);
  AddTriptychFrame(b, 0);
  ASSERT_EQ(b.Width(), 299);  // one column narrower than the three panels
  ASSERT_EQ(b.Height(), 60);
  EXPECT_EQ(b.Pixel(298, 30), RGB(298, 30, 77));
  // A picture narrower than three pixels has empty panels; the page stays.
  Bitmap tiny = Traceable(2, 1);
  AddTriptychFrame(tiny, 0);
  EXPECT_EQ(tiny.Width(), 1);
  EXPECT_EQ(tiny.Height(), 1);
}

TEST_F(FrameRenderersTest, WindowOfABuiltinPicture) {
  const FrameWindow w = FindFrameWindow(SmallMoulding(RGB(100, 100, 100)));
  EXPECT_EQ(w.L, 6);
  EXPECT_EQ(w.T, 5);
  EXPECT_EQ(w.R, 2);  // two short of the 4-pixel border
  EXPECT_EQ(w.B, 1);
  // A probe point that is not light keeps 0 on that side.
  Bitmap dark = SmallMoulding(RGB(100, 100, 100));
  dark.SetPixel(10, 15, RGB(250, 250, 200));  // blue 200: not light
  EXPECT_EQ(FindFrameWindow(dark).L, 0);
  // The light test is the colour value's, blue weighing most.
  const uint8_t justLight[3] = {0xD2, 0xF0, 0x00}, justDark[3] = {0xD2, 0xEF, 0xFF};
  EXPECT_TRUE(IsLightPixel(justLight));
  EXPECT_FALSE(IsLightPixel(justDark));
}

TEST_F(FrameRenderersTest, RealisticFrameAroundASmallMoulding) {
  rt::Form5.Frame1 = SmallMoulding(RGB(100, 60, 20));
  const Bitmap drawing = Traceable(64, 48);
  Bitmap b = drawing;
  AddFrame(b, 1);
  // Wi = 40 - 6 - 2 = 32, Hi = 30 - 5 - 1 = 24: both scale factors are
  // 40000 (two), the frame 80 x (60 - 1), the drawing at (12, 10).
  ASSERT_EQ(b.Width(), 80);
  ASSERT_EQ(b.Height(), 59);
  EXPECT_EQ(rt::Form1.DrawingWidth, 80);
  EXPECT_EQ(rt::Form1.DrawingHeight, 59);
  for (int y : {0, 20, 47})
    for (int x : {0, 31, 63}) EXPECT_EQ(b.Pixel(12 + x, 10 + y), drawing.Pixel(x, y)) << x << "," << y;
  EXPECT_EQ(b.Pixel(0, 0), RGB(100, 60, 20));
  EXPECT_EQ(b.Pixel(79, 58), RGB(100, 60, 20));
  EXPECT_EQ(b.Pixel(5, 40), RGB(100, 60, 20));
  // Numbers outside 1..12 select Frame1.
  for (int style : {0, 13, -4}) {
    Bitmap other = drawing;
    AddFrame(other, style);
    EXPECT_TRUE(SamePixels(other, b)) << style;
  }
  // The hourglass showed meanwhile.
  ASSERT_GE(host.cursor_changes.size(), 2u);
  EXPECT_TRUE(host.cursor_changes.front());
  EXPECT_FALSE(host.cursor_changes.back());
}

TEST_F(FrameRenderersTest, PortraitDrawingTurnsALandscapeFrame) {
  rt::Form5.Frame2 = SmallMoulding(RGB(100, 60, 20));
  const Bitmap drawing = Traceable(48, 64);
  Bitmap b = drawing;
  AddFrame(b, 2);
  // Turned a quarter clockwise, the moulding is 30 x 40 with borders of
  // 3 (left), 6 (top), 5 (right) and 4 (bottom): window 30 - 3 - 3 = 24 by
  // 40 - 6 - 2 = 32, so again a factor of two; the drawing at (6, 12).
  ASSERT_EQ(b.Width(), 60);
  ASSERT_EQ(b.Height(), 79);
  EXPECT_EQ(b.Pixel(6, 12), drawing.Pixel(0, 0));
  EXPECT_EQ(b.Pixel(6 + 47, 12 + 63), drawing.Pixel(47, 63));
  EXPECT_EQ(b.Pixel(3, 20), RGB(100, 60, 20));
}

TEST_F(FrameRenderersTest, ColouredFrameShiftsWithoutWrapping) {
  rt::Form5.Frame1 = SmallMoulding(RGB(100, 60, 20));
  rt::Form5.Frame8 = SmallMoulding(RGB(100, 60, 20));
  rt::Form5.TrackBar1.SetPosition(255);
  rt::Form5.TrackBar2.SetPosition(-255);
  rt::Form5.TrackBar3.SetPosition(0);
  const Bitmap drawing = Traceable(64, 48);
  Bitmap b = drawing;
  AddColorFrame(b, 3);
  ASSERT_EQ(b.Width(), 80);
  // Red full, green gone, blue as it was; the window is measured unshifted,
  // so the drawing sits where the plain frame puts it.
  EXPECT_EQ(b.Pixel(0, 0), RGB(255, 0, 20));
  EXPECT_EQ(b.Pixel(79, 58), RGB(255, 0, 20));
  EXPECT_EQ(b.Pixel(12, 10), drawing.Pixel(0, 0));
  // Coloured numbers outside 1..5 select Frame1.
  Bitmap other = drawing;
  AddColorFrame(other, 6);
  EXPECT_TRUE(SamePixels(other, b));
}

TEST_F(FrameRenderersTest, FrameOfATinyDrawingKeepsAPixel) {
  rt::Form5.Frame1 = SmallMoulding(RGB(100, 60, 20));
  Bitmap b = Traceable(1, 1);
  AddFrame(b, 1);
  EXPECT_GE(b.Width(), 1);
  EXPECT_GE(b.Height(), 1);
}

// A 100 x 80 custom picture: an opaque red border of 10 pixels around a
// transparent window.
Bitmap SmallCustomFrame(int border) {
  Bitmap f(100, 80, PixelFormat::pf32bit);
  for (int y = 0; y < 80; ++y)
    for (int x = 0; x < 100; ++x) {
      uint8_t* p = f.ScanLine(y) + x * 4;
      const bool frame = x < border || y < border || x >= 100 - border || y >= 80 - border;
      p[0] = p[1] = 0;
      p[2] = frame ? 255 : 0;
      p[3] = frame ? 255 : 0;
    }
  return f;
}

TEST_F(FrameRenderersTest, CustomWindowSearch) {
  struct Case {
    const char* why;
    int border;
    bool autofit;
    FrameWindow expected;
  };
  const Case cases[] = {
      {"the window reaches one pixel into the border", 10, true, {8, 91, 8, 71}},
      {"autofit off: the whole picture", 10, false, {0, 100, 0, 80}},
      {"window 16 pixels high: the whole picture", 32, true, {0, 100, 0, 80}},
  };
  for (const Case& c : cases) {
    const FrameWindow w = FindCustomFrameWindow(SmallCustomFrame(c.border), c.autofit);
    EXPECT_EQ(w.L, c.expected.L) << c.why;
    EXPECT_EQ(w.R, c.expected.R) << c.why;
    EXPECT_EQ(w.T, c.expected.T) << c.why;
    EXPECT_EQ(w.B, c.expected.B) << c.why;
  }
  // No opaque pixel at all: the search runs to the picture's edges.
  Bitmap clear(120, 120, PixelFormat::pf32bit);
  std::fill(clear.Bits(), clear.Bits() + clear.Stride() * 120, 0);
  const FrameWindow w = FindCustomFrameWindow(clear, true);
  EXPECT_EQ(w.L, 0);
  EXPECT_EQ(w.R, 119);
  // Too small for a window of 50: the whole picture.
  Bitmap small(30, 30, PixelFormat::pf32bit);
  std::fill(small.Bits(), small.Bits() + small.Stride() * 30, 0);
  EXPECT_EQ(FindCustomFrameWindow(small, true).R, 30);
}

TEST_F(FrameRenderersTest, CustomFrameScalesItsWindowToTheDrawing) {
  rt::Form1.TransparentFrame = SmallCustomFrame(10);
  rt::Form5.AutoFitCheckBox.Checked = true;
  const Bitmap drawing = Traceable(166, 126);  // the window 83 x 63, doubled
  rt::Form1.Image2 = drawing;
  AddCustomFrame();
  const Bitmap& d = rt::Form1.Image2;
  ASSERT_EQ(d.Width(), 200);
  ASSERT_EQ(d.Height(), 160);
  EXPECT_EQ(d.Format(), PixelFormat::pf24bit);
  EXPECT_EQ(d.Pixel(0, 0), RGB(255, 0, 0));
  EXPECT_EQ(d.Pixel(19, 50), RGB(255, 0, 0));  // the scaled border covers the drawing's edge
  EXPECT_EQ(d.Pixel(20, 20), drawing.Pixel(4, 4));
  EXPECT_EQ(d.Pixel(16 + 150, 16 + 100), drawing.Pixel(150, 100));

  // Autofit off: the whole picture is stretched over the drawing, which
  // starts at (0, 0) under the border.
  rt::Form5.AutoFitCheckBox.Checked = false;
  rt::Form1.Image2 = drawing;
  AddCustomFrame();
  EXPECT_EQ(rt::Form1.Image2.Width(), 166);
  EXPECT_EQ(rt::Form1.Image2.Height(), 126);
  EXPECT_EQ(rt::Form1.Image2.Pixel(0, 0), RGB(255, 0, 0));
  EXPECT_EQ(rt::Form1.Image2.Pixel(83, 63), drawing.Pixel(83, 63));
}

TEST_F(FrameRenderersTest, CustomFrameTooLargeForMemoryChangesNothing) {
  // A 60-pixel window in a large picture, on a drawing 50 times wider.
  Bitmap f(400, 400, PixelFormat::pf32bit);
  f.Fill(clRed);
  for (int y = 170; y < 230; ++y) std::fill(f.ScanLine(y) + 170 * 4, f.ScanLine(y) + 230 * 4, 0);
  rt::Form1.TransparentFrame = f;
  rt::Form5.AutoFitCheckBox.Checked = true;
  rt::Form1.Image2 = Traceable(3000, 3000);
  const Bitmap before = rt::Form1.Image2;
  const int64_t budget = PixelBudget();
  SetPixelBudget(100000000);
  EXPECT_THROW(AddCustomFrame(), OutOfMemoryError);
  SetPixelBudget(budget);
  EXPECT_TRUE(SamePixels(rt::Form1.Image2, before));
}

TEST_F(FrameRenderersTest, RealisticFrameTooLargeForMemoryChangesNothing) {
  rt::Form5.Frame1 = SmallMoulding(RGB(100, 60, 20));
  Bitmap b = Traceable(200, 150);
  const Bitmap before = b;
  const int64_t budget = PixelBudget();
  SetPixelBudget(200 * 150 + 10);
  EXPECT_THROW(AddFrame(b, 1), OutOfMemoryError);
  SetPixelBudget(budget);
  EXPECT_TRUE(SamePixels(b, before));
}

}  // namespace
}  // namespace quill
