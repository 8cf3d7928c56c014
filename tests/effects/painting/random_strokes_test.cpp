#include "effects/painting/random_strokes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "imaging/progress.h"
#include "support/thread_counts.h"
#include "tests/effects/painting/painting_fixtures.h"

namespace quill {
namespace {

using namespace test;

class RandomStrokesTest : public ::testing::Test {
 protected:
  RuntimeFixtureGuard guard;
  ProgressHost host;
  void SetUp() override {
    SetRunMode(RunMode::FullSize);
    rt::Repository.Form1ImageList2 = SyntheticBrushSheet();
    rt::Form4.EffectIndex = 15;
  }
  // One run of effect 15 on a copy of src.
  Bitmap Run(const Bitmap& src, int T1, int T2, int T5, int T3, int T4) {
    Bitmap dst(src.Width(), src.Height());
    ApplyRandomStrokesOnCopy(src, dst, T1, T2, T5, T3, T4);
    return dst;
  }
  // The values of one run for the thread tests: its effect index, sliders
  // and check boxes.
  struct Values {
    int effect, T1, T2, T5, T3, T4;
    bool custom, x2;
  };
  // One run finished, or stopped halfway through the strokes of the run
  // before it (the same run finished), as text: the painting, generator,
  // pumps, stop flag, work picture and the progress shown.
  std::string RunAsText(const Bitmap& src, const Values& v, bool stop) {
    return RunStoppedAt(src, v, stop ? host.pumps / 2 + 3 : 0);
  }
  // The same, the stop raised on pump number stop_pump (0: none).
  std::string RunStoppedAt(const Bitmap& src, const Values& v, int stop_pump) {
    rt::Form4.EffectIndex = v.effect;
    rt::Form4.CheckBox5.Checked = v.custom;
    rt::Form4.CheckBox6.Checked = v.x2;
    rt::Form1.Busy = true;
    rt::Form2.StopRequested = false;
    rt::Form1.BrushImage = Bitmap();
    host.StopOnPump(stop_pump);
    host.pumps = 0;
    host.shown.clear();
    const Bitmap dst = Run(src, v.T1, v.T2, v.T5, v.T3, v.T4);
    std::string text = HashText(dst) + " " + std::to_string(rt::RandomSeed) + " " + std::to_string(host.pumps) + " " +
                       std::to_string(rt::Form2.StopRequested) + " " + HashText(rt::Form1.BrushImage) + " |";
    for (int shown : host.shown) text += " " + std::to_string(shown);
    host.StopOnPump(0);
    return text;
  }
};

// The stroke schedule against the formulas: MaxSize, MinSize, budget (64-bit,
// capped), acceptance factor and place test.
TEST_F(RandomStrokesTest, PlanFollowsTheFormulas) {
  struct Case {
    const char* why;
    int w, h, T1, T2, T5, T4;
    bool x2, max;
    int max_size, min_size;
    int64_t budget;
  };
  const Case cases[] = {
      {"factory values", 400, 300, 10, 200, 50, 190, false, false, 206, 10, (400 * 300 / 2 * 50) / 2 * 4},
      {"T1 above T2: MinSize is T2", 100, 100, 90, 40, 20, 100, false, false, 46, 40, (5000 * 20) / 1 * 4},
      {"T5 = 0: no budget", 100, 100, 10, 200, 0, 190, false, false, 206, 10, 0},
      {"X 2 with T2 = 255", 100, 100, 0, 255, 10, 0, true, false, 499, 0, (5000 * 10) / 3 * 4},
      {"T2 = 0: sizes 6 and 5", 100, 100, 0, 0, 50, 255, false, false, 6, 0, 5000 * 50 * 4},
      {"12 MP overflows 32 bits, capped", 4000, 3000, 10, 200, 100, 190, false, false, 206, 10, 700000000},
      {"MAX triples the capped budget", 4000, 3000, 10, 200, 100, 190, false, true, 206, 10, 2100000000},
  };
  for (const Case& c : cases) {
    const RandomStrokesPlan p = PlanRandomStrokes(c.w, c.h, c.T1, c.T2, c.T5, c.T4, c.x2, c.max);
    EXPECT_EQ(p.MaxSize, c.max_size) << c.why;
    EXPECT_EQ(p.MinSize, c.min_size) << c.why;
    EXPECT_EQ(p.Budget, c.budget) << c.why;
    EXPECT_EQ(p.F, 2 * c.T4 + 514) << c.why;
    EXPECT_EQ(p.Q, (255 - c.T4) / 10) << c.why;
  }
}

TEST_F(RandomStrokesTest, FrameStripValues) {
  struct Case {
    int f;
    bool side;
    StrokeValues v;
  };
  const Case cases[] = {
      {10, false, {23, 150, 40, 0, 190}},  {300, false, {120, 150, 40, 0, 190}},
      {296, false, {118, 150, 40, 0, 190}}, {10, true, {21, 150, 55, 0, 230}},
      {246, true, {100, 150, 55, 0, 230}},  {240, true, {98, 150, 55, 0, 230}},
  };
  for (const Case& c : cases) {
    const StrokeValues v = FrameStripStrokeValues(c.f, c.side);
    EXPECT_EQ(v.T1, c.v.T1) << c.f;
    EXPECT_EQ(v.T2, c.v.T2);
    EXPECT_EQ(v.T5, c.v.T5);
    EXPECT_EQ(v.T3, c.v.T3);
    EXPECT_EQ(v.T4, c.v.T4);
  }
}

// The schedule replayed from the formulas, without the opening phase: j
// counts iterations; a size change when j >= q (s := s * 90 div 100, q := B
// div (s * s), j := 0); a new brush, with its ShowProgress(MaxSize - s,
// MaxSize - MinSize, 2, 2), whenever j mod 500 = 0. Returns the percentages
// those calls show and fills the sizes tried.
std::vector<int> ReplaySchedule(const RandomStrokesPlan& p, std::vector<int>& sizes) {
  std::vector<int> shown;
  int s = p.MaxSize;
  int64_t q = StrokeQuota(p.Budget, s);
  int64_t j = 1;
  while (s >= p.MinSize + 5) {
    ++j;
    if (j >= q) {
      s = NextStrokeSize(s);
      q = StrokeQuota(p.Budget, s);
      j = 0;
    }
    if (j % 500 == 0) {
      shown.push_back(((p.MaxSize - s) * 101 / (p.MaxSize - p.MinSize) + 100) / 2);
      if (sizes.empty() || sizes.back() != s) sizes.push_back(s);
    }
  }
  return shown;
}

// What the bar showed in pass 2 (the final call hides it).
std::vector<int> SecondPassShown(const std::vector<int>& all) {
  std::vector<int> shown;
  for (int v : all)
    if (v >= 50) shown.push_back(v);
  return shown;
}

TEST_F(RandomStrokesTest, BrushSizesFollowTheQuotas) {
  struct Case {
    const char* why;
    int T1, T2, T5;
    size_t sizes;
  };
  const Case cases[] = {
      {"several brushes per size, 59 down to 14", 10, 60, 3, 13},
      {"T5 = 0: one stroke per size, 46 down to 13", 10, 40, 0, 10},
  };
  for (const Case& c : cases) {
    host.shown.clear();
    const Bitmap src = MakeTestPicture(90, 70);
    rt::Form4.EffectIndex = 0;  // no opening phase: every iteration counts
    Run(src, c.T1, c.T2, c.T5, 0, 190);
    const RandomStrokesPlan p = PlanRandomStrokes(90, 70, c.T1, c.T2, c.T5, 190, false, false);
    std::vector<int> sizes;
    const std::vector<int> expected = ReplaySchedule(p, sizes);
    EXPECT_EQ(sizes.size(), c.sizes) << c.why;
    EXPECT_EQ(sizes.front(), p.MaxSize * 90 / 100) << c.why;
    EXPECT_LT(sizes.back(), p.MinSize + 5) << c.why;
    EXPECT_EQ(SecondPassShown(host.shown), expected) << c.why;
    // Only the painting's own reports: the bar never goes back (a brush turn
    // reporting its own passes would).
    EXPECT_TRUE(std::is_sorted(host.shown.begin(), host.shown.end())) << c.why;
    rt::Form1.Busy = true;
  }
}

TEST_F(RandomStrokesTest, PaintsOnThePageColourAndComesCloser) {
  const Bitmap src = MakeTestPicture(120, 90);
  rt::Form4.ColorDialog1Color = RGB(250, 240, 220);
  const Bitmap dst = Run(src, 10, 40, 30, 0, 190);
  const Bitmap page = FlatPicture(120, 90, RGB(250, 240, 220));
  double painted = 0, blank = 0;
  for (int y = 0; y < 90; ++y)
    for (int x = 0; x < 120; ++x)
      for (int c = 0; c < 3; ++c) {
        painted += std::abs(dst.ScanLine(y)[x * 3 + c] - src.ScanLine(y)[x * 3 + c]);
        blank += std::abs(page.ScanLine(y)[x * 3 + c] - src.ScanLine(y)[x * 3 + c]);
      }
  EXPECT_LT(painted, blank * 0.7);
  EXPECT_FALSE(rt::Form1.Busy);  // cleared at a normal end
}

TEST_F(RandomStrokesTest, DarkeningOnlyDarkens) {
  const Bitmap src = MakeTestPicture(80, 60);
  const Bitmap plain = Run(src, 10, 30, 20, 0, 190);
  const Bitmap dark = Run(src, 10, 30, 20, 255, 190);
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 80 * 3; ++x) ASSERT_LE(dark.ScanLine(y)[x], plain.ScanLine(y)[x]);
  EXPECT_LT(MeanOf(dark), MeanOf(plain));
}

TEST_F(RandomStrokesTest, RepeatableAndTheSourceIsKept) {
  const Bitmap src = MakeTestPicture(100, 80);
  const Bitmap before = src;
  const Bitmap a = Run(src, 10, 50, 25, 30, 190);
  const Bitmap b = Run(src, 10, 50, 25, 30, 190);
  EXPECT_TRUE(SamePixels(a, b));
  EXPECT_TRUE(SamePixels(src, before));
  // Called directly, the routine enhances its source in place.
  Bitmap direct = src, dst(100, 80);
  ApplyRandomStrokes(direct, dst, 10, 50, 25, 30, 190);
  EXPECT_FALSE(SamePixels(direct, before));
  EXPECT_TRUE(SamePixels(dst, a));
}

TEST_F(RandomStrokesTest, FramePreviewReturnsAtOnce) {
  SetRunMode(RunMode::Preview);
  rt::Form1.SuppressProgress = true;
  Bitmap src = MakeTestPicture(60, 20);
  const Bitmap before = src;
  Bitmap dst = FlatPicture(60, 20, clBlack);
  rt::RandomSeed = 77;
  ApplyRandomStrokes(src, dst, 23, 150, 40, 0, 190);
  EXPECT_TRUE(SamePixels(src, before));
  EXPECT_TRUE(SamePixels(dst, FlatPicture(60, 20, clBlack)));
  EXPECT_EQ(rt::RandomSeed, 77u);
}

// The frame strip: no edge strokes and no progress while SuppressProgress is
// set, the frame colour as page, and Busy cleared for the caller to set again.
TEST_F(RandomStrokesTest, FrameStripIsPaintedSilently) {
  rt::Form4.EffectIndex = 3;
  rt::Form1.SuppressProgress = true;
  rt::Form4.FrameFillColor = RGB(0, 0, 0);
  const StrokeValues v = FrameStripStrokeValues(40, false);
  Bitmap strip = MakeTestPicture(200, 40);
  Bitmap dst = FlatPicture(200, 40, clBlack);
  ApplyRandomStrokes(strip, dst, v.T1, v.T2, v.T5, v.T3, v.T4);
  EXPECT_TRUE(host.shown.empty());
  EXPECT_EQ(host.status_changes, 0);
  EXPECT_FALSE(rt::Form1.Busy);
  EXPECT_GT(MeanOf(dst), 20.0);
}

TEST_F(RandomStrokesTest, StopEndsTheRunWithoutDarkening) {
  const Bitmap src = MakeTestPicture(100, 80);
  const Bitmap full = Run(src, 10, 40, 20, 200, 190);
  const int pumps = host.pumps;
  ASSERT_GT(pumps, 3);
  host.pumps = 0;
  host.StopOnPump(pumps / 2);
  rt::Form1.Busy = true;
  const Bitmap stopped = Run(src, 10, 40, 20, 200, 190);
  EXPECT_TRUE(rt::Form2.StopRequested);
  EXPECT_FALSE(SamePixels(stopped, full));
  EXPECT_TRUE(rt::Form1.Busy);  // left to the caller
  EXPECT_TRUE(StatusFaceShown());
}

TEST_F(RandomStrokesTest, CustomBrushAndTimesTwo) {
  const Bitmap src = MakeTestPicture(90, 90);
  const Bitmap sheet = Run(src, 10, 30, 20, 0, 190);
  rt::Repository.CustomBrush = FlatPicture(64, 64, clWhite);
  rt::Repository.CustomBrush.GetCanvas().FillRect(Rect(4, 20, 60, 44));
  rt::Form4.CheckBox5.Checked = true;
  const Bitmap custom = Run(src, 10, 30, 20, 0, 190);
  EXPECT_FALSE(SamePixels(sheet, custom));
  rt::Form4.CheckBox5.Checked = false;
  rt::Form4.CheckBox6.Checked = true;
  EXPECT_FALSE(SamePixels(sheet, Run(src, 10, 30, 20, 0, 190)));
}

TEST_F(RandomStrokesTest, TinyPicturesAreFinished) {
  for (int w = 1; w <= 4; ++w)
    for (int h = 1; h <= 4; ++h) {
      const Bitmap dst = Run(MakeTestPicture(w, h), 10, 30, 50, 100, 190);
      EXPECT_EQ(dst.Width(), w);
      EXPECT_EQ(dst.Height(), h);
      EXPECT_FALSE(rt::Form1.Busy);
      rt::Form1.Busy = true;
    }
}

// Whatever the number of threads (below a megapixel the strokes are
// painted as with one thread, the steps around them may use the pool): the
// same painting, generator, progress, pumps and work picture, finished or
// stopped halfway, on flat, grainy and photograph-like pictures of odd
// sizes, at the border of thin ones, with even and odd brushes, the
// opening or not, the custom brush.
TEST_F(RandomStrokesTest, SameWithAnyNumberOfThreads) {
  const Bitmap flat = PictureOf(203, 151, [](int x, int y) {
    return x < 120 ? RGB(90, 140, 200) : y < 70 ? RGB(210, 180, 120) : RGB(40 + x / 50, 60, 30);
  });
  const Bitmap grain = MakeTestPicture(197, 143, 3);
  // Smooth regions under soft light, one of fine texture, a hard edge.
  const Bitmap photo = PictureOf(261, 187, [](int x, int y) {
    const int light = (x + 2 * y) / 12;
    if (y > 120 && x > 90) return RGB(60 + ((x * 7 + y * 13) % 23) * 4, 90 + light / 2, 40);
    if (x * x + (y - 60) * (y - 60) < 70 * 70) return RGB(200 - light, 170 - light, 150);
    return RGB(120 + light / 2, 160 + light / 3, 220 - light);
  });
  const Bitmap thin = MakeTestPicture(23, 161, 5);
  rt::Repository.CustomBrush = FlatPicture(40, 40, clWhite);
  rt::Repository.CustomBrush.GetCanvas().FillRect(Rect(3, 12, 37, 27));
  const Values values[] = {
      {15, 10, 60, 30, 30, 190, false, false},   // the opening, sizes 66 down to 15
      {0, 5, 41, 80, 100, 120, false, false},    // no opening, many strokes
      {15, 12, 31, 25, 60, 200, true, true},     // the custom brush, "X 2"
  };
  // Each stopped run stops halfway through the finished run before it.
  struct Case {
    const Bitmap* source;
    const Values* values;
    bool stop;
  };
  std::vector<Case> cases;
  for (const Bitmap* source : {&flat, &grain, &photo, &thin})
    for (const Values& v : values)
      for (bool stop : {false, true}) cases.push_back({source, &v, stop});
  ExpectEachCaseSameAtEveryThreadCount(cases, [&](const Case& c) { return RunAsText(*c.source, *c.values, c.stop); });
}

// From half a megapixel on, with more than one thread, the strokes between
// two changes of brush go in windows judged on the pool: the same painting,
// generator, pumps, progress and work picture as one thread gives, at
// small budgets so that the test stays quick, the opening's large even
// strokes among them, finished and stopped.
TEST_F(RandomStrokesTest, WindowsOnTheWholePoolGiveTheSameResult) {
  const Bitmap photo = PictureOf(1031, 1019, [](int x, int y) {
    const int light = (x + 2 * y) / 40;
    if (y > 600 && x > 400) return RGB(60 + ((x * 7 + y * 13) % 23) * 4, 90 + light / 2, 40);
    if ((x - 300) * (x - 300) + (y - 300) * (y - 300) < 250 * 250) return RGB(200 - light, 170 - light, 150);
    return RGB(120 + light / 2, 160 + light / 3, 220 - light);
  });
  rt::Repository.CustomBrush = FlatPicture(40, 40, clWhite);
  rt::Repository.CustomBrush.GetCanvas().FillRect(Rect(3, 12, 37, 27));
  const Values values[] = {
      {15, 10, 80, 1, 30, 190, false, false},  // the opening, sizes 86 down to 15
      {0, 5, 31, 2, 100, 120, false, false},   // no opening, odd and even brushes
      {15, 12, 41, 1, 60, 200, true, false},   // the custom brush
  };
  // Each stopped run stops halfway through the finished run before it.
  std::vector<std::pair<const Values*, bool>> cases;
  for (const Values& v : values)
    for (bool stop : {false, true}) cases.emplace_back(&v, stop);
  ExpectEachCaseSameAtEveryThreadCount(cases, [&](const auto& c) { return RunAsText(photo, *c.first, c.second); });
}

// A window of strokes may change the brush once (its size, cell and angle
// drawn in order, the strokes after the change judged by the new brush,
// its messages and progress where one thread has them): the same painting,
// generator, pumps, progress and work picture as one thread gives, for odd
// and even brushes, a place test every pixel passes, "X 2" with "MAX", the
// custom brush, finished and stopped at the pumps of the last brushes,
// where a window holds the change and strokes after it.
TEST_F(RandomStrokesTest, WindowsAcrossBrushChangesGiveTheSameResult) {
  const Bitmap photo = PictureOf(1201, 877, [](int x, int y) {
    const int light = (x + 3 * y) / 50;
    if ((x / 150 + y / 110) % 3 == 0) return RGB(70 + ((x * 5 + y * 11) % 31) * 3, 100 + light, 60);
    if ((x - 700) * (x - 700) + (y - 400) * (y - 400) < 200 * 200) return RGB(210 - light, 150, 120 + light);
    return RGB(130 + light, 170 - light / 2, 210 - light);
  });
  rt::Repository.CustomBrush = FlatPicture(33, 33, clWhite);
  rt::Repository.CustomBrush.GetCanvas().FillRect(Rect(2, 9, 31, 24));
  struct Case {
    const char* why;
    Values v;
    bool max;
  };
  const Case cases[] = {
      {"odd and even sizes from 27 down to 17", {0, 12, 21, 3, 30, 190, false, false}, false},
      {"one odd size, 21, many brushes", {0, 15, 15, 6, 0, 200, false, false}, false},
      {"every pixel passes the place test", {15, 10, 25, 2, 30, 255, false, false}, false},
      {"X 2 and MAX, the opening", {15, 20, 16, 1, 60, 120, false, true}, true},
      {"the custom brush", {0, 14, 24, 3, 30, 170, true, false}, false},
      // Each window's brushes are made side by side, each at its own size.
      {"no budget: a new size at every stroke, four in a window", {0, 10, 60, 0, 30, 190, false, false}, false},
  };
  // The run finished, then stopped on its last pumps, at every thread count.
  ExpectEachCaseSameAtEveryThreadCount(
      cases,
      [&](const Case& c) {
        SCOPED_TRACE(c.why);
        rt::Form4.Label7.Caption = c.max ? "MAX" : "";
        std::vector<std::string> runs{RunStoppedAt(photo, c.v, 0)};
        const int pumps = host.pumps;
        for (int back : {1, 2, 5, 12}) runs.push_back(RunStoppedAt(photo, c.v, std::max(pumps - back, 1)));
        rt::Form4.Label7.Caption = "";
        return runs;
      },
      [](const std::vector<std::string>& got, const std::vector<std::string>& want) {
        ASSERT_EQ(got.size(), want.size());
        for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], want[i]) << "run " << i;
      });
}

// Each window's searches take their places from a table drawn on the pool
// while the window before was judged, reading the painting again only where
// that window kept strokes: the same painting, generator, pumps, progress
// and work picture as one thread gives where the searches run past the
// table's end and to the last allowed try (a dark page that differs only in
// one small patch, the strictest place test), where the parity of the
// draws changes at every stroke (the opening) or at every brush (the custom
// brush's single draw), and where large kept strokes cover most cells.
TEST_F(RandomStrokesTest, PlacesDrawnAheadGiveTheSameResult) {
  // Near black with faint grain, but for one lit, textured patch.
  const Bitmap dark = PictureOf(1033, 1021, [](int x, int y) {
    if (x > 700 && x < 830 && y > 300 && y < 395) return RGB(150 + (x * 13 + y * 7) % 90, 120 + (x + y) % 60, 90);
    return RGB((x * 3 + y * 5) % 7, (x + 2 * y) % 5, 4);
  });
  const Bitmap photo = PictureOf(1101, 967, [](int x, int y) {
    const int light = (x + 2 * y) / 40;
    if ((x / 130 + y / 90) % 4 == 0) return RGB(60 + ((x * 7 + y * 13) % 23) * 4, 90 + light / 2, 40);
    if ((x - 500) * (x - 500) + (y - 420) * (y - 420) < 260 * 260) return RGB(200 - light, 170 - light, 150);
    return RGB(120 + light / 2, 160 + light / 3, 220 - light);
  });
  rt::Repository.CustomBrush = FlatPicture(40, 40, clWhite);
  rt::Repository.CustomBrush.GetCanvas().FillRect(Rect(3, 12, 37, 27));
  struct Case {
    const char* why;
    const Bitmap* source;
    Values v;
  };
  const Case cases[] = {
      {"a dark page, the strictest place test", &dark, {0, 10, 30, 1, 30, 0, false, false}},
      {"a dark page, the opening", &dark, {15, 10, 40, 1, 30, 20, false, false}},
      {"the custom brush, one draw a brush", &photo, {0, 12, 26, 3, 60, 150, true, false}},
      {"large strokes, the opening", &photo, {15, 40, 120, 1, 30, 190, false, false}},
  };
  ExpectEachCaseSameAtEveryThreadCount(
      cases,
      [&](const Case& c) {
        SCOPED_TRACE(c.why);
        std::vector<std::string> runs{RunStoppedAt(*c.source, c.v, 0)};
        const int pumps = host.pumps;
        for (int at : {pumps / 2 + 1, std::max(pumps - 1, 1)}) runs.push_back(RunStoppedAt(*c.source, c.v, at));
        return runs;
      },
      [](const std::vector<std::string>& got, const std::vector<std::string>& want) {
        ASSERT_EQ(got.size(), want.size());
        for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], want[i]) << "run " << i;
      });
}

// The place search reads a table of where the painting differs from the
// source in red, brought up to date under every stroke in blocks of 16 or 32
// pixels: the same painting, generator and pumps as the plain loop gives, on
// rows of one block and less (where the last block is the row's last
// pixels), on rows whose words hold part of a block, and across words.
TEST_F(RandomStrokesTest, DifferenceBlocksGiveThePlainResult) {
  struct Blocks {
    ~Blocks() { UseDifferenceBlocks(0); }
  } restore;
  const Values v{0, 5, 29, 20, 30, 190, false, false};
  for (int width : {17, 31, 32, 33, 47, 64, 65, 100, 130}) {
    SCOPED_TRACE(width);
    // Enough pixels for the table (a smaller picture is read directly).
    const Bitmap photo = PictureOf(width, 17000 / width + 1, [](int x, int y) {
      if ((x / 9 + y / 13) % 3 == 0) return RGB(70 + ((x * 5 + y * 11) % 31) * 3, 100 + y % 40, 60);
      return RGB(130 + x % 50, 170 - y % 60, 210 - (x + y) % 70);
    });
    UseDifferenceBlocks(1);
    const std::string plain = RunAsText(photo, v, false);
    for (int blocks : {16, 32}) {
      UseDifferenceBlocks(blocks);
      EXPECT_EQ(RunAsText(photo, v, false), plain) << blocks << " pixels at a time";
    }
  }
}

TEST_F(RandomStrokesTest, SameHashInAnotherProcess) {
  const Bitmap dst = Run(MakeTestPicture(110, 90), 10, 60, 30, 30, 190);
  const std::string mine = HashText(dst);
  ExpectSameInAnotherProcess(mine);
}

}  // namespace
}  // namespace quill
