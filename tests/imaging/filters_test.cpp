#include "imaging/filters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "imaging/canvas.h"
#include "imaging/colour.h"
#include "imaging/runtime.h"
#include "support/effect_fixtures.h"
#include "support/recording_host.h"
#include "support/thread_counts.h"

namespace quill {
namespace {

using namespace rt;

// A grey picture from rows of values.
Bitmap Grey(const std::vector<std::vector<int>>& rows) {
  Bitmap bmp(static_cast<int>(rows[0].size()), static_cast<int>(rows.size()));
  for (int y = 0; y < bmp.Height(); ++y)
    for (int x = 0; x < bmp.Width(); ++x) {
      const int v = rows[static_cast<size_t>(y)][static_cast<size_t>(x)];
      bmp.SetPixel(x, y, RGB(v, v, v));
    }
  return bmp;
}

// The grey values of a picture whose channels are equal (fails otherwise).
std::vector<std::vector<int>> Values(const Bitmap& bmp) {
  std::vector<std::vector<int>> out(static_cast<size_t>(bmp.Height()));
  for (int y = 0; y < bmp.Height(); ++y)
    for (int x = 0; x < bmp.Width(); ++x) {
      const TColor c = bmp.Pixel(x, y);
      EXPECT_TRUE(GetRValue(c) == GetGValue(c) && GetGValue(c) == GetBValue(c)) << x << "," << y;
      out[static_cast<size_t>(y)].push_back(GetRValue(c));
    }
  return out;
}

class FilterTest : public ::testing::Test {
 protected:
  test::RuntimeFixtureGuard guard;
  test::RecordingHost host;
};

// The 3 x 3 fixture: the centre 100 amid the neighbours 10 .. 80 (sum 360).
const std::vector<std::vector<int>> kGrid = {{10, 20, 30}, {40, 100, 50}, {60, 70, 80}};

TEST_F(FilterTest, ThreeByThreeFiltersOnTheGrid) {
  struct Case {
    const char* name;
    std::function<void(Bitmap&)> filter;
    std::vector<std::vector<int>> want;
  };
  const Case cases[] = {
      // (5 * 100 - 360 div 8) div 4 = (500 - 45) div 4 = 113; the border stays.
      {"Sharpen3x3", Sharpen3x3, {{10, 20, 30}, {40, 113, 50}, {60, 70, 80}}},
      // 460 div 9 = 51.
      {"BoxBlur3x3", BoxBlur3x3, {{10, 20, 30}, {40, 51, 50}, {60, 70, 80}}},
      // Centre (51 + 100) div 2 = 75; top (10 + 20 + 30) div 3, bottom (60 + 70 + 80) div 3;
      // left (10 + 40 + 60) div 3 = 36, right (30 + 50 + 80) div 3 = 53; corners stay.
      {"SoftenBlur", SoftenBlur, {{10, 20, 30}, {36, 75, 53}, {60, 70, 80}}},
  };
  for (const Case& c : cases) {
    Bitmap bmp = Grey(kGrid);
    c.filter(bmp);
    EXPECT_EQ(Values(bmp), c.want) << c.name;
  }
}

TEST_F(FilterTest, SharpenClampsEachChannel) {
  // Blue: centre 100 amid 10..80 -> 113; green: centre 10 amid 200 -> below 0 -> 0;
  // red: centre 255 amid 0 -> 1275 div 4 = 318 -> 255.
  Bitmap bmp(3, 3);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) {
      const bool centre = x == 1 && y == 1;
      const int blue = kGrid[static_cast<size_t>(y)][static_cast<size_t>(x)];
      bmp.SetPixel(x, y, RGB(centre ? 255 : 0, centre ? 10 : 200, blue));
    }
  Sharpen3x3(bmp);
  EXPECT_EQ(bmp.Pixel(1, 1), RGB(255, 0, 113));
}

TEST_F(FilterTest, SharpenOfAWhiteDotInBlack) {
  Bitmap bmp = test::FlatPicture(5, 5, clBlack);
  bmp.SetPixel(2, 2, clWhite);
  Sharpen3x3(bmp);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_EQ(bmp.Pixel(x, y), (x == 2 && y == 2) ? clWhite : clBlack) << x << "," << y;
}

TEST_F(FilterTest, FlatPicturesAndTinyPicturesStayAsTheyAre) {
  const std::pair<const char*, std::function<void(Bitmap&)>> filters[] = {
      {"Sharpen3x3", Sharpen3x3},
      {"SoftenBlur", SoftenBlur},
      {"BoxBlur3x3", BoxBlur3x3},
      {"AdaptiveSharpen", [](Bitmap& b) { AdaptiveSharpen(b, b, 20); }},
  };
  const std::pair<int, int> sizes[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {1, 7}, {7, 1}, {9, 6}};
  for (const auto& f : filters)
    for (auto [w, h] : sizes) {
      const Bitmap want = test::FlatPicture(w, h, RGB(90, 140, 17));
      Bitmap bmp = want;
      f.second(bmp);
      EXPECT_TRUE(test::SamePixels(bmp, want)) << f.first << " on " << w << "x" << h;
    }
  // Under 3 pixels the 3 x 3 filters have no interior; under 5 the adaptive one.
  for (auto [w, h] : {std::pair{2, 9}, std::pair{9, 2}}) {
    const Bitmap want = test::MakeTestPicture(w, h);
    Bitmap a = want, b = want;
    Sharpen3x3(a);
    BoxBlur3x3(b);
    EXPECT_TRUE(test::SamePixels(a, want));
    EXPECT_TRUE(test::SamePixels(b, want));
  }
  for (auto [w, h] : {std::pair{4, 9}, std::pair{9, 4}}) {
    const Bitmap want = test::MakeTestPicture(w, h);
    Bitmap a = want;
    AdaptiveSharpen(a, a, 25);
    EXPECT_TRUE(test::SamePixels(a, want));
  }
}

TEST_F(FilterTest, SoftenAlongOneRowOrOneColumn) {
  Bitmap row = Grey({{10, 20, 40, 80}});
  SoftenBlur(row);
  EXPECT_EQ(Values(row), (std::vector<std::vector<int>>{{10, 23, 46, 80}}));
  Bitmap column = Grey({{10}, {20}, {40}, {80}});
  SoftenBlur(column);
  EXPECT_EQ(Values(column), (std::vector<std::vector<int>>{{10}, {23}, {46}, {80}}));
  Bitmap two = Grey({{10, 200}, {30, 0}});
  SoftenBlur(two);  // four corners
  EXPECT_EQ(Values(two), (std::vector<std::vector<int>>{{10, 200}, {30, 0}}));
}

// The straightforward forms: a full copy, every window summed afresh.
void ReferenceThreeByThree(Bitmap& bmp, int kind) {
  const Bitmap w = bmp;
  for (int y = 0; y < bmp.Height(); ++y)
    for (int x = 0; x < bmp.Width(); ++x)
      for (int ch = 0; ch < 3; ++ch) {
        auto at = [&](int xx, int yy) { return static_cast<int>(w.ScanLine(yy)[xx * 3 + ch]); };
        const bool inner = x >= 1 && y >= 1 && x <= bmp.Width() - 2 && y <= bmp.Height() - 2;
        int v = at(x, y);
        if (inner) {
          int sum = 0;
          for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) sum += at(x + dx, y + dy);
          if (kind == 0) v = std::min(255, std::max(0, 5 * at(x, y) - (sum - at(x, y)) / 8) / 4);
          if (kind == 1) v = sum / 9;
          if (kind == 2) v = (sum / 9 + at(x, y)) / 2;
        } else if (kind == 2) {
          const bool edgeRow = y == 0 || y == bmp.Height() - 1;
          const bool edgeCol = x == 0 || x == bmp.Width() - 1;
          if (edgeRow && !edgeCol) v = (at(x - 1, y) + at(x, y) + at(x + 1, y)) / 3;
          if (edgeCol && !edgeRow) v = (at(x, y - 1) + at(x, y) + at(x, y + 1)) / 3;
        }
        bmp.ScanLine(y)[x * 3 + ch] = static_cast<uint8_t>(v);
      }
}

TEST_F(FilterTest, ThreeByThreeFiltersMatchTheirPlainFormOnAPhoto) {
  const Bitmap photo = test::MakeTestPicture(37, 23, 5);
  const std::pair<const char*, std::function<void(Bitmap&)>> filters[] = {
      {"Sharpen3x3", Sharpen3x3}, {"BoxBlur3x3", BoxBlur3x3}, {"SoftenBlur", SoftenBlur}};
  for (int kind = 0; kind < 3; ++kind) {
    Bitmap got = photo, want = photo;
    filters[kind].second(got);
    ReferenceThreeByThree(want, kind);
    EXPECT_TRUE(test::SamePixels(got, want)) << filters[kind].first;
  }
}

// Pictures of some size are filtered in ranges of rows on the pool: the
// same bytes as the plain form with one, three and eight threads, on sizes
// whose last range is short or one row long.
TEST_F(FilterTest, ThreeByThreeFiltersMatchTheirPlainFormWithAnyNumberOfThreads) {
  const std::pair<const char*, std::function<void(Bitmap&)>> filters[] = {
      {"Sharpen3x3", Sharpen3x3}, {"BoxBlur3x3", BoxBlur3x3}, {"SoftenBlur", SoftenBlur}};
  for (const auto& size : {std::pair<int, int>{301, 260}, {1031, 65}, {257, 321}, {130, 1001}}) {
    const Bitmap photo = test::MakeTestPicture(size.first, size.second, 9);
    for (int kind = 0; kind < 3; ++kind) {
      Bitmap want = photo;
      ReferenceThreeByThree(want, kind);
      for (int threads : test::kThreadCounts) {
        test::ThreadCountGuard guard(threads);
        Bitmap got = photo;
        filters[kind].second(got);
        EXPECT_TRUE(test::SamePixels(got, want))
            << filters[kind].first << " " << size.first << " x " << size.second << ", " << threads << " threads";
      }
    }
  }
}

// ---- LocalContrast ----

TEST_F(FilterTest, LocalContrastOnAFlatTenByTen) {
  // Pass 1, one tile: pivot 127 + 73 div 2 = 163; 200 + 37 * 50 div 100 = 218.
  // Pass 2, its one tile covers (5..9, 5..9): pivot 127 + 91 div 2 = 172; 218 + 23.
  Bitmap bmp = test::FlatPicture(10, 10, RGB(200, 200, 200));
  LocalContrast(bmp, 100);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) {
      const int v = (x >= 5 && y >= 5) ? 241 : 218;
      EXPECT_EQ(bmp.Pixel(x, y), RGB(v, v, v)) << x << "," << y;
    }
}

// The flat 25 x 25 picture of 200 after LocalContrast(100), worked by hand:
// pass 1 tiles start at 0 and 10 (pivots 163 then 181 along each tile row:
// 218 and 209; rows and columns 20..24 untouched), pass 2 tiles at 5 and 15.
struct Probe {
  int x, y, v;
};
const Probe kFlat25[] = {
    {0, 0, 218},   {12, 0, 209},  {24, 0, 200},  {0, 22, 200},   // pass 1 only, or nothing
    {7, 7, 242},   {12, 7, 228},                                 // pass 2 tile (5, 5): mean 213, pivot 170
    {17, 7, 220},  {22, 7, 206},                                 // tile (15, 5): mean 204, pivot 187
    {7, 17, 244},  {12, 17, 230}, {7, 22, 217}, {12, 24, 217},   // tile (5, 15): mean 206, pivot 166
    {17, 17, 221}, {22, 17, 208}, {24, 24, 208},                 // tile (15, 15): mean 202, pivot 184
};

TEST_F(FilterTest, LocalContrastTileGridsOnTwentyFiveByTwentyFive) {
  test::SetRunMode(test::RunMode::FullSize);
  Bitmap bmp = test::FlatPicture(25, 25, RGB(200, 200, 200));
  LocalContrast(bmp, 100);
  for (const Probe& p : kFlat25) EXPECT_EQ(bmp.Pixel(p.x, p.y), RGB(p.v, p.v, p.v)) << p.x << "," << p.y;
  EXPECT_EQ(host.pumps, 4);  // after each of the two tile rows of each pass
  EXPECT_FALSE(Form1.Label3.Visible) << "no progress below strength 20";
}

// Reaching the border: the strip of rows 0..4 gets the shifted pass like the
// rows below it (worked by hand: its tile at 5 reads 218 and 209, mean 213,
// pivot 170, as the tile at (5, 5) does; its left piece starts its own pivot:
// mean 218, pivot 172), and the first pass's piece at column 20 carries on
// its row's pivot 181 after the shifted pass (mean 206, pivot 193).
TEST_F(FilterTest, LocalContrastReachingTheBorderTreatsItsPiecesAsTiles) {
  Bitmap bmp = test::FlatPicture(25, 25, RGB(200, 200, 200));
  LocalContrast(bmp, 100, true);
  const Probe probes[] = {{0, 0, 241}, {12, 0, 228}, {12, 7, 228}, {7, 7, 242}, {22, 0, 212}, {22, 7, 212}};
  for (const Probe& p : probes) EXPECT_EQ(bmp.Pixel(p.x, p.y), RGB(p.v, p.v, p.v)) << p.x << "," << p.y;
}

// A follower that differs from the picture only in its outer lines comes
// out as the picture does everywhere else (the tiles and their pivots are
// the picture's), the picture as without a follower, and the follower's own
// pixels there are given the contrast too.
TEST_F(FilterTest, LocalContrastGivesAFollowerThePicturesTiles) {
  test::SetRunMode(test::RunMode::FullSize);
  constexpr int kLines = 3;
  const int sizes[][2] = {{96, 72}, {125, 97}, {25, 25}};
  for (const auto& size : sizes)
    for (bool reach : {false, true}) {
      const int w = size[0], h = size[1];  // named, not bound: the lambda below captures them
      const Bitmap source = test::MakeTestPicture(w, h, 5);
      Bitmap alone = source, bmp = source, follower = source;
      auto outer = [&](int x, int y) { return x < kLines || y < kLines || x >= w - kLines || y >= h - kLines; };
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
          if (outer(x, y)) follower.SetPixel(x, y, RGB(60, 60, 60));
      LocalContrast(alone, 90, reach);
      LocalContrast(bmp, 90, reach, &follower);
      const std::string what = std::to_string(w) + "x" + std::to_string(h) + (reach ? ", reaching the border" : "");
      ASSERT_TRUE(test::SamePixels(bmp, alone)) << what;
      int kept = 0;
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          if (!outer(x, y)) {
            ASSERT_EQ(follower.Pixel(x, y), bmp.Pixel(x, y)) << what << " at " << x << "," << y;
          } else {
            kept += follower.Pixel(x, y) == RGB(60, 60, 60);
          }
        }
      if (reach) {
        EXPECT_EQ(kept, 0) << what;
      }
    }
}

// Whatever the size, the pixels both passes' whole tiles cover come out as
// without reaching the border, and with it no pixel is left out of a pass.
TEST_F(FilterTest, LocalContrastReachingTheBorderLeavesTheInside) {
  test::SetRunMode(test::RunMode::FullSize);
  const int sizes[][2] = {{25, 25}, {96, 72}, {125, 97}, {13, 31}, {120, 96}};
  for (const auto& [w, h] : sizes) {
    const Bitmap source = test::MakeTestPicture(w, h, 5);
    Bitmap plain = source, reach = source;
    LocalContrast(plain, 90);
    LocalContrast(reach, 90, true);
    const int x1 = std::min(10 * ((w - 10) / 10 + 1), 5 + 10 * ((w - 15) / 10 + 1));
    const int y1 = std::min(10 * ((h - 10) / 10 + 1), 5 + 10 * ((h - 15) / 10 + 1));
    int border = 0, same = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        if (x >= 5 && y >= 5 && x < x1 && y < y1) {
          ASSERT_EQ(reach.Pixel(x, y), plain.Pixel(x, y)) << w << "x" << h << " at " << x << "," << y;
        } else {
          ++border;
          same += reach.Pixel(x, y) == plain.Pixel(x, y);
        }
      }
    EXPECT_LT(same * 4, border) << w << "x" << h << ": the border mostly changes";
  }
}

TEST_F(FilterTest, LocalContrastProgressOnlyAtStrengthTwenty) {
  test::SetRunMode(test::RunMode::FullSize);
  std::vector<std::string> seen;
  host.on_pump = [&](int) { seen.push_back(Form1.Label3.Visible ? Form1.Label3.Caption : "-"); };
  Bitmap bmp = test::FlatPicture(25, 25, RGB(200, 200, 200));
  LocalContrast(bmp, 20);
  // (0, 1, 1, 2) starts at 0%; (1, 1, 1, 2) and (0, 1, 2, 2) show 50%;
  // (1, 1, 2, 2) is the final call that restores the status face.
  EXPECT_EQ(seen, (std::vector<std::string>{"0%", "50%", "50%", "-"}));
  EXPECT_FALSE(Form1.ProgressBar1.Visible);
}

TEST_F(FilterTest, LocalContrastStopsAfterTheTileRowOfTheStop) {
  test::SetRunMode(test::RunMode::FullSize);
  const Bitmap original = test::MakeTestPicture(60, 60, 3);
  host.StopOnPump(3);  // after tile row 2 of the first pass
  Bitmap bmp = original;
  LocalContrast(bmp, 80);
  EXPECT_EQ(host.pumps, 3);
  bool changed = false;
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 60; ++x) {
      if (y >= 30) {
        ASSERT_EQ(bmp.Pixel(x, y), original.Pixel(x, y)) << "untouched tile rows, " << x << "," << y;
      }
      changed = changed || bmp.Pixel(x, y) != original.Pixel(x, y);
    }
  EXPECT_TRUE(changed);
}

TEST_F(FilterTest, LocalContrastInThePreviewStopsOnlyInTheSecondPass) {
  // No pumps in the preview; a pending stop is seen after the first tile of
  // the second pass, which checks after every tile in every mode.
  test::SetRunMode(test::RunMode::Preview);
  Form2.StopRequested = true;
  Bitmap bmp = test::FlatPicture(25, 25, RGB(200, 200, 200));
  LocalContrast(bmp, 100);
  EXPECT_EQ(host.pumps, 0);
  EXPECT_EQ(bmp.Pixel(0, 0), RGB(218, 218, 218));
  EXPECT_EQ(bmp.Pixel(12, 0), RGB(209, 209, 209));
  EXPECT_EQ(bmp.Pixel(7, 7), RGB(242, 242, 242));    // the first tile of pass 2
  EXPECT_EQ(bmp.Pixel(17, 7), RGB(209, 209, 209));   // the second never came
  EXPECT_EQ(bmp.Pixel(7, 17), RGB(218, 218, 218));
}

// The tile rows of a pass are worked on the pool in bands, their pumps made
// first: with one, three and eight threads the same picture, follower,
// progress and pumps, and a stop in the first pass's third band (pump 70,
// its row 69) or the second pass's second band (pump 110, its row 37)
// leaves the rows after it as they were.
TEST_F(FilterTest, LocalContrastTheSameWithAnyNumberOfThreads) {
  constexpr int W = 143, H = 725;  // 72 tile rows a pass
  const Bitmap photo = test::MakeTestPicture(W, H, 4);
  const Bitmap other = test::MakeTestPicture(W, H, 5);
  Bitmap firstPassOnly;
  for (const bool hidden : {false, true})
    for (const bool reach : {false, true})
      for (const int stopAt : {0, 70, 110}) {
        if (!hidden && stopAt) continue;
        std::string want;
        for (int threads : test::kThreadCounts) {
          test::ThreadCountGuard guard(threads);
          test::SetRunMode(hidden ? test::RunMode::FullSize : test::RunMode::Preview);
          Form2.StopRequested = false;
          host.pumps = 0;
          host.StopOnPump(stopAt);
          std::string seen;
          host.on_pump = [&](int) { seen += Form1.Label3.Caption + ","; };
          Bitmap bmp = photo, follower = other;
          LocalContrast(bmp, 20, reach, &follower);
          host.on_pump = nullptr;
          host.StopOnPump(0);
          const std::string got = test::HashText(bmp) + " " + test::HashText(follower) + " " + seen;
          if (threads == test::kThreadCounts[0]) want = got;
          EXPECT_EQ(got, want) << hidden << reach << " stop " << stopAt << ", " << threads << " threads";
          if (stopAt) {
            // The rows past the stop's tile row as before the pass.
            const Bitmap& before = stopAt == 70 ? photo : firstPassOnly;
            const int from = stopAt == 70 ? 700 : 385;
            bool untouched = true;
            for (int y = from; y < H; ++y)
              for (int x = 0; x < W; ++x) untouched = untouched && bmp.Pixel(x, y) == before.Pixel(x, y);
            EXPECT_TRUE(untouched) << "stop " << stopAt << ", " << threads << " threads";
          }
          if (stopAt == 0 && hidden) {
            // The first pass alone: a stop at its last row's pump.
            host.pumps = 0;
            host.StopOnPump(72);
            Form2.StopRequested = false;
            firstPassOnly = photo;
            Bitmap f = other;
            LocalContrast(firstPassOnly, 20, reach, &f);
            host.StopOnPump(0);
          }
        }
      }
  Form2.StopRequested = false;
}

// The tile by tile form: each tile copied into an 11 x 11 bitmap, adjusted
// there as a whole and copied back (whole tiles only).
void ReferenceLocalContrast(Bitmap& bmp, int strength) {
  Bitmap t(11, 11);
  Canvas tc = t.GetCanvas();
  Canvas bc = bmp.GetCanvas();
  for (int pass = 0; pass < 2; ++pass) {
    const int off = pass * 5;
    for (int i = 0; i <= (bmp.Height() - 10 - off) / 10; ++i) {
      int pivot = 127;
      for (int j = 0; j <= (bmp.Width() - 10 - off) / 10; ++j) {
        const TRect tile = Rect(10 * j + off, 10 * i + off, 10 * j + off + 10, 10 * i + off + 10);
        tc.CopyRect(Rect(0, 0, 10, 10), bmp, tile);
        int sum = 0;
        for (int y = 0; y < 10; ++y)
          for (int x = 0; x < 30; ++x) sum += t.ScanLine(y)[x];
        pivot = pivot + (sum / 300 - pivot) / 2;
        AdjustContrast(t, pivot, strength / 2);
        bc.CopyRect(tile, t, Rect(0, 0, 10, 10));
      }
    }
  }
}

TEST_F(FilterTest, LocalContrastMatchesTheTileCopyForm) {
  for (auto [w, h] : {std::pair{47, 38}, std::pair{15, 15}, std::pair{25, 61}}) {
    for (int strength : {0, 20, 60, 100, 255, 342, 400}) {
      const Bitmap photo = test::MakeTestPicture(w, h, 6);
      Bitmap got = photo, want = photo;
      LocalContrast(got, strength);
      ReferenceLocalContrast(want, strength);
      EXPECT_TRUE(test::SamePixels(got, want)) << w << "x" << h << " strength " << strength;
    }
  }
}

TEST_F(FilterTest, LocalContrastOnTinyPictures) {
  // One tile covering the whole picture: its own mean decides the pivot.
  Bitmap one = test::FlatPicture(1, 1, RGB(200, 200, 200));
  LocalContrast(one, 100);
  EXPECT_EQ(one.Pixel(0, 0), RGB(218, 218, 218));
  for (auto [w, h] : {std::pair{0, 0}, std::pair{3, 14}, std::pair{14, 3}, std::pair{6, 6}}) {
    Bitmap bmp = test::MakeTestPicture(w, h);
    LocalContrast(bmp, 50);
    EXPECT_EQ(bmp.Width(), w);
  }
}

TEST_F(FilterTest, LocalContrastProgressWithoutWholeTileRows) {
  // 10 to 19 rows give one tile row per pass and so zero steps: the first
  // call only starts the progress face, the last one ends it.
  test::SetRunMode(test::RunMode::FullSize);
  for (auto [w, h] : {std::pair{12, 12}, std::pair{30, 16}, std::pair{40, 10}}) {
    std::vector<bool> shown;
    host.on_pump = [&](int) { shown.push_back(Form1.ProgressBar1.Visible); };
    host.pumps = 0;
    Bitmap bmp = test::MakeTestPicture(w, h);
    LocalContrast(bmp, 20);
    EXPECT_EQ(shown.front(), true) << w << "x" << h;
    EXPECT_FALSE(Form1.ProgressBar1.Visible) << w << "x" << h;
    EXPECT_TRUE(Form1.Label1.Visible);
  }
}

// ---- EnhanceDetail ----

// Line i past either end of a side n long, reflected back and forth into
// it with the end lines repeated: the reflection repeats every 2n lines.
int Reflected(int i, int n) {
  const int m = ((i % (2 * n)) + 2 * n) % (2 * n);
  return m < n ? m : 2 * n - 1 - m;
}

// The padded picture drawn as described (four draws onto white), with the
// mirror its margins past the right and bottom copied from the lines they
// reflect, and every 9 x 9 window summed afresh.
void ReferenceEnhanceDetail(Bitmap& bmp, int percent, DetailFarSides farSides = DetailFarSides::White) {
  const int W = bmp.Width(), H = bmp.Height();
  Bitmap p(W + 18, H + 18);
  Canvas c = p.GetCanvas();
  c.Draw(0, 0, bmp);
  c.Draw(9, 0, bmp);
  c.Draw(0, 9, bmp);
  c.Draw(9, 9, bmp);
  const bool mirror = farSides == DetailFarSides::Mirror;
  if (mirror) {
    for (int w = 0; w < H + 18; ++w)
      for (int u = W + 9; u < W + 18; ++u) p.SetPixel(u, w, p.Pixel(9 + Reflected(u - 9, W), w));
    for (int w = H + 9; w < H + 18; ++w)
      for (int u = 0; u < W + 18; ++u) p.SetPixel(u, w, p.Pixel(u, 9 + Reflected(w - 9, H)));
  }
  const int64_t avg[3] = {Form1.AverageBlue, Form1.AverageGreen, Form1.AverageRed};
  const int last = mirror ? 1 : 2;
  for (int y = 0; y <= H - last; ++y)
    for (int x = 0; x <= W - last; ++x)
      for (int ch = 0; ch < 3; ++ch) {
        int sum = 0;
        for (int dy = -4; dy <= 4; ++dy)
          for (int dx = -4; dx <= 4; ++dx) sum += p.ScanLine(y + 9 + dy)[(x + 9 + dx) * 3 + ch];
        const int cv = p.ScanLine(y + 9)[(x + 9) * 3 + ch];
        const int64_t ref = (avg[ch] + 2 * ((sum - cv) / 80)) / 3;
        const int64_t v = cv + ((cv - ref) * percent) / 100;
        bmp.ScanLine(y)[x * 3 + ch] = static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
      }
}

TEST_F(FilterTest, EnhanceDetailOnTwoByTwo) {
  // The window of (0, 0) holds the four pixels and 77 white cells:
  // N = (500 + 77 * 255 - 100) div 80 = 250; Ref = (100 + 500) div 3 = 200;
  // 100 + (-100 * 50) div 100 = 50. The last row and column stay.
  Form1.AverageRed = Form1.AverageGreen = Form1.AverageBlue = 100;
  Bitmap bmp = Grey({{100, 50}, {150, 200}});
  EnhanceDetail(bmp, 50);
  EXPECT_EQ(Values(bmp), (std::vector<std::vector<int>>{{50, 50}, {150, 200}}));
}

TEST_F(FilterTest, EnhanceDetailMatchesItsPlainForm) {
  Form1.AverageRed = 116;
  Form1.AverageGreen = 149;
  Form1.AverageBlue = 69;
  for (auto [w, h] : {std::pair{23, 17}, std::pair{5, 12}, std::pair{12, 3}, std::pair{2, 2}, std::pair{40, 31}}) {
    for (int percent : {0, 35, 100, -60}) {
      const Bitmap photo = test::MakeTestPicture(w, h, 9);
      Bitmap got = photo, want = photo;
      EnhanceDetail(got, percent);
      ReferenceEnhanceDetail(want, percent);
      EXPECT_TRUE(test::SamePixels(got, want)) << w << "x" << h << " at " << percent;
      if (percent == 0) {
        EXPECT_TRUE(test::SamePixels(got, photo));
      }
      for (int x = 0; x < w; ++x) EXPECT_EQ(got.Pixel(x, h - 1), photo.Pixel(x, h - 1)) << "last row";
      for (int y = 0; y < h; ++y) EXPECT_EQ(got.Pixel(w - 1, y), photo.Pixel(w - 1, y)) << "last column";
    }
  }
}

TEST_F(FilterTest, EnhanceDetailOnEmptyAndOnePixelPictures) {
  for (int size : {0, 1}) {
    Bitmap bmp = test::FlatPicture(size, size, RGB(1, 2, 3));
    const Bitmap before = bmp;
    EnhanceDetail(bmp, 80);
    EXPECT_TRUE(test::SamePixels(bmp, before));  // only a last row and column
  }
  Bitmap row = test::MakeTestPicture(9, 1);
  const Bitmap before = row;
  EnhanceDetail(row, 80);
  EXPECT_TRUE(test::SamePixels(row, before));
}

// With the mirror past the right and bottom every pixel is enhanced, the
// last row and column too, and only the pixels whose window reaches past
// those sides come out otherwise than against white: on pictures narrower
// or lower than the window's reach the mirror is reflected again; a flat
// picture stays flat up to its far sides.
TEST_F(FilterTest, EnhanceDetailWithTheMirrorPastTheFarSides) {
  Form1.AverageRed = 116;
  Form1.AverageGreen = 149;
  Form1.AverageBlue = 69;
  struct Case {
    const char* why;
    int w, h;
    bool flat;
  };
  const Case cases[] = {
      {"a photograph", 23, 17, false},
      {"wide and low", 40, 6, false},
      {"one pixel", 1, 1, false},
      {"one row: the mirror is the row itself", 9, 1, false},
      {"under the reach: reflected again", 3, 2, false},
      {"one column", 1, 12, false},
      {"flat", 14, 10, true},
  };
  for (const Case& k : cases) {
    for (int percent : {0, 35, 127, -60}) {
      const Bitmap photo = k.flat ? test::FlatPicture(k.w, k.h, RGB(150, 120, 90)) : test::MakeTestPicture(k.w, k.h, 4);
      Bitmap got = photo, want = photo, white = photo;
      EnhanceDetail(got, percent, DetailFarSides::Mirror);
      ReferenceEnhanceDetail(want, percent, DetailFarSides::Mirror);
      EnhanceDetail(white, percent);
      const std::string what = std::string(k.why) + " at " + std::to_string(percent);
      EXPECT_TRUE(test::SamePixels(got, want)) << what;
      for (int y = 0; y + kEnhanceDetailReach < k.h; ++y)
        for (int x = 0; x + kEnhanceDetailReach < k.w; ++x) ASSERT_EQ(got.Pixel(x, y), white.Pixel(x, y)) << what;
      if (percent == 0) {
        EXPECT_TRUE(test::SamePixels(got, photo)) << what;
      }
      if (k.flat) {
        EXPECT_TRUE(test::SamePixels(got, test::FlatPicture(k.w, k.h, got.Pixel(0, 0)))) << what;
        if (percent != 0) {
          EXPECT_NE(got.Pixel(0, 0), photo.Pixel(0, 0)) << what;
        }
      }
    }
  }
}

TEST_F(FilterTest, EnhanceDetailWithHugeMeansOrPercents) {
  // Means and percents beyond 32-bit products take the 64-bit arithmetic.
  const std::pair<int64_t, int> cases[] = {{int64_t{5} << 32, 30}, {-(int64_t{1} << 40), 7}, {120, 3000000}};
  for (auto [mean, percent] : cases) {
    Form1.AverageRed = mean;
    Form1.AverageGreen = 100;
    Form1.AverageBlue = mean / 2;
    const Bitmap photo = test::MakeTestPicture(14, 11, 2);
    Bitmap got = photo, want = photo;
    EnhanceDetail(got, percent);
    ReferenceEnhanceDetail(want, percent);
    EXPECT_TRUE(test::SamePixels(got, want)) << mean << " " << percent;
  }
}

TEST_F(FilterTest, EnhanceDetailCursorAndPumps) {
  Bitmap bmp = test::MakeTestPicture(8, 60);
  Form1.Busy = true;
  EnhanceDetail(bmp, 40);
  EXPECT_EQ(host.pumps, 2);  // output rows 20 and 45
  EXPECT_EQ(host.cursor_changes, (std::vector<bool>{true, false}));
  Form1.Busy = false;
  Form2.StopRequested = true;  // never polled
  const Bitmap before = bmp;
  EnhanceDetail(bmp, 40);
  EXPECT_EQ(host.pumps, 2);
  EXPECT_FALSE(test::SamePixels(bmp, before));
}

TEST_F(FilterTest, EnhanceDetailNeedsNoPictureSizedWorkCopy) {
  // Only a few rows are kept aside, so it runs even when no second picture
  // of this size would fit.
  const int64_t budget = PixelBudget();
  Bitmap bmp = test::MakeTestPicture(30, 20);
  Bitmap want = bmp;
  ReferenceEnhanceDetail(want, 50);
  SetPixelBudget(30 * 20);
  EnhanceDetail(bmp, 50);
  SetPixelBudget(budget);
  EXPECT_TRUE(test::SamePixels(bmp, want));
  EXPECT_EQ(host.cursor_changes, (std::vector<bool>{true, false}));
}

// Pictures of some size are enhanced in batches of rows on the pool, the
// rows between two pumps worked in ranges side by side: the same bytes as
// the plain form, and the same pumps finding the same rows done, with one,
// three and eight threads, on sizes whose batches and ranges end short or
// one row long, against white and the mirror past the far sides (a height
// of 321 would pump after its last row, which the mirror enhances; on three
// rows the mirror is reflected again).
TEST_F(FilterTest, EnhanceDetailMatchesItsPlainFormWithAnyNumberOfThreads) {
  Form1.AverageRed = 116;
  Form1.AverageGreen = 149;
  Form1.AverageBlue = 69;
  for (const auto& size :
       {std::pair<int, int>{301, 260}, {1031, 66}, {257, 321}, {6600, 11}, {130, 1001}, {33000, 3}}) {
    const Bitmap photo = test::MakeTestPicture(size.first, size.second, 9);
    for (DetailFarSides farSides : {DetailFarSides::White, DetailFarSides::Mirror}) {
      Bitmap want = photo;
      ReferenceEnhanceDetail(want, 35, farSides);
      std::vector<uint64_t> firstShown;
      for (int threads : test::kThreadCounts) {
        test::ThreadCountGuard guard(threads);
        Bitmap got = photo;
        std::vector<uint64_t> shown;  // the picture as each pump finds it
        host.on_pump = [&](int) { shown.push_back(test::PixelHash(got)); };
        Form1.Busy = true;
        EnhanceDetail(got, 35, farSides);
        host.on_pump = nullptr;
        const std::string what = std::to_string(size.first) + " x " + std::to_string(size.second) + ", " +
                                 std::to_string(threads) + " threads" +
                                 (farSides == DetailFarSides::Mirror ? ", mirrored" : "");
        EXPECT_TRUE(test::SamePixels(got, want)) << what;
        EXPECT_EQ(shown.size(), static_cast<size_t>((size.second - 2 + 5) / 25)) << what;
        if (threads == 1) firstShown = shown;
        EXPECT_EQ(shown, firstShown) << what;
      }
    }
  }
}

// ---- AdaptiveSharpen ----

TEST_F(FilterTest, AdaptiveSharpenOnFiveByFive) {
  // Centre 160 amid 100: Mean 100, D = |3 * 60| div 3 = 60; 160 + 3600 div 236 = 175.
  Bitmap bmp = test::FlatPicture(5, 5, RGB(100, 100, 100));
  bmp.SetPixel(2, 2, RGB(160, 160, 160));
  AdaptiveSharpen(bmp, bmp, 20);
  EXPECT_EQ(bmp.Pixel(2, 2), RGB(175, 175, 175));
  // Channels that cancel out: D = |60 + 0 - 60| div 3 = 0, nothing moves.
  bmp.SetPixel(2, 2, RGB(160, 100, 40));
  AdaptiveSharpen(bmp, bmp, 20);
  EXPECT_EQ(bmp.Pixel(2, 2), RGB(160, 100, 40));
  // Darker than the mean: 40 - 3600 div 236 = 25 (truncation toward zero).
  bmp.SetPixel(2, 2, RGB(40, 40, 40));
  AdaptiveSharpen(bmp, bmp, 20);
  EXPECT_EQ(bmp.Pixel(2, 2), RGB(25, 25, 25));
}

// The plain form: every window summed afresh, Src read as it is at the time.
void ReferenceAdaptive(const Bitmap& src, Bitmap& dst, int strength) {
  for (int y = 2; y <= src.Height() - 3; ++y)
    for (int x = 2; x <= src.Width() - 3; ++x) {
      int c[3], m[3];
      for (int ch = 0; ch < 3; ++ch) {
        int sum = 0;
        for (int dy = -2; dy <= 2; ++dy)
          for (int dx = -2; dx <= 2; ++dx)
            if (dx || dy) sum += src.ScanLine(y + dy)[(x + dx) * 3 + ch];
        m[ch] = sum / 24;
        c[ch] = src.ScanLine(y)[x * 3 + ch];
      }
      const int d = std::abs(c[0] - m[0] + c[1] - m[1] + c[2] - m[2]) / 3;
      for (int ch = 0; ch < 3; ++ch) {
        const int v = c[ch] + ((c[ch] - m[ch]) * d) / (256 - strength);
        dst.ScanLine(y)[x * 3 + ch] = static_cast<uint8_t>(std::min(255, std::max(0, v)));
      }
    }
}

TEST_F(FilterTest, AdaptiveSharpenInPlaceSeesItsOwnResults) {
  const Bitmap photo = test::MakeTestPicture(31, 19, 4);
  Bitmap inPlace = photo, want = photo;
  AdaptiveSharpen(inPlace, inPlace, 25);
  ReferenceAdaptive(want, want, 25);
  EXPECT_TRUE(test::SamePixels(inPlace, want));

  Bitmap dst = photo, wantDst = photo;
  AdaptiveSharpen(photo, dst, 25);
  ReferenceAdaptive(photo, wantDst, 25);
  EXPECT_TRUE(test::SamePixels(dst, wantDst));
  EXPECT_FALSE(test::SamePixels(dst, inPlace)) << "the visiting order shows in place";
  for (int x = 0; x < 31; ++x)
    for (int y : {0, 1, 17, 18}) EXPECT_EQ(dst.Pixel(x, y), photo.Pixel(x, y)) << "2-pixel border";
}

TEST_F(FilterTest, AdaptiveSharpenMatchesItsPlainFormAtAnyStrength) {
  const Bitmap photo = test::MakeTestPicture(17, 13, 8);
  for (int strength : {15, 20, 25, 0, 255, -100, 300, 511, -70000}) {
    Bitmap got = photo, want = photo;
    AdaptiveSharpen(got, got, strength);
    ReferenceAdaptive(want, want, strength);
    EXPECT_TRUE(test::SamePixels(got, want)) << strength;
  }
}

TEST_F(FilterTest, AdaptiveSharpenWithoutDivisorChangesNothing) {
  // Strength 256 would divide by zero.
  const Bitmap photo = test::MakeTestPicture(12, 12);
  Bitmap bmp = photo;
  AdaptiveSharpen(bmp, bmp, 256);
  EXPECT_TRUE(test::SamePixels(bmp, photo));
}

}  // namespace
}  // namespace quill
