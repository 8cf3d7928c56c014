// The frames window's preview for each frame type, on small pictures whose
// pixels can be worked out by hand: the corner views' bands, lines and
// moulding corner, the coloured shift, the triptych's band, the brushstroke
// bands and their stop, and the custom frame's fit over the checkerboard.
#include "effects/frames/frame_preview.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "effects/frames/frame_renderers.h"
#include "effects/painting/random_strokes.h"
#include "imaging/canvas.h"
#include "imaging/runtime.h"
#include "support/recording_host.h"

namespace quill {
namespace {

using namespace test;

constexpr TColor kFill = RGB(20, 40, 60);
constexpr TColor kLine = RGB(240, 220, 10);
constexpr TColor kGrey = RGB(128, 128, 128);
constexpr TColor kSource = RGB(200, 100, 50);

class FramePreviewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    rt::Form4.FrameFillColor = rt::Form5.Shape1Color = kFill;
    rt::Form4.FrameLineColor = rt::Form5.Shape2Color = kLine;
    source = Bitmap(300, 250);
    source.Fill(kSource);
  }
  // The frame pictures outlive the state's reset: the built-in one is
  // painted again on its next use.
  void TearDown() override { rt::Form5.Frame1.Clear(); }
  // The preview of one type and margin.
  Bitmap Preview(int type, int margin) {
    rt::Form5.ListOfFrames.ItemIndex = type;
    rt::Form5.UpDown1.SetPosition(margin);
    Bitmap p;
    EXPECT_TRUE(DrawFramePreview(p, source, true));
    return p;
  }
  RuntimeFixtureGuard guard;
  RecordingHost host;
  Bitmap source;
};

// The black double border every finished preview has.
void ExpectDoubleBorder(const Bitmap& p) {
  for (int k = 0; k < 200; k += 37)
    for (int ring = 0; ring < 2; ++ring) {
      EXPECT_EQ(p.Pixel(k, ring), clBlack);
      EXPECT_EQ(p.Pixel(ring, k), clBlack);
      EXPECT_EQ(p.Pixel(k, 199 - ring), clBlack);
      EXPECT_EQ(p.Pixel(199 - ring, k), clBlack);
    }
}

TEST_F(FramePreviewTest, SolidAndLinedFramesShowTheMarginHalvedAlongTheCorner) {
  // Margin 0: no bands, the source from (0, 0) under the double border.
  Bitmap p = Preview(rt::kSolidFrame, 0);
  EXPECT_EQ(p.Width(), 200);
  EXPECT_EQ(p.Pixel(2, 2), kSource);
  EXPECT_EQ(p.Pixel(150, 150), kSource);
  ExpectDoubleBorder(p);

  // Margin 40: bands (2, 2)-(200, 22) and (2, 2)-(22, 200) of the fill
  // colour on grey, the source from (20, 20) over them.
  source = Bitmap(100, 60);
  source.Fill(kSource);
  p = Preview(rt::kSolidFrame, 40);
  EXPECT_EQ(p.Pixel(10, 10), kFill);
  EXPECT_EQ(p.Pixel(150, 21), kFill);
  EXPECT_EQ(p.Pixel(21, 150), kFill);
  EXPECT_EQ(p.Pixel(110, 21), kSource);  // the source over the band's last rows
  EXPECT_EQ(p.Pixel(20, 20), kSource);
  EXPECT_EQ(p.Pixel(119, 79), kSource);
  EXPECT_EQ(p.Pixel(150, 100), kGrey);  // beyond the source and the bands
  EXPECT_EQ(p.Pixel(130, 30), kGrey);
  ExpectDoubleBorder(p);

  // The lined frame adds its two lines 2 pixels outside the source.
  p = Preview(rt::kLinedFrame, 40);
  EXPECT_EQ(p.Pixel(18, 18), kLine);
  EXPECT_EQ(p.Pixel(150, 18), kLine);
  EXPECT_EQ(p.Pixel(18, 150), kLine);
  EXPECT_EQ(p.Pixel(150, 17), kFill);
  EXPECT_EQ(p.Pixel(150, 19), kFill);
}

// A 70 x 70 moulding: a 10-pixel border of `border` around white; stretched
// over 700 x 700 its inner edge lies at 100.
Bitmap SquareMoulding(TColor border) {
  Bitmap b(70, 70);
  b.Fill(border);
  b.GetCanvas().Brush().Color = clWhite;
  b.GetCanvas().FillRect(Rect(10, 10, 60, 60));
  return b;
}

TEST_F(FramePreviewTest, RealisticFrameShowsTheMouldingsCornerAtSevenHundred) {
  rt::Form5.Frame1 = SquareMoulding(RGB(90, 60, 30));
  rt::Form5.UpDown2.SetPosition(1);
  source = Bitmap(40, 30);
  source.Fill(kSource);
  const Bitmap p = Preview(rt::kRealisticFrame, 20);
  // The first pixel that is not light walking up column 180 and left along
  // row 180 is the moulding's last one, at 99.
  EXPECT_EQ(p.Pixel(98, 150), RGB(90, 60, 30));
  EXPECT_EQ(p.Pixel(99, 150), kFill);  // the fill from the corner (99, 99)
  EXPECT_EQ(p.Pixel(150, 99), kFill);
  EXPECT_EQ(p.Pixel(108, 108), kFill);
  EXPECT_EQ(p.Pixel(109, 109), kSource);  // the source at (99 + 10, 99 + 10)
  EXPECT_EQ(p.Pixel(148, 138), kSource);
  EXPECT_EQ(p.Pixel(149, 139), kFill);
  ExpectDoubleBorder(p);
}

TEST_F(FramePreviewTest, ColouredFrameShiftsTheMouldingButNotThePicture) {
  rt::Form5.Frame1 = SquareMoulding(RGB(90, 60, 30));
  rt::Form5.UpDown3.SetPosition(1);
  rt::Form5.TrackBar1.SetPosition(255);
  rt::Form5.TrackBar2.SetPosition(-255);
  rt::Form5.TrackBar3.SetPosition(0);
  source = Bitmap(40, 30);
  source.Fill(kSource);
  const Bitmap p = Preview(rt::kColoredFrame, 20);
  // The corner is searched before the shift (the window's white would no
  // longer be light after it).
  EXPECT_EQ(p.Pixel(50, 150), RGB(255, 0, 30));
  EXPECT_EQ(p.Pixel(99, 150), kFill);
  EXPECT_EQ(p.Pixel(120, 120), kSource);
}

TEST_F(FramePreviewTest, CornerSearchOfAnAllLightPictureEndsAtTheEdge) {
  Bitmap white(200, 200);
  white.Fill(clWhite);
  const PreviewCorner k = FindPreviewCorner(white);
  EXPECT_EQ(k.c, 0);
  EXPECT_EQ(k.n, 0);
  white.SetPixel(180, 120, clBlack);
  white.SetPixel(150, 180, clBlack);
  const PreviewCorner k2 = FindPreviewCorner(white);
  EXPECT_EQ(k2.n, 120);
  EXPECT_EQ(k2.c, 150);
}

TEST_F(FramePreviewTest, TriptychKeepsItsAspectInABandOnGreyOrWhite) {
  struct Case {
    const char* why;
    int w, h, margin, gap;
    TColor fill, page;
    TRect band;
  };
  // 300 x 200, margin 150, distance 75: 750 x 500, e = floor(133.3) div 2.
  // 100 x 400, margin 20, distance 10: 160 x 440, e = floor(72.7) div 2.
  const Case cases[] = {
      {"wide, black fill: white page", 300, 200, 150, 75, clBlack, clWhite, Rect(0, 34, 200, 166)},
      {"wide, white fill: grey page", 300, 200, 150, 75, clWhite, kGrey, Rect(0, 34, 200, 166)},
      {"tall: the band across", 100, 400, 20, 10, kFill, clWhite, Rect(64, 0, 136, 200)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    rt::Form4.FrameFillColor = rt::Form5.Shape1Color = c.fill;
    rt::Form5.UpDown5.SetPosition(c.gap);
    source = Bitmap(c.w, c.h);
    source.Fill(kSource);
    const Bitmap p = Preview(rt::kTriptychFrame, c.margin);
    const TRect& b = c.band;
    if (b.Left > 2) {
      EXPECT_EQ(p.Pixel(b.Left - 1, 100), c.page);
    }
    if (b.Top > 2) {
      EXPECT_EQ(p.Pixel(100, b.Top - 1), c.page);
    }
    // The band's first pixel is the page of the triptych (its margin), the
    // middle the second panel.
    EXPECT_EQ(p.Pixel(std::max(b.Left, 2), std::max(b.Top, 2)), c.fill);
    const TColor middle = p.Pixel(100, 100);
    EXPECT_TRUE(middle == kSource || GetRValue(middle) < GetRValue(kSource)) << "a panel (maybe shaded)";
    ExpectDoubleBorder(p);
  }
}

TEST_F(FramePreviewTest, BrushstrokeBandsFadeIntoThePicture) {
  rt::Form4.Visible = false;
  source = Bitmap(300, 300);
  for (int y = 0; y < 300; ++y)
    for (int x = 0; x < 300; ++x) source.SetPixel(x, y, RGB(x % 200, y % 200, 90));
  // Margin 700: no bands, only the plain corner on black.
  Bitmap plain = Preview(rt::kBrushstrokeFrame, 700);
  EXPECT_EQ(plain.Pixel(150, 150), kFill);
  ExpectDoubleBorder(plain);
  EXPECT_FALSE(rt::Form1.Busy);

  // Margin 20: strips of f = max(10, (20 div 2) x 2) = 20 (the formula, not
  // the example that halves the margin twice). The plain state, then the
  // bands worked out here.
  rt::Form5.UpDown1.SetPosition(20);
  Bitmap expected(200, 200);
  expected.Fill(clBlack);
  expected.GetCanvas().Brush().Color = kFill;
  expected.GetCanvas().FillRect(Rect(2, 2, 200, 12));
  expected.GetCanvas().FillRect(Rect(2, 2, 12, 200));
  expected.GetCanvas().Draw(10, 10, source);
  int repaints = 0;
  Bitmap p;
  rt::Form5.ListOfFrames.ItemIndex = rt::kBrushstrokeFrame;
  ASSERT_TRUE(DrawFramePreview(p, source, true, [&] {
    ++repaints;
    EXPECT_TRUE(SamePixels(p, expected)) << "the plain state shows first";
  }));
  EXPECT_EQ(repaints, 1);
  rt::Form1.SuppressProgress = true;
  auto band = [&](bool top) {
    Bitmap a(top ? 200 : 20, top ? 20 : 200), b(a.Width(), a.Height());
    a.GetCanvas().CopyRect(Rect(0, 0, a.Width(), a.Height()), expected, Rect(0, 0, a.Width(), a.Height()));
    b.Fill(kFill);
    if (top) ApplyRandomStrokes(a, b, 26, 150, 40, 0, 190);
    else ApplyRandomStrokes(a, b, 24, 150, 55, 0, 230);
    for (int y = 0; y < a.Height(); ++y)
      for (int x = 0; x < a.Width(); ++x) {
        const int d = top ? y : x;
        const TColor s = b.Pixel(x, y), o = expected.Pixel(x, y);
        // Depths up to 11 take the strokes, 12 .. 19 keep 10 % .. 45 %.
        if (d <= 11) {
          expected.SetPixel(x, y, s);
        } else {
          const int r = d - 10;
          auto mix = [&](int old, int st) { return (old * 5 * r + st * (100 - 5 * r)) / 100; };
          expected.SetPixel(x, y, RGB(mix(GetRValue(o), GetRValue(s)), mix(GetGValue(o), GetGValue(s)),
                                      mix(GetBValue(o), GetBValue(s))));
        }
      }
  };
  band(true);
  band(false);
  DrawPreviewBorder(expected);
  EXPECT_TRUE(SamePixels(p, expected));
  EXPECT_EQ(p.Pixel(150, 20), source.Pixel(140, 10)) << "row 20 and below untouched";
  EXPECT_FALSE(rt::Form1.Busy);
  EXPECT_TRUE(rt::Form1.SuppressProgress) << "the next idle clears it";
}

TEST_F(FramePreviewTest, BrushstrokePreviewStopsWhenTheWindowCloses) {
  rt::Form4.Visible = false;
  rt::Form5.ListOfFrames.ItemIndex = rt::kBrushstrokeFrame;
  rt::Form5.UpDown1.SetPosition(20);
  Bitmap p;
  // The window closes while the plain state shows.
  EXPECT_FALSE(DrawFramePreview(p, source, true, [] { rt::Form5.WindowClosed = true; }));
  // The bands were not painted; Busy stays for the next idle to clear.
  EXPECT_EQ(p.Pixel(100, 3), kFill);
  EXPECT_EQ(p.Pixel(3, 100), kFill);
  EXPECT_TRUE(rt::Form1.Busy);
  rt::Form5.WindowClosed = false;
}

// A 32-bit picture of w x h, opaque red with a transparent window inset by
// `inset` on every side.
Bitmap WindowPicture(int w, int h, int inset) {
  Bitmap f(w, h, PixelFormat::pf32bit);
  f.Fill(clRed);
  for (int y = inset; y < h - inset; ++y) std::fill(f.ScanLine(y) + inset * 4, f.ScanLine(y) + (w - inset) * 4, 0);
  return f;
}

TEST_F(FramePreviewTest, CustomFrameIsFittedOverTheCheckerboard) {
  rt::Form5.AutoFitCheckBox.Checked = true;
  // A taller than wide picture: it fills the height, centred across.
  rt::Form1.TransparentFrame = WindowPicture(100, 200, 20);
  source = Bitmap(61, 161);
  source.Fill(kSource);
  // Window L 18, R 81, T 18, B 181 (one pixel into the border): 63 x 163,
  // which the source plus margin 2 fills at scale 1; K is 100 x 200, fitted
  // unscaled at x = 50.
  Bitmap p = Preview(rt::kCustomFrame, 2);
  EXPECT_EQ(p.Pixel(60, 100), clRed);
  EXPECT_EQ(p.Pixel(100, 100), kSource);
  EXPECT_EQ(p.Pixel(140, 100), clRed);
  const TColor left = p.Pixel(20, 100), right = p.Pixel(180, 100);
  EXPECT_TRUE(left == clWhite || left == RGB(204, 204, 204)) << "the checkerboard beside it";
  EXPECT_TRUE(right == clWhite || right == RGB(204, 204, 204));
  ExpectDoubleBorder(p);

  // A wider one fills the width, centred down.
  rt::Form1.TransparentFrame = WindowPicture(200, 100, 20);
  source = Bitmap(161, 61);
  source.Fill(kSource);
  p = Preview(rt::kCustomFrame, 2);
  EXPECT_EQ(p.Pixel(100, 60), clRed);
  EXPECT_EQ(p.Pixel(100, 100), kSource);
  const TColor above = p.Pixel(100, 20);
  EXPECT_TRUE(above == clWhite || above == RGB(204, 204, 204));

  // Hidden, the window draws nothing of the custom frame.
  Bitmap hidden(200, 200);
  hidden.Fill(clLime);
  PreviewCustomFrame(hidden, source, false);
  EXPECT_EQ(hidden.Pixel(100, 100), clLime);
}

}  // namespace
}  // namespace quill
