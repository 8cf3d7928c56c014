#include "effects/painting/painting3.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "imaging/borders.h"
#include "imaging/colour.h"
#include "imaging/filters.h"
#include "tests/effects/painting/painting_fixtures.h"

namespace quill {
namespace {

using namespace test;

class Painting3Test : public ::testing::Test {
 protected:
  RuntimeFixtureGuard guard;
  ProgressHost host;
  void SetUp() override {
    SetRunMode(RunMode::FullSize);
    rt::Form4.EffectIndex = 6;
    rt::Form4.TrackBar2.SetRange(1, 10);
    SetSliders(35, 5, 30, 140, 0);
  }
  Bitmap Stages(const Bitmap& src) {
    Bitmap dst;
    ApplyPainting3Stages(src, dst);
    return dst;
  }
};

// A 4 x 4 picture holds one block of the pass with offset 0, at (0, 0).
Bitmap Block(TColor a, TColor b, TColor c, TColor d) {
  Bitmap bmp = FlatPicture(4, 4, RGB(7, 7, 7));
  bmp.SetPixel(0, 0, a);
  bmp.SetPixel(1, 0, b);
  bmp.SetPixel(0, 1, c);
  bmp.SetPixel(1, 1, d);
  return bmp;
}

TEST_F(Painting3Test, MergeJoinsByTheRedWeightedDistance) {
  // With T1 = 21 a white A has allowance 0: neighbours join below 21.
  const int allowance = 21 - 25;
  const TColor white = RGB(255, 255, 255);
  struct Case {
    const char* why;
    TColor neighbour;
    bool joins;
  };
  const Case cases[] = {
      {"red differs by 10: distance 20", RGB(245, 255, 255), true},
      {"green differs by 20", RGB(255, 235, 255), true},
      {"red differs by 11: distance 22", RGB(244, 255, 255), false},
      {"blue differs by 21", RGB(255, 255, 234), false},
  };
  for (const Case& c : cases) {
    // The neighbour is B; C and D are far off and never join.
    Bitmap bmp = Block(white, c.neighbour, clBlack, clBlack);
    MergeBlockPass(bmp, 0, allowance, false);
    if (c.joins) {
      EXPECT_EQ(bmp.Pixel(0, 0), bmp.Pixel(1, 0)) << c.why;
      EXPECT_NE(bmp.Pixel(0, 0), white) << c.why;
    } else {
      EXPECT_EQ(bmp.Pixel(0, 0), white) << c.why;
      EXPECT_EQ(bmp.Pixel(1, 0), c.neighbour) << c.why;
    }
    EXPECT_EQ(bmp.Pixel(0, 1), clBlack) << c.why;
  }
}

TEST_F(Painting3Test, MergeMeansRoundAboveHalf) {
  // A dark block, a large allowance so that every neighbour joins or not as chosen.
  struct Case {
    const char* why;
    std::vector<int> reds;  // A, B, C, D (255 = far off, does not join)
    int mean;
  };
  const Case cases[] = {
      {"10, 11: 21 div 2 = 10, remainder 1 not above 1", {10, 11, 200, 200}, 10},
      {"10, 11, 11: 32 div 3 = 10, remainder 2 above 1", {10, 11, 11, 200}, 11},
      {"four values 10, 11, 11, 11: 43 div 4 = 10, remainder 3 above 2", {10, 11, 11, 11}, 11},
      {"four values 10, 10, 11, 11: remainder 2 not above 2", {10, 10, 11, 11}, 10},
  };
  for (const Case& c : cases) {
    Bitmap bmp = Block(RGB(c.reds[0], 0, 0), RGB(c.reds[1], 0, 0), RGB(c.reds[2], 0, 0), RGB(c.reds[3], 0, 0));
    MergeBlockPass(bmp, 0, 10, false);  // limit 10: red differences up to 4 join
    EXPECT_EQ(GetRValue(bmp.Pixel(0, 0)), c.mean) << c.why;
    for (int q = 1; q < 4; ++q) {
      const int x = q % 2, y = q / 2;
      const int expected = c.reds[static_cast<size_t>(q)] == 200 ? 200 : c.mean;
      EXPECT_EQ(GetRValue(bmp.Pixel(x, y)), expected) << c.why << " pixel " << q;
    }
  }
}

// A merge pass block by block, as its rule reads.
void ReferenceMergePass(Bitmap& bmp, int offset, int allowance) {
  for (int k = 0; k <= bmp.Height() / 2 - 2; ++k)
    for (int i = 0; i <= bmp.Width() / 2 - 2; ++i) {
      const int x = 2 * i + offset, y = 2 * k + offset;
      const TColor px[4] = {bmp.Pixel(x, y), bmp.Pixel(x + 1, y), bmp.Pixel(x, y + 1), bmp.Pixel(x + 1, y + 1)};
      const int r0 = GetRValue(px[0]), g0 = GetGValue(px[0]), b0 = GetBValue(px[0]);
      const int limit = (r0 + g0 + b0) / 30 + allowance;
      bool joins[4] = {true, false, false, false};
      int n = 1, sr = r0, sg = g0, sb = b0;
      for (int q = 1; q < 4; ++q) {
        const int r = GetRValue(px[q]), g = GetGValue(px[q]), b = GetBValue(px[q]);
        if (std::max({2 * std::abs(r - r0), std::abs(g - g0), std::abs(b - b0)}) >= limit) continue;
        joins[q] = true;
        ++n;
        sr += r;
        sg += g;
        sb += b;
      }
      if (n < 2) continue;
      auto mean = [n](int sum) { return std::min(255, sum / n + (sum % n > n / 2 ? 1 : 0)); };
      for (int q = 0; q < 4; ++q)
        if (joins[q]) bmp.SetPixel(x + q % 2, y + q / 2, RGB(mean(sr), mean(sg), mean(sb)));
    }
}

// Long rows are merged eight blocks at a time where the processor allows:
// the same pictures as the rule on rows of every length of a group of eight
// blocks and its leftovers, with both offsets, dark and light picture parts
// (whose limits differ), blocks of one to four members, and allowances from
// the least to the most the sliders give.
TEST_F(Painting3Test, MergePassesOfLongRowsFollowTheRule) {
  uint32_t state = 12345;
  auto next = [&state](int below) {
    state = state * 134775813u + 1u;
    return static_cast<int>((static_cast<uint64_t>(state) * static_cast<uint32_t>(below)) >> 32);
  };
  for (int w : {16, 17, 18, 19, 33, 35, 50, 101}) {
    // Patches of a base colour with small steps, so that members join or not.
    Bitmap pic(w, 23);
    for (int y = 0; y < pic.Height(); ++y)
      for (int x = 0; x < w; ++x) {
        const int base = (x / 7 + y / 5) % 3 == 0 ? 8 : ((x / 7 + y / 5) % 3 == 1 ? 128 : 247);
        auto channel = [&] { return std::clamp(base + next(25) - 12, 0, 255); };
        const int r = channel(), g = channel(), b = channel();
        pic.SetPixel(x, y, RGB(r, g, b));
      }
    for (int offset : {0, 1})
      for (int allowance : {-25, 0, 3, 15, 60, 230}) {
        Bitmap got = pic, want = pic;
        MergeBlockPass(got, offset, allowance, false);
        ReferenceMergePass(want, offset, allowance);
        EXPECT_TRUE(SamePixels(got, want)) << w << " wide, offset " << offset << ", allowance " << allowance;
        if (allowance > -25) {
          EXPECT_FALSE(SamePixels(got, pic)) << w << " wide, offset " << offset << ", allowance " << allowance;
        }
      }
  }
}

TEST_F(Painting3Test, BlackBlocksNeverMergeBelowTheAllowance) {
  for (int T1 : {0, 25}) {
    Bitmap bmp = Block(clBlack, clBlack, clBlack, clBlack);
    bmp.SetPixel(1, 0, RGB(0, 0, 0));
    const Bitmap before = bmp;
    MergeBlockPass(bmp, 0, T1 - 25, false);
    EXPECT_TRUE(SamePixels(bmp, before)) << T1;  // distance 0 is not below 0
  }
  Bitmap bmp = Block(clBlack, RGB(0, 1, 0), clBlack, clBlack);
  MergeBlockPass(bmp, 0, 26 - 25, false);
  EXPECT_EQ(bmp.Pixel(1, 0), RGB(0, 1, 0));  // T1 = 26: distance 1 is not below 1
  MergeBlockPass(bmp, 0, 27 - 25, false);
  EXPECT_EQ(bmp.Pixel(1, 0), clBlack);  // T1 = 27: it is; (0 + 1) div 2 = 0
}

TEST_F(Painting3Test, OddPassesShiftTheGridAndSmallPicturesGetNoBlock) {
  // Offset 1 on a 4 x 4: the block starts at (1, 1) and pixel (0, 0) is left.
  Bitmap bmp = PictureOf(4, 4, [](int x, int y) { return Grey(100 + x + y); });
  const Bitmap before = bmp;
  MergeBlockPass(bmp, 1, 50, false);
  EXPECT_EQ(bmp.Pixel(0, 0), before.Pixel(0, 0));
  EXPECT_EQ(bmp.Pixel(1, 1), bmp.Pixel(2, 2));
  EXPECT_NE(bmp.Pixel(1, 1), before.Pixel(1, 1));
  for (int side : {1, 2, 3}) {
    Bitmap small = PictureOf(side, 3, [](int x, int y) { return Grey(100 + x + y); });
    const Bitmap keep = small;
    MergeBlockPass(small, 0, 255, false);
    EXPECT_TRUE(SamePixels(small, keep)) << side;
  }
}

// The whole stage against its steps: softening, saturation, detail, merge
// passes, brightness over every pixel, three sharpenings, the last row and
// column taking the painting inside them.
TEST_F(Painting3Test, StageFollowsItsSteps) {
  const Bitmap src = MakeTestPicture(40, 30);
  Bitmap work = src;
  Bitmap dst;
  ApplyPainting3(work, dst, 1, 1);
  Bitmap expected = src;
  SoftenBlur(expected);
  AdjustSaturation(expected, 15);
  EnhanceDetail(expected, 25);
  EXPECT_TRUE(SamePixels(work, expected));  // the source is changed in place
  for (int p = 0; p <= 30; ++p) MergeBlockPass(expected, p % 2, 35 - 25, false);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) {
      uint8_t* q = expected.ScanLine(y) + x * 3;
      for (int c = 0; c < 3; ++c) q[c] = static_cast<uint8_t>(std::min(255, q[c] + 13));
    }
  for (int i = 0; i < 3; ++i) Sharpen3x3(expected);
  MirrorBorderFromInside(expected, 3, BorderSides::RightAndBottom);
  EXPECT_TRUE(SamePixels(dst, expected));
  EXPECT_EQ(rt::RandomSeed, 1969u);
}

// Fine colour stripes across the picture, so that its rows (or, turned, its
// columns) are all alike: the last three rows (columns), where the detail
// enhancement saw white past the border and the sharpenings did not reach,
// come out as the ones inside (the third was darker and the two outside it
// lighter).
TEST_F(Painting3Test, LastRowsAndColumnsAreLikeTheLinesInside) {
  const int W = 120, H = 90;
  auto weave = [](int i) {
    const int u = (i * 37) % 11;
    return RGB(120 + 9 * u, 170 - 7 * u, 110 + (u * u) % 40);
  };
  for (bool rows : {true, false}) {
    const Bitmap dst = Stages(PictureOf(W, H, [&](int x, int y) { return weave(rows ? x : y); }));
    auto level = [&](int i) {
      int64_t sum = 0;
      const int n = rows ? W : H;
      for (int j = 0; j < n; ++j) {
        const TColor c = rows ? dst.Pixel(j, i) : dst.Pixel(i, j);
        sum += GetRValue(c) + GetGValue(c) + GetBValue(c);
      }
      return static_cast<double>(sum) / (3.0 * n);
    };
    const int n = rows ? H : W;
    double inside = 0;
    for (int i = n - 12; i < n - 4; ++i) inside += level(i) / 8;
    for (int i = n - 3; i < n; ++i) EXPECT_NEAR(level(i), inside, 1.5) << (rows ? "row " : "column ") << i;
  }
}

TEST_F(Painting3Test, RepeatableAndTheSourceIsKeptByTheStages) {
  const Bitmap src = MakeTestPicture(60, 45);
  const Bitmap keep = src;
  const Bitmap a = Stages(src);
  rt::RandomSeed = 5;
  const Bitmap b = Stages(src);
  EXPECT_TRUE(SamePixels(a, b));
  EXPECT_TRUE(SamePixels(src, keep));
  EXPECT_FALSE(SamePixels(a, src));
}

// Full size: the median is pass 1 and the painting pass 2 of 2; T5 = 0 makes
// the one merge pass's report ShowProgress(0, 0, 2, 2), which ends the display.
TEST_F(Painting3Test, ProgressPassesAndTheSingleMergePass) {
  const Bitmap src = MakeTestPicture(60, 45);
  Stages(src);
  ASSERT_FALSE(host.shown.empty());
  EXPECT_LT(host.shown.front(), 50);
  EXPECT_GE(host.shown.back(), 50);
  EXPECT_TRUE(StatusFaceShown());
  SetSliders(35, 5, 0, 140, 0);
  host.shown.clear();
  Stages(src);
  EXPECT_TRUE(StatusFaceShown());
}

TEST_F(Painting3Test, StopsLeaveWhiteOrThePassesDone) {
  const Bitmap src = MakeTestPicture(40, 30);
  // Stop at the first pump of the stage (after the saturation): white page.
  {
    Bitmap work = src, dst;
    host.StopOnPump(1);
    ApplyPainting3(work, dst, 1, 1);
    EXPECT_TRUE(AllWhite(dst));
    EXPECT_EQ(dst.Width(), 40);
    EXPECT_EQ(host.cursor_changes.back(), false);
  }
  // Stop at the pump of the second merge pass (ShowProgress(1, 30) shows 3 %):
  // one pass done, nothing after.
  {
    rt::Form2.StopRequested = false;
    host.StopOnPump(0);
    host.on_pump = [](int) {
      if (rt::Form1.Label3.Caption == "3%") rt::Form2.StopRequested = true;
    };
    Bitmap work = src, dst;
    ApplyPainting3(work, dst, 1, 1);
    host.on_pump = nullptr;
    ASSERT_TRUE(rt::Form2.StopRequested);
    rt::Form2.StopRequested = false;
    Bitmap expected = src;
    SoftenBlur(expected);
    AdjustSaturation(expected, 15);
    EnhanceDetail(expected, 25);
    MergeBlockPass(expected, 0, 10, false);
    EXPECT_TRUE(SamePixels(dst, expected));
    host.on_pump = nullptr;
  }
  // The live preview polls no stop in the merge passes.
  {
    SetRunMode(RunMode::Preview);
    rt::Form2.StopRequested = false;
    Bitmap work = src, dst, work2 = src, dst2;
    ApplyPainting3(work2, dst2, 1, 1);
    host.pumps = 0;
    host.StopOnPump(0);
    host.on_pump = [](int) { rt::Form2.StopRequested = true; };
    ApplyPainting3(work, dst, 1, 1);
    EXPECT_EQ(host.pumps, 0);
    EXPECT_TRUE(SamePixels(dst, dst2));
  }
}

TEST_F(Painting3Test, FinishingOptionsAreAppliedHere) {
  const Bitmap src = MakeTestPicture(40, 30);
  Bitmap w1 = src, plain;
  ApplyPainting3(w1, plain, 1, 1);
  rt::Form4.CheckBox3.Checked = true;
  rt::Form1.Image4 = PictureOf(64, 64, [](int x, int y) { return Grey((x * 7 + y * 13) % 256); });
  Bitmap w2 = src, textured;
  ApplyPainting3(w2, textured, 1, 1);
  EXPECT_FALSE(SamePixels(plain, textured));
  EXPECT_NE(plain.Pixel(0, 1), textured.Pixel(0, 1));  // column 0 is textured like the rest
}

TEST_F(Painting3Test, TinyPicturesAreSafe) {
  for (int w : {1, 2, 3, 5})
    for (int h : {1, 2, 3, 4}) {
      SetRunMode(RunMode::FullSize);
      const Bitmap dst = Stages(MakeTestPicture(w, h));
      EXPECT_EQ(dst.Width(), w);
      EXPECT_EQ(dst.Height(), h);
      EXPECT_TRUE(StatusFaceShown()) << w << "x" << h;
    }
}

}  // namespace
}  // namespace quill
