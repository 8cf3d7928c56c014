#include "effects/drawing/pen_and_ink.h"

#include <gtest/gtest.h>

#include <utility>

#include "imaging/builtin_pictures.h"
#include "imaging/progress.h"
#include "support/recording_host.h"
#include "tests/effects/drawing/drawing_fixtures.h"

namespace quill {
namespace {

using namespace test;

// Flat grey tiles, tile i of grey kTileGrey[i]: darkest first, as the ink
// sheet's tonal order.
constexpr int kTileGrey[9] = {20, 45, 70, 95, 120, 145, 170, 195, 220};

Bitmap SyntheticInkSheet() {
  Bitmap sheet(300, 600);
  for (int y = 0; y < 600; ++y)
    for (int x = 0; x < 300; ++x) sheet.SetPixel(x, y, Grey(kTileGrey[(y / 200) * 3 + x / 100]));
  return sheet;
}

// Puts the built-in ink sheet back in place of the synthetic one.
void LoadBuiltinPicturesForTest() {
  rt::Repository.Form1ImageList1.Clear();
  LoadBuiltinPictures();
}

class PenAndInkTest : public ::testing::Test {
 protected:
  RuntimeFixtureGuard guard;
  RecordingHost host;
  void SetUp() override {
    SetRunMode(RunMode::FullSize);
    rt::Repository.Form1ImageList1 = SyntheticInkSheet();
  }
  // Factory values of effect 3 without the local contrast (slot 2).
  static void Sketch(int t1 = 50, int t2 = 50, int t3 = 128, int t4 = 0) { SetSliders(t1, t2, 0, t3, t4); }
  static Bitmap RunSketch(Bitmap src) {
    Bitmap dst;
    ApplyPenAndInkSketch(src, dst);
    return dst;
  }
  static Bitmap RunBrush(Bitmap src) {
    Bitmap dst;
    ApplyPenAndInkBrush(src, dst);
    return dst;
  }
};

// The mix of tile slots a (weight 26 - f) and b (weight f); slot 10 is white.
int Mix(int a, int b, int f) { return (b * f) / 26 + ((26 - f) * a) / 26; }

TEST_F(PenAndInkTest, SketchChoosesTheInkTileByBrightness) {
  struct Case {
    const char* why;
    int grey, t3;
    int expected;
  };
  const Case cases[] = {
      {"black: M = 0 is the plain darkest tile", 0, 128, kTileGrey[0]},
      {"M = 130: tile 5 exactly", 130, 128, kTileGrey[5]},
      {"M = 133: tile 5 mixed 3/26 with tile 6", 133, 128, Mix(kTileGrey[5], kTileGrey[6], 3)},
      {"M = 216: slot 8 repeats tile 7, mixed with tile 8", 216, 128, Mix(kTileGrey[7], kTileGrey[8], 8)},
      {"M = 208: slot 8 alone is tile 7", 208, 128, kTileGrey[7]},
      {"white: M = 255 mixes tile 8 with white paper 21/26", 255, 128, Mix(kTileGrey[8], 255, 21)},
      {"brightness -28 moves white down to M = 227", 255, 100, Mix(kTileGrey[7], kTileGrey[8], 19)},
      {"brightness shift clamps at 0", 20, 0, kTileGrey[0]},
  };
  for (const Case& c : cases) {
    Sketch(50, 50, c.t3);
    const Bitmap dst = RunSketch(FlatPicture(12, 9, Grey(c.grey)));
    EXPECT_EQ(dst.Width(), 12);
    EXPECT_EQ(dst.Height(), 9);
    // Flat: no edges anywhere, every pixel alike, row 0 and column 0 too.
    EXPECT_TRUE(AllWhite(dst) == (c.expected == 255)) << c.why;
    for (auto [x, y] : {std::pair{0, 0}, std::pair{5, 4}, std::pair{11, 8}})
      EXPECT_EQ(dst.Pixel(x, y), Grey(c.expected)) << c.why << " at " << x << "," << y;
  }
}

TEST_F(PenAndInkTest, BlackIsTheDarkestBuiltInTileRepeated) {
  LoadBuiltinPicturesForTest();
  Sketch();
  const Bitmap dst = RunSketch(FlatPicture(230, 410, clBlack));
  const Bitmap& sheet = rt::Repository.Form1ImageList1;
  for (int y = 0; y < 410; y += 7)
    for (int x = 0; x < 230; x += 3) ASSERT_EQ(dst.Pixel(x, y), sheet.Pixel(x % 100, y % 200)) << x << "," << y;
  // The darkest of the nine tiles.
  const double t0 = MeanOf(sheet, 0, 0, 100, 200);
  for (int i = 1; i < 9; ++i)
    EXPECT_LT(t0, MeanOf(sheet, (i % 3) * 100, (i / 3) * 200, (i % 3) * 100 + 100, (i / 3) * 200 + 200)) << i;
}

TEST_F(PenAndInkTest, SketchEdgesDarkenTheLevel) {
  // Grey 200 meeting 255 at column 6: at column 6, K = (3 x 55) div 2 = 82
  // against the left neighbour; the first row compares with the second (its
  // mirror image past the top), the same, so only the horizontal step counts
  // there as everywhere.
  const Bitmap src = PictureOf(12, 6, [](int x, int) { return Grey(x < 6 ? 200 : 255); });
  struct Case {
    const char* why;
    int t1, t2;
    int at6;
  };
  const Case cases[] = {
      {"T2 = 128 takes K off the level: M = 173", 50, 128, Mix(kTileGrey[6], kTileGrey[7], 17)},
      {"T2 = 64 takes K div 2: M = 214", 50, 64, Mix(kTileGrey[7], kTileGrey[8], 6)},
      {"threshold above K: no edge, M = 255", 83, 128, Mix(kTileGrey[8], 255, 21)},
      {"threshold K itself still counts", 82, 128, Mix(kTileGrey[6], kTileGrey[7], 17)},
  };
  for (const Case& c : cases) {
    Sketch(c.t1, c.t2, 128);
    const Bitmap dst = RunSketch(src);
    for (int y = 0; y < 6; ++y) {
      EXPECT_EQ(dst.Pixel(6, y), Grey(c.at6)) << c.why << " row " << y;
      EXPECT_EQ(dst.Pixel(7, y), Grey(Mix(kTileGrey[8], 255, 21))) << c.why << " row " << y;
      EXPECT_EQ(dst.Pixel(3, y), Grey(Mix(kTileGrey[7], kTileGrey[7], 18))) << c.why << " row " << y;
    }
  }
  // Past the top row and the left column the measure reads the second row
  // and column, so every pixel of a checkerboard is an edge, the first row
  // and column too (before, the left column never was and the top row saw
  // only half its steps); an edge deep enough gives the plain darkest tile.
  Sketch(0, 255, 128);
  const Bitmap dst = RunSketch(PictureOf(4, 4, [](int x, int y) { return Grey((x + y) % 2 ? 255 : 0); }));
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(dst.Pixel(x, y), Grey(kTileGrey[0])) << x << "," << y;
  // A single column or row has no mirror image to read: itself.
  for (const Bitmap& thin : {PictureOf(1, 3, [](int, int y) { return Grey(y % 2 ? 255 : 0); }),
                             PictureOf(3, 1, [](int x, int) { return Grey(x % 2 ? 255 : 0); })})
    EXPECT_EQ(RunSketch(thin).Pixel(0, 0), Grey(kTileGrey[0]));
}

TEST_F(PenAndInkTest, SketchColourAmountMixesTheSourceColourBackIn) {
  // Pure red: hue 0, saturation 240 -> 216, lightness 120. Its mean 85 gives
  // the ink Mix(95, 120, 7) = 101, lightness 95, raised by 216 div 10 to 116;
  // hue 0, saturation 216, lightness 116 is (234, 13, 13).
  struct Case {
    int t4;
    TColor expected;
  };
  const Case cases[] = {
      {0, Grey(101)},
      {255, RGB(234, 13, 13)},
      // ((255 - 128) * 101 + 128 * c) div 255 per channel.
      {128, RGB((127 * 101 + 128 * 234) / 255, (127 * 101 + 128 * 13) / 255, (127 * 101 + 128 * 13) / 255)},
  };
  for (const Case& c : cases) {
    Sketch(50, 50, 128, c.t4);
    const Bitmap dst = RunSketch(FlatPicture(6, 6, RGB(255, 0, 0)));
    EXPECT_EQ(dst.Pixel(3, 3), c.expected) << "T4 " << c.t4;
  }
  // A dark source (lightness below 30) fades its saturation out.
  Sketch(50, 50, 128, 255);
  const Bitmap dark = RunSketch(FlatPicture(6, 6, RGB(20, 0, 0)));
  const TColor p = dark.Pixel(3, 3);
  EXPECT_LT(GetRValue(p) - GetGValue(p), 20);
}

TEST_F(PenAndInkTest, OwnTextureStrengthsAndTheWholeTile) {
  // A 4 x 4 tile of 100 whose last column holds 0: the sketches repeat the
  // whole tile, so columns 3, 7, ... take t = 0.
  Bitmap tile = PictureOf(4, 4, [](int x, int) { return Grey(x == 3 ? 0 : 100); });
  struct Case {
    const char* name;
    bool brush;
    int item;
    int gain;  // at t = 100; S more at t = 0
    int strength;
  };
  const Case cases[] = {
      {"sketch light: 128 - 100", false, 0, 28, 128},
      {"sketch normal: 200 - 150", false, 1, 50, 200},
      {"sketch heavy: 400 - 310", false, 2, 90, 400},
      {"sketch, nothing selected: light", false, -1, 28, 128},
      {"brush light: 128 - 100", true, 0, 28, 128},
      {"brush normal: 256 - 200", true, 1, 56, 256},
      {"brush heavy: 512 - 400", true, 2, 112, 512},
  };
  for (const Case& c : cases) {
    rt::Form1.Image4 = tile;
    rt::Form4.CheckBox3.Checked = true;
    rt::Form4.TextureList.ItemIndex = c.item;
    SetSliders(255, 50, 0, c.brush ? 127 : 128, 0);
    // Black gives tile 0 (20) in the sketch; in the brush variant the
    // brightened black (25) is level 1 (45).
    const Bitmap dst = c.brush ? RunBrush(FlatPicture(10, 6, clBlack)) : RunSketch(FlatPicture(10, 6, clBlack));
    const int base = c.brush ? kTileGrey[1] : kTileGrey[0];
    EXPECT_EQ(dst.Pixel(1, 2), Grey(std::min(255, base + c.gain))) << c.name;
    EXPECT_EQ(dst.Pixel(3, 2), Grey(std::min(255, base + c.strength))) << c.name;
    EXPECT_EQ(dst.Pixel(7, 2), Grey(std::min(255, base + c.strength))) << c.name;
    // Row 0 and column 0 take the texture too (over white in the brush
    // variant, which does not draw them).
    EXPECT_EQ(dst.Pixel(0, 2), c.brush ? clWhite : Grey(std::min(255, base + c.gain))) << c.name;
    EXPECT_EQ(dst.Pixel(3, 0), c.brush ? clWhite : Grey(std::min(255, base + c.strength))) << c.name;
  }
}

TEST_F(PenAndInkTest, BrushFlatPixelsTakeTheTileOfTheirLevel) {
  // The source is first brightened by 10 %: c + 10 (255 - c) div 100; the
  // level is then (c + T3 - 127) div 25.
  struct Case {
    const char* why;
    int grey, t3;
    int expected;
  };
  const Case cases[] = {
      {"black brightens to 25: level 1", 0, 127, kTileGrey[1]},
      {"100 -> 115: level 4", 100, 127, kTileGrey[4]},
      {"200 -> 205: level 8", 200, 127, kTileGrey[8]},
      {"230 -> 232: level 9 stays white paper", 230, 127, 255},
      {"white: level 10 stays white paper", 255, 127, 255},
      {"darker slider: 115 - 27 = 88, level 3", 100, 100, kTileGrey[3]},
  };
  for (const Case& c : cases) {
    SetSliders(50, 50, 90, c.t3, 0);
    const Bitmap dst = RunBrush(FlatPicture(8, 8, Grey(c.grey)));
    EXPECT_EQ(dst.Pixel(4, 4), Grey(c.expected)) << c.why;
    EXPECT_EQ(dst.Pixel(7, 7), Grey(c.expected)) << c.why;
    // Row 0 and column 0 are never drawn.
    EXPECT_TRUE(AllWhite(dst, 0, 0, 8, 1) && AllWhite(dst, 0, 0, 1, 8)) << c.why;
  }
}

TEST_F(PenAndInkTest, BrushEdgesAreGreyLines) {
  // Black meeting white at column 10. After the 3 x 3 blur and +10 %
  // brightness, columns 8..12 of an inner row read 25, 102, 178, 255, 255:
  // D = 231, 228, 231, 0 at columns 9..12, V = 0. An edge pixel is
  // level + 255 - (V + D) - T2.
  const Bitmap src = PictureOf(20, 10, [](int x, int) { return Grey(x < 10 ? 0 : 255); });
  struct Case {
    int t2;
    int at9, at10, at11;
  };
  const Case cases[] = {{0, 4 + 255 - 231, 7 + 255 - 228, 10 + 255 - 231}, {20, 8, 14, 14}, {40, 0, 0, 0}};
  for (const Case& c : cases) {
    SetSliders(50, c.t2, 90, 127, 0);
    const Bitmap dst = RunBrush(src);
    EXPECT_EQ(dst.Pixel(9, 5), Grey(c.at9)) << "T2 " << c.t2;
    EXPECT_EQ(dst.Pixel(10, 5), Grey(c.at10)) << "T2 " << c.t2;
    EXPECT_EQ(dst.Pixel(11, 5), Grey(c.at11)) << "T2 " << c.t2;
    EXPECT_EQ(dst.Pixel(12, 5), clWhite) << "flat, level 10";
    EXPECT_EQ(dst.Pixel(5, 5), Grey(kTileGrey[1])) << "flat, level 1";
  }
}

TEST_F(PenAndInkTest, StopKeepsTheRowsDrawnOnWhiteWithoutOptions) {
  struct Case {
    const char* name;
    bool brush;
    int firstRow;  // the first row drawn
    int stopPump;  // the fifth row's pump (the brush's saturation pumps 40 times first)
  };
  for (const Case& c : {Case{"sketch", false, 0, 5}, Case{"brush", true, 1, 45}}) {
    rt::Form4.CheckBox2.Checked = true;
    rt::Form4.CheckBox3.Checked = true;
    rt::Form1.Image4 = FlatPicture(8, 8, Grey(10));
    SetSliders(50, 50, 0, 128, 200);
    host.pumps = 0;
    host.StopOnPump(c.stopPump);
    rt::Form2.StopRequested = false;
    const Bitmap dst = c.brush ? RunBrush(FlatPicture(30, 40, clBlack)) : RunSketch(FlatPicture(30, 40, clBlack));
    EXPECT_EQ(host.pumps, c.stopPump) << c.name;
    // Four rows drawn with ink; the rest plain white: no colour, no
    // softening, no texture.
    for (int y = c.firstRow; y < c.firstRow + 4; ++y)
      EXPECT_EQ(dst.Pixel(10, y), Grey(c.brush ? kTileGrey[1] : kTileGrey[0])) << c.name << " row " << y;
    EXPECT_TRUE(AllWhite(dst, 0, c.firstRow + 4, 30, 40)) << c.name;
  }
  // Both poll every row in every mode: a preview with the flag set draws nothing.
  SetRunMode(RunMode::Preview);
  rt::Form2.StopRequested = true;
  host.pumps = 0;
  Sketch();
  EXPECT_TRUE(AllWhite(RunSketch(FlatPicture(10, 10, clBlack))));
  EXPECT_TRUE(AllWhite(RunBrush(FlatPicture(10, 10, clBlack))));
  EXPECT_EQ(host.pumps, 0);
}

TEST_F(PenAndInkTest, ModesGiveTheSamePicture) {
  LoadBuiltinPicturesForTest();
  const Bitmap src = MakeTestPicture(120, 90);
  for (bool brush : {false, true}) {
    SetSliders(50, 50, 90, 110, 60);
    Bitmap results[3];
    const RunMode modes[] = {RunMode::FullSize, RunMode::Preview, RunMode::Retouch};
    for (int i = 0; i < 3; ++i) {
      SetRunMode(modes[i]);
      rt::RandomSeed = 77 + i;
      results[i] = brush ? RunBrush(src) : RunSketch(src);
      EXPECT_EQ(rt::RandomSeed, 1969u) << "seeded, no numbers drawn";
    }
    EXPECT_TRUE(SamePixels(results[0], results[1])) << brush;
    EXPECT_TRUE(SamePixels(results[0], results[2])) << brush;
    EXPECT_FALSE(AllWhite(results[0])) << brush;
  }
}

TEST_F(PenAndInkTest, TinyPicturesAreDrawnWhole) {
  rt::Form4.CheckBox2.Checked = true;
  rt::Form4.CheckBox3.Checked = true;
  for (int w : {1, 2, 3}) {
    for (int h : {1, 2, 3}) {
      SetSliders(50, 50, 90, 110, 100);
      const Bitmap src = FlatPicture(w, h, clBlack);
      const Bitmap sketch = RunSketch(src);
      EXPECT_EQ(sketch.Width(), w);
      EXPECT_EQ(sketch.Height(), h);
      EXPECT_FALSE(AllWhite(sketch)) << w << "x" << h;
      const Bitmap brush = RunBrush(src);
      EXPECT_EQ(brush.Width(), w);
      EXPECT_EQ(brush.Height(), h);
      EXPECT_TRUE(StatusFaceShown()) << w << "x" << h;
    }
  }
}

// ---- Pen and ink 2 ----

class PenAndInk2Test : public PenAndInkTest {
 protected:
  static void SetAverage(int v) { rt::Form1.AverageRed = rt::Form1.AverageGreen = rt::Form1.AverageBlue = v; }
};

TEST_F(PenAndInk2Test, ThresholdAndSharpeningTestOnFlatGreys) {
  // A flat grey v equal to the mean colour has t = (5 v + 192 - T2) div 6
  // per channel; the sharpening test sees 6 v against 5 (T1 - 15).
  struct Case {
    const char* why;
    int grey, average, t1, t2;
    bool white;
  };
  const Case cases[] = {
      {"v = 32: t = 32, not above", 32, 32, 0, 160, false},
      {"v = 33: t = 32, white", 33, 33, 0, 160, true},
      {"a brighter mean raises the threshold", 33, 255, 0, 160, false},
      {"T2 = 255: white by threshold, black by the sharpening test (120 < 125)", 20, 20, 40, 255, false},
      {"v = 21: 126 is not below 125", 21, 21, 40, 255, true},
      {"T1 = 15: no flat area turns black, even black", 0, 0, 15, 255, true},
  };
  for (const Case& c : cases) {
    SetAverage(c.average);
    SetSliders(c.t1, c.t2, 40, 0, 0);
    Bitmap bmp = FlatPicture(40, 40, Grey(c.grey));
    PenAndInkThreshold(bmp);
    EXPECT_EQ(bmp.Pixel(20, 20), c.white ? clWhite : clBlack) << c.why;
    // Every pixel is pure black or pure white.
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 40; ++x) {
        const TColor p = bmp.Pixel(x, y);
        ASSERT_TRUE(p == clWhite || p == clBlack) << c.why << " at " << x << "," << y;
      }
  }
  // The sharpening test never reaches within two pixels of the border (the
  // left and top margins copy the picture, so the threshold keeps them white).
  SetAverage(20);
  SetSliders(40, 255, 40, 0, 0);
  Bitmap bmp = FlatPicture(40, 40, Grey(20));
  PenAndInkThreshold(bmp);
  EXPECT_EQ(bmp.Pixel(2, 20), clBlack);
  EXPECT_EQ(bmp.Pixel(1, 20), clWhite);
  EXPECT_EQ(bmp.Pixel(0, 20), clWhite);
  EXPECT_EQ(bmp.Pixel(20, 1), clWhite);
  EXPECT_EQ(bmp.Pixel(20, 0), clWhite);
  EXPECT_EQ(host.cursor_changes.back(), false);
}

TEST_F(PenAndInk2Test, CleanupFlipsIsolatedSpecksFromStrength11) {
  // An isolated pixel's own weight is 7 of 175: it goes when 7 x 255 <= 175 T5.
  struct Case {
    TColor ground, speck;
    int t5;
    bool flipped;
  };
  const Case cases[] = {{clBlack, clWhite, 10, false}, {clBlack, clWhite, 11, true},
                        {clWhite, clBlack, 10, false}, {clWhite, clBlack, 11, true},
                        {clWhite, clBlack, 0, false}};
  for (const Case& c : cases) {
    SetSliders(40, 160, c.t5, 0, 0);
    Bitmap bmp = FlatPicture(21, 21, c.ground);
    bmp.SetPixel(10, 10, c.speck);
    PenAndInkCleanup(bmp);
    EXPECT_EQ(bmp.Pixel(10, 10), c.flipped ? c.ground : c.speck) << "T5 " << c.t5;
  }
}

TEST_F(PenAndInk2Test, CleanupStopsAfterAQuietPassAndLeavesGrey) {
  // A 10-row picture reports and pumps once per pass (row 0). Each speck
  // flips in the first pass; 19 changes end the passes there, 20 ask for a
  // second (quiet) pass.
  for (int specks : {19, 20}) {
    SetSliders(40, 160, 40, 0, 0);
    Bitmap bmp = FlatPicture(8 * 20 + 8, 10, clWhite);
    for (int k = 0; k < specks; ++k) bmp.SetPixel(5 + 8 * k, 5, clBlack);
    // A colour cast in one pixel: green and blue follow red at the end.
    bmp.SetPixel(2, 2, RGB(255, 40, 90));
    host.pumps = 0;
    PenAndInkCleanup(bmp);
    EXPECT_EQ(host.pumps, specks == 19 ? 1 : 2) << specks;
    EXPECT_TRUE(AllWhite(bmp)) << specks;
    EXPECT_TRUE(StatusFaceShown());
  }
  // With the stop flag already set (or T5 = 0) the cleanup changes nothing.
  rt::Form2.StopRequested = true;
  Bitmap speckled = FlatPicture(20, 20, clWhite);
  speckled.SetPixel(5, 5, clBlack);
  const Bitmap before = speckled;
  PenAndInkCleanup(speckled);
  EXPECT_TRUE(SamePixels(before, speckled));
}

TEST_F(PenAndInk2Test, StopsReturnWithTheWorkSoFar) {
  // Threshold: a flat white picture stays white by threshold; stopping on the
  // first pump (row 45) leaves the rows below as they were.
  SetSliders(40, 160, 40, 0, 0);
  SetAverage(100);
  Bitmap bmp = FlatPicture(10, 120, Grey(100));
  host.StopOnPump(1);
  PenAndInkThreshold(bmp);
  EXPECT_EQ(bmp.Pixel(5, 45), clWhite);
  EXPECT_EQ(bmp.Pixel(5, 46), Grey(100));
  EXPECT_EQ(host.cursor_changes.back(), false);
  rt::Form2.StopRequested = false;

  // Cleanup: stopped in the first pass, the channels are still brought in line.
  host.pumps = 0;
  host.StopOnPump(1);
  Bitmap speckled = FlatPicture(20, 20, clWhite);
  speckled.SetPixel(5, 5, clBlack);
  speckled.SetPixel(15, 15, RGB(255, 0, 0));
  PenAndInkCleanup(speckled);
  EXPECT_EQ(speckled.Pixel(15, 15), clWhite);
  EXPECT_EQ(speckled.Pixel(5, 5), clBlack) << "row 5 not reached";
  EXPECT_TRUE(StatusFaceShown());
}

TEST_F(PenAndInk2Test, TinyPicturesStayBlackAndWhite) {
  for (int w : {1, 2, 3, 5}) {
    for (int h : {1, 2, 3, 5}) {
      SetSliders(40, 160, 40, 0, 0);
      Bitmap bmp = MakeTestPicture(w, h, 3);
      PenAndInkThreshold(bmp);
      PenAndInkCleanup(bmp);
      EXPECT_EQ(bmp.Width(), w);
      EXPECT_EQ(bmp.Height(), h);
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          const TColor p = bmp.Pixel(x, y);
          EXPECT_TRUE(p == clWhite || p == clBlack) << w << "x" << h;
        }
    }
  }
}

TEST_F(PenAndInk2Test, ModesGiveTheSamePicture) {
  const Bitmap src = MakeTestPicture(90, 70);
  Bitmap results[3];
  const RunMode modes[] = {RunMode::FullSize, RunMode::Preview, RunMode::Retouch};
  for (int i = 0; i < 3; ++i) {
    SetSliders(40, 160, 40, 0, 0);
    SetRunMode(modes[i]);
    rt::RandomSeed = 5;
    results[i] = src;
    PenAndInkThreshold(results[i]);
    PenAndInkCleanup(results[i]);
    EXPECT_EQ(rt::RandomSeed, 5u) << "no random numbers";
  }
  EXPECT_TRUE(SamePixels(results[0], results[1]));
  EXPECT_TRUE(SamePixels(results[0], results[2]));
}

}  // namespace
}  // namespace quill
