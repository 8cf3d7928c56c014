#include "effects/painting/painting2.h"

#include <gtest/gtest.h>

#include "imaging/builtin_pictures.h"
#include "support/thread_counts.h"
#include "tests/effects/painting/painting_fixtures.h"

namespace quill {
namespace {

using namespace test;

constexpr int kFactory[5] = {135, 80, 25, 135, 135};

class Painting2Test : public ::testing::Test {
 protected:
  RuntimeFixtureGuard guard;
  ProgressHost host;
  void SetUp() override {
    LoadBuiltinPictures();
    SetRunMode(RunMode::FullSize);
  }
  Bitmap Run(const Bitmap& src, const int (&p)[5] = kFactory) {
    Bitmap dst;
    ApplyPainting2(src, dst, p[0], p[1], p[2], p[3], p[4]);
    return dst;
  }
};

TEST(Painting2PlanTest, DerivedValuesFollowTheSliders) {
  struct Row {
    int P0, P1, P2, P3;
    int M, LD, S, A, C, Q;
    float F;
  };
  const Row rows[] = {
      {0, 0, 0, 0, 0, 28, 255, 1, 80, -100, 1.0f},
      {135, 80, 25, 135, 33, 15, 175, 4, 85, 5, 1.00625f},
      {255, 255, 100, 255, 63, 3, 0, 11, 100, 99, 1.025f},
      {9, 24, 4, 128, 2, 28, 231, 1, 80, 0, 1.001f},
      {10, 25, 5, 127, 2, 27, 230, 2, 81, 0, 1.00125f},
      {100, 50, 50, 1, 25, 18, 205, 3, 90, -99, 1.0125f},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.P0);
    const Painting2Plan p = PlanPainting2(r.P0, r.P1, r.P2, r.P3);
    EXPECT_EQ(p.M, r.M);
    EXPECT_EQ(p.LD, r.LD);
    EXPECT_EQ(p.S, r.S);
    EXPECT_EQ(p.A, r.A);
    EXPECT_EQ(p.C, r.C);
    EXPECT_EQ(p.Q, r.Q);
    EXPECT_FLOAT_EQ(p.F, r.F);
  }
}

// A 220 x 220 picture: ((A * 48400) div 40000) attempts per pass, eight times
// that from pass 401 (pass 400 itself still counted with the old factor).
TEST(Painting2PlanTest, AttemptsPerPassOnThePreviewSquare) {
  struct Row {
    int A, k;
    int64_t attempts;
  };
  const Row rows[] = {{4, 0, 5},    {4, 399, 5},   {4, 400, 5},   {4, 401, 33},  {4, 500, 33},
                      {1, 0, 2},    {1, 401, 9},   {11, 0, 14},   {11, 401, 105}, {3, 50, 4}};
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.A << " " << r.k);
    EXPECT_EQ(Painting2Attempts(r.A, 220, 220, r.k), r.attempts);
  }
  // Counts whose 32-bit product would wrap stay exact.
  EXPECT_EQ(Painting2Attempts(11, 60000, 60000, 401), (int64_t{11} * 60000 * 60000 / 40000) * 8 + 1);
}

TEST_F(Painting2Test, PaintsAtTheSourceSizeAndIsDeterministic) {
  const Bitmap src = MakeTestPicture(90, 70);
  const Bitmap before = src;
  rt::RandomSeed = 1;
  const Bitmap a = Run(src);
  rt::RandomSeed = 77;
  const Bitmap b = Run(src);
  EXPECT_EQ(a.Width(), 90);
  EXPECT_EQ(a.Height(), 70);
  EXPECT_TRUE(SamePixels(src, before));
  EXPECT_TRUE(SamePixels(a, b));
  EXPECT_FALSE(AllWhite(a));
  EXPECT_TRUE(StatusFaceShown());
  // The painting follows the source: closer to it than the white page is.
  double dPaint = 0, dWhite = 0;
  for (int y = 0; y < 70; ++y)
    for (int x = 0; x < 90 * 3; ++x) {
      dPaint += std::abs(a.ScanLine(y)[x] - src.ScanLine(y)[x]);
      dWhite += 255 - src.ScanLine(y)[x];
    }
  EXPECT_LT(dPaint, dWhite / 2);
}

// The preview and the retouch brush draw the same numbers in the same order
// as the full-size run, so the three pictures agree.
TEST_F(Painting2Test, ModesAgree) {
  const Bitmap src = MakeTestPicture(100, 80, 4);
  const Bitmap full = Run(src);
  SetRunMode(RunMode::Preview);
  EXPECT_TRUE(SamePixels(Run(src), full));
  SetRunMode(RunMode::Retouch);
  EXPECT_TRUE(SamePixels(Run(src), full));
}

TEST_F(Painting2Test, SlidersChangeThePicture) {
  const Bitmap src = MakeTestPicture(80, 80, 2);
  const Bitmap base = Run(src);
  for (int slot = 0; slot < 5; ++slot) {
    int p[5] = {135, 80, 25, 135, 135};
    p[slot] = slot == 2 ? 100 : 255;
    SCOPED_TRACE(slot);
    EXPECT_FALSE(SamePixels(Run(src, p), base));
  }
}

// A stop in the underpainting leaves the white page; a stop among the strokes
// leaves what was painted, without the final sharpening; both restore the
// status face.
TEST_F(Painting2Test, StopLeavesWhitePageOrStrokesSoFar) {
  const Bitmap src = MakeTestPicture(120, 100, 3);
  const Bitmap full = Run(src);
  host.pumps = 0;
  host.StopOnPump(1);
  const Bitmap early = Run(src);
  EXPECT_TRUE(AllWhite(early));
  EXPECT_EQ(early.Width(), 120);
  EXPECT_TRUE(StatusFaceShown());
  rt::Form2.StopRequested = false;
  host.pumps = 0;
  host.StopOnPump(60);
  const Bitmap late = Run(src);
  EXPECT_FALSE(AllWhite(late));
  EXPECT_FALSE(SamePixels(late, full));
  EXPECT_TRUE(StatusFaceShown());
}

// Fixed pixel hashes in the three modes, on even, odd and preview-sized
// pictures, with slider corners that pick other paths (every attempt a
// stroke, every pixel the centre colour, long strokes with a wide test box);
// a faster version must keep every one.
// An even light sky over dark water: a stroke laid near the top takes its
// brush's part past the border from the sky next to it, not from the paint
// of the stroke before it (dark, from the water), which its walk carried
// into the sky as dark marks along the top.
TEST_F(Painting2Test, NoDarkMarksAlongTheTopOfAnEvenSky) {
  const int W = 320, H = 200;
  const Bitmap src = PictureOf(W, H, [](int x, int y) {
    const int grain = (x * 7 + y * 13) % 9 - 4;
    return y < 40 ? Grey(181 + grain) : RGB(40 + grain, 50, 60);
  });
  const Bitmap dst = Run(src);
  int darkest = 255;
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < W; ++x) {
      const TColor c = dst.Pixel(x, y);
      darkest = std::min({darkest, GetRValue(c), GetGValue(c), GetBValue(c)});
    }
  EXPECT_GT(darkest, 140);
}

TEST_F(Painting2Test, GoldenPictures) {
  struct Case {
    const char* what;
    int w, h;
    uint32_t seed;
    RunMode mode;
    int P[5];
    uint64_t hash;
  };
  const Case cases[] = {
      {"full size, factory", 90, 70, 1, RunMode::FullSize, {135, 80, 25, 135, 135}, 0xf3ad3e35e6e4d5ba},
      {"full size, odd, every attempt strokes", 97, 83, 4, RunMode::FullSize, {255, 255, 100, 255, 255},
       0x821a46f32457bc07},
      {"full size, short strokes, faint", 131, 77, 5, RunMode::FullSize, {0, 30, 0, 0, 20}, 0xdd3b4242b5b8fbb1},
      {"preview square", 220, 220, 2, RunMode::Preview, {135, 80, 25, 135, 135}, 0x90c64fe5b3053b56},
      {"retouch, odd", 61, 47, 8, RunMode::Retouch, {200, 180, 60, 100, 250}, 0x5924e285954e0b87},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetRunMode(c.mode);
    const Bitmap dst = Run(MakeTestPicture(c.w, c.h, c.seed), c.P);
    EXPECT_EQ(PixelHash(dst), c.hash) << "0x" << std::hex << PixelHash(dst);
  }
}

// The direction field is worked out on the pool and the strokes' numbers
// drawn in a local copy of the generator: one, three and eight threads give
// the same bytes, generator state, pumps and progress, for odd sizes, a
// quiet and a busy picture, several sliders, stopped and finished runs, and
// the live preview.
// A run of the thread tests: its picture, sliders, mode, and the pump it
// stops at (0: it runs to the end).
struct ThreadCase {
  const Bitmap* src;
  int sliders[5];
  RunMode mode;
  int stopAt;
};

TEST_F(Painting2Test, SameWithAnyNumberOfThreads) {
  const Bitmap quiet = PictureOf(157, 113, [](int x, int y) {
    return x < 90 ? RGB(90 + y / 20, 140, 200) : RGB(210, 180 - x / 10, 120 + (x * y) % 7);
  });
  const Bitmap busy = MakeTestPicture(101, 77, 3);
  const ThreadCase cases[] = {
      {&quiet, {135, 80, 25, 135, 135}, RunMode::FullSize, 0},
      {&busy, {255, 255, 100, 255, 60}, RunMode::FullSize, 0},
      {&quiet, {40, 200, 70, 10, 20}, RunMode::FullSize, 30},
      {&busy, {0, 0, 0, 0, 255}, RunMode::Preview, 0},
  };
  const std::vector<EffectRun> first = ExpectEachCaseSameAtEveryThreadCount(cases, [&](const ThreadCase& c) {
    SetRunMode(c.mode);
    rt::Form2.StopRequested = false;
    host.pumps = 0;
    host.shown.clear();
    host.StopOnPump(c.stopAt);
    const Bitmap dst = Run(*c.src, c.sliders);
    return EffectRun{PixelHash(dst), rt::RandomSeed, host.pumps, host.shown};
  });
  host.StopOnPump(0);
  // Today's pictures, pinned.
  const uint64_t pinned[] = {0x8c4fce65e8037105, 0x72e97e67905bc87b, 0x190832a79d04d2f2, 0x4c47ff710b3f0c45};
  for (size_t i = 0; i < first.size(); ++i)
    EXPECT_EQ(first[i].picture, pinned[i]) << i << ": 0x" << std::hex << first[i].picture;
}

// On larger pictures a thread of the pool draws the strokes ahead while the
// calling thread judges and stamps them: the same bytes, generator, pumps
// and progress with one, three and eight threads, and the same painting at
// every pump (the attempts are taken strictly in order), for strokes laid
// straight and tried, every brush, long strokes in a wide box with every
// attempt a stroke, a stop among the tried strokes and the live preview.
TEST_F(Painting2Test, SameWithAnyNumberOfThreadsWhileStrokesAreDrawnAhead) {
  const Bitmap busy = MakeTestPicture(263, 257, 6);
  const Bitmap quiet = PictureOf(331, 211, [](int x, int y) {
    return y < 120 ? RGB(60 + x / 8, 150 + y / 30, 210) : RGB(180 + (x * 7 + y * 3) % 13, 120 - y / 8, 90 + x / 12);
  });
  const ThreadCase cases[] = {
      {&busy, {135, 80, 25, 135, 135}, RunMode::FullSize, 0},
      {&quiet, {255, 255, 100, 255, 255}, RunMode::FullSize, 0},
      {&busy, {40, 200, 70, 10, 20}, RunMode::FullSize, 500},
      {&quiet, {135, 80, 25, 135, 135}, RunMode::Preview, 0},
      {&busy, {200, 180, 60, 100, 250}, RunMode::Retouch, 0},
  };
  struct Result {
    EffectRun run;
    uint64_t atPumps = 0;  // the painting at every seventh pump, folded
  };
  const std::vector<Result> first = ExpectEachCaseSameAtEveryThreadCount(
      cases,
      [&](const ThreadCase& c) {
        SetRunMode(c.mode);
        rt::Form2.StopRequested = false;
        host.pumps = 0;
        host.shown.clear();
        host.StopOnPump(c.stopAt);
        Bitmap dst;
        Result r;
        host.on_pump = [&](int pump) {
          if (pump % 7 == 0) r.atPumps = r.atPumps * 1099511628211ull + PixelHash(dst);
        };
        ApplyPainting2(*c.src, dst, c.sliders[0], c.sliders[1], c.sliders[2], c.sliders[3], c.sliders[4]);
        host.on_pump = nullptr;
        r.run = EffectRun{PixelHash(dst), rt::RandomSeed, host.pumps, host.shown};
        return r;
      },
      [](const Result& got, const Result& want) {
        ExpectSame(got.run, want.run);
        EXPECT_EQ(got.atPumps, want.atPumps) << "the painting at the pumps";
      });
  host.StopOnPump(0);
  // The pictures painted one stroke after the other, pinned.
  const uint64_t pinned[] = {0xfc848199c61b5d5a, 0x8649e8a12e37c60b, 0x5d9d8c3f6357b302, 0xaa5c5450ad74bed0,
                             0x652edcbd103aa471};
  for (size_t i = 0; i < first.size(); ++i)
    EXPECT_EQ(first[i].run.picture, pinned[i]) << i << ": 0x" << std::hex << first[i].run.picture;
}

TEST_F(Painting2Test, TinyPicturesRunToTheEnd) {
  const int sizes[][2] = {{1, 1}, {1, 7}, {7, 1}, {2, 2}, {3, 3}, {2, 90}, {85, 3}};
  for (const auto& s : sizes) {
    SCOPED_TRACE(testing::Message() << s[0] << "x" << s[1]);
    const Bitmap src = MakeTestPicture(s[0], s[1]);
    const Bitmap dst = Run(src);
    EXPECT_EQ(dst.Width(), s[0]);
    EXPECT_EQ(dst.Height(), s[1]);
    EXPECT_TRUE(StatusFaceShown());
  }
}

}  // namespace
}  // namespace quill
