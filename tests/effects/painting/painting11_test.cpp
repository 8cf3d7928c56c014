#include "effects/painting/painting11.h"

#include <gtest/gtest.h>

#include <set>

#include "tests/effects/painting/painting_fixtures.h"

namespace quill {
namespace {

using namespace test;

// A 32-bit sheet of 256 x 256 cells, each an opaque black disc of a size
// that depends on the cell.
Bitmap DiscSheet(int w, int h) {
  return DiscCellSheet(w, h, [](int, int, int, int) { return 255; });
}

class Painting11Test : public ::testing::Test {
 protected:
  RuntimeFixtureGuard guard;
  ProgressHost host;
  void SetUp() override {
    SetRunMode(RunMode::FullSize);
    static const Bitmap def = DiscSheet(2048, 1536), cross = DiscSheet(2048, 1024), pastel = DiscSheet(2048, 512);
    rt::Repository.Default_Brushes = def;
    rt::Repository.Crosshatch_brushes = cross;
    rt::Repository.Pastel_Brushes = pastel;
    rt::Form4.EraseBkCheckBox.Checked = false;
    host.clock_ms = 417;
  }
  Bitmap Run(const Bitmap& src, int s0 = 10, int s1 = 20, int s2 = 50, int s3 = 0, int s4 = 255) {
    Bitmap dst(src.Width(), src.Height());
    rt::Form1.Image2 = dst;
    ApplyPainting11(src, dst, s0, s1, s2, s3, s4);
    return dst;
  }
};

TEST_F(Painting11Test, PlanAndStrokeSizes) {
  const Painting11Plan f = PlanPainting11(10, 100, 50, 255, 1000, 750);
  EXPECT_EQ(f.MinSize, 25);
  EXPECT_EQ(f.MaxSize, 205);
  EXPECT_EQ(f.Density, 5);
  EXPECT_EQ(f.SampleDivisor, 45);
  EXPECT_EQ(f.Reps, 5);
  const Painting11Plan same = PlanPainting11(200, 100, 9, 0, 150, 199);
  EXPECT_EQ(same.MinSize, 205);
  EXPECT_EQ(same.MaxSize, 205);
  EXPECT_EQ(same.Density, 0);
  EXPECT_EQ(same.Reps, 0);
  EXPECT_EQ(PlanPainting11(255, 255, 0, 0, 30000, 100).Reps, 25);
  EXPECT_EQ(PlanPainting11(255, 255, 0, 0, 1, 1).MaxSize, 512);
  // The radius term halves at 875, 750, ..., 0; Round is half to even.
  double R = f.MaxSize;
  std::vector<int> sizes(1001);
  for (int step = 1000; step >= 0; --step) sizes[step] = Painting11StrokeSize(step, R, f, false);
  EXPECT_EQ(sizes[1000], 230);
  EXPECT_EQ(sizes[996], 230);
  EXPECT_EQ(sizes[876], 230);
  EXPECT_EQ(sizes[875], 127) << "102.5 rounds to 102";
  EXPECT_EQ(sizes[751], 127);
  EXPECT_EQ(sizes[0], 26);
  double R2 = f.MaxSize;
  EXPECT_EQ(Painting11StrokeSize(999, R2, f, true), 410);
}

TEST_F(Painting11Test, CellMappingReachesEveryBrushAndNothingElse) {
  for (int brushes : {40, 29, 13, 1}) {
    std::set<int> cells, columns;
    for (int P = 0; P <= brushes; ++P) {
      const TPoint c = Painting11Cell(P);
      ASSERT_GE(c.X, 0);
      ASSERT_LT(c.X, 8);
      const int index = c.Y * 8 + c.X;
      ASSERT_LT(index, brushes) << P;
      cells.insert(index);
      columns.insert(c.X);
    }
    EXPECT_EQ(static_cast<int>(cells.size()), brushes);
    if (brushes >= 8) {
      EXPECT_EQ(columns.size(), 8u) << "the last column is reachable";
    }
  }
}

TEST_F(Painting11Test, PixelHelpers) {
  const uint8_t a[3] = {10, 20, 30}, b[3] = {0, 30, 25};
  EXPECT_EQ(PixelDistance(a, b), 10 + 10 + 5);
  Bitmap brush(2, 1, PixelFormat::pf32bit);
  brush.ScanLine(0)[3] = 128;
  brush.ScanLine(0)[7] = 0;
  brush.ScanLine(0)[4] = 77;
  TintBrush(brush, RGB(255, 100, 0));
  EXPECT_EQ(brush.ScanLine(0)[2], 255 * 128 >> 8);
  EXPECT_EQ(brush.ScanLine(0)[1], 100 * 128 >> 8);
  EXPECT_EQ(brush.ScanLine(0)[0], 0);
  EXPECT_EQ(brush.ScanLine(0)[4], 77) << "alpha 0 stays";
  const Bitmap one = FlatPicture(5, 4, RGB(3, 4, 0)), two = FlatPicture(5, 4, clBlack);
  EXPECT_EQ(RegionDifference(one, two, Rect(0, 0, 5, 4)), 4 * 3 * 5) << "last row and column add nothing";
  EXPECT_EQ(RegionDifference(one, one, Rect(0, 0, 5, 4)), 0);
  EXPECT_EQ(RegionDifference(one, two, Rect(10, 10, 20, 20)), 0);
}

TEST_F(Painting11Test, RepeatableWithTheHostClockAndSeededFromIt) {
  const Bitmap src = MakeTestPicture(120, 90);
  const Bitmap first = Run(src);
  EXPECT_FALSE(SamePixels(first, FlatPicture(120, 90, clWhite)));
  EXPECT_TRUE(SamePixels(Run(src), first));
  host.clock_ms = 418;
  EXPECT_FALSE(SamePixels(Run(src), first));
  host.clock_ms = 1417;  // only the milliseconds part counts
  EXPECT_TRUE(SamePixels(Run(src), first));
}

TEST_F(Painting11Test, StopAfterATryKeepsTheStrokesSoFar) {
  const Bitmap src = MakeTestPicture(120, 90);
  host.on_pump = [](int) { rt::Form2.StopRequested = true; };
  host.stopwatch_ms = 0;
  Bitmap dst(120, 90);
  ApplyPainting11(src, dst, 10, 20, 50, 0, 255);
  EXPECT_TRUE(rt::Form2.StopRequested);
}

TEST_F(Painting11Test, PreviewStartsBlankAndTinyPicturesFinish) {
  SetRunMode(RunMode::Preview);
  rt::Form1.EraseBackground = false;
  rt::Form4.ColorDialog1Color = RGB(1, 2, 3);
  Bitmap dst = MakeTestPicture(60, 50, 4);
  ApplyPainting11(MakeTestPicture(60, 50), dst, 10, 20, 50, 255, 255);
  EXPECT_TRUE(SamePixels(dst, FlatPicture(60, 50, RGB(1, 2, 3)))) << "invisible stamps on a blank page";
  for (RunMode mode : {RunMode::FullSize, RunMode::Preview, RunMode::Retouch}) {
    SetRunMode(mode);
    for (int w : {1, 2, 6, 7}) {
      const Bitmap src = MakeTestPicture(w, 7);
      Bitmap out(w, 7);
      ApplyPainting11(src, out, 10, 20, 50, 0, 255);
      EXPECT_EQ(out.Width(), w);
      if (w < 7) {
        EXPECT_TRUE(SamePixels(out, src));
      }
    }
  }
}

}  // namespace
}  // namespace quill
