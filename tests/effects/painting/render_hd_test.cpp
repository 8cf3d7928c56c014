/*
 * Replays the list of recorded brush strokes at a chosen scale and checks the resulting picture,
 * the progress window and the busy flag. Everything passes through shared runtime state: a test
 * sets Image1, whose size times the scale gives the canvas, fills RecordedStrokes by hand or by
 * painting, and calls RenderHD. The result is then read from Image2 and Form17.
 */
#include "effects/painting/render_hd.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "effects/painting/painting4.h"
#include "imaging/builtin_pictures.h"
#include "imaging/resample.h"
#include "tests/effects/painting/painting_fixtures.h"

namespace quill {
namespace {

using namespace test;

class RenderHDTest : public ::testing::Test {
 protected:
  RuntimeFixtureGuard guard;
  ProgressHost host;
  void SetUp() override {
    SetRunMode(RunMode::FullSize);
    rt::Repository.Painting4Brush1 = MakePainting4Brush1();
    rt::Repository.Painting4Brush2 = MakePainting4Brush2();
    rt::Repository.Painting4Brush3 = MakePainting4Brush3();
    rt::Repository.Painting4Brush4 = MakePainting4Brush4();
    rt::Form1.PlgBltRotationOK = false;
    rt::RecordedStrokes.clear();
    // Starts visible so that a finished run, which hides the window, can be told from a stopped
    // one, which leaves it up.
    rt::Form17.Visible = true;
    SetSliders(10, 100, 2, 0, 8);
  }
  // One opaque rectangular custom brush: a stamp's footprint is its box.
  void UseFlatBrush() {
    Bitmap b(16, 16, PixelFormat::pf32bit);
    for (int y = 0; y < 16; ++y) {
      uint8_t* p = b.ScanLine(y);
      for (int x = 0; x < 16; ++x, p += 4) p[0] = p[1] = p[2] = 0, p[3] = 255;
    }
    rt::CustBrushForm.CustomBrushes = {b};
    rt::Form4.UseCustomBrushes = true;
  }
};

// Smallest box holding every pixel that is not white.
TRect InkBox(const Bitmap& b) {
  // Starts inside out, so a wholly white picture returns Right and Bottom of -1. Right and Bottom
  // are inclusive.
  TRect r{b.Width(), b.Height(), -1, -1};
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x)
      if (b.Pixel(x, y) != clWhite) {
        r.Left = std::min(r.Left, x), r.Top = std::min(r.Top, y);
        r.Right = std::max(r.Right, x), r.Bottom = std::max(r.Bottom, y);
      }
  return r;
}

TEST_F(RenderHDTest, NoStrokesChangesNothingAndSaysSo) {
  rt::Form1.Image1 = MakeTestPicture(50, 40);
  // Another seed than Image1, so copying the source over the drawing would show as a change.
  rt::Form1.Image2 = MakeTestPicture(50, 40, 3);
  const Bitmap before = rt::Form1.Image2;
  RenderHD(2.0);
  EXPECT_TRUE(SamePixels(rt::Form1.Image2, before));
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(host.messages[0], kNoRecordedStrokesMsg);
  EXPECT_FALSE(rt::Form1.Busy);
}

TEST_F(RenderHDTest, ScaleTwoDoublesSizeAndStrokePositions) {
  UseFlatBrush();
  rt::Form1.Image1 = MakeTestPicture(100, 80);
  TAngledRect s;
  // Position and size are multiplied by PassDivisor: the centre is (20, 16) and the box 12 x 8, so
  // columns 14 to 25 at scale 1.
  s.X = 10, s.Y = 8, s.Width = 6, s.Height = 4, s.Angle = 0, s.Color = static_cast<int32_t>(RGB(200, 0, 0));
  s.PassDivisor = 2, s.Brush = 0;
  rt::RecordedStrokes = {s};
  RenderHD(1.0);
  ASSERT_EQ(rt::Form1.Image2.Width(), 100);
  const TRect one = InkBox(rt::Form1.Image2);
  EXPECT_EQ(one.Left, 20 - 6);
  EXPECT_EQ(one.Right, 20 + 5);
  EXPECT_EQ(one.Top, 16 - 4);
  RenderHD(2.0);
  ASSERT_EQ(rt::Form1.Image2.Width(), 200);
  ASSERT_EQ(rt::Form1.Image2.Height(), 160);
  EXPECT_EQ(rt::Form1.DrawingWidth, 200);
  const TRect two = InkBox(rt::Form1.Image2);
  // Scale 2 doubles it again: a 24 x 16 box centred on (40, 32), columns 28 to 51 and rows 24 to
  // 39.
  EXPECT_EQ(two.Left, 40 - 12);
  EXPECT_EQ(two.Right, 40 + 11);
  EXPECT_EQ(two.Top, 32 - 8);
  EXPECT_EQ(two.Bottom, 32 + 7);
  EXPECT_EQ(rt::Form1.Image2.Pixel(40, 32), RGB(200, 0, 0));
  EXPECT_EQ(rt::Form17.Caption, "100 %");
  EXPECT_FALSE(rt::Form17.Visible);
  EXPECT_EQ(rt::RecordedStrokes.size(), 1u) << "only read";
}

TEST_F(RenderHDTest, ReplayAtScaleOneReproducesThePainting) {
  const Bitmap source = MakeTestPicture(210, 150);
  rt::Form1.Image1 = source;
  rt::Form1.Image2 = source;
  // A seventh of the source, 210 / 7 = 30 and 150 / 7 = 21 rounded down; the same 7 is passed to
  // ApplyPainting4.
  Bitmap src(30, 21), dst;
  ResizeBilinear(source, src);
  dst = src;
  ApplyPainting4(src, dst, 10, 100, 2, 0, 8, 7, false);
  // Copied now because RenderHD replaces Image2.
  const Bitmap painted = rt::Form1.Image2;
  ASSERT_GT(rt::RecordedStrokes.size(), 20u);
  RenderHD(1.0);
  ASSERT_EQ(rt::Form1.Image2.Width(), 210);
  int64_t sum = 0;
  for (int y = 0; y < 150; ++y) {
    const uint8_t* a = painted.ScanLine(y);
    const uint8_t* b = rt::Form1.Image2.ScanLine(y);
    for (int x = 0; x < 210 * 3; ++x) sum += std::abs(a[x] - b[x]);
  }
  const double mean = static_cast<double>(sum) / (210.0 * 150 * 3);
  std::printf("mean channel difference of the replay at scale 1: %.3f\n", mean);
  // The replay need only come close, on average over all 94500 channel values, not match byte for
  // byte.
  EXPECT_LT(mean, 6.0);
}

TEST_F(RenderHDTest, StopKeepsTheCanvasAndTheWindow) {
  rt::Form1.Image1 = MakeTestPicture(100, 80);
  TAngledRect s;
  s.X = 20, s.Y = 20, s.Width = 10, s.Height = 6, s.PassDivisor = 1, s.Brush = 7;  // brush drawn anew
  rt::RecordedStrokes.assign(40, s);
  host.StopOnPump(40);
  RenderHD(1.5);
  EXPECT_FALSE(rt::Form1.Busy);
  EXPECT_TRUE(rt::Form17.Visible);
  EXPECT_EQ(rt::Form17.Caption, "100 %");
  // Image2 is not assigned in this test, so the width of 100 * 1.5 shows that the stopped run
  // still delivered its canvas.
  EXPECT_EQ(rt::Form1.Image2.Width(), 150);
}

}  // namespace
}  // namespace quill
