#include "effects/drawing/oil_pastel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "imaging/builtin_pictures.h"
#include "imaging/filters.h"
#include "imaging/progress.h"
#include "support/effect_fixtures.h"
#include "support/recording_host.h"
#include "support/thread_counts.h"
#include "tests/effects/drawing/drawing_fixtures.h"
#include "tests/effects/drawing/mosaic_fixtures.h"

namespace quill {
namespace {

using namespace test;

class OilPastelTest : public ::testing::Test {
 protected:
  RuntimeFixtureGuard guard;
  RecordingHost host;
  void SetUp() override {
    LoadBuiltinPictures();
    SetRunMode(RunMode::FullSize);
    SetSliders(0, 200, 20, 100, 200);
  }
  static Bitmap Run(const Bitmap& src, uint32_t seed = 1969) {
    rt::RandomSeed = seed;
    Bitmap copy = src, dst;
    ApplyPencilStrokes(copy, dst);
    return dst;
  }
};

TEST_F(OilPastelTest, TheSearchEndsWhereTheDrawingAlreadyMatches) {
  // The page has the source's own red everywhere: no place differs by the
  // tolerance, and a search without a bound would never end.
  struct Case {
    const char* why;
    TColor picture, page;
  };
  const Case cases[] = {
      {"white picture on white paper", clWhite, clWhite},
      {"red picture on a page of its red", RGB(255, 0, 0), RGB(255, 90, 90)},
  };
  for (const Case& c : cases) {
    rt::Form4.ColorDialog1Color = c.page;
    rt::Form1.Busy = true;
    const Bitmap dst = Run(FlatPicture(80, 60, c.picture));
    EXPECT_EQ(dst.Width(), 80) << c.why;
    EXPECT_FALSE(rt::Form1.Busy) << c.why;
    EXPECT_FALSE(rt::Form2.StopRequested) << c.why;
  }
}

TEST_F(OilPastelTest, MinimumAboveMaximumIsCorrectedSilently) {
  int changes = 0;
  rt::Form4.TrackBar1.OnChange = [&](rt::TrackBar&) { ++changes; };
  SetSliders(120, 40, 20, 100, 200);
  const Bitmap dst = Run(MakeTestPicture(60, 50));
  EXPECT_EQ(rt::Form4.TrackBar1.Position(), 40);
  EXPECT_EQ(rt::Form4.ValueLabels[0].Caption, "40");
  EXPECT_EQ(changes, 0);
  EXPECT_TRUE(host.armed_intervals.empty());
  EXPECT_FALSE(rt::Form2.StopRequested);
  EXPECT_FALSE(AllWhite(dst));
}

TEST_F(OilPastelTest, StrokesBringTheDrawingCloserToTheSource) {
  SetSliders(0, 40, 40, 0, 200);  // no edge darkening
  const Bitmap src = MakeTestPicture(90, 70);
  const Bitmap dst = Run(src);
  Bitmap enhanced = src, page = FlatPicture(90, 70, clWhite);
  EnhanceDetail(enhanced, 10);
  EXPECT_LT(MeanError(dst, enhanced), 0.5 * MeanError(page, enhanced));
}

TEST_F(OilPastelTest, NoIterationsGiveThePageWithItsFinishing) {
  rt::Form4.ColorDialog1Color = RGB(40, 90, 200);
  SetSliders(0, 60, 0, 0, 200);
  const Bitmap dst = Run(MakeTestPicture(60, 40));
  EXPECT_NEAR(MeanOf(dst, 5, 5, 55, 35), (40 + 90 + 200) / 3.0, 25.0);
}

TEST_F(OilPastelTest, ChangesItsSourceAndClearsBusy) {
  Bitmap src = MakeTestPicture(60, 40);
  const Bitmap before = src;
  Bitmap dst;
  ApplyPencilStrokes(src, dst);
  EXPECT_FALSE(SamePixels(src, before));
  EXPECT_FALSE(rt::Form1.Busy);
}

TEST_F(OilPastelTest, SameSeedSameDrawingInEveryMode) {
  const Bitmap src = MakeTestPicture(70, 50);
  const Bitmap full = Run(src);
  SetRunMode(RunMode::Preview);
  const Bitmap preview = Run(src);
  SetRunMode(RunMode::Retouch);
  const Bitmap retouch = Run(src);
  EXPECT_TRUE(SamePixels(full, preview));
  EXPECT_TRUE(SamePixels(full, retouch));
  EXPECT_FALSE(SamePixels(full, Run(src, 77)));  // no reseed
}

TEST_F(OilPastelTest, StopReturnsWithTheDrawingSoFar) {
  const Bitmap src = MakeTestPicture(80, 60);
  Run(src);
  const int pumps = host.pumps;
  ASSERT_GT(pumps, 3);
  for (int stop_at : {1, pumps / 2, pumps - 1}) {
    rt::Form2.StopRequested = false;
    rt::Form1.Busy = true;
    ShowProgress(0, 100, 1, 1);
    host.pumps = 0;
    host.StopOnPump(stop_at);
    const Bitmap dst = Run(src);
    EXPECT_EQ(dst.Width(), 80) << stop_at;
    // (The detail enhancement before the strokes pumps three times without
    // looking at the flag.)
    EXPECT_LE(host.pumps, std::max(stop_at, 3) + 1) << stop_at;
    EXPECT_TRUE(StatusFaceShown()) << stop_at;
    EXPECT_FALSE(rt::Form1.Busy) << stop_at;
  }
}

TEST_F(OilPastelTest, TinyPictures) {
  for (int w = 1; w <= 5; ++w)
    for (int h = 1; h <= 5; ++h) {
      const Bitmap src = MakeTestPicture(w, h, 8);
      const Bitmap dst = Run(src);
      EXPECT_EQ(dst.Width(), w);
      EXPECT_EQ(dst.Height(), h);
      if (w < 3 || h < 3) {
        EXPECT_TRUE(SamePixels(dst, src)) << w << "x" << h;
      }
    }
}


// Fixed hashes of the drawing, of what the preview shows at the end and of
// where the generator stops, in the three run modes on an even and an odd
// picture, with the built-in pencil mark: a faster stroke loop must draw
// exactly the same strokes.
TEST_F(OilPastelTest, GoldenDrawingsInEveryRunMode) {
  struct Case {
    RunMode mode;
    int w, h;
    uint64_t drawing, preview;
    uint32_t seed;
  };
  const Case cases[] = {
      {RunMode::FullSize, 96, 64, 0x415fc7bb7cbe6e65, 0x6b8706907246dbd3, 0x56653c46},
      {RunMode::FullSize, 77, 53, 0xb4b17baef978b708, 0x6b8706907246dbd3, 0x73aebc7c},
      {RunMode::FullSize, 160, 120, 0xbaae50a884b8b5ce, 0x6b8706907246dbd3, 0x040a535a},
      {RunMode::Preview, 96, 64, 0x415fc7bb7cbe6e65, 0x0cdc4766f0a0180f, 0x56653c46},
      {RunMode::Preview, 77, 53, 0xb4b17baef978b708, 0x5d4f5d525dccddf7, 0x73aebc7c},
      {RunMode::Preview, 160, 120, 0xbaae50a884b8b5ce, 0x0e5f20a55a02f5a1, 0x040a535a},
      {RunMode::Retouch, 96, 64, 0x415fc7bb7cbe6e65, 0x6b8706907246dbd3, 0x56653c46},
      {RunMode::Retouch, 77, 53, 0xb4b17baef978b708, 0x6b8706907246dbd3, 0x73aebc7c},
      {RunMode::Retouch, 160, 120, 0xbaae50a884b8b5ce, 0x6b8706907246dbd3, 0x040a535a},
  };
  for (const Case& c : cases) {
    SetRunMode(c.mode);
    rt::Form4.Image2 = Bitmap(220, 220);
    SetSliders(10, 60, 30, 60, 200);
    const Bitmap dst = Run(MakeTestPicture(c.w, c.h, 4));
    const uint64_t drawing = PixelHash(dst), preview = PixelHash(rt::Form4.Image2);
    const uint32_t seed = rt::RandomSeed;
    const std::string what =
        std::to_string(static_cast<int>(c.mode)) + ", " + std::to_string(c.w) + " x " + std::to_string(c.h);
    EXPECT_EQ(drawing, c.drawing) << what << ": 0x" << std::hex << drawing;
    EXPECT_EQ(preview, c.preview) << what << ": 0x" << std::hex << preview;
    EXPECT_EQ(seed, c.seed) << what << ": 0x" << std::hex << seed;
  }
}

// The attempts up to each turn of the stamp are judged side by side in
// windows and applied in order, the turning one with its pump and progress;
// the drawing, the source, what the preview shows, the generator, the
// pumps and the progress and drawing each pump finds are the same with any
// number of threads: on a textured and a quiet picture of odd sizes, full size and in
// the preview, run to the end and stopped at a turn's pump, from two
// generator states, at the factory values and at others (no colour
// tolerance, a coloured page, a smallest stroke above the largest).
TEST_F(OilPastelTest, SameWithAnyNumberOfThreads) {
  // These pictures are below the size where attempts go out in windows:
  // lowered, the windows run on them.
  const int64_t windowFrom = SetOilPastelWindowFromPixels(0);
  const Bitmap textured = MakeTestPicture(151, 97, 4);
  Bitmap quiet(173, 119);
  for (int y = 0; y < quiet.Height(); ++y)
    for (int x = 0; x < quiet.Width(); ++x)
      quiet.SetPixel(x, y, x < 100 ? RGB(90 + y / 4, 140, 200) : RGB(210, 180 - x / 8, 120 + (x * y) % 7));
  const Bitmap wide = MakeTestPicture(331, 207, 9);
  struct Values {
    int sliders[5];
    TColor page;
  };
  const Values values[] = {
      {{0, 200, 20, 100, 200}, clWhite},
      {{3, 120, 10, 200, 255}, clWhite},
      {{20, 80, 25, 255, 40}, RGB(40, 90, 200)},
      {{120, 40, 20, 100, 200}, RGB(250, 240, 220)},
      // Strokes small against the larger picture: several kept ones lie
      // apart in a window and are drawn side by side.
      {{10, 60, 30, 60, 200}, clWhite},
      // Tiny strokes in great numbers: a window reaches over many turns of
      // the stamp, whose stamps are made while the attempts are judged.
      {{0, 12, 60, 60, 200}, clWhite},
  };
  struct Result {
    uint64_t drawing, source, preview;
    uint32_t seed;
    int pumps;
    std::vector<int> shown;
    std::vector<uint64_t> drawn;  // the drawing as each pump finds it
  };
  struct Case {
    const Bitmap* picture;
    const Values* values;
    RunMode mode;
    int stopAt;
    uint32_t seed;
  };
  std::vector<Case> cases;
  for (const Bitmap* picture : std::vector<const Bitmap*>{&textured, &quiet, &wide})
    for (const Values& v : values)
      for (RunMode mode : {RunMode::FullSize, RunMode::Preview})
        for (int stopAt : {0, 6})
          for (uint32_t seed : {1969u, 77u}) {
            if (&v != &values[0] && (seed != 1969u || mode == RunMode::Preview)) continue;
            if ((picture == &wide) != (&v >= &values[4])) continue;
            cases.push_back({picture, &v, mode, stopAt, seed});
          }
  ExpectEachCaseSameAtEveryThreadCount(
      cases,
      [&](const Case& c) {
        const Values& v = *c.values;
        SetRunMode(c.mode);
        SetSliders(v.sliders[0], v.sliders[1], v.sliders[2], v.sliders[3], v.sliders[4]);
        rt::Form4.ColorDialog1Color = v.page;
        rt::Form4.Image2 = Bitmap(220, 220);
        rt::Form2.StopRequested = false;
        rt::Form1.Busy = true;
        ShowProgress(0, 100, 1, 1);
        host.pumps = 0;
        host.StopOnPump(c.stopAt);
        Result r{};
        Bitmap src = *c.picture, dst;
        host.on_pump = [&](int) {
          r.shown.push_back(rt::Form1.ProgressBar1.Position());
          r.drawn.push_back(PixelHash(dst));
        };
        rt::RandomSeed = c.seed;
        ApplyPencilStrokes(src, dst);
        host.on_pump = nullptr;
        r.drawing = PixelHash(dst);
        r.source = PixelHash(src);
        r.preview = PixelHash(rt::Form4.Image2);
        r.seed = rt::RandomSeed;
        r.pumps = host.pumps;
        return r;
      },
      [](const Result& got, const Result& want) {
        EXPECT_EQ(got.drawing, want.drawing);
        EXPECT_EQ(got.source, want.source);
        EXPECT_EQ(got.preview, want.preview);
        EXPECT_EQ(got.seed, want.seed);
        EXPECT_EQ(got.pumps, want.pumps);
        EXPECT_EQ(got.shown, want.shown);
        EXPECT_EQ(got.drawn, want.drawn);
      });
  host.StopOnPump(0);
  SetOilPastelWindowFromPixels(windowFrom);
}

}  // namespace
}  // namespace quill
