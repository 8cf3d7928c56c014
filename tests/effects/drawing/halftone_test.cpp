#include "effects/drawing/halftone.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "imaging/progress.h"
#include "support/recording_host.h"
#include "support/thread_counts.h"
#include "tests/effects/drawing/drawing_fixtures.h"

namespace quill {
namespace {

using namespace test;

class HalftoneTest : public ::testing::Test {
 protected:
  RuntimeFixtureGuard guard;
  RecordingHost host;
  void SetUp() override {
    SetRunMode(RunMode::FullSize);
    rt::Form4.TrackBar2.SetRange(0, 360);
    SetSliders(12, 45, 100, 0, 0);
  }
  static Bitmap Lines(const Bitmap& src) {
    Bitmap dst(src.Width(), src.Height());
    ApplyHalftoneLines(src, dst);
    return dst;
  }
  static Bitmap Chain(const Bitmap& src) {
    Bitmap dst;
    RunHalftoneChain(src, dst);
    return dst;
  }
  // The direction the lines run in, in degrees 0..180 anticlockwise from
  // the x axis as seen on screen: perpendicular to the dominant gradient of
  // the structure tensor.
  static double LineAngle(const Bitmap& b, int margin) {
    double sxx = 0, syy = 0, sxy = 0;
    for (int y = margin; y < b.Height() - margin; ++y)
      for (int x = margin; x < b.Width() - margin; ++x) {
        const double gx = GetRValue(b.Pixel(x + 1, y)) - GetRValue(b.Pixel(x - 1, y));
        const double gy = -(GetRValue(b.Pixel(x, y + 1)) - GetRValue(b.Pixel(x, y - 1)));  // y up
        sxx += gx * gx;
        syy += gy * gy;
        sxy += gx * gy;
      }
    const double gradient = 0.5 * std::atan2(2 * sxy, sxx - syy) * 180.0 / M_PI;
    double line = gradient + 90.0;
    while (line < 0) line += 180.0;
    while (line >= 180.0) line -= 180.0;
    return line;
  }
  static double AngleGap(double a, double b) {
    const double d = std::fmod(std::fabs(a - b), 180.0);
    return std::min(d, 180.0 - d);
  }
};

TEST_F(HalftoneTest, WhitePictureGetsOnlyItsEdgePixels) {
  // N = 4, line centre row 6 in the first row of cells; darkness 0, so the
  // thickness settles at 1.1: no pen line, edge pixels on rows 5 and 6 only.
  SetSliders(0, 45, 0, 0, 0);
  const Bitmap dst = Lines(FlatPicture(40, 30, clWhite));
  // First column: thickness 0, edge colour white, mixed with the white start.
  EXPECT_EQ(dst.Pixel(0, 6), Grey((154 + 255 + 255) / 3));
  EXPECT_EQ(dst.Pixel(1, 6), Grey((154 + 245 + 255) / 3));
  for (int x = 2; x < 20; ++x) {
    EXPECT_EQ(dst.Pixel(x, 5), Grey(214)) << x;
    EXPECT_EQ(dst.Pixel(x, 6), Grey(214)) << x;
    EXPECT_EQ(dst.Pixel(x, 4), clWhite) << x;
    EXPECT_EQ(dst.Pixel(x, 7), clWhite) << x;
  }
  // With full colour intensity the lines take the (white) picture's colour.
  SetSliders(0, 45, 100, 0, 0);
  EXPECT_TRUE(AllWhite(Lines(FlatPicture(40, 30, clWhite))));
}

TEST_F(HalftoneTest, DarkAreasGiveWiderLines) {
  // Left half dark grey, right half light grey; N = 10.
  SetSliders(12, 0, 0, 0, 0);
  const Bitmap src = PictureOf(200, 120, [](int x, int) { return Grey(x < 100 ? 40 : 200); });
  const Bitmap dst = Lines(src);
  auto inked = [&](int x0, int x1) {
    int n = 0;
    for (int y = 0; y < 120; ++y)
      for (int x = x0; x < x1; ++x) n += GetRValue(dst.Pixel(x, y)) < 200;
    return n;
  };
  const int dark = inked(20, 80), light = inked(120, 180);
  EXPECT_GT(dark, 2 * light);
  EXPECT_GT(light, 0);
}

TEST_F(HalftoneTest, LinesRunAtTheSlidersAngle) {
  // A mid-grey picture gives uniform lines; the chain turns them by the angle.
  const Bitmap src = FlatPicture(240, 240, Grey(128));
  for (int angle : {0, 45, 90, 135, 180}) {
    rt::Form4.TrackBar2.SetPositionSilently(angle);
    const Bitmap dst = Chain(src);
    ASSERT_EQ(dst.Width(), 240);
    ASSERT_EQ(dst.Height(), 240);
    EXPECT_LT(AngleGap(LineAngle(dst, 30), angle % 180), 3.0) << angle << " gives " << LineAngle(dst, 30);
  }
}

TEST_F(HalftoneTest, CellSizesAndTinyPicturesStayInsideThePicture) {
  // The thickest lines of the largest cells reach past the last row; the
  // writes are clipped (the sanitizer build checks the reads and writes).
  for (int s0 : {0, 1, 60, 254, 255})
    for (int w : {1, 2, 5, 30, 150, 200})
      for (int h : {1, 2, 5, 30, 150, 200}) {
        SetSliders(s0, 45, 50, 0, 0);
        const Bitmap dst = Lines(FlatPicture(w, h, Grey(10)));
        EXPECT_EQ(dst.Width(), w);
        EXPECT_EQ(dst.Height(), h);
      }
  // N = 131 on a black 200 x 200: one row of cells, its line clipped at the
  // bottom and a gap of at least 1.5 pixels to the next line.
  SetSliders(255, 45, 50, 0, 0);
  const Bitmap dst = Lines(FlatPicture(200, 200, clBlack));
  EXPECT_FALSE(AllWhite(dst, 0, 190, 131, 200));
  EXPECT_TRUE(AllWhite(dst, 131, 0, 200, 200));  // the last partial column of cells
}

TEST_F(HalftoneTest, LineStageDrawsNoRandomNumbersAndIgnoresTheStopFlag) {
  const Bitmap src = MakeTestPicture(120, 90);
  const Bitmap plain = Lines(src);
  rt::RandomSeed = 31;
  rt::Form2.StopRequested = true;
  const Bitmap flagged = Lines(src);
  EXPECT_EQ(rt::RandomSeed, 31u);
  EXPECT_TRUE(SamePixels(plain, flagged));
  EXPECT_FALSE(AllWhite(plain));
}

// The five outer rows and columns take the drawing a whole number of cells
// further in, so the lines and their cells run on to the border: at the
// angles where a cell step is (nearly) whole pixels, each border pixel is
// the pixel that step away (both in the lines drawn for the border).
TEST_F(HalftoneTest, BorderLinesRepeatTheCellsOneStepIn) {
  const Bitmap src = MakeTestPicture(150, 110);
  const struct {
    int angle;
    int top, left;  // the step in for the left half of the top rows (down) and the top half of the left columns
    int alongTop, alongLeft;
  } cases[] = {
      {0, 10, 10, 0, 0},   // cells of 10 level with the rows: straight in
      {90, 10, 10, 0, 0},  // upright
      {45, 7, 7, 7, 7},    // one cell across the lines: 10 / sqrt 2 in and along
  };
  for (const auto& c : cases) {
    SetSliders(12, c.angle, 100, 0, 0);
    const Bitmap dst = Chain(src);
    for (int k = 0; k < 5; ++k) {
      for (int x = 0; x < 75; ++x)
        ASSERT_EQ(dst.Pixel(x, k), dst.Pixel(x + c.alongTop, k + c.top)) << c.angle << ": " << x << "," << k;
      for (int y = 5; y < 55; ++y)
        ASSERT_EQ(dst.Pixel(k, y), dst.Pixel(k + c.left, y + c.alongLeft)) << c.angle << ": " << k << "," << y;
    }
  }
}

TEST_F(HalftoneTest, ChainIsTheSameInEveryModeButOneSharpenLessWhenRetouching) {
  const Bitmap src = MakeTestPicture(90, 70);
  const Bitmap full = Chain(src);
  EXPECT_TRUE(SamePixels(full, Chain(src)));
  SetRunMode(RunMode::Preview);
  const Bitmap preview = Chain(src);
  SetRunMode(RunMode::Retouch);
  const Bitmap retouch = Chain(src);
  EXPECT_TRUE(SamePixels(full, preview));
  EXPECT_FALSE(SamePixels(full, retouch));
  EXPECT_EQ(retouch.Width(), 90);
  EXPECT_EQ(retouch.Height(), 70);
}

TEST_F(HalftoneTest, ChainReportsThreePassesAndStopsInATurn) {
  const Bitmap src = MakeTestPicture(90, 70);
  ShowProgress(0, 100, 1, 3);
  Chain(src);
  const int pumps = host.pumps;
  ASSERT_GT(pumps, 3);
  for (int stop_at : {1, pumps - 1}) {
    rt::Form2.StopRequested = false;
    ShowProgress(0, 100, 1, 3);
    host.pumps = 0;
    host.StopOnPump(stop_at);
    Bitmap dst = FlatPicture(5, 5, clRed);
    RunHalftoneChain(src, dst);
    EXPECT_TRUE(SamePixels(dst, FlatPicture(5, 5, clRed))) << stop_at;
    EXPECT_TRUE(StatusFaceShown()) << stop_at;
  }
}

TEST_F(HalftoneTest, ChainOutOfMemoryLeavesTheDrawing) {
  const int64_t budget = PixelBudget();
  SetPixelBudget(140 * 120 + 10);  // the margins fit, the turned picture not
  Bitmap dst = FlatPicture(5, 5, clRed);
  EXPECT_THROW(RunHalftoneChain(MakeTestPicture(90, 70), dst), OutOfMemoryError);
  SetPixelBudget(budget);
  EXPECT_TRUE(SamePixels(dst, FlatPicture(5, 5, clRed)));
}

TEST_F(HalftoneTest, ChainOnTinyPictures) {
  for (int s0 : {0, 255})
    for (int w = 1; w <= 4; ++w)
      for (int h = 1; h <= 4; ++h) {
        SetSliders(s0, 45, 100, 0, 0);
        const Bitmap src = MakeTestPicture(w, h, 2);
        const Bitmap dst = Chain(src);
        EXPECT_EQ(dst.Width(), w);
        EXPECT_EQ(dst.Height(), h);
        // Cells of 131 do not fit even with the margins: the picture comes back.
        if (s0 == 255) {
          EXPECT_TRUE(SamePixels(dst, src));
        }
      }
}

// The turns work batches of rows on the pool and the line stage batches of
// rows of cells: the drawing, the pumps and the progress each pump finds are
// the same with one, three and eight threads, in every run mode, for cell
// sizes from the smallest to the largest, and for a run stopped during the
// first turn.
TEST_F(HalftoneTest, SameWithAnyNumberOfThreads) {
  struct Case {
    int w, h;
    uint32_t seed;
    int s0, angle, s2;
    RunMode mode;
    int stopOn;
  };
  const Case cases[] = {
      {331, 229, 1, 12, 45, 100, RunMode::FullSize, 0},  // factory values
      {97, 1201, 2, 0, 17, 50, RunMode::FullSize, 0},     // the smallest cells, many rows of them
      {613, 301, 3, 255, 300, 0, RunMode::FullSize, 0},   // the largest cells
      {420, 380, 4, 40, 90, 70, RunMode::Retouch, 0},
      {200, 170, 5, 7, 0, 30, RunMode::Preview, 0},
      {700, 650, 6, 12, 45, 100, RunMode::FullSize, 4},  // stopped in the first turn
  };
  for (const Case& c : cases) {
    const Bitmap src = MakeTestPicture(c.w, c.h, c.seed);
    SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
    ExpectSameAtEveryThreadCount([&] {
      SetRunMode(c.mode);
      SetSliders(c.s0, c.angle, c.s2, 0, 0);
      rt::Form2.StopRequested = false;
      host.pumps = 0;
      host.StopOnPump(c.stopOn);
      ShowProgress(0, 100, 1, 1);  // the status bar as a run finds it
      std::string seen;
      host.on_pump = [&](int) { seen += std::to_string(rt::Form1.ProgressBar1.Position()) + " "; };
      Bitmap dst = FlatPicture(5, 5, clRed);
      RunHalftoneChain(src, dst);
      host.on_pump = nullptr;
      // The line stage alone on the source, rows of cells well past a batch.
      const Bitmap lines = Lines(src);
      return HashText(dst) + " " + HashText(lines) + " pumps " + std::to_string(host.pumps) + ": " + seen;
    });
  }
}

}  // namespace
}  // namespace quill
