#include "effects/drawing/pencil_sketch4.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "imaging/builtin_pictures.h"
#include "imaging/canvas.h"
#include "imaging/filters.h"
#include "imaging/progress.h"
#include "imaging/resample.h"
#include "imaging/rotate.h"
#include "support/recording_host.h"
#include "support/thread_counts.h"
#include "tests/effects/drawing/drawing_fixtures.h"

namespace quill {
namespace {

using namespace test;

// Factory values, slot 1 passed plus one as every caller does.
constexpr int kS0 = 20, kS1 = 101, kS2 = 25, kS3 = 10, kS4 = 140;

class PencilSketch4Test : public ::testing::Test {
 protected:
  RuntimeFixtureGuard guard;
  RecordingHost host;
  void SetUp() override {
    LoadBuiltinPictures();
    SetRunMode(RunMode::FullSize);
    rt::Form4.Image2 = FlatPicture(220, 220, clWhite);
  }
  static Bitmap Run(const Bitmap& src, int s0 = kS0, int s1 = kS1, int s2 = kS2, int s3 = kS3, int s4 = kS4) {
    Bitmap dst;
    ApplyNewPencilSketch(src, dst, s0, s1, s2, s3, s4);
    return dst;
  }
  // Entry i as the stroke picture, resampled and turned by the checked turn
  // (quiet in the live preview), softened on even angles, centred back.
  static Bitmap ReferenceEntry(int i) {
    const bool preview = rt::Form4.Visible;
    rt::Form4.Visible = true;
    Bitmap turning(100, 100);
    ResizeBilinear(i % 3 == 0 ? rt::Repository.PencilStroke2 : rt::Repository.PencilStroke, turning);
    Bitmap entry(100, 100);
    RotateBitmapChecked(turning, entry, i);
    if (i % 2 == 0) BoxBlur3x3(entry);
    turning.Fill(clWhite);
    turning.GetCanvas().Draw((100 - entry.Width()) / 2, (100 - entry.Height()) / 2, entry);
    rt::Form4.Visible = preview;
    return turning;
  }
  static int DarkPixels(const Bitmap& b, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) n += GetRValue(b.Pixel(x, y)) < 128;
    return n;
  }
};

TEST_F(PencilSketch4Test, CacheEntriesAreTheTurnedStrokesWhole) {
  ClearPencilStrokeCache();
  FillPencilStrokeCache();
  for (int i = 0; i < kPencilStrokeAngles; ++i) {
    ASSERT_EQ(PencilStrokeCache[i].Width(), 100) << i;
    ASSERT_EQ(PencilStrokeCache[i].Height(), 100) << i;
  }
  // 30 degrees is the one angle the checked turn grows the picture for; 0 and
  // 90 are exact; the others sample; multiples of 3 use the broader stroke.
  for (int i : {0, 1, 2, 3, 30, 31, 45, 90, 179, 180, 300, 325, 359})
    EXPECT_TRUE(SamePixels(PencilStrokeCache[i], ReferenceEntry(i))) << i;
}

TEST_F(PencilSketch4Test, FillIsQuietButForItsDotsAndDrawsNoRandomNumbers) {
  // A full-size run: the turns must neither report progress nor pump; only
  // the five dots pump and repaint the preview, and they grow one by one.
  ClearPencilStrokeCache();
  std::vector<int> dark;
  host.on_pump = [&](int) { dark.push_back(DarkPixels(rt::Form4.Image2, 95, 95, 160, 125)); };
  const std::string caption = rt::Form1.Label3.Caption;
  rt::RandomSeed = 777;
  FillPencilStrokeCache();
  EXPECT_EQ(rt::RandomSeed, 777u);
  EXPECT_EQ(host.pumps, 5);
  EXPECT_EQ(host.preview_refreshes, 5);
  EXPECT_EQ(host.status_changes, 0);
  EXPECT_EQ(rt::Form1.Label3.Caption, caption);
  ASSERT_EQ(dark.size(), 5u);
  for (size_t k = 1; k < dark.size(); ++k) EXPECT_GT(dark[k], dark[k - 1]) << k;
  EXPECT_GT(dark[0], 0);
  // A full cache is not filled again.
  FillPencilStrokeCache();
  EXPECT_EQ(host.pumps, 5);
}

TEST_F(PencilSketch4Test, FirstRunAndLaterRunsAndModesGiveTheSameDrawing) {
  const Bitmap src = MakeTestPicture(64, 48);
  ClearPencilStrokeCache();
  rt::RandomSeed = 5;
  const Bitmap first = Run(src);
  rt::RandomSeed = 99;
  const Bitmap second = Run(src);
  SetRunMode(RunMode::Preview);
  const Bitmap preview = Run(src);
  SetRunMode(RunMode::Retouch);
  const Bitmap retouch = Run(src);
  EXPECT_TRUE(SamePixels(first, second));
  EXPECT_TRUE(SamePixels(first, preview));
  EXPECT_TRUE(SamePixels(first, retouch));
  EXPECT_EQ(first.Width(), 64);
  EXPECT_EQ(first.Height(), 48);
  EXPECT_FALSE(AllWhite(first));
  EXPECT_EQ(rt::Form4.EffectIndex, 23);
  // The outer two rows and columns mirror the two inside them, so the page
  // does not lighten to white at its last row and column.
  for (int k = 0; k < 2; ++k) {
    for (int x = 0; x < 64; ++x) {
      EXPECT_EQ(first.Pixel(x, k), first.Pixel(x, 3 - k)) << x << "," << k;
      EXPECT_EQ(first.Pixel(x, 47 - k), first.Pixel(x, 44 + k)) << x << "," << 47 - k;
    }
    for (int y = 0; y < 48; ++y) EXPECT_EQ(first.Pixel(63 - k, y), first.Pixel(60 + k, y)) << 63 - k << "," << y;
  }
  // The lines near the border get the strokes that would have come from past
  // it: none of the outer four steps from the eight lines inside them by
  // more than the picture itself does there, give or take 12 levels (they
  // paled by up to 18 when nothing stood in for those strokes).
  const auto lineMean = [](const Bitmap& b, int side, int k) {
    const bool across = side < 2;
    const int n = across ? 64 : 48, at = side % 2 == 0 ? k : (across ? 47 : 63) - k;
    long sum = 0;
    for (int i = 0; i < n; ++i) {
      const uint32_t p = across ? b.Pixel(i, at) : b.Pixel(at, i);
      sum += (p & 0xff) + ((p >> 8) & 0xff) + ((p >> 16) & 0xff);
    }
    return static_cast<double>(sum) / (3.0 * n);
  };
  for (int side = 0; side < 4; ++side) {
    const auto step = [&](const Bitmap& b, int k) {
      double inside = 0;
      for (int i = 4; i < 12; ++i) inside += lineMean(b, side, i) / 8;
      return lineMean(b, side, k) - inside;
    };
    for (int k = 0; k < 4; ++k)
      EXPECT_LE(std::abs(step(first, k) - step(src, k)), 12.0) << "side " << side << ", line " << k;
  }
  EXPECT_FALSE(AllWhite(first, 63, 0, 64, 48));
}

TEST_F(PencilSketch4Test, SlidersChooseTheStrokeKinds) {
  // A flat picture has K = 0 everywhere.
  const Bitmap flat = FlatPicture(60, 40, Grey(90));
  struct Case {
    const char* why;
    int s0, s3;
    bool drawn;
  };
  const Case cases[] = {
      {"threshold above K and no hatching: a white page", 20, 255, false},
      {"threshold 0: every place gets an edge stroke", 0, 255, true},
      {"sparseness 0: every place below the threshold hatches", 255, 0, true},
  };
  for (const Case& c : cases) {
    const Bitmap dst = Run(flat, c.s0, kS1, kS2, c.s3, kS4);
    EXPECT_EQ(!AllWhite(dst), c.drawn) << c.why;
  }
  // On a flat picture edge strokes take cache entry 0 or 1: they run
  // horizontally, so rows vary far more than columns.
  const Bitmap edges = Run(flat, 0, kS1, kS2, 255, kS4);
  double across = 0, along = 0;
  for (int y = 1; y < 38; ++y)
    for (int x = 1; x < 58; ++x) {
      const int v = GetRValue(edges.Pixel(x, y));
      across += std::abs(v - GetRValue(edges.Pixel(x, y + 1)));
      along += std::abs(v - GetRValue(edges.Pixel(x + 1, y)));
    }
  EXPECT_GT(across, 1.5 * along);
}

TEST_F(PencilSketch4Test, ColourIntensityGivesGreyOrColouredPencil) {
  const Bitmap red = FlatPicture(50, 40, RGB(200, 40, 40));
  auto spread = [](const Bitmap& b) {
    double s = 0;
    for (int y = 0; y < b.Height(); ++y)
      for (int x = 0; x < b.Width(); ++x) {
        const TColor p = b.Pixel(x, y);
        s += std::abs(GetRValue(p) - GetGValue(p)) + std::abs(GetRValue(p) - GetBValue(p));
      }
    return s;
  };
  const Bitmap grey = Run(red, 0, kS1, kS2, 255, 0);
  const Bitmap coloured = Run(red, 0, kS1, kS2, 255, 255);
  EXPECT_FALSE(AllWhite(grey));
  EXPECT_LT(spread(grey), 0.01 * spread(coloured) + 1);
  EXPECT_GT(spread(coloured), 1000);
}

TEST_F(PencilSketch4Test, FewStrokesAndTinyPicturesRunToTheEnd) {
  struct Case {
    const char* why;
    int w, h;
    int s1, s2;
  };
  const Case cases[] = {
      {"T = 0: one stroke, no twentieth to shrink at", 10, 10, 1, 0},
      {"T = 10 strokes: below 20", 20, 20, 5, 0},
      {"T = 19", 19, 20, 10, 0},
      {"long strokes, T below 20", 10, 20, 1, 100},
      {"three pixels each way", 3, 3, 256, 100},
  };
  for (const Case& c : cases) {
    ShowProgress(0, 100, 1, 1);
    const Bitmap dst = Run(MakeTestPicture(c.w, c.h, 4), 0, c.s1, c.s2, 0, kS4);
    EXPECT_EQ(dst.Width(), c.w) << c.why;
    EXPECT_TRUE(StatusFaceShown()) << c.why;
  }
  // Under 3 pixels wide or high there is no gradient: the picture comes back.
  for (int w = 1; w <= 4; ++w)
    for (int h = 1; h <= 4; ++h) {
      if (w >= 3 && h >= 3) continue;
      ShowProgress(0, 100, 1, 1);
      const Bitmap src = MakeTestPicture(w, h, 6);
      EXPECT_TRUE(SamePixels(Run(src), src)) << w << "x" << h;
      EXPECT_TRUE(StatusFaceShown());
    }
}

TEST_F(PencilSketch4Test, StopKeepsTheStrokesSoFarAndRestoresTheStatusBar) {
  FillPencilStrokeCache();
  const Bitmap src = MakeTestPicture(120, 100);
  const Bitmap whole = Run(src);
  const int pumps = host.pumps;
  ASSERT_GT(pumps, 4);
  host.pumps = 0;
  host.StopOnPump(2);
  ShowProgress(0, 100, 1, 1);
  rt::Form4.Image2.CanvasSettings().Pen.Color = clRed;
  const Bitmap stopped = Run(src);
  EXPECT_EQ(host.pumps, 2);
  EXPECT_TRUE(StatusFaceShown());
  EXPECT_EQ(rt::Form4.Image2.CanvasSettings().Pen.Color, clBlack);
  EXPECT_FALSE(AllWhite(stopped));
  EXPECT_GT(MeanOf(stopped), MeanOf(whole));
  // A second run after the stop starts from a white page again.
  rt::Form2.StopRequested = false;
  host.StopOnPump(0);
  EXPECT_TRUE(SamePixels(Run(src), whole));
}

// Large pictures are painted in bands of rows on the pool: the page, the
// generator's end state, the pumps and what each repaint of the drawing
// shows are the same with one, three and eight threads, for stopped and
// finished runs, strokes of every kind and large stamps (side over 128).
TEST_F(PencilSketch4Test, SameWithAnyNumberOfThreads) {
  FillPencilStrokeCache();
  const Bitmap blocks = PictureOf(731, 719, [](int x, int y) { return (x / 37 + y / 29) % 2 ? clBlack : clWhite; });
  const struct {
    const char* name;
    Bitmap picture;
  } pictures[] = {
      {"test 1031 x 517", MakeTestPicture(1031, 517, 7)},
      {"blocks 731 x 719", blocks},
      {"test 301 x 203", MakeTestPicture(301, 203, 4)},
  };
  const struct {
    int s0, s1, s2, s3, s4;
  } sliders[] = {
      {kS0, 3, kS2, kS3, kS4},  // factory values but for fewer strokes
      {0, 1, 70, 255, 255},     // edge strokes only, long ones
      {255, 4, 60, 0, 30},      // hatching only, as dense as it gets
  };
  for (const auto& p : pictures)
    for (const auto& s : sliders)
      for (int stopOn : {0, 3}) {
        if (stopOn != 0 && &s != &sliders[0]) continue;
        SCOPED_TRACE(testing::Message() << p.name << ", sliders " << s.s0 << " " << s.s2 << " " << s.s3
                                        << ", stop on pump " << stopOn);
        ExpectSameAtEveryThreadCount([&] {
          rt::Form2.StopRequested = false;
          host.pumps = 0;
          host.drawing_refreshes = 0;
          host.StopOnPump(stopOn);
          Bitmap dst;
          std::string seen;
          // The status bar at every pump, the drawing at every tenth.
          host.on_pump = [&](int n) {
            seen += std::to_string(rt::Form1.ProgressBar1.Position()) + (n % 10 == 1 ? ":" + HashText(dst) : "") + " ";
          };
          rt::RandomSeed = 5;
          ApplyNewPencilSketch(p.picture, dst, s.s0, s.s1, s.s2, s.s3, s.s4);
          host.on_pump = nullptr;
          return HashText(dst) + " seed " + std::to_string(rt::RandomSeed) + " pumps " + std::to_string(host.pumps) +
                 " refreshes " + std::to_string(host.drawing_refreshes) + " seen " + seen;
        });
        // Long enough for the stop to fall inside the run (every count gave
        // the same pumps).
        if (stopOn == 0) {
          EXPECT_GT(host.pumps, 3) << p.name;
        }
      }
}

TEST_F(PencilSketch4Test, CancelDuringTheFillIsKeptAndTheCacheStaysWhole) {
  ClearPencilStrokeCache();
  host.StopOnPump(2);  // the second progress dot
  const Bitmap src = MakeTestPicture(120, 100);
  ShowProgress(0, 100, 1, 1);
  const Bitmap stopped = Run(src);
  EXPECT_TRUE(rt::Form2.StopRequested);
  EXPECT_TRUE(StatusFaceShown());
  // The run stopped after its first stroke: at most one stamp on the page.
  int painted = 0;
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 120; ++x) painted += stopped.Pixel(x, y) != clWhite;
  EXPECT_LT(painted, 40 * 40);
  // (The reference turn itself obeys the stop flag.)
  rt::Form2.StopRequested = false;
  for (int i : {0, 59, 60, 61, 150, 359}) EXPECT_TRUE(SamePixels(PencilStrokeCache[i], ReferenceEntry(i))) << i;
}

TEST_F(PencilSketch4Test, PreviewClearsItsPageAndShowsTheResult) {
  SetRunMode(RunMode::Preview);
  FillPencilStrokeCache();
  rt::Form4.Image2 = FlatPicture(220, 220, clBlack);
  const Bitmap dst = Run(MakeTestPicture(40, 40));
  EXPECT_GE(host.preview_refreshes, 2);
  // The preview now holds the drawing stretched over it, not the black page.
  EXPECT_GT(MeanOf(rt::Form4.Image2, 0, 0, 50, 50), 100.0);
  EXPECT_FALSE(rt::Form1.ProgressBar1.Visible);
  EXPECT_EQ(rt::Form4.Image2.CanvasSettings().Pen.Color, RGB(128, 190, 255));
}

TEST_F(PencilSketch4Test, FillOutOfMemoryStopsWithTheMessageAndKeepsNoBrokenEntry) {
  ClearPencilStrokeCache();
  const int64_t budget = PixelBudget();
  SetPixelBudget(5000);  // the 100 x 100 entries do not fit
  const Bitmap dst = Run(MakeTestPicture(20, 20));
  SetPixelBudget(budget);
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(host.messages[0], kNotEnoughMemoryMsg);
  EXPECT_TRUE(rt::Form2.StopRequested);
  EXPECT_TRUE(PencilStrokeCache[0].Empty());
  EXPECT_EQ(dst.Width(), 20);
  // The next run fills the cache.
  rt::Form2.StopRequested = false;
  Run(MakeTestPicture(20, 20));
  EXPECT_TRUE(SamePixels(PencilStrokeCache[0], ReferenceEntry(0)));
}

}  // namespace
}  // namespace quill
