// Fixed hashes of the engine's and the paintings' pictures on small inputs,
// so that a change of speed can never pass for a change of picture.
#include <gtest/gtest.h>

#include <cstdio>

#include "effects/painting/brush_engine.h"
#include "effects/painting/painting1.h"
#include "effects/painting/painting8.h"
#include "effects/painting/paper_textures.h"
#include "effects/painting/random_strokes.h"
#include "tests/effects/painting/painting_fixtures.h"

namespace quill {
namespace {

using namespace test;

class PaintingGoldenTest : public ::testing::Test {
 protected:
  RuntimeFixtureGuard guard;
  RecordingHost host;
  void SetUp() override {
    SetRunMode(RunMode::FullSize);
    rt::Repository.Form1ImageList2 = SyntheticBrushSheet();
    ClearPaperTextures();
  }
  void TearDown() override { ClearPaperTextures(); }
};

struct Golden {
  const char* what;
  uint64_t hash;
};

void Check(const Golden& g, const Bitmap& b) {
  EXPECT_EQ(PixelHash(b), g.hash) << g.what << ": 0x" << std::hex << PixelHash(b);
}

TEST_F(PaintingGoldenTest, RandomStrokes) {
  struct Case {
    Golden g;
    int effect, T1, T2, T5, T3, T4;
    bool custom, x2;
  };
  const Case cases[] = {
      {{"factory-like, even and odd sizes", 0xdbed7ce2585260a4}, 15, 10, 61, 30, 30, 190, false, false},
      {{"no opening phase", 0x0004251edf9c7b5d}, 3, 12, 47, 40, 80, 120, false, false},
      {{"custom brush, X 2", 0xcb86cef2df14ee97}, 15, 5, 30, 25, 0, 220, true, true},
  };
  for (const Case& c : cases) {
    rt::Form4.EffectIndex = c.effect;
    rt::Form4.CheckBox5.Checked = c.custom;
    rt::Form4.CheckBox6.Checked = c.x2;
    if (c.custom) {
      rt::Repository.CustomBrush = FlatPicture(64, 64, clWhite);
      rt::Repository.CustomBrush.GetCanvas().FillRect(Rect(4, 20, 60, 44));
    }
    Bitmap dst(97, 83);
    ApplyRandomStrokesOnCopy(MakeTestPicture(97, 83, 5), dst, c.T1, c.T2, c.T5, c.T3, c.T4);
    Check(c.g, dst);
    rt::Form1.Busy = true;
  }
}

TEST_F(PaintingGoldenTest, EngineAndPaintings1And8) {
  rt::Form4.EffectIndex = 20;
  SetSliders(50, 25, 70, 85, 215);
  const Bitmap src = MakeTestPicture(131, 97, 9);
  Bitmap dst = src;
  StrokeEngine(src, dst, 21, 30, 120, 1);
  Check({"engine", 0xa729f7818c05faed}, dst);
  dst = src;
  ApplyExpressivePaintingOnCopy(src, dst);
  Check({"painting 8", 0xbfaaf843d570247d}, dst);
  rt::Form4.EffectIndex = 4;
  SetSliders(90, 110, 3, 140, 50);
  rt::Form1.Watercolor_Texture = SyntheticTexture(3);
  Bitmap p1;
  ApplyPainting(src, p1);
  Check({"painting 1", 0xe2fca58a4c6ab5c8}, p1);
}

}  // namespace
}  // namespace quill
