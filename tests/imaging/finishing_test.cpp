/*
 * Checks the finishing step that copies a picture, optionally softens it and then lays a paper
 * texture over it. ApplyFinishing takes its choices from global form state: Form4.CheckBox2 for
 * softening, CheckBox3 for texture, TextureList.ItemIndex for strength and Form1.Image4 for the
 * tile. The tests therefore set these fields before calling it. Expected pixels come from the
 * formula v + strength - t * K div 10, clamped to 0..255, with K = strength * 10 div 128, or from
 * running the softening and texture functions by hand in the same order.
 */
#include "imaging/finishing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "imaging/builtin_pictures.h"
#include "imaging/filters.h"
#include "imaging/runtime.h"
#include "support/recording_host.h"

namespace quill {
namespace {

using namespace rt;

// A 3 x 3 tile whose grey value is 10 * (1 + x + 3y); with its last row and
// column left out the period is 2.
Bitmap Tile3() {
  Bitmap t(3, 3);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) {
      const int v = 10 * (1 + x + 3 * y);
      t.SetPixel(x, y, RGB(v, v, v));
    }
  return t;
}

// The same formula as in Tile3, so the two must change together. Tests use it to work out
// expectations without reading the tile back; (1,1) gives 50.
int TileValue(int x, int y) { return 10 * (1 + x + 3 * y); }

// googletest builds a fresh fixture for each test, so the small tile is put back even after a test
// has replaced Form1.Image4.
class FinishingTest : public ::testing::Test {
 protected:
  test::RuntimeFixtureGuard guard;
  test::RecordingHost host;
  void SetUp() override { Form1.Image4 = Tile3(); }
};

// The target starts at 3 x 3 and must take the 13 x 7 size of the source, while its canvas
// settings survive. The second half passes one bitmap as both source and target.
TEST_F(FinishingTest, BothOptionsOffGivesAnExactCopy) {
  const Bitmap src = test::MakeTestPicture(13, 7);
  Bitmap dst(3, 3);
  dst.CanvasSettings().Brush.Color = clRed;
  ApplyFinishing(src, dst);
  EXPECT_TRUE(test::SamePixels(dst, src));
  EXPECT_EQ(dst.CanvasSettings().Brush.Color, clRed) << "Dst keeps its own brush";
  Bitmap same = src;
  ApplyFinishing(same, same);
  EXPECT_TRUE(test::SamePixels(same, src));
}

TEST_F(FinishingTest, TextureStrengthsOnAFlatPicture) {
  struct Case {
    int item, strength;
    const char* why;
  };
  // v 100 over tile value t: light 100 + 64 - (5t) div 10, normal 100 + 128 - t,
  // heavy 100 + 256 - 2t, clamped; nothing selected counts as light.
  const Case cases[] = {{0, 64, "light"}, {1, 128, "normal"}, {2, 256, "heavy"}, {-1, 64, "no selection"}};
  Form4.CheckBox3.Checked = true;
  for (const Case& c : cases) {
    Form4.TextureList.ItemIndex = c.item;
    const Bitmap src = test::FlatPicture(5, 4, RGB(100, 100, 100));
    Bitmap dst;
    ApplyFinishing(src, dst);
    // Integer division gives K = 5, 10 and 20 for strengths 64, 128 and 256.
    const int k = c.strength * 10 / 128;
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 5; ++x) {
        // Light over t 50 gives 100 + 64 - 25 = 139. Heavy reaches 255 at every pixel, since even
        // t 50 leaves 356 - 100 = 256.
        const int v = std::min(255, std::max(0, 100 + c.strength - TileValue(x % 2, y % 2) * k / 10));
        EXPECT_EQ(dst.Pixel(x, y), RGB(v, v, v)) << c.why << " at " << x << "," << y;
      }
  }
}

TEST_F(FinishingTest, NormalTextureByHand) {
  // Tile values at period 2: (0,0) 10, (1,0) 20, (0,1) 40, (1,1) 50. Row 0
  // and column 0 are textured like the rest, so the border draws no line.
  Form4.CheckBox3.Checked = true;
  Form4.TextureList.ItemIndex = 1;
  // Three different channel values show that each channel is shifted by the same grey tile value
  // but clamped on its own. Red stays at 255 throughout, because even t 50 gives 278.
  Bitmap bmp = test::FlatPicture(3, 3, RGB(200, 30, 100));
  ApplyFinishing(bmp, bmp);
  EXPECT_EQ(bmp.Pixel(0, 0), RGB(255, 148, 218));  // 200 + 128 - 10 clamped, 30 + 118, 100 + 118
  EXPECT_EQ(bmp.Pixel(1, 0), RGB(255, 138, 208));  // t 20
  EXPECT_EQ(bmp.Pixel(2, 0), RGB(255, 148, 218));  // t 10 again: column 2 mod 2
  EXPECT_EQ(bmp.Pixel(0, 1), RGB(255, 118, 188));  // t 40
  EXPECT_EQ(bmp.Pixel(1, 1), RGB(255, 108, 178));  // t 50
  EXPECT_EQ(bmp.Pixel(0, 2), RGB(255, 148, 218));  // t 10
}

// The expected picture is built by calling the two steps in the required order. Texturing first
// would let the blur smooth the paper pattern as well.
TEST_F(FinishingTest, SofteningComesFirst) {
  Form4.CheckBox2.Checked = true;
  Form4.CheckBox3.Checked = true;
  Form4.TextureList.ItemIndex = 2;
  const Bitmap src = test::MakeTestPicture(11, 9);
  Bitmap want = src;
  SoftenBlur(want);
  ApplyPaperTexture(want, Form1.Image4, kHeavyTexture);
  Bitmap dst;
  ApplyFinishing(src, dst);
  EXPECT_TRUE(test::SamePixels(dst, want));

  // With the texture off only the blur may remain. dst still holds the textured result, so it must
  // be fully overwritten.
  Form4.CheckBox3.Checked = false;
  Bitmap soft = src;
  SoftenBlur(soft);
  ApplyFinishing(src, dst);
  EXPECT_TRUE(test::SamePixels(dst, soft));
}

TEST_F(FinishingTest, EffectVariantsWithOtherStrengthsAndTheFullTile) {
  // Strength 200: K = 15, so v + 200 - (15t) div 10; over the full 3 x 3 tile.
  Bitmap bmp = test::FlatPicture(4, 4, RGB(0, 0, 0));
  ApplyFinishingWith(bmp, bmp, false, 200, TilePeriod::FullTile);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) {
      // 200 * 10 div 128 is 15. Tile value 10 gives 200 - 15 = 185 and 90 gives 200 - 135 = 65;
      // column 3 wraps round to column 0.
      const int v = std::max(0, 200 - TileValue(x % 3, y % 3) * 15 / 10);
      EXPECT_EQ(bmp.Pixel(x, y), RGB(v, v, v)) << x << "," << y;
    }
  EXPECT_EQ(TextureStrengthOf(0, 128, 200, 400), 128);
  EXPECT_EQ(TextureStrengthOf(2, 128, 200, 400), 400);
  EXPECT_EQ(TextureStrengthOf(-1, 128, 200, 400), 128);
}

TEST_F(FinishingTest, TextureMatchesItsFormulaOnAPhoto) {
  const Bitmap photo = test::MakeTestPicture(83, 41, 3);
  Bitmap tile24 = test::MakeTestPicture(37, 23, 4);
  Bitmap tile32 = tile24;
  // The same tile in 32-bit form must texture exactly like the 24-bit one.
  tile32.SetPixelFormat(PixelFormat::pf32bit);
  for (const Bitmap* tile : {&tile24, &tile32})
    for (TilePeriod period : {TilePeriod::WithoutLastRowAndColumn, TilePeriod::FullTile})
      for (int strength : {64, 128, 256, 200, 400, -30, 20000}) {
        const int less = period == TilePeriod::WithoutLastRowAndColumn ? 1 : 0;
        const int pw = tile->Width() - less, ph = tile->Height() - less;
        // Division truncates toward zero, so strength -30 gives K = -2 and the tile then
        // brightens: tc 100 yields c - 30 + 20. Strength 20000 gives K = 1562, which drives tc 100
        // to 255 and tc 200 to 0.
        const int64_t k = int64_t{strength} * 10 / 128;
        Bitmap got = photo;
        ApplyPaperTexture(got, *tile, strength, period);
        // Ends both loops at the first wrong pixel, so a broken case reports one failure instead
        // of thousands.
        bool same = true;
        for (int y = 0; y < photo.Height() && same; ++y)
          for (int x = 0; x < photo.Width() && same; ++x) {
            const TColor t = tile->Pixel(x % pw, y % ph), v = photo.Pixel(x, y);
            auto channel = [&](int c, int tc) {
              return static_cast<int>(std::min<int64_t>(255, std::max<int64_t>(0, c + strength - (tc * k) / 10)));
            };
            const TColor want = RGB(channel(GetRValue(v), GetRValue(t)), channel(GetGValue(v), GetGValue(t)),
                                    channel(GetBValue(v), GetBValue(t)));
            same = got.Pixel(x, y) == want;
            EXPECT_EQ(got.Pixel(x, y), want) << x << "," << y << " strength " << strength;
          }
      }
}

TEST_F(FinishingTest, UnusableTilesAndTinyPictures) {
  // A tile of one pixel has no period without its last row and column: the
  // texture is left out instead of dividing by zero.
  Form4.CheckBox2.Checked = true;
  Form4.CheckBox3.Checked = true;
  const Bitmap src = test::MakeTestPicture(6, 5);
  // The 1 x 8 tile shows that one side without a period is enough to drop the texture. Softening
  // must still be applied.
  for (Bitmap tile : {Bitmap(1, 1), Bitmap(1, 8)}) {
    Form1.Image4 = tile;
    Bitmap dst;
    ApplyFinishing(src, dst);
    Bitmap soft = src;
    SoftenBlur(soft);
    EXPECT_TRUE(test::SamePixels(dst, soft));
  }
  // A missing tile is the built-in paper tile, painted on first need.
  Form1.Image4 = Bitmap();
  Bitmap missing, builtin;
  ApplyFinishing(src, missing);
  // The painted tile is kept in Form1.Image4, not just used for the one call.
  EXPECT_EQ(Form1.Image4.Width(), 256);
  Form1.Image4 = MakePaperTile();
  ApplyFinishing(src, builtin);
  EXPECT_TRUE(test::SamePixels(missing, builtin));
  Bitmap one = test::FlatPicture(1, 1, RGB(100, 100, 100));
  ApplyPaperTexture(one, test::FlatPicture(1, 1, RGB(60, 60, 60)), 128, TilePeriod::FullTile);  // period 1 works
  EXPECT_EQ(one.Pixel(0, 0), RGB(168, 168, 168));
  Form1.Image4 = Tile3();
  // Sizes 0 to 2 run with softening and texture both on; an empty picture must come out empty.
  for (int size : {0, 1, 2}) {
    Bitmap dst;
    ApplyFinishing(test::FlatPicture(size, size, clWhite), dst);
    EXPECT_EQ(dst.Width(), size);
  }
}

}  // namespace
}  // namespace quill
