#include "effects/painting/square_sums.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/recording_host.h"

namespace quill {
namespace {

using test::MakeTestPicture;
using test::SamePixels;

// The sums as a trial stroke is defined, pixel by pixel: the trial is the
// painting's rectangle stretched to the stamp as a canvas copy stretches
// (nearest source r * span / side), and only ink strictly inside counts.
struct Reference {
  const Bitmap& src;
  const Bitmap& dst;
  const std::vector<StampInk>& ink;
  int w, h;

  static int Stretch(int r, int side) {
    const int span = 2 * (side / 2);
    return span == side ? r : static_cast<int>(static_cast<int64_t>(r) * span / side);
  }
  bool Counts(int X, int Y) const { return X >= 1 && X <= src.Width() - 2 && Y >= 1 && Y <= src.Height() - 2; }
  bool Mixed(int a, int b) const { return a > 0 && b > 0 && a < w - 1 && b < h - 1; }

  void ColourAndBefore(int x0, int y0, int C[3], uint32_t& before) const {
    int64_t sum[3] = {0, 0, 0};
    int count = 0;
    before = 0;
    for (const StampInk& p : ink) {
      const int X = x0 + p.a, Y = y0 + p.b;
      if (!Counts(X, Y)) continue;
      const uint8_t* s = src.ScanLine(Y) + X * 3;
      const uint8_t* d = dst.ScanLine(Y) + X * 3;
      for (int c = 0; c < 3; ++c) sum[c] += s[c];
      ++count;
      if (p.a < 2 * (w / 2) && p.b < 2 * (h / 2))
        for (int c = 0; c < 3; ++c) before += static_cast<uint32_t>(std::abs(s[c] - d[c]));
    }
    for (int c = 0; c < 3; ++c) C[c] = count ? static_cast<int>(sum[c] / count) : 0;
  }
  uint32_t After(int x0, int y0, const int C[3]) const {
    uint32_t after = 0;
    for (const StampInk& p : ink) {
      const int X = x0 + p.a, Y = y0 + p.b;
      if (!Counts(X, Y)) continue;
      const uint8_t* s = src.ScanLine(Y) + X * 3;
      const uint8_t* d = dst.ScanLine(y0 + Stretch(p.b, h)) + (x0 + Stretch(p.a, w)) * 3;
      for (int c = 0; c < 3; ++c) {
        const int t = Mixed(p.a, p.b) ? (d[c] * p.v + C[c] * (255 - p.v)) / 256 : d[c];
        after += static_cast<uint32_t>(std::abs(s[c] - t));
      }
    }
    return after;
  }
  // The trial made whole and drawn: pixels read from off the picture carry
  // nothing.
  Bitmap Keep(int x0, int y0, const int C[3]) const {
    const int W = dst.Width(), H = dst.Height();
    std::vector<int> t(static_cast<size_t>(w) * h * 3, -1);
    for (int b = 0; b < h; ++b)
      for (int a = 0; a < w; ++a) {
        const int SX = x0 + Stretch(a, w), SY = y0 + Stretch(b, h);
        if (SX < 0 || SY < 0 || SX >= W || SY >= H) continue;
        for (int c = 0; c < 3; ++c) t[(static_cast<size_t>(b) * w + a) * 3 + c] = dst.ScanLine(SY)[SX * 3 + c];
      }
    for (const StampInk& p : ink) {
      if (!Mixed(p.a, p.b)) continue;
      int* q = &t[(static_cast<size_t>(p.b) * w + p.a) * 3];
      for (int c = 0; c < 3; ++c)
        if (q[c] >= 0) q[c] = (q[c] * p.v + C[c] * (255 - p.v)) / 256;
    }
    Bitmap out = dst;
    for (int b = 0; b < h; ++b)
      for (int a = 0; a < w; ++a) {
        const int X = x0 + a, Y = y0 + b;
        const int* q = &t[(static_cast<size_t>(b) * w + a) * 3];
        if (X < 0 || Y < 0 || X >= W || Y >= H || q[0] < 0) continue;
        for (int c = 0; c < 3; ++c) out.ScanLine(Y)[X * 3 + c] = static_cast<uint8_t>(q[c]);
      }
    return out;
  }
};

// Ink of a w x h stamp: a scatter of pixels with rows left empty, or the
// whole square; weights from 0 to 249.
std::vector<StampInk> MakeInk(int w, int h, uint32_t seed, bool whole) {
  std::vector<StampInk> ink;
  uint32_t s = seed;
  auto next = [&s] { return s = s * 1664525u + 1013904223u; };
  for (int b = 0; b < h; ++b) {
    const bool emptyRow = !whole && next() % 5 == 0;
    for (int a = 0; a < w; ++a) {
      const uint32_t r = next();
      if (emptyRow || (!whole && r % 3 == 0)) continue;
      ink.push_back(StampInk{a, b, static_cast<int>((r >> 8) % 250)});
    }
  }
  return ink;
}

// The loops the sums can run: 32 bytes at a time (where the processor has
// AVX2, otherwise as the next), 16 bytes at a time, and pixel by pixel.
struct Loops {
  bool wide, avx2;
  const char* name;
  void Use(SquareSums& sums) const {
    sums.UseWideLoops(wide);
    sums.UseAvx2Loops(avx2);
  }
};
const Loops kLoops[] = {{true, true, " wide 32"}, {true, false, " wide 16"}, {false, false, " plain"}};

// Every square from well off the picture's left and top edges to well off
// its right and bottom edges, for even and odd stamps down to a single
// pixel, on pictures wide enough for the wide loops and too narrow for
// them: colour, error before, error after (and its stop at the limit) and
// the kept stroke are those of the definition, with the wide loops and the
// plain ones.
TEST(SquareSumsTest, SumsAndKeptStrokesFollowTheDefinition) {
  struct Case {
    int W, H, w, h;
    bool whole;
  };
  const Case cases[] = {
      {17, 16, 1, 1, true},   {17, 16, 2, 2, false},  {17, 16, 3, 3, false}, {17, 16, 4, 4, true},
      {17, 16, 5, 5, false},  {40, 23, 7, 7, false},  {40, 23, 8, 8, true},  {40, 23, 16, 16, false},
      {40, 23, 17, 17, false}, {40, 23, 6, 9, false}, {64, 48, 33, 33, false}, {64, 48, 30, 30, true},
      {16, 3, 3, 3, true},    {9, 7, 5, 5, false},    {3, 3, 3, 3, true},
  };
  for (const Case& k : cases) {
    Bitmap src = MakeTestPicture(k.W, k.H, 3), dst = MakeTestPicture(k.W, k.H, 11);
    const std::vector<StampInk> ink = MakeInk(k.w, k.h, static_cast<uint32_t>(k.w * 31 + k.h), k.whole);
    const Reference ref{src, dst, ink, k.w, k.h};
    for (const Loops& loops : kLoops) {
      SquareSums sums;
      sums.Bind(src, dst);
      sums.Take(ink, k.w, k.h);
      loops.Use(sums);
      for (int y0 = -k.h - 1; y0 <= k.H + 1; ++y0)
        for (int x0 = -k.w - 1; x0 <= k.W + 1; ++x0) {
          const std::string where = std::to_string(k.W) + "x" + std::to_string(k.H) + ", stamp " +
                                    std::to_string(k.w) + "x" + std::to_string(k.h) + " at " + std::to_string(x0) +
                                    "," + std::to_string(y0) + loops.name;
          int C[3], refC[3];
          uint32_t before = 0, refBefore = 0;
          sums.ColourAndBefore(x0, y0, C, before);
          ref.ColourAndBefore(x0, y0, refC, refBefore);
          ASSERT_EQ(before, refBefore) << where;
          for (int c = 0; c < 3; ++c) ASSERT_EQ(C[c], refC[c]) << where;
          const uint32_t after = ref.After(x0, y0, C);
          ASSERT_EQ(sums.After(x0, y0, C, UINT32_MAX), after) << where;
          ASSERT_EQ(sums.After(x0, y0, C, after + 1), after) << where;
          if (after > 0) {
            ASSERT_GE(sums.After(x0, y0, C, after), after) << where;
            ASSERT_GE(sums.After(x0, y0, C, after / 2 + 1), after / 2 + 1) << where;
          }
          // The kept stroke, at every place of the small pictures.
          if (k.W * k.H > 1000 && (x0 + y0) % 5 != 0) continue;
          const Bitmap expected = ref.Keep(x0, y0, C);
          Bitmap painted = dst;
          SquareSums keep;
          keep.Bind(src, painted);
          keep.Take(ink, k.w, k.h);
          loops.Use(keep);
          keep.Keep(x0, y0, C);
          ASSERT_TRUE(SamePixels(painted, expected)) << where;
        }
    }
  }
}

// A kept stroke kept in bands of rows, as strokes are kept side by side:
// bottom band first it is the whole stroke, for odd and even stamps at
// every kind of place; an even stamp reads nothing off its own rows, and
// an odd one given a copy of the row above each band made before the
// stroke, so their bands may come in any order. Rows outside the picture
// are no band.
TEST(SquareSumsTest, KeptInBandsOfRowsAsAWhole) {
  struct Case {
    int W, H, w, h;
  };
  const Case cases[] = {{17, 16, 3, 3}, {17, 16, 4, 4}, {40, 23, 7, 7}, {40, 23, 16, 16}, {40, 23, 17, 17},
                        {40, 23, 6, 9}, {9, 7, 5, 5}};
  for (const Case& k : cases) {
    Bitmap src = MakeTestPicture(k.W, k.H, 5), dst = MakeTestPicture(k.W, k.H, 9);
    const std::vector<StampInk> ink = MakeInk(k.w, k.h, static_cast<uint32_t>(k.w * 7 + k.h), false);
    const Reference ref{src, dst, ink, k.w, k.h};
    for (bool wide : {true, false})
      for (int band : {1, 2, 5})
        for (int y0 = -k.h; y0 <= k.H; y0 += 2)
          for (int x0 = -k.w; x0 <= k.W; x0 += 3) {
            const std::string where = std::to_string(k.W) + "x" + std::to_string(k.H) + ", stamp " +
                                      std::to_string(k.w) + "x" + std::to_string(k.h) + " at " +
                                      std::to_string(x0) + "," + std::to_string(y0) + ", bands of " +
                                      std::to_string(band) + (wide ? " wide" : " plain");
            int C[3];
            uint32_t before = 0;
            ref.ColourAndBefore(x0, y0, C, before);
            const Bitmap expected = ref.Keep(x0, y0, C);
            const bool even = k.w % 2 == 0 && k.h % 2 == 0;
            for (bool topFirst : {false, true}) {
              Bitmap painted = dst;
              // Columns x0 .. x0 + w - 1 of the row above each band, off the
              // picture left as zero.
              auto copyAbove = [&](int r) {
                std::vector<uint8_t> row(static_cast<size_t>(k.w) * 3, 0);
                for (int a = 0; a < k.w; ++a)
                  if (r - 1 >= 0 && r - 1 < k.H && x0 + a >= 0 && x0 + a < k.W)
                    for (int c = 0; c < 3; ++c) row[a * 3 + c] = dst.ScanLine(r - 1)[(x0 + a) * 3 + c];
                return row;
              };
              SquareSums keep;
              keep.Bind(src, painted);
              keep.Take(ink, k.w, k.h);
              keep.UseWideLoops(wide);
              // From a band above the picture to one below it.
              std::vector<int> starts;
              for (int r = y0 - band; r < y0 + k.h + band; r += band) starts.push_back(r);
              if (!topFirst) std::reverse(starts.begin(), starts.end());
              std::vector<std::vector<uint8_t>> above;
              for (int r : starts) above.push_back(copyAbove(r));
              for (size_t i = 0; i < starts.size(); ++i)
                keep.KeepRows(x0, y0, C, starts[i], starts[i] + band, topFirst && !even ? above[i].data() : nullptr);
              ASSERT_TRUE(SamePixels(painted, expected)) << where << (topFirst ? " top first" : "");
            }
          }
  }
}

// A trial picture of the stamp's size takes the same mix as a kept stroke:
// the ink off the outer ring, nothing else, with the wide loops and the
// plain ones, for stamps whose runs end on and off a whole block.
TEST(SquareSumsTest, MixTrialMixesTheInkOffTheRing) {
  for (int side : {1, 2, 3, 5, 6, 8, 11, 16, 17, 33})
    for (bool wide : {true, false}) {
      Bitmap src = MakeTestPicture(40, 30, 2), dst = MakeTestPicture(40, 30, 4);
      const std::vector<StampInk> ink = MakeInk(side, side, static_cast<uint32_t>(side), side % 2 == 0);
      SquareSums sums;
      sums.Bind(src, dst);
      sums.Take(ink, side, side);
      sums.UseWideLoops(wide);
      const Bitmap trial = MakeTestPicture(side, side, 6);
      Bitmap mixed = trial;
      const int C[3] = {10, 200, 77};
      sums.MixTrial(mixed, C);
      Bitmap expected = trial;
      for (const StampInk& p : ink) {
        if (p.a == 0 || p.b == 0 || p.a == side - 1 || p.b == side - 1) continue;
        uint8_t* t = expected.ScanLine(p.b) + p.a * 3;
        for (int c = 0; c < 3; ++c) t[c] = static_cast<uint8_t>((t[c] * p.v + C[c] * (255 - p.v)) / 256);
      }
      EXPECT_TRUE(SamePixels(mixed, expected)) << side << (wide ? " wide" : " plain");
    }
}

}  // namespace
}  // namespace quill
