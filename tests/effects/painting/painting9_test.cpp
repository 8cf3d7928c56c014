#include "effects/painting/painting9.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "effects/painting/paper_textures.h"
#include "imaging/colour.h"
#include "support/thread_counts.h"
#include "tests/effects/painting/painting_fixtures.h"

namespace quill {
namespace {

using namespace test;

class Painting9Test : public ::testing::Test {
 protected:
  RuntimeFixtureGuard guard;
  ProgressHost host;
  void SetUp() override {
    SetRunMode(RunMode::FullSize);
    ClearPaperTextures();
    rt::Form1.Watercolor_Texture = SyntheticTexture(5);
    EnsurePaperTextures();  // pumps once per texture row
    host.pumps = 0;
    rt::Form1.EraseBackground = true;
  }
  void TearDown() override { ClearPaperTextures(); }
  // Factory values unless given.
  Bitmap Run(const Bitmap& src, Bitmap dst, int iterations = 7, int edge = 127, int lighten = 10) {
    ApplyPainting9(src, dst, iterations, 170, 90, edge, lighten);
    return dst;
  }
};

TEST_F(Painting9Test, LighteningValues) {
  struct Case {
    const char* why;
    TColor in;
    int lighten;
    TColor out;
  };
  const Case cases[] = {
      // Grey 128: L = 120, S = 0; v = (480 - 4) x 255 div 7842 = 15; L 135 ->
      // grey 135 x 255 div 240 = 143, plus 10 div 5.
      {"grey, lighten 10", Grey(128), 10, Grey(145)},
      // Lighten 0 still goes through the 0..240 model: 128 comes back 127.
      {"lighten 0 round trip", Grey(128), 0, Grey(127)},
      // Pure red: S = 240, L = 120: v = -4 x 255 div 4962 = 0; plus 100 div 5.
      {"saturated red gains no lightness", RGB(255, 0, 0), 100, RGB(255, 20, 20)},
      // Lighten 255 divides by 2: the lightness goes to the top.
      {"lighten 255", Grey(60), 255, clWhite},
  };
  for (const Case& c : cases) EXPECT_EQ(LightenPixel(c.in, c.lighten), c.out) << c.why;
}

TEST_F(Painting9Test, EdgeDarkeningValues) {
  EXPECT_EQ(EdgeDarkenChannel(200, 20, 127), (128 * 200 + 127 * (200 * 20 / 255)) / 255);  // 107
  EXPECT_EQ(EdgeDarkenChannel(200, 20, 127), 107);
  EXPECT_EQ(EdgeDarkenChannel(200, 20, 0), 200);   // intensity 0 changes nothing
  EXPECT_EQ(EdgeDarkenChannel(200, 255, 255), 200);  // a white edge layer changes nothing
  EXPECT_EQ(EdgeDarkenChannel(200, 20, 255), 15);
}

// Reseeded with 1969: the same picture whatever the generator held, and on
// an erased page whatever the drawing held.
TEST_F(Painting9Test, RepeatableOnAWhitePage) {
  const Bitmap src = MakeTestPicture(90, 70);
  rt::RandomSeed = 1;
  const Bitmap a = Run(src, FlatPicture(90, 70, clBlack));
  const uint32_t after = rt::RandomSeed;
  rt::RandomSeed = 2;
  const Bitmap b = Run(src, MakeTestPicture(90, 70, 9));
  EXPECT_TRUE(SamePixels(a, b));
  EXPECT_EQ(rt::RandomSeed, after);
  EXPECT_EQ(rt::Form4.EffectIndex, 27);
  EXPECT_TRUE(rt::Form1.Busy);  // left as it was
  EXPECT_FALSE(SamePixels(a, src));
  EXPECT_FALSE(SamePixels(a, FlatPicture(90, 70, clWhite)));
}

// Painting over the drawing: what it held shows, and the lightening runs.
TEST_F(Painting9Test, PaintingOverTheDrawingLightens) {
  const Bitmap src = MakeTestPicture(80, 60);
  rt::Form1.EraseBackground = false;
  const Bitmap grey = FlatPicture(80, 60, Grey(90));
  const Bitmap over = Run(src, grey, 1, 0, 0);
  const Bitmap over2 = Run(src, FlatPicture(80, 60, Grey(30)), 1, 0, 0);
  EXPECT_FALSE(SamePixels(over, over2));
  const Bitmap lighter = Run(src, grey, 1, 0, 60);
  EXPECT_GT(MeanOf(lighter), MeanOf(over) + 5);
  rt::Form1.EraseBackground = true;
  EXPECT_TRUE(SamePixels(Run(src, grey, 1, 0, 0), Run(src, FlatPicture(80, 60, Grey(30)), 1, 0, 0)));
}

// The cycle count is the step count of pass 2: the bar reaches 99 % in the
// last reported cycle of a one-iteration run (75 x 101 div 76 = 99) and 100 %
// with seven iterations, so a stop value of 99 fires.
TEST_F(Painting9Test, ProgressReachesTheEnd) {
  const Bitmap src = MakeTestPicture(60, 50);
  Run(src, Bitmap(60, 50), 7);
  ASSERT_FALSE(host.shown.empty());
  EXPECT_EQ(*std::max_element(host.shown.begin(), host.shown.end()), 100);
  EXPECT_TRUE(StatusFaceShown());

  host.shown.clear();
  Run(src, Bitmap(60, 50), 1);
  EXPECT_EQ(*std::max_element(host.shown.begin(), host.shown.end()), 99);

  host.shown.clear();
  rt::Form1.StopPercentEdit.Caption = "99";
  Run(src, Bitmap(60, 50), 1);
  EXPECT_EQ(host.questions.size(), 1u);
  EXPECT_TRUE(rt::Form2.StopRequested);
  EXPECT_TRUE(StatusFaceShown());
}

TEST_F(Painting9Test, StopKeepsTheWashesWithoutTheFinalPasses) {
  const Bitmap src = MakeTestPicture(80, 60);
  const Bitmap full = Run(src, Bitmap(80, 60), 2);
  const int allPumps = host.pumps;
  host.pumps = 0;
  host.StopOnPump(3);
  rt::Form1.EraseBackground = false;  // a stopped run has no lightening either
  const Bitmap stopped = Run(src, Bitmap(80, 60), 2, 127, 200);
  EXPECT_LT(host.pumps, allPumps);
  EXPECT_FALSE(SamePixels(stopped, full));
  EXPECT_FALSE(AllWhite(stopped));
  EXPECT_TRUE(StatusFaceShown());
  // Without darkening or lightening the washed page keeps the paper's white
  // wherever no blob reached.
  int white = 0;
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 80; ++x) white += stopped.Pixel(x, y) == clWhite;
  EXPECT_GT(white, 0);
}

// The preview starts white, shows Dst every 50th cycle and reports nothing;
// the retouch brush shows nothing anywhere but still reports.
TEST_F(Painting9Test, PreviewAndRetouch) {
  const Bitmap src = MakeTestPicture(70, 50);
  SetRunMode(RunMode::Preview);
  const Bitmap preview = Run(src, Bitmap(70, 50), 2);
  EXPECT_EQ(rt::Form4.Image2.Width(), 220);
  EXPECT_GE(host.preview_refreshes, 1 + 4);  // white, then cycles 0, 50, 100, 150 (2 strokes each)
  EXPECT_TRUE(host.shown.empty());
  EXPECT_FALSE(rt::Form1.Busy);

  SetRunMode(RunMode::Retouch);
  host.preview_refreshes = 0;
  rt::Form1.Image2 = FlatPicture(70, 50, clBlack);
  const Bitmap retouch = Run(src, Bitmap(70, 50), 2);
  EXPECT_TRUE(SamePixels(rt::Form1.Image2, FlatPicture(70, 50, clBlack)));
  EXPECT_EQ(host.preview_refreshes, 0);
  EXPECT_FALSE(host.shown.empty());
  EXPECT_TRUE(SamePixels(preview, retouch));  // the same seed and the same strokes
}

// At every showing during a full-size run the drawing holds the painting so
// far (each showing draws only what changed since the one before), and
// where the drawing is larger than the painting it keeps what it held.
TEST_F(Painting9Test, EveryShowingHoldsThePaintingSoFar) {
  struct ShowingHost : ProgressHost {
    void RefreshDrawing() override {
      ProgressHost::RefreshDrawing();
      const Bitmap& d = rt::Form1.Image2;
      bool same = true;
      for (int y = 0; y < d.Height(); ++y)
        for (int x = 0; x < d.Width(); ++x)
          same = same && d.Pixel(x, y) == (x < dst->Width() && y < dst->Height() ? dst->Pixel(x, y) : clBlack);
      holding.push_back(same);
    }
    const Bitmap* dst = nullptr;
    std::vector<bool> holding;
  };
  const Bitmap quiet = PictureOf(213, 157, [](int x, int y) {
    return x < 130 ? RGB(90 + y / 60, 140, 200) : RGB(210, 180 - x / 100, 120);
  });
  for (const bool erase : {true, false}) {
    ShowingHost shows;
    rt::Form1.EraseBackground = erase;
    rt::Form1.Busy = true;
    rt::Form1.Image2 = FlatPicture(240, 170, clBlack);
    Bitmap dst = MakeTestPicture(213, 157, 4);
    shows.dst = &dst;
    // No edge layer, whose drawing refreshes the drawing before any wash.
    ApplyPainting9(quiet, dst, 2, 170, 90, 0, 10);
    // After both strokes of cycles 0, 50, 100 and 150; the last refresh
    // comes after the finishing passes, which the caller puts on the drawing.
    ASSERT_EQ(shows.holding.size(), 4u * 2 + 1) << erase;
    shows.holding.pop_back();
    EXPECT_EQ(shows.holding, std::vector<bool>(8, true)) << erase;
  }
  rt::SetHost(&host);
}

TEST_F(Painting9Test, TinyPicturesAndZeroIterations) {
  for (int w : {1, 2, 3, 7})
    for (int h : {1, 2, 5}) {
      const Bitmap src = MakeTestPicture(w, h);
      const Bitmap dst = Run(src, Bitmap(w, h), 1);
      EXPECT_EQ(dst.Width(), w);
      EXPECT_EQ(dst.Height(), h);
      EXPECT_TRUE(StatusFaceShown()) << w << "x" << h;
    }
  const Bitmap src = MakeTestPicture(60, 40);
  const Bitmap once = Run(src, Bitmap(60, 40), 0);
  EXPECT_FALSE(AllWhite(once));
  EXPECT_TRUE(StatusFaceShown());
}

// Quiet pictures grow blobs whose boxes are washed and grained on the pool;
// the pictures, the generator, the pumps and the progress are the same
// with any number of threads, painting on a white page and over a drawing,
// run to the end and stopped.
TEST_F(Painting9Test, SameWithAnyNumberOfThreads) {
  const Bitmap quiet = PictureOf(413, 297, [](int x, int y) {
    return x < 260 ? RGB(90 + y / 60, 140, 200) : RGB(210, 180 - x / 100, 120);
  });
  const Bitmap drawing = MakeTestPicture(413, 297, 4);
  const struct {
    bool erase;
    int stopAt;
  } cases[] = {{true, 0}, {true, 8}, {false, 0}, {false, 8}};
  const std::vector<EffectRun> first = ExpectEachCaseSameAtEveryThreadCount(cases, [&](const auto& c) {
    rt::Form1.EraseBackground = c.erase;
    rt::Form2.StopRequested = false;
    rt::Form1.Busy = true;
    host.pumps = 0;
    host.shown.clear();
    host.StopOnPump(c.stopAt);
    const Bitmap dst = Run(quiet, drawing, 1, 127, 60);
    return EffectRun{PixelHash(dst), rt::RandomSeed, host.pumps, host.shown};
  });
  host.StopOnPump(0);
  // Today's pictures, pinned.
  const uint64_t pinned[] = {0x7c898bb8f44c3bf5, 0x5490d3b19742f048, 0x8204f5ad48833409, 0x2892b206132f4194};
  for (size_t i = 0; i < first.size(); ++i)
    EXPECT_EQ(first[i].picture, pinned[i]) << i << ": 0x" << std::hex << first[i].picture;
}

TEST_F(Painting9Test, SameHashInAnotherProcess) {
  const Bitmap dst = Run(MakeTestPicture(80, 60), Bitmap(80, 60), 2);
  const std::string mine = HashText(dst);
  ExpectSameInAnotherProcess(mine);
}

}  // namespace
}  // namespace quill
