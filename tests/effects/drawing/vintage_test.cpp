#include "effects/drawing/vintage.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "imaging/builtin_pictures.h"
#include "support/recording_host.h"
#include "support/thread_counts.h"
#include "tests/effects/drawing/drawing_fixtures.h"

namespace quill {
namespace {

using namespace test;

// Puts the built-in old paper back in place of the flat one.
void LoadBuiltinPicturesForVintage() {
  rt::Repository.Image1.Clear();
  LoadBuiltinPictures();
}

class VintageTest : public ::testing::Test {
 protected:
  RuntimeFixtureGuard guard;
  RecordingHost host;
  void SetUp() override {
    // The live preview: no vignette, so the toning can be seen alone.
    SetRunMode(RunMode::Preview);
    rt::Repository.Image1 = FlatPicture(60, 70, Grey(190));  // no stains at any strength
  }
  // S1 = 0: one pass of self-weight 255, which leaves flat pictures as they are.
  static void Sliders(int s0, int s1, int s2, int s3, int s4) { SetSliders(s0, s1, s2, s3, s4); }
  static Bitmap Run(Bitmap src) {
    Bitmap dst;
    ApplySepia(src, dst);
    return dst;
  }
};

TEST_F(VintageTest, SepiaMatrixOnPureColours) {
  // Full toning (S0 = 255, S3 = 255), neutral lightness: the matrix alone,
  // red = (420 r + 769 g + 189 b) div 1000, green (349, 686, 168), blue
  // (272, 534, 131), each at most 255.
  struct Case {
    const char* name;
    TColor in, out;
  };
  const Case cases[] = {
      {"red", RGB(255, 0, 0), RGB(107, 88, 69)},
      {"green", RGB(0, 255, 0), RGB(196, 174, 136)},
      {"blue", RGB(0, 0, 255), RGB(48, 42, 33)},
      {"white clips red and green", RGB(255, 255, 255), RGB(255, 255, 238)},
      {"black", RGB(0, 0, 0), RGB(0, 0, 0)},
      {"grey 100", Grey(100), RGB(137, 120, 93)},
  };
  for (const Case& c : cases) {
    Sliders(255, 0, 50, 255, 127);
    const Bitmap dst = Run(FlatPicture(5, 4, c.in));
    EXPECT_EQ(dst.Pixel(2, 2), c.out) << c.name;
    EXPECT_EQ(dst.Pixel(0, 0), c.out) << c.name;
  }
}

TEST_F(VintageTest, StrengthColouringAndLightness) {
  // Source (200, 100, 50): sepia (200 x 420 + 100 x 769 + 50 x 189) div 1000
  // = 170, green 146, blue 114; stained grey v = 116.
  const TColor src = RGB(200, 100, 50);
  struct Case {
    const char* why;
    int s0, s3, s4;
    TColor expected;
  };
  const Case cases[] = {
      {"S0 = 0, S3 = 255: the source itself", 0, 255, 127, src},
      {"S3 = 0: grey v whatever S0", 255, 0, 127, Grey(116)},
      {"S3 = 0 and S0 = 0: the same grey", 0, 0, 127, Grey(116)},
      {"lightness +13 on the grey", 0, 0, 140, Grey(129)},
      {"lightness clamps at 0", 255, 0, 0, Grey(0)},
      // D = 170 x 128 div 255 + 200 x 127 div 255 = 85 + 99, and so on.
      {"half strength", 128, 255, 127, RGB(85 + 99, 73 + 49, 57 + 24)},
  };
  for (const Case& c : cases) {
    Sliders(c.s0, 0, 50, c.s3, c.s4);
    EXPECT_EQ(Run(FlatPicture(4, 4, src)).Pixel(1, 1), c.expected) << c.why;
  }
}

TEST_F(VintageTest, PaperStainsUseTheTopLeftTileWithPeriods56And63) {
  // Paper 150 gives e = (190 - 150) S2 div 50; column 56 and row 63 of the
  // paper (and anything beyond the 57 x 64 tile) are never used; column 0
  // and row 0 come back at x = 56 and y = 63.
  Bitmap paper = FlatPicture(300, 300, Grey(150));
  for (int y = 0; y < 300; ++y) {
    paper.SetPixel(56, y, Grey(0));
    paper.SetPixel(120, y, Grey(0));
  }
  for (int x = 0; x < 300; ++x) paper.SetPixel(x, 63, Grey(0));
  paper.SetPixel(0, 0, Grey(240));
  rt::Repository.Image1 = paper;
  struct Case {
    int s2;
    int offset;
  };
  for (const Case& c : {Case{50, 40}, Case{100, 80}, Case{0, 0}, Case{25, 20}}) {
    // S0 = 0 and S3 = 0: the grey of the stained source, (3 x (100 + e)) div 3.
    Sliders(0, 0, c.s2, 0, 127);
    const Bitmap dst = Run(FlatPicture(130, 130, Grey(100)));
    for (int y = 1; y < 130; ++y)
      for (int x = 1; x < 130; ++x) {
        if (x % 56 == 0 && y % 63 == 0) continue;
        ASSERT_EQ(dst.Pixel(x, y), Grey(100 + c.offset)) << "S2 " << c.s2 << " at " << x << "," << y;
      }
    // Paper 240 at the tile's (0, 0): e = -50 S2 div 50.
    const int corner = 100 - c.s2;
    EXPECT_EQ(dst.Pixel(0, 0), Grey(corner)) << c.s2;
    EXPECT_EQ(dst.Pixel(56, 63), Grey(corner)) << c.s2;
    EXPECT_EQ(dst.Pixel(112, 126), Grey(corner)) << c.s2;
  }
}

TEST_F(VintageTest, BlurWorksInPlaceInItsScanOrder) {
  // 3 x 3, a dark centre in white, one pass of self-weight 246 (S1 = 9). The
  // centre becomes 8 x 255 div 254 = 8; the edge rules then see that new
  // centre (and the new top and bottom pixels): 254 rather than the 253 a
  // copy-based blur would give. Corners never change. S0 = 0 mixes the
  // sepia out, leaving the blurred source.
  const Bitmap src = PictureOf(3, 3, [](int x, int y) { return x == 1 && y == 1 ? clBlack : clWhite; });
  Sliders(0, 9, 0, 255, 127);
  const Bitmap dst = Run(src);
  const int expected[3][3] = {{255, 254, 255}, {254, 8, 254}, {255, 254, 255}};
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(dst.Pixel(x, y), Grey(expected[y][x])) << x << "," << y;
}

TEST_F(VintageTest, TwoRowsUseEachOtherAndOneRowIsNotBlurred) {
  // Two rows: no interior; the top rule sees the bottom row, the bottom rule
  // the new top row. S1 = 255: 26 passes with self-weight 0.
  Sliders(0, 255, 0, 255, 127);
  const Bitmap two = Run(PictureOf(6, 2, [](int x, int y) { return Grey(y == 0 ? 0 : (x % 2 ? 250 : 100)); }));
  for (int x = 1; x < 5; ++x) EXPECT_NE(two.Pixel(x, 0), Grey(0)) << "column " << x;
  EXPECT_EQ(two.Pixel(0, 0), Grey(0)) << "corners never change";
  // One row or column, or a single pixel: the toning alone (here the
  // identity); at full size the vignette as well.
  for (auto [w, h] : {std::pair{1, 1}, std::pair{1, 6}, std::pair{6, 1}, std::pair{2, 1}}) {
    const Bitmap src = MakeTestPicture(w, h, 4);
    SetRunMode(RunMode::Preview);
    EXPECT_TRUE(SamePixels(Run(src), src)) << w << "x" << h;
    SetRunMode(RunMode::FullSize);
    const Bitmap full = Run(src);
    EXPECT_EQ(full.Width(), w);
    EXPECT_EQ(full.Height(), h);
  }
}

TEST_F(VintageTest, VignetteDarkensTheCornersNotTheCentre) {
  Bitmap bmp = FlatPicture(120, 80, clWhite);
  ApplyVignette(bmp);
  // Inside the oval: 255 x 255 div 256 = 254.
  EXPECT_EQ(bmp.Pixel(60, 40), Grey(254));
  EXPECT_EQ(bmp.Pixel(30, 40), Grey(254));
  // The corners lie on the ring about 20 pixels out: (60 - 32) x 255 div 60.
  for (auto [x, y] : {std::pair{0, 0}, std::pair{119, 0}, std::pair{0, 79}, std::pair{119, 79}})
    EXPECT_LT(GetRValue(bmp.Pixel(x, y)), 130) << x << "," << y;
  // Darker the farther out along the diagonal.
  EXPECT_LT(GetRValue(bmp.Pixel(0, 0)), GetRValue(bmp.Pixel(8, 8)));
  EXPECT_LT(GetRValue(bmp.Pixel(8, 8)), 254);
  // Radius 0 (a single pixel): no rings, nothing changes.
  Bitmap one = FlatPicture(1, 1, Grey(200));
  ApplyVignette(one);
  EXPECT_EQ(one.Pixel(0, 0), Grey(200));
}

TEST_F(VintageTest, VignetteOnlyOutsideThePreviewAndBusyClearedAtTheEnd) {
  Sliders(0, 0, 0, 255, 127);
  const Bitmap src = FlatPicture(60, 40, clWhite);
  const Bitmap preview = Run(src);
  EXPECT_TRUE(AllWhite(preview));
  SetRunMode(RunMode::FullSize);
  const Bitmap full = Run(src);
  EXPECT_FALSE(rt::Form1.Busy);
  EXPECT_LT(GetRValue(full.Pixel(0, 0)), 130);
  // The centre keeps its light (the in-place blur carries the darker rim a
  // level into the flat 254 of the oval).
  EXPECT_GE(GetRValue(full.Pixel(30, 20)), 253);
  SetRunMode(RunMode::Retouch);
  EXPECT_TRUE(SamePixels(Run(src), full));
}

TEST_F(VintageTest, NeverStopsAndPumpsOncePerPassAndColumn) {
  LoadBuiltinPicturesForVintage();
  SetRunMode(RunMode::FullSize);
  Sliders(255, 127, 50, 220, 140);  // factory values: 13 passes
  const Bitmap src = MakeTestPicture(20, 15);
  const Bitmap running = Run(src);
  EXPECT_EQ(host.pumps, 13 + 20);
  EXPECT_TRUE(StatusFaceShown());
  SetRunMode(RunMode::FullSize);
  host.pumps = 0;
  host.StopOnPump(1);
  const Bitmap stopped = Run(src);
  EXPECT_EQ(host.pumps, 13 + 20);
  EXPECT_TRUE(SamePixels(running, stopped));
}

// The toning works batches of columns at once; the picture and the pumps
// (one per pass and one per column, in order) are the same with any number
// of threads, on pictures wider than a batch.
TEST_F(VintageTest, SameWithAnyNumberOfThreads) {
  LoadBuiltinPicturesForVintage();
  SetRunMode(RunMode::FullSize);
  Sliders(255, 127, 50, 220, 140);
  const Bitmap src = MakeTestPicture(1031, 37, 3);
  ExpectSameAtEveryThreadCount([&] {
    host.pumps = 0;
    // The percentage each pump finds on the status bar.
    std::vector<int> shown;
    host.on_pump = [&](int) { shown.push_back(rt::Form1.ProgressBar1.Position()); };
    const Bitmap dst = Run(src);
    host.on_pump = nullptr;
    EXPECT_EQ(HashText(dst), "d6dfae231344fde6");
    EXPECT_EQ(host.pumps, 13 + 1031);
    return shown;
  });
}

// The blur passes are worked as a wavefront of slanted cells on pictures of
// some size: the blurred picture (Src, changed in place), the toned one and
// the progress each pump finds are those of the plain scan (one thread) for
// pictures whose cell edges fall anywhere, with and without the vignette,
// and for one pass or many.
TEST_F(VintageTest, BlurWavefrontMatchesThePlainScan) {
  LoadBuiltinPicturesForVintage();
  struct Case {
    int w, h;
    uint32_t seed;
    int s0, s1, s2, s3, s4;
    RunMode mode;
  };
  const Case cases[] = {
      {331, 229, 1, 255, 127, 50, 220, 140, RunMode::FullSize},  // factory values: 13 passes
      {1031, 97, 2, 200, 255, 100, 255, 127, RunMode::FullSize},  // 26 passes, one band and a bit
      {67, 1201, 3, 90, 33, 0, 30, 200, RunMode::Preview},        // one tile and its slant
      {500, 301, 4, 255, 0, 75, 100, 60, RunMode::Retouch},       // one pass
      {257, 258, 5, 128, 191, 20, 220, 127, RunMode::Preview},    // just over the wavefront's size
  };
  for (const Case& c : cases) {
    Sliders(c.s0, c.s1, c.s2, c.s3, c.s4);
    const Bitmap picture = MakeTestPicture(c.w, c.h, c.seed);
    SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
    struct Result {
      Bitmap src, dst;
      std::vector<int> shown;
    };
    const Result first = ExpectSameAtEveryThreadCount(
        [&] {
          SetRunMode(c.mode);
          Result r{picture, Bitmap(), {}};
          host.on_pump = [&](int) { r.shown.push_back(rt::Form1.ProgressBar1.Position()); };
          ApplySepia(r.src, r.dst);
          host.on_pump = nullptr;
          return r;
        },
        [](const Result& got, const Result& want) {
          EXPECT_TRUE(SamePixels(got.src, want.src));
          EXPECT_TRUE(SamePixels(got.dst, want.dst));
          EXPECT_EQ(got.shown, want.shown);
        });
    EXPECT_FALSE(SamePixels(first.src, picture));
  }
}

TEST_F(VintageTest, ModesAgreeWithoutTheVignette) {
  LoadBuiltinPicturesForVintage();
  const Bitmap src = MakeTestPicture(64, 48);
  Sliders(255, 127, 50, 220, 140);
  SetRunMode(RunMode::Preview);
  rt::RandomSeed = 11;
  const Bitmap preview = Run(src);
  EXPECT_EQ(rt::RandomSeed, 11u) << "no random numbers";
  // Full size with the vignette done beforehand by hand equals the preview
  // of the vignetted picture.
  Bitmap vignetted = src;
  ApplyVignette(vignetted);
  const Bitmap previewOfVignetted = Run(vignetted);
  SetRunMode(RunMode::FullSize);
  EXPECT_TRUE(SamePixels(Run(src), previewOfVignetted));
  EXPECT_FALSE(SamePixels(preview, previewOfVignetted));
}

}  // namespace
}  // namespace quill
