#include "effects/painting/painting11.h"

#include <gtest/gtest.h>

#include <set>

#include "imaging/canvas.h"
#include "imaging/resample.h"
#include "support/thread_counts.h"
#include "tests/effects/painting/painting_fixtures.h"

namespace quill {
namespace {

using namespace test;

// A 32-bit sheet of 256 x 256 cells, each an opaque black disc of a size
// that depends on the cell.
Bitmap DiscSheet(int w, int h) {
  return DiscCellSheet(w, h, [](int, int, int, int) { return 255; });
}

class Painting11Test : public ::testing::Test {
 protected:
  RuntimeFixtureGuard guard;
  ProgressHost host;
  void SetUp() override {
    SetRunMode(RunMode::FullSize);
    static const Bitmap def = DiscSheet(2048, 1536), cross = DiscSheet(2048, 1024), pastel = DiscSheet(2048, 512);
    rt::Repository.Default_Brushes = def;
    rt::Repository.Crosshatch_brushes = cross;
    rt::Repository.Pastel_Brushes = pastel;
    rt::Form4.EraseBkCheckBox.Checked = false;
    host.clock_ms = 417;
  }
  Bitmap Run(const Bitmap& src, int s0 = 10, int s1 = 20, int s2 = 50, int s3 = 0, int s4 = 255) {
    Bitmap dst(src.Width(), src.Height());
    rt::Form1.Image2 = dst;
    ApplyPainting11(src, dst, s0, s1, s2, s3, s4);
    return dst;
  }
};

TEST_F(Painting11Test, PlanAndStrokeSizes) {
  const Painting11Plan f = PlanPainting11(10, 100, 50, 255, 1000, 750);
  EXPECT_EQ(f.MinSize, 25);
  EXPECT_EQ(f.MaxSize, 205);
  EXPECT_EQ(f.Density, 5);
  EXPECT_EQ(f.SampleDivisor, 45);
  EXPECT_EQ(f.Reps, 5);
  const Painting11Plan same = PlanPainting11(200, 100, 9, 0, 150, 199);
  EXPECT_EQ(same.MinSize, 205);
  EXPECT_EQ(same.MaxSize, 205);
  EXPECT_EQ(same.Density, 0);
  EXPECT_EQ(same.Reps, 0);
  EXPECT_EQ(PlanPainting11(255, 255, 0, 0, 30000, 100).Reps, 25);
  EXPECT_EQ(PlanPainting11(255, 255, 0, 0, 1, 1).MaxSize, 512);
  // The radius term halves at 875, 750, ..., 0; Round is half to even.
  double R = f.MaxSize;
  std::vector<int> sizes(1001);
  for (int step = 1000; step >= 0; --step) sizes[step] = Painting11StrokeSize(step, R, f, false);
  EXPECT_EQ(sizes[1000], 230);
  EXPECT_EQ(sizes[996], 230);
  EXPECT_EQ(sizes[876], 230);
  EXPECT_EQ(sizes[875], 127) << "102.5 rounds to 102";
  EXPECT_EQ(sizes[751], 127);
  EXPECT_EQ(sizes[0], 26);
  double R2 = f.MaxSize;
  EXPECT_EQ(Painting11StrokeSize(999, R2, f, true), 410);
}

TEST_F(Painting11Test, CellMappingReachesEveryBrushAndNothingElse) {
  for (int brushes : {40, 29, 13, 1}) {
    std::set<int> cells, columns;
    for (int P = 0; P <= brushes; ++P) {
      const TPoint c = Painting11Cell(P);
      ASSERT_GE(c.X, 0);
      ASSERT_LT(c.X, 8);
      const int index = c.Y * 8 + c.X;
      ASSERT_LT(index, brushes) << P;
      cells.insert(index);
      columns.insert(c.X);
    }
    EXPECT_EQ(static_cast<int>(cells.size()), brushes);
    if (brushes >= 8) {
      EXPECT_EQ(columns.size(), 8u) << "the last column is reachable";
    }
  }
}

TEST_F(Painting11Test, PixelHelpers) {
  const uint8_t a[3] = {10, 20, 30}, b[3] = {0, 30, 25};
  EXPECT_EQ(PixelDistance(a, b), 10 + 10 + 5);
  Bitmap brush(2, 1, PixelFormat::pf32bit);
  brush.ScanLine(0)[3] = 128;
  brush.ScanLine(0)[7] = 0;
  brush.ScanLine(0)[4] = 77;
  TintBrush(brush, RGB(255, 100, 0));
  EXPECT_EQ(brush.ScanLine(0)[2], 255 * 128 >> 8);
  EXPECT_EQ(brush.ScanLine(0)[1], 100 * 128 >> 8);
  EXPECT_EQ(brush.ScanLine(0)[0], 0);
  EXPECT_EQ(brush.ScanLine(0)[4], 77) << "alpha 0 stays";
  const Bitmap one = FlatPicture(5, 4, RGB(3, 4, 0)), two = FlatPicture(5, 4, clBlack);
  EXPECT_EQ(RegionDifference(one, two, Rect(0, 0, 5, 4)), 4 * 3 * 5) << "last row and column add nothing";
  EXPECT_EQ(RegionDifference(one, one, Rect(0, 0, 5, 4)), 0);
  EXPECT_EQ(RegionDifference(one, two, Rect(10, 10, 20, 20)), 0);
}

// The stamp's fade, eight pixels at a time and pixel by pixel: every alpha
// 0..255 at the factory value (255 becomes 254), in between and fully
// faded, colours kept, on rows of 37 pixels (the eight-pixel blocks' tail).
TEST_F(Painting11Test, FadeKeepsColoursAndScalesEveryAlpha) {
  Bitmap stamp(37, 7, PixelFormat::pf32bit);
  for (int y = 0; y < stamp.Height(); ++y)
    for (int x = 0; x < stamp.Width(); ++x) {
      uint8_t* p = stamp.ScanLine(y) + x * 4;
      const int i = y * stamp.Width() + x;
      p[0] = static_cast<uint8_t>(i * 7);
      p[1] = static_cast<uint8_t>(i * 13 + 5);
      p[2] = static_cast<uint8_t>(255 - i);
      p[3] = static_cast<uint8_t>(i % 256);
    }
  for (int slot3 : {0, 1, 120, 254, 255})
    for (bool wide : {true, false}) {
      Bitmap faded = stamp;
      Painting11FadeAlpha(faded, slot3, wide);
      for (int y = 0; y < stamp.Height(); ++y)
        for (int x = 0; x < stamp.Width(); ++x) {
          const uint8_t* p = stamp.ScanLine(y) + x * 4;
          const uint8_t* q = faded.ScanLine(y) + x * 4;
          ASSERT_EQ(q[3], p[3] * (255 - slot3) / 256) << slot3 << (wide ? " wide " : " plain ") << x << "," << y;
          ASSERT_TRUE(q[0] == p[0] && q[1] == p[1] && q[2] == p[2]) << slot3 << " " << x << "," << y;
        }
    }
}

// A tip scaled straight from the sheet must be the tip cut from it and
// scaled: whole cells, the last column and row of a sheet (whose tips end
// in a transparent edge), cells reaching past the sheet's edge or lying
// wholly beyond it, an empty sheet; shrunk, kept and enlarged.
TEST_F(Painting11Test, TipScaledFromTheSheetIsTheCutTipScaled) {
  auto sheet = [](int w, int h) {
    Bitmap b(w, h, PixelFormat::pf32bit);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        uint8_t* p = b.ScanLine(y) + x * 4;
        p[0] = static_cast<uint8_t>(x * 3 + y);
        p[1] = static_cast<uint8_t>(x ^ y);
        p[2] = static_cast<uint8_t>(y * 5);
        p[3] = static_cast<uint8_t>((x * 7 + y * 13) % 256);
      }
    return b;
  };
  const Bitmap full = sheet(2048, 1536), ragged = sheet(700, 300);
  const Bitmap empty(0, 0, PixelFormat::pf32bit);
  struct Case {
    const Bitmap* sheet;
    TPoint cell;
  };
  const Case cases[] = {{&full, {0, 0}}, {&full, {7, 5}}, {&full, {3, 4}}, {&ragged, {1, 0}},
                        {&ragged, {2, 1}}, {&ragged, {3, 0}}, {&ragged, {0, 2}}, {&empty, {0, 0}}};
  for (const Case& c : cases)
    for (int side : {3, 26, 127, 256, 257, 300, 512}) {
      Bitmap tip, want(side, side, PixelFormat::pf32bit), got(side, side, PixelFormat::pf32bit);
      ExtractBrushTip(*c.sheet, tip, 256, 256, c.cell.X, c.cell.Y);
      ResizeBitmap32(tip, want);
      got.Fill(clWhite);
      Painting11ScaleTip(*c.sheet, c.cell, got);
      EXPECT_TRUE(SamePixels(got, want)) << c.sheet->Width() << "x" << c.sheet->Height() << " cell " << c.cell.X
                                         << "," << c.cell.Y << " to " << side;
    }
}

TEST_F(Painting11Test, RepeatableWithTheHostClockAndSeededFromIt) {
  const Bitmap src = MakeTestPicture(120, 90);
  const Bitmap first = Run(src);
  EXPECT_FALSE(SamePixels(first, FlatPicture(120, 90, clWhite)));
  EXPECT_TRUE(SamePixels(Run(src), first));
  host.clock_ms = 418;
  EXPECT_FALSE(SamePixels(Run(src), first));
  host.clock_ms = 1417;  // only the milliseconds part counts
  EXPECT_TRUE(SamePixels(Run(src), first));
}

TEST_F(Painting11Test, StopAfterATryKeepsTheStrokesSoFar) {
  const Bitmap src = MakeTestPicture(120, 90);
  host.on_pump = [](int) { rt::Form2.StopRequested = true; };
  host.stopwatch_ms = 0;
  Bitmap dst(120, 90);
  ApplyPainting11(src, dst, 10, 20, 50, 0, 255);
  EXPECT_TRUE(rt::Form2.StopRequested);
}

TEST_F(Painting11Test, PreviewStartsBlankAndTinyPicturesFinish) {
  SetRunMode(RunMode::Preview);
  rt::Form1.EraseBackground = false;
  rt::Form4.ColorDialog1Color = RGB(1, 2, 3);
  Bitmap dst = MakeTestPicture(60, 50, 4);
  ApplyPainting11(MakeTestPicture(60, 50), dst, 10, 20, 50, 255, 255);
  EXPECT_TRUE(SamePixels(dst, FlatPicture(60, 50, RGB(1, 2, 3)))) << "invisible stamps on a blank page";
  for (RunMode mode : {RunMode::FullSize, RunMode::Preview, RunMode::Retouch}) {
    SetRunMode(mode);
    for (int w : {1, 2, 6, 7}) {
      const Bitmap src = MakeTestPicture(w, 7);
      Bitmap out(w, 7);
      ApplyPainting11(src, out, 10, 20, 50, 0, 255);
      EXPECT_EQ(out.Width(), w);
      if (w < 7) {
        EXPECT_TRUE(SamePixels(out, src));
      }
    }
  }
}


// A try's gain is computed from the stamp's alphas without drawing it: it
// must equal the difference of RegionDifference before and after the tinted
// stamp is drawn on a copy of the painting, eight pixels at a time and
// pixel by pixel, for stamps reaching over every edge, odd widths (the
// eight-pixel blocks' tails), alphas 0, 255 and between, and a colour equal
// to the painting (pixels that do not change).
TEST_F(Painting11Test, StampGainIsTheGainOfDrawingTheTintedStamp) {
  const Bitmap src = MakeTestPicture(61, 47, 5);
  Bitmap dst = MakeTestPicture(61, 47, 8);
  dst.GetCanvas().Brush().Color = RGB(90, 60, 30);
  dst.GetCanvas().FillRect(Rect(0, 0, 30, 20));
  struct Case {
    int w, h, x, y;
    TColor colour;
  };
  const Case cases[] = {{23, 19, 10, 9, RGB(200, 10, 90)},  {37, 37, -7, -5, RGB(90, 60, 30)},
                        {29, 17, 45, 38, RGB(0, 0, 0)},     {8, 8, 52, 0, RGB(255, 255, 255)},
                        {61, 47, 0, 0, RGB(12, 240, 130)},  {13, 31, 60, 46, RGB(90, 60, 30)},
                        {9, 9, -20, -20, RGB(1, 2, 3)}};
  for (const Case& c : cases) {
    Bitmap stamp(c.w, c.h, PixelFormat::pf32bit);
    for (int y = 0; y < c.h; ++y)
      for (int x = 0; x < c.w; ++x) {
        const int a = (x * 37 + y * 11) % 5 == 0 ? 0 : (x + y) % 7 == 0 ? 255 : (x * 13 + y * 29) % 256;
        stamp.ScanLine(y)[x * 4 + 3] = static_cast<uint8_t>(a);
      }
    // Judged from the stamp as an earlier try tinted it, drawn tinted anew.
    Bitmap tinted = stamp;
    TintBrush(tinted, c.colour);
    TintBrush(stamp, RGB(7, 99, 201));
    const TRect square = Rect(c.x + 1, c.y, c.x + c.w - 2, c.y + c.h);
    Bitmap trial = dst;
    trial.GetCanvas().Draw(c.x, c.y, tinted);
    const int64_t expected = RegionDifference(src, dst, square) - RegionDifference(src, trial, square);
    for (bool wide : {true, false})
      EXPECT_EQ(Painting11StampGain(src, dst, stamp, TPoint{c.x, c.y}, c.colour, square, wide), expected)
          << c.w << "x" << c.h << " at " << c.x << "," << c.y << (wide ? " wide" : " plain");
  }
}

// Whatever the number of threads, the same paintings, generator state,
// pumps, reports and brush picture: full size, preview and retouch, painting
// over a drawing and on a fresh page, the rotation both ways, run to the end
// and stopped, on pictures of odd sizes and several clock seeds.
TEST_F(Painting11Test, SameWithAnyNumberOfThreads) {
  const Bitmap flat = PictureOf(93, 71, [](int x, int y) {
    return x < 50 ? RGB(90, 140, 200) : y < 30 ? RGB(210, 180, 120) : RGB(40 + x / 5, 60, 30);
  });
  const Bitmap grain = MakeTestPicture(131, 77, 3);
  struct Case {
    const Bitmap* source;
    RunMode mode;
    bool plg;
    int stopAt;
    int clockMs;
  };
  std::vector<Case> cases;
  for (const Bitmap* source : {&flat, &grain})
    for (RunMode mode : {RunMode::FullSize, RunMode::Preview, RunMode::Retouch})
      for (bool plg : {true, false})
        for (int stopAt : {0, 2}) {
          const int clockMs = 100 + 37 * static_cast<int>(cases.size());  // a clock seed per run
          cases.push_back({source, mode, plg, stopAt, clockMs});
        }
  ExpectEachCaseSameAtEveryThreadCount(cases, [&](const Case& c) {
    SetRunMode(c.mode);
    rt::Form1.EraseBackground = c.mode == RunMode::FullSize && c.plg;
    rt::Form1.PlgBltRotationOK = c.plg;
    host.clock_ms = c.clockMs;
    host.stopwatch_ms = 0;
    host.pumps = 0;
    rt::Form2.StopRequested = false;
    // The stopwatch moves on at every pump, so the timed reports
    // come as they would while painting.
    host.shown.clear();
    host.preview_refreshes = 0;
    host.on_pump = [this, stopAt = c.stopAt](int n) {
      host.stopwatch_ms += 600;
      if (n == stopAt) rt::Form2.StopRequested = true;
    };
    rt::Form1.Image2 = MakeTestPicture(c.source->Width(), c.source->Height(), 9);
    Bitmap dst = rt::Form1.Image2;
    ApplyPainting11(*c.source, dst, 10, 40, 50, 30, 200);
    return HashText(dst) + " " + HashText(rt::Form1.Image2) + " " + HashText(rt::Repository.BrushImage) + " " +
           std::to_string(rt::RandomSeed) + " " + std::to_string(host.pumps) + " " +
           std::to_string(rt::Form2.StopRequested) + " " + std::to_string(host.shown.size()) + " " +
           std::to_string(host.preview_refreshes);
  });
  host.on_pump = nullptr;
}

// A host whose stopwatch moves on at every look, so the timed pumps and
// reports come while the painting goes on.
class TickingHost : public ProgressHost {
 public:
  int64_t StopwatchMilliseconds() override { return stopwatch_ms += 45; }
};

// The live preview's factory values, with large stamps that reach over most
// of the page, and other sliders with many tries a rep or the largest
// stamps: one, three and eight threads give the same painting, generator,
// brush picture, pumps and reports, finished and stopped at a pump (the
// stop seen by the first try of a rep), on fresh pages and over a drawing.
TEST_F(Painting11Test, LargeStampsSameWithAnyNumberOfThreads) {
  struct Case {
    int w, h, clock;
    int s0, s1, s2, s3, s4;
    RunMode mode;
    int stopAt;
  };
  const Case cases[] = {
      {220, 220, 518, 10, 100, 20, 0, 127, RunMode::Preview, 0},   // the live preview's factory values
      {221, 197, 3, 10, 100, 20, 0, 127, RunMode::FullSize, 0},
      {203, 181, 771, 30, 60, 90, 40, 255, RunMode::FullSize, 9},  // many tries a rep, stopped
      {190, 230, 64, 0, 255, 50, 100, 0, RunMode::Retouch, 0},     // the largest stamps
  };
  TickingHost ticking;
  ExpectEachCaseSameAtEveryThreadCount(cases, [&](const Case& c) {
    const Bitmap src = MakeTestPicture(c.w, c.h, static_cast<uint32_t>(c.clock));
    SetRunMode(c.mode);
    rt::Form1.EraseBackground = c.mode != RunMode::Retouch;
    ticking.clock_ms = c.clock;
    ticking.stopwatch_ms = 0;
    ticking.pumps = 0;
    ticking.shown.clear();
    ticking.preview_refreshes = 0;
    rt::Form2.StopRequested = false;
    ticking.StopOnPump(c.stopAt);
    rt::Form1.Image2 = MakeTestPicture(c.w, c.h, 9);
    Bitmap dst = rt::Form1.Image2;
    ApplyPainting11(src, dst, c.s0, c.s1, c.s2, c.s3, c.s4);
    EXPECT_GT(ticking.pumps, c.stopAt > 0 ? c.stopAt - 1 : 20);
    return HashText(dst) + " " + HashText(rt::Repository.BrushImage) + " " + std::to_string(rt::RandomSeed) + " " +
           std::to_string(ticking.pumps) + " " + std::to_string(rt::Form2.StopRequested) + " " +
           std::to_string(ticking.shown.size()) + " " + std::to_string(ticking.preview_refreshes);
  });
}

// Each step's stamp is made while the step before tries its places, from
// the sheets as they are then. A pump may change which sheet the tips come
// from (here the user's faint sheet is taken or left at every pump): a stamp
// made before the pump is not used after it, so every number of threads
// paints what one thread paints, and the change shows.
TEST_F(Painting11Test, StampsMadeAheadAreNotUsedAcrossAPump) {
  rt::Repository.Painting11Custom_brushes = DiscCellSheet(2048, 1280, [](int, int, int, int) { return 70; });
  rt::Form4.CustomBrushAtlasCount = 40;
  TickingHost ticking;
  const auto run = [&](bool change) {
    SetRunMode(RunMode::FullSize);
    rt::Form1.EraseBackground = true;
    rt::Form4.UseCustomBrushAtlas = false;
    ticking.clock_ms = 250;
    ticking.stopwatch_ms = 0;
    ticking.pumps = 0;
    rt::Form2.StopRequested = false;
    ticking.on_pump = [&](int n) {
      if (change) rt::Form4.UseCustomBrushAtlas = n % 2 == 1;
    };
    const Bitmap src = MakeTestPicture(97, 79, 5);
    Bitmap dst(src.Width(), src.Height());
    rt::Form1.Image2 = dst;
    ApplyPainting11(src, dst, 10, 60, 50, 0, 200);
    ticking.on_pump = nullptr;
    EXPECT_GT(ticking.pumps, 5);
    return HashText(dst) + " " + std::to_string(rt::RandomSeed) + " " + std::to_string(ticking.pumps);
  };
  const std::string changed = ExpectSameAtEveryThreadCount([&] { return run(true); });
  EXPECT_NE(changed, run(false));
}

}  // namespace
}  // namespace quill
