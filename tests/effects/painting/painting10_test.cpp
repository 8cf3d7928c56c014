#include "effects/painting/painting10.h"

#include <gtest/gtest.h>

#include "imaging/builtin_pictures.h"
#include "imaging/colour.h"
#include "support/thread_counts.h"
#include "tests/effects/painting/painting_fixtures.h"

namespace quill {
namespace {

using namespace test;

TEST(Painting10PlanTest, DerivedValuesFollowTheSliders) {
  struct Row {
    int P0, P1, P2, P3, P4;
    Painting10Plan want;
  };
  const Row rows[] = {
      {50, 50, 50, 130, 130, {200, 1825, 193, 500, 1}},
      {0, 0, 0, 0, 0, {0, 1800, 128, 0, -100}},
      {255, 255, 100, 255, 255, {1020, 1850, 255, 1000, 99}},
      {1, 99, 1, 1, 127, {4, 1849, 128, 10, 0}},
      {1, 100, 1, 1, 128, {4, 1850, 128, 10, 0}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.P0);
    const Painting10Plan p = PlanPainting10(r.P0, r.P1, r.P2, r.P3, r.P4);
    EXPECT_EQ(p.Lo, r.want.Lo);
    EXPECT_EQ(p.StartLevel, r.want.StartLevel);
    EXPECT_EQ(p.AS, r.want.AS);
    EXPECT_EQ(p.AT, r.want.AT);
    EXPECT_EQ(p.Saturation, r.want.Saturation);
  }
}

// Batch factors and attempts per batch with the factory values (Lo = 200,
// P1 = 50), and the repetitions per level.
TEST(Painting10PlanTest, BatchesAndRepetitions) {
  struct Row {
    int level, F, attempts;
  };
  const Row rows[] = {{1824, 0, 1}, {1571, 0, 1}, {1570, 0, 1}, {1560, 1, 2},  {1200, 10, 13},
                      {701, 22, 28}, {700, 66, 83}, {200, 105, 132}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.level);
    const int F = Painting10BatchFactor(r.level, 200);
    EXPECT_EQ(F, r.F);
    EXPECT_EQ(Painting10Attempts(F, 50), r.attempts);
  }
  EXPECT_EQ(Painting10Repetitions(220, 220), 1);
  EXPECT_EQ(Painting10Repetitions(4000, 3000), 300);
  EXPECT_EQ(Painting10Repetitions(5, 5), 1);
  EXPECT_EQ(Painting10Repetitions(2000, 2000), 100);
}

class Painting10Test : public ::testing::Test {
 protected:
  RuntimeFixtureGuard guard;
  DrawingHost host;
  void SetUp() override {
    LoadBuiltinPictures();
    SetRunMode(RunMode::FullSize);
  }
  Bitmap Run(const Bitmap& source, bool preview = false, int P2 = 50) {
    Bitmap src = source, dst;
    if (preview) ApplyPainting10Preview(src, dst, 50, 50, P2, 130, 130);
    else ApplyPainting10(src, dst, 50, 50, P2, 130, 130);
    return dst;
  }
};

TEST_F(Painting10Test, PaintsAtTheSourceSizeAndIsDeterministic) {
  const Bitmap src = MakeTestPicture(90, 70);
  rt::RandomSeed = 5;
  const Bitmap a = Run(src);
  rt::RandomSeed = 9;
  const Bitmap b = Run(src);
  EXPECT_EQ(a.Width(), 90);
  EXPECT_EQ(a.Height(), 70);
  EXPECT_TRUE(SamePixels(a, b));
  EXPECT_FALSE(AllWhite(a));
  EXPECT_TRUE(StatusFaceShown());
  EXPECT_FALSE(SamePixels(Run(src, false, 0), a));
  // The preview routine is deterministic too.
  EXPECT_TRUE(SamePixels(Run(src, true), Run(src, true)));
}

// The source's saturation is changed in place before painting.
TEST_F(Painting10Test, SourceTakesTheSaturationChange) {
  Bitmap src = MakeTestPicture(40, 40);
  Bitmap expected = src;
  AdjustSaturation(expected, ((200 - 128) * 100) / 128);
  Bitmap dst;
  ApplyPainting10(src, dst, 50, 50, 50, 130, 200);
  EXPECT_TRUE(SamePixels(src, expected));
}

// "X 2" makes strokes three times as long and wide at full size, twice in
// the preview routine: each changes its own picture, and the two differ.
TEST_F(Painting10Test, TimesTwoOption) {
  const Bitmap src = MakeTestPicture(120, 100, 2);
  const Bitmap full = Run(src), preview = Run(src, true);
  rt::Form4.CheckBox8.Checked = true;
  const Bitmap fullX = Run(src), previewX = Run(src, true);
  EXPECT_FALSE(SamePixels(fullX, full));
  EXPECT_FALSE(SamePixels(previewX, preview));
  EXPECT_FALSE(SamePixels(fullX, previewX));
}

TEST_F(Painting10Test, StopKeepsTheStrokesSoFar) {
  const Bitmap src = MakeTestPicture(120, 100, 3);
  const Bitmap full = Run(src);
  host.pumps = 0;
  host.StopOnPump(400);
  const Bitmap part = Run(src);
  EXPECT_FALSE(AllWhite(part));
  EXPECT_FALSE(SamePixels(part, full));
  EXPECT_TRUE(StatusFaceShown());
}

// A small brush with a red shade and an alpha that both vary, so that the
// shade factor and the weak-alpha skip matter.
Bitmap ShadedBrush() {
  Bitmap b(41, 38, PixelFormat::pf32bit);
  for (int y = 0; y < b.Height(); ++y) {
    uint8_t* p = b.ScanLine(y);
    for (int x = 0; x < b.Width(); ++x, p += 4) {
      p[0] = static_cast<uint8_t>(7 * x);
      p[1] = static_cast<uint8_t>(5 * y);
      p[2] = static_cast<uint8_t>((x * y) % 200);
      p[3] = static_cast<uint8_t>((x * 37 + y * 11) % 256);
    }
  }
  return b;
}

// Fixed pixel hashes of both routines in the three modes, on even, odd and
// preview-sized pictures, with the options and slider corners that pick other
// paths through the strokes and dabs; a faster version must keep every one.
TEST_F(Painting10Test, GoldenPictures) {
  struct Case {
    const char* what;
    int w, h;
    uint32_t seed;
    RunMode mode;
    bool preview, x2, shaded;
    int P[5];
    uint64_t hash;
  };
  const Case cases[] = {
      {"full size, factory", 90, 70, 1, RunMode::FullSize, false, false, false, {50, 50, 50, 130, 130},
       0xf91d74488538de09},
      {"full size, odd, every attempt strokes", 97, 83, 4, RunMode::FullSize, false, false, false, {50, 50, 0, 130, 130},
       0xa1127ab0c4fbd32f},
      {"full size, odd, X 2", 97, 83, 4, RunMode::FullSize, false, true, false, {50, 50, 50, 130, 130},
       0x850f2f17173fd8c8},
      {"full size, low levels, strong", 160, 120, 6, RunMode::FullSize, false, false, false, {10, 100, 20, 255, 200},
       0x7ee2dced75412edb},
      {"full size, shaded brush", 97, 83, 7, RunMode::FullSize, false, false, true, {30, 80, 30, 60, 100},
       0xe26c9fdb5698fd79},
      {"preview square", 220, 220, 2, RunMode::Preview, true, false, false, {50, 50, 50, 130, 130},
       0x43755854fe53eefb},
      {"preview, X 2", 97, 83, 4, RunMode::Preview, true, true, false, {50, 50, 50, 130, 130}, 0x1d1c5c153a1f66fe},
      {"retouch, odd", 61, 47, 8, RunMode::Retouch, true, false, false, {0, 255, 100, 0, 0}, 0x078a1c140e770ac0},
      {"retouch, shaded brush, X 2", 97, 83, 7, RunMode::Retouch, true, true, true, {30, 80, 30, 60, 100},
       0xafe47f87b797ea73},
  };
  const Bitmap shipped = rt::Repository.PaintBrush3D;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetRunMode(c.mode);
    rt::Form4.CheckBox8.Checked = c.x2;
    rt::Repository.PaintBrush3D = c.shaded ? ShadedBrush() : shipped;
    Bitmap src = MakeTestPicture(c.w, c.h, c.seed), dst;
    if (c.preview) ApplyPainting10Preview(src, dst, c.P[0], c.P[1], c.P[2], c.P[3], c.P[4]);
    else ApplyPainting10(src, dst, c.P[0], c.P[1], c.P[2], c.P[3], c.P[4]);
    EXPECT_EQ(PixelHash(dst), c.hash) << "0x" << std::hex << PixelHash(dst);
  }
  rt::Repository.PaintBrush3D = shipped;  // the repository outlives the test
}

// With more than one thread the strokes are worked out ahead, side by side:
// every number of threads gives the same pictures, source, generator, pumps,
// progress and pictures shown on the way, run to the end or stopped, with
// "X 2" (read once per stroke) switched on in the middle of a run, on a
// picture large enough for several repetitions a level, and through the
// preview routine. The first picture's run makes about 91,000 pumps: the
// stops and the switch late in it come among the low levels' long runs of
// attempts that lay no stroke, taken from a window one by one. Those runs
// are counted from whether each attempt strokes, worked out ahead on the
// pool; at a low abstraction threshold (P2 = 8) many strokes take a random
// slant, one draw more, which leaves those answers and starts them again
// and again.
TEST_F(Painting10Test, SameWithAnyNumberOfThreads) {
  struct Case {
    int w, h;
    uint32_t picture;
    bool preview;
    int P[5];
    int stopAt, switchAt;  // pumps; 0: never
  };
  const Case cases[] = {
      {421, 317, 1, false, {50, 50, 50, 130, 130}, 0, 0},
      {421, 317, 1, false, {50, 50, 50, 130, 130}, 2500, 0},
      {421, 317, 1, false, {50, 50, 50, 130, 130}, 60001, 0},
      {421, 317, 1, false, {50, 50, 50, 130, 130}, 88888, 70000},
      {333, 251, 9, false, {5, 120, 80, 200, 160}, 0, 0},
      {131, 97, 4, false, {10, 255, 0, 30, 250}, 0, 0},
      {97, 150, 7, false, {0, 90, 100, 255, 0}, 0, 300},
      {250, 190, 5, false, {50, 50, 0, 130, 130}, 0, 5000},
      {220, 220, 2, true, {50, 50, 50, 130, 130}, 0, 0},
      {300, 220, 6, false, {50, 50, 8, 130, 130}, 0, 0},
      {220, 220, 3, true, {20, 90, 30, 200, 60}, 400, 40},
  };
  struct Result {
    uint64_t dst, src;
    uint32_t seed;
    int pumps;
    std::vector<int> shown;
    uint64_t seen;
  };
  // These pictures are below the size where strokes go out in windows:
  // lowered, the windows run on them.
  const int64_t windowFrom = SetPainting10WindowFromPixels(0);
  const std::vector<Result> first = ExpectEachCaseSameAtEveryThreadCount(
      cases,
      [&](const Case& c) {
        SetRunMode(c.preview ? RunMode::Preview : RunMode::FullSize);
        rt::Form2.StopRequested = false;
        rt::Form4.CheckBox8.Checked = false;
        host.pumps = 0;
        host.shown.clear();
        host.seen = 0;
        host.StopOnPump(c.stopAt);
        host.on_pump = [&c](int n) {
          if (n == c.switchAt) rt::Form4.CheckBox8.Checked = true;
        };
        Bitmap src = MakeTestPicture(c.w, c.h, c.picture), dst;
        host.drawing = &dst;
        if (c.preview) ApplyPainting10Preview(src, dst, c.P[0], c.P[1], c.P[2], c.P[3], c.P[4]);
        else ApplyPainting10(src, dst, c.P[0], c.P[1], c.P[2], c.P[3], c.P[4]);
        host.drawing = nullptr;
        return Result{PixelHash(dst), PixelHash(src), rt::RandomSeed, host.pumps, host.shown, host.seen};
      },
      [](const Result& got, const Result& want) {
        EXPECT_EQ(got.dst, want.dst);
        EXPECT_EQ(got.src, want.src);
        EXPECT_EQ(got.seed, want.seed);
        EXPECT_EQ(got.pumps, want.pumps);
        EXPECT_EQ(got.shown, want.shown);
        EXPECT_EQ(got.seen, want.seen) << "pictures on the way";
      });
  host.on_pump = nullptr;
  host.StopOnPump(0);
  SetPainting10WindowFromPixels(windowFrom);
  // The stopped runs stopped, and the switches came while strokes were laid.
  EXPECT_LT(first[1].pumps, first[0].pumps);
  EXPECT_LT(first[2].pumps, first[0].pumps);
  EXPECT_LT(first[3].pumps, first[0].pumps);
  EXPECT_GT(first[3].pumps, 88000);
  EXPECT_GT(first[7].pumps, 5000);
  rt::Form2.StopRequested = false;
  rt::Form4.CheckBox8.Checked = false;
  SetRunMode(RunMode::FullSize);
  Bitmap src = MakeTestPicture(97, 150, 7), dst;
  ApplyPainting10(src, dst, 0, 90, 100, 255, 0);
  EXPECT_NE(PixelHash(dst), first[6].dst);
}

TEST_F(Painting10Test, TinyPicturesRunToTheEnd) {
  const int sizes[][2] = {{1, 1}, {2, 2}, {1, 9}, {9, 2}, {3, 3}, {4, 3}};
  for (const auto& s : sizes) {
    for (bool preview : {false, true}) {
      SCOPED_TRACE(testing::Message() << s[0] << "x" << s[1] << " " << preview);
      const Bitmap dst = Run(MakeTestPicture(s[0], s[1]), preview);
      EXPECT_EQ(dst.Width(), s[0]);
      EXPECT_EQ(dst.Height(), s[1]);
      EXPECT_TRUE(StatusFaceShown());
    }
  }
}

}  // namespace
}  // namespace quill
