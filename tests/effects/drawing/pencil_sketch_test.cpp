#include "effects/drawing/pencil_sketch.h"

#include <gtest/gtest.h>

#include "imaging/progress.h"
#include "support/recording_host.h"
#include "tests/effects/drawing/drawing_fixtures.h"

namespace quill {
namespace {

using namespace test;

class PencilSketchTest : public ::testing::Test {
 protected:
  RuntimeFixtureGuard guard;
  RecordingHost host;
  void SetUp() override {
    SetRunMode(RunMode::FullSize);
    rt::Form1.Image3 = SyntheticStrip();
    SetSliders(20, 100, 80, 160, 25);
  }
  // Dst's analysed area: columns 0 .. W - 3, rows 0 .. H - 3.
  static bool AnalysedAreaIs(const Bitmap& b, TColor c) {
    for (int y = 0; y <= b.Height() - 3; ++y)
      for (int x = 0; x <= b.Width() - 3; ++x)
        if (b.Pixel(x, y) != c) return false;
    return true;
  }
  static bool LastTwoRowsAndColumnsWhite(const Bitmap& b) {
    const int w = b.Width(), h = b.Height();
    return AllWhite(b, w - 2, 0, w, h) && AllWhite(b, 0, h - 2, w, h);
  }
};

TEST_F(PencilSketchTest, FlatAreasTakeTheStripShadeAndTheSliders) {
  // Grey 120 everywhere, no edges (T1 = 255), a strip of shade 100: L = 120,
  // P = 100, q = 120; s = L - P + 2 (T3 - 127) + L * T4 div 64 - T4. The
  // soften option is on so that the lighten flag plays no part.
  rt::Form1.Image3 = SyntheticStrip([](int) { return 100; });
  rt::Form4.CheckBox2.Checked = true;
  struct Case {
    const char* why;
    int t3, t4, t5;
    int expected;
  };
  const Case cases[] = {
      {"neutral paper: 120 + 20", 127, 0, 80, 140},
      {"paper brightness +10 adds 20", 137, 0, 80, 160},
      {"paper brightness -20 takes 40", 107, 0, 0, 100},
      {"tone spread 64: + 120 - 64", 127, 64, 100, 196},
  };
  for (const Case& c : cases) {
    SetSliders(255, 100, c.t5, c.t3, c.t4);
    Bitmap dst;
    ApplyPencilSketch(FlatPicture(20, 12, Grey(120)), dst);
    EXPECT_TRUE(AnalysedAreaIs(dst, Grey(c.expected))) << c.why;
  }
}

TEST_F(PencilSketchTest, WithoutSoftenTheLightenFlagLightensSomeFlatPixels) {
  rt::Form1.Image3 = SyntheticStrip([](int) { return 100; });
  SetSliders(255, 100, 80, 127, 0);
  Bitmap dst;
  ApplyPencilSketch(FlatPicture(60, 40, Grey(120)), dst);
  int plain = 0, lightened = 0;
  for (int y = 0; y <= 37; ++y)
    for (int x = 0; x <= 57; ++x) {
      const TColor p = dst.Pixel(x, y);
      if (p == Grey(140)) ++plain;
      else if (p == Grey(200)) ++lightened;  // + L div 2
      else ADD_FAILURE() << x << "," << y;
    }
  EXPECT_GT(plain, 0);
  EXPECT_GT(lightened, 0);
  EXPECT_TRUE(LastTwoRowsAndColumnsWhite(dst));
}

TEST_F(PencilSketchTest, ColourAmountMixesColourAndGrey) {
  // (R, G, B) = (30, 90, 200): L = 83, q = (30, 90, 200), s = 83 - 100 = -17.
  // Colour part q + s = (13, 73, 183); grey part m = 320 div 3 - 17 = 89.
  rt::Form1.Image3 = SyntheticStrip([](int) { return 100; });
  rt::Form4.CheckBox2.Checked = true;
  struct Case {
    int t5;
    TColor expected;
  };
  const Case cases[] = {{100, RGB(13, 73, 183)}, {0, Grey(89)}, {50, RGB(51, 81, 136)}};
  for (const Case& c : cases) {
    SetSliders(255, 100, c.t5, 127, 0);
    Bitmap dst;
    ApplyPencilSketch(FlatPicture(8, 8, RGB(30, 90, 200)), dst);
    EXPECT_TRUE(AnalysedAreaIs(dst, c.expected)) << "T5 " << c.t5;
  }
}

TEST_F(PencilSketchTest, EdgePixelsTakeTheDarkenedLeftNeighbour) {
  // T1 = 0 makes every pixel an edge pixel; on a flat picture E1 = E2 = 0 and
  // each channel becomes c - 2 T2 + 255 = c + 55 for T2 = 100.
  struct Case {
    int t5;
    TColor expected;
  };
  const Case cases[] = {{100, RGB(65, 135, 205)}, {0, Grey(135)}};
  for (const Case& c : cases) {
    SetSliders(0, 100, c.t5, 127, 0);
    Bitmap dst;
    ApplyPencilSketch(FlatPicture(8, 8, RGB(10, 80, 150)), dst);
    EXPECT_TRUE(AnalysedAreaIs(dst, c.expected)) << "T5 " << c.t5;
  }
}

TEST_F(PencilSketchTest, BrightnessPicksTheStripColumn) {
  // Only column 2 L of the strip holds 55; any other column 200.
  struct Case {
    const char* why;
    int grey, t3;
    int expected;
  };
  const Case cases[] = {
      // L = 255 reads column 510: s = 255 - 55 - 254 = -54, q = 250 -> 196.
      {"white reads column 510", 255, 0, 196},
      // L = 0 reads column 0: s = -55 + 146 = 91, q = 0 -> 91.
      {"black reads column 0", 0, 200, 91},
  };
  for (const Case& c : cases) {
    const int column = 2 * (c.grey == 255 ? 255 : 0);
    rt::Form1.Image3 = SyntheticStrip([column](int x) { return x == column ? 55 : 200; });
    rt::Form4.CheckBox2.Checked = true;
    SetSliders(255, 100, 80, c.t3, 0);
    Bitmap dst;
    ApplyPencilSketch(FlatPicture(8, 8, Grey(c.grey)), dst);
    EXPECT_EQ(dst.Pixel(3, 3), Grey(c.expected)) << c.why;
  }
}

TEST_F(PencilSketchTest, DarkenLightenShiftsFlatPixelsByTwiceTheSlider) {
  // The paper brightness adds 2 (T3 - 127) to every flat pixel: raising the
  // slider by 10 lightens the unclamped flat pixels by exactly 20 (same seed,
  // same edges, same strip rows).
  rt::Form1.Image3 = SyntheticStrip();
  SetSliders(255, 100, 80, 127, 25);
  const Bitmap src = PictureOf(40, 30, [](int x, int y) { return RGB(60 + 2 * x, 70 + y, 90); });
  Bitmap base, lighter;
  ApplyPencilSketch(src, base);
  rt::Form4.TrackBar3.SetPositionSilently(137);
  ApplyPencilSketch(src, lighter);
  int compared = 0;
  for (int y = 0; y <= 27; ++y)
    for (int x = 0; x <= 37; ++x) {
      const TColor a = base.Pixel(x, y), b = lighter.Pixel(x, y);
      for (int (*ch)(TColor) : {GetRValue, GetGValue, GetBValue}) {
        // Away from the clamps of q + s and of the grey mix.
        if (ch(a) >= 10 && ch(a) <= 180) {
          EXPECT_EQ(ch(b) - ch(a), 20) << x << "," << y;
          ++compared;
        }
      }
    }
  EXPECT_GT(compared, 1000);
  EXPECT_GT(MeanOf(lighter), MeanOf(base));
}

TEST_F(PencilSketchTest, SoftenTouchesOnlyNearWhiteAndMeanOnePixels) {
  // Strip: shade 19 at column 20, 0 at column 510, 100 elsewhere. Grey 10
  // gives 10 - 19 = -9 and q = 10: mean 1; white gives 255; black 0.
  rt::Form1.Image3 = SyntheticStrip([](int c) { return c == 20 ? 19 : (c == 510 ? 0 : 100); });
  rt::Form4.CheckBox2.Checked = true;
  SetSliders(255, 100, 80, 127, 0);
  struct Case {
    const char* why;
    int left_grey;
    bool left_edge_changes;
  };
  const Case cases[] = {
      {"pure black (mean 0) is left alone beside white", 0, false},
      {"mean exactly 1 is softened beside white", 10, true},
  };
  for (const Case& c : cases) {
    const Bitmap src = PictureOf(40, 20, [&](int x, int) { return Grey(x < 20 ? c.left_grey : 255); });
    Bitmap dst;
    ApplyPencilSketch(src, dst);
    const int left_value = c.left_grey == 0 ? 0 : 1;
    // Dst column 18 is the last of the left band, column 19 the first white one.
    EXPECT_EQ(dst.Pixel(18, 8) != Grey(left_value), c.left_edge_changes) << c.why;
    EXPECT_EQ(dst.Pixel(5, 8), Grey(left_value)) << c.why;
    EXPECT_LT(GetRValue(dst.Pixel(19, 8)), 200) << c.why;
    // In place, in scan order: the white band far from the edge sees only
    // near-white neighbours and stays at 254 or 255.
    EXPECT_GE(GetRValue(dst.Pixel(30, 8)), 254) << c.why;
  }
}

TEST_F(PencilSketchTest, PaperTextureRepeatsTheWholeTile) {
  // A white result under a 3 x 3 tile of 200 whose last column is 250, at
  // normal strength: 255 + 128 - t. Column 2 reads the tile's last column.
  rt::Form1.Image3 = SyntheticStrip([](int c) { return c == 510 ? 0 : 100; });
  rt::Form1.Image4 = PictureOf(3, 3, [](int x, int) { return Grey(x == 2 ? 250 : 200); });
  rt::Form4.CheckBox3.Checked = true;
  rt::Form4.TextureList.ItemIndex = 1;
  SetSliders(255, 100, 80, 127, 0);
  Bitmap dst;
  ApplyPencilSketch(FlatPicture(12, 8, clWhite), dst);
  EXPECT_EQ(dst.Pixel(2, 1), Grey(133));
  EXPECT_EQ(dst.Pixel(3, 1), Grey(183));
  EXPECT_EQ(dst.Pixel(5, 4), Grey(133));
  EXPECT_EQ(dst.Pixel(0, 3), Grey(183));  // column 0 and row 0 textured like the rest
  EXPECT_EQ(dst.Pixel(4, 0), Grey(183));
}

TEST_F(PencilSketchTest, ReseedsOnEveryCallWhateverTheModeOrSeed) {
  const Bitmap src = MakeTestPicture(64, 48);
  Bitmap first, second, preview, retouch;
  rt::RandomSeed = 5;
  ApplyPencilSketch(src, first);
  rt::RandomSeed = 123456;
  ApplyPencilSketch(src, second);
  SetRunMode(RunMode::Preview);
  ApplyPencilSketch(src, preview);
  SetRunMode(RunMode::Retouch);
  ApplyPencilSketch(src, retouch);
  EXPECT_TRUE(SamePixels(first, second));
  EXPECT_TRUE(SamePixels(first, preview));
  EXPECT_TRUE(SamePixels(first, retouch));
  EXPECT_TRUE(LastTwoRowsAndColumnsWhite(first));
}

TEST_F(PencilSketchTest, FullSizeReportsPassTwoAndPumpsEveryRow) {
  const Bitmap src = MakeTestPicture(30, 40);
  Bitmap dst;
  ApplyPencilSketch(src, dst);
  EXPECT_EQ(host.pumps, 38);
  // The last row (38) reports 37 of 37 steps in pass 2 of 3: (101 + 100) div 3.
  EXPECT_EQ(rt::Form1.Label3.Caption, "67%");
  SetRunMode(RunMode::Preview);
  host.pumps = 0;
  ApplyPencilSketch(src, dst);
  EXPECT_EQ(host.pumps, 0);
}

TEST_F(PencilSketchTest, StopReturnsAtOnceWithoutTheOptions) {
  rt::Form4.CheckBox3.Checked = true;
  rt::Form1.Image4 = FlatPicture(8, 8, Grey(250));
  ShowProgress(0, 100, 1, 3);
  host.StopOnPump(3);
  Bitmap dst;
  ApplyPencilSketch(MakeTestPicture(40, 30), dst);
  EXPECT_EQ(host.pumps, 3);
  // Rows 1 and 2 were drawn (Dst rows 0 and 1); the rest is the white page.
  EXPECT_FALSE(AllWhite(dst, 0, 0, 40, 2));
  EXPECT_TRUE(AllWhite(dst, 0, 2, 40, 30));
  EXPECT_TRUE(StatusFaceShown());
}

TEST_F(PencilSketchTest, TinyPicturesAndAMissingStripGiveAWhitePage) {
  for (int w = 1; w <= 4; ++w)
    for (int h = 1; h <= 4; ++h) {
      Bitmap dst;
      ApplyPencilSketch(MakeTestPicture(w, h, 3), dst);
      EXPECT_EQ(dst.Width(), w);
      EXPECT_EQ(dst.Height(), h);
      if (w < 3 || h < 3) {
        EXPECT_TRUE(AllWhite(dst)) << w << "x" << h;
      }
    }
  // A strip too small to read (a missing one is painted on first need).
  rt::Form1.Image3 = Bitmap(2, 2);
  Bitmap dst;
  ApplyPencilSketch(MakeTestPicture(30, 20), dst);
  EXPECT_EQ(dst.Width(), 30);
  EXPECT_TRUE(AllWhite(dst));
}

// ---- The whole chain: turn, soften, sketch, turn back, keep the centre ----

TEST_F(PencilSketchTest, ChainGivesADrawingOfTheSourceSize) {
  const Bitmap src = MakeTestPicture(64, 48);
  for (PencilSketchTurn turn : {PencilSketchTurn::Checked, PencilSketchTurn::PlgBlt}) {
    Bitmap a, b;
    RunPencilSketchChain(src, a, turn);
    RunPencilSketchChain(src, b, turn);
    EXPECT_EQ(a.Width(), 64);
    EXPECT_EQ(a.Height(), 48);
    EXPECT_TRUE(SamePixels(a, b));
    EXPECT_FALSE(AllWhite(a));
    // The corners the turn adds fall outside the kept centre: the drawing's
    // middle is sketched, not page.
    EXPECT_LT(MeanOf(a, 16, 12, 48, 36), 250.0);
  }
}

TEST_F(PencilSketchTest, ChainPreviewEqualsTheFullSizeRunOfTheSamePicture) {
  // With the checked turn the full-size chain and the preview's chain are the
  // same operations, and the sketch reseeds: the same picture gives the same
  // drawing in both modes.
  const Bitmap src = MakeTestPicture(64, 48);
  Bitmap full, preview, retouch;
  RunPencilSketchChain(src, full, PencilSketchTurn::Checked);
  SetRunMode(RunMode::Preview);
  RunPencilSketchChain(src, preview, PencilSketchTurn::Checked);
  SetRunMode(RunMode::Retouch);
  RunPencilSketchChain(src, retouch, PencilSketchTurn::Checked);
  EXPECT_TRUE(SamePixels(full, preview));
  EXPECT_TRUE(SamePixels(full, retouch));
}

TEST_F(PencilSketchTest, ChainStopLeavesTheDrawingAndRestoresTheStatusBar) {
  const Bitmap src = MakeTestPicture(64, 48);
  Bitmap done;
  RunPencilSketchChain(src, done, PencilSketchTurn::Checked);
  const int pumps = host.pumps;
  ASSERT_GT(pumps, 10);
  for (int stop_at : {1, 3, pumps / 2, pumps - 1}) {
    rt::Form2.StopRequested = false;
    ShowProgress(0, 100, 1, 3);
    host.pumps = 0;
    host.StopOnPump(stop_at);
    Bitmap dst = FlatPicture(5, 5, clRed);
    RunPencilSketchChain(src, dst, PencilSketchTurn::Checked);
    EXPECT_TRUE(SamePixels(dst, FlatPicture(5, 5, clRed))) << stop_at;
    EXPECT_LE(host.pumps, stop_at + 1) << stop_at;
    EXPECT_TRUE(StatusFaceShown()) << stop_at;
  }
}

TEST_F(PencilSketchTest, ChainOutOfMemoryStopsWithTheMessage) {
  const Bitmap src = MakeTestPicture(64, 48);
  const int64_t budget = PixelBudget();
  SetPixelBudget(64 * 48 + 10);  // the turned canvas does not fit
  Bitmap dst = FlatPicture(5, 5, clRed);
  RunPencilSketchChain(src, dst, PencilSketchTurn::Checked);
  SetPixelBudget(budget);
  EXPECT_TRUE(rt::Form2.StopRequested);
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(host.messages[0], kNotEnoughMemoryMsg);
  EXPECT_TRUE(SamePixels(dst, FlatPicture(5, 5, clRed)));
}

TEST_F(PencilSketchTest, ChainOnTinyPictures) {
  for (PencilSketchTurn turn : {PencilSketchTurn::Checked, PencilSketchTurn::PlgBlt})
    for (int w = 1; w <= 4; ++w)
      for (int h = 1; h <= 4; ++h) {
        Bitmap dst;
        RunPencilSketchChain(MakeTestPicture(w, h, 9), dst, turn);
        EXPECT_EQ(dst.Width(), w);
        EXPECT_EQ(dst.Height(), h);
      }
}

}  // namespace
}  // namespace quill
