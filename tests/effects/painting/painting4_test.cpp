#include "effects/painting/painting4.h"

#include <gtest/gtest.h>

#include "effects/painting/brush_stamps.h"
#include "imaging/builtin_pictures.h"
#include "imaging/resample.h"
#include "support/thread_counts.h"
#include "tests/effects/painting/painting_fixtures.h"

namespace quill {
namespace {

using namespace test;

// A 32-bit brush of one alpha everywhere, colour black (premultiplied 0).
Bitmap FlatBrush(int w, int h, uint8_t alpha) {
  Bitmap b(w, h, PixelFormat::pf32bit);
  for (int y = 0; y < h; ++y) {
    uint8_t* p = b.ScanLine(y);
    for (int x = 0; x < w; ++x, p += 4) p[0] = p[1] = p[2] = 0, p[3] = alpha;
  }
  return b;
}

// The recorded strokes, a line each with every field.
std::string StrokesText() {
  std::string text;
  for (const TAngledRect& r : rt::RecordedStrokes)
    text += std::to_string(r.X) + "," + std::to_string(r.Y) + "," + std::to_string(r.Width) + "," +
            std::to_string(r.Height) + "," + std::to_string(r.Angle) + "," + std::to_string(r.Color) + "," +
            std::to_string(r.Left) + "," + std::to_string(r.Top) + "," + std::to_string(r.Right) + "," +
            std::to_string(r.Bottom) + "," + std::to_string(r.PassDivisor) + "," + std::to_string(r.Brush) + "\n";
  return text;
}

class BrushStampTest : public ::testing::Test {
 protected:
  RuntimeFixtureGuard guard;
  RecordingHost host;
  void SetUp() override {
    rt::Form1.PlgBltRotationOK = false;
    SetSliders(10, 20, 25, 0, 10);
  }
};

TEST_F(BrushStampTest, AlphaAndTransparency) {
  struct Case {
    const char* why;
    uint8_t alpha;
    int slider;
    TColor expected;  // canvas black, stroke (255, 255, 255)
  };
  const Case cases[] = {
      {"opaque at 0 gives the stroke colour", 255, 0, RGB(255, 255, 255)},
      {"alpha 128 over 0 gives 128", 128, 0, RGB(128, 128, 128)},
      {"slider 255 leaves the canvas", 255, 255, RGB(0, 0, 0)},
      {"slider 128 halves: 255 * 127 div 255 = 127", 255, 128, RGB(127, 127, 127)},
  };
  for (const Case& c : cases) {
    rt::Form4.TrackBar3.SetPositionSilently(c.slider);
    rt::CustBrushForm.CustomBrushes = {FlatBrush(8, 8, c.alpha)};
    Bitmap canvas = FlatPicture(20, 20, clBlack);
    StampCustomBrush(10, 10, 8, 8, 0, canvas, 255, 255, 255, 0);
    EXPECT_EQ(canvas.Pixel(10, 10), c.expected) << c.why;
    EXPECT_EQ(canvas.Pixel(1, 1), clBlack) << c.why;
    EXPECT_EQ(rt::Repository.Painting4Brush.Width(), 8) << "the repository keeps the brush";
  }
}

TEST_F(BrushStampTest, PlacementAndClipping) {
  rt::CustBrushForm.CustomBrushes = {FlatBrush(16, 16, 255)};
  // 7 wide centred at 10.9: columns 10 - 3 = 7 .. 13.
  Bitmap canvas = FlatPicture(30, 30, clBlack);
  StampCustomBrush(10.9, 10, 7, 1, 0, canvas, 200, 100, 50, 0);
  for (int x = 0; x < 30; ++x)
    EXPECT_EQ(canvas.Pixel(x, 10), x >= 7 && x <= 13 ? RGB(200, 100, 50) : clBlack) << x;
  // Over the edge: only the inside changes, no fault.
  Bitmap edge = FlatPicture(10, 10, clBlack);
  StampCustomBrush(0, 9, 8, 8, 45, edge, 255, 0, 0, 0);
  EXPECT_EQ(edge.Pixel(0, 9), RGB(255, 0, 0));
  EXPECT_EQ(edge.Pixel(9, 0), clBlack);
  // Wholly outside, under a pixel, or an unknown brush: nothing.
  Bitmap untouched = FlatPicture(10, 10, clBlack);
  const Bitmap before = untouched;
  StampCustomBrush(-100, 5, 8, 8, 0, untouched, 255, 0, 0, 0);
  StampCustomBrush(5, 5, 0.5, 8, 0, untouched, 255, 0, 0, 0);
  StampCustomBrush(5, 5, 8, 8, 0, untouched, 255, 0, 0, 3);
  StampBuiltinBrush(5, 5, 8, 8, 0, untouched, 255, 0, 0, 4);
  EXPECT_TRUE(SamePixels(untouched, before));
}

TEST_F(BrushStampTest, BuiltinBrushesPaintOnlyTheStrokeColourBothWaysOfTurning) {
  rt::Repository.Painting4Brush1 = MakePainting4Brush1();
  for (bool plg : {false, true}) {
    rt::Form1.PlgBltRotationOK = plg;
    Bitmap canvas = FlatPicture(120, 120, clWhite);
    StampBuiltinBrush(60, 60, 80, 40, 33, canvas, 0, 0, 255, 0);
    int changed = 0;
    for (int y = 0; y < 120; ++y)
      for (int x = 0; x < 120; ++x) {
        const TColor p = canvas.Pixel(x, y);
        if (p == clWhite) continue;
        ++changed;
        EXPECT_EQ(GetBValue(p), 255);  // blends white towards blue only
      }
    EXPECT_GT(changed, 500) << plg;
  }
}

// Every alpha and a spread of channel values, brush and canvas, blend as
// their rule says (the wide loop takes four pixels at a time, the row's
// last ones one by one): rows of 256 pixels, one alpha a column, and rows
// of 255 and 3 pixels for the ends of the rows.
TEST_F(BrushStampTest, EveryAlphaBlendsByTheRule) {
  for (int width : {256, 255, 3}) {
    Bitmap brush(width, 8, PixelFormat::pf32bit);
    Bitmap canvas(width, 8);
    for (int y = 0; y < 8; ++y) {
      uint8_t* b = brush.ScanLine(y);
      uint8_t* c = canvas.ScanLine(y);
      for (int x = 0; x < width; ++x, b += 4, c += 3) {
        b[0] = static_cast<uint8_t>(x * 7 + y * 31);
        b[1] = static_cast<uint8_t>(x * 13 + y * 17);
        b[2] = static_cast<uint8_t>(x * 29 + y * 5);
        b[3] = static_cast<uint8_t>(width == 3 ? 100 * x + 30 * y : x);
        c[0] = static_cast<uint8_t>(x * 3 + y * 11);
        c[1] = static_cast<uint8_t>(x * 5 + y * 7);
        c[2] = static_cast<uint8_t>(x * 11 + y * 3);
      }
    }
    rt::CustBrushForm.CustomBrushes = {brush};
    const Bitmap before = canvas;
    const int stroke[3] = {90, 200, 30};  // blue, green, red
    StampCustomBrush(width / 2, 4, width, 8, 0, canvas, stroke[2], stroke[1], stroke[0], 0);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < width; ++x) {
        const uint8_t* b = brush.ScanLine(y) + 4 * x;
        const uint8_t* was = before.ScanLine(y) + 3 * x;
        const uint8_t* now = canvas.ScanLine(y) + 3 * x;
        const int a = b[3];
        for (int ch = 0; ch < 3; ++ch) {
          const int s = (255 - b[ch]) * stroke[ch] / 255;
          const int expected = a == 0 ? was[ch] : ((255 - a) * was[ch] + s * a) / 255;
          ASSERT_EQ(now[ch], expected) << width << " wide, pixel " << x << "," << y << " channel " << ch;
        }
      }
  }
}

// A prepared stamp blended in pieces of rows, last piece first, gives the
// canvas of the stamp's one call: inside the canvas and over each of its
// edges, both ways of turning, a built-in and a faded custom brush; and a
// stamp that draws nothing has no rows to blend.
TEST_F(BrushStampTest, APreparedStampBlendedInPiecesIsTheStamp) {
  rt::Repository.Painting4Brush2 = MakePainting4Brush2();
  rt::CustBrushForm.CustomBrushes = {FlatBrush(9, 7, 200)};
  struct Case {
    double x, y;
    int angle;
    bool custom;
  };
  const Case cases[] = {{40, 30, 33, false}, {3, 30, 120, false}, {76, 4, 250, true}, {40, 57, 0, true}};
  for (bool plg : {false, true})
    for (const Case& c : cases) {
      rt::Form1.PlgBltRotationOK = plg;
      rt::Form4.TrackBar3.SetPositionSilently(c.custom ? 60 : 0);
      const Bitmap page = MakeTestPicture(80, 60, 4);
      Bitmap whole = page, pieces = page;
      const PreparedStamp stamp = c.custom ? PrepareCustomStamp(c.x, c.y, 45, 21, c.angle, 30, 200, 90, 0)
                                           : PrepareBuiltinStamp(c.x, c.y, 45, 21, c.angle, 30, 200, 90, 1);
      if (c.custom) StampCustomBrush(c.x, c.y, 45, 21, c.angle, whole, 30, 200, 90, 0);
      else StampBuiltinBrush(c.x, c.y, 45, 21, c.angle, whole, 30, 200, 90, 1);
      ASSERT_GT(stamp.Rows(), 3);
      const int step = stamp.Rows() / 3;
      stamp.BlendRows(pieces, 2 * step, stamp.Rows());
      stamp.BlendRows(pieces, step, 2 * step);
      stamp.BlendRows(pieces, 0, step);
      EXPECT_FALSE(SamePixels(whole, page)) << plg << " " << c.x << "," << c.y;
      EXPECT_TRUE(SamePixels(pieces, whole)) << plg << " " << c.x << "," << c.y;
    }
  EXPECT_EQ(PrepareBuiltinStamp(5, 5, 0.5, 8, 0, 1, 2, 3, 0).Rows(), 0);
  EXPECT_EQ(PrepareBuiltinStamp(5, 5, 8, 8, 0, 1, 2, 3, 4).Rows(), 0);
}

class Painting4Test : public ::testing::Test {
 protected:
  RuntimeFixtureGuard guard;
  ProgressHost host;
  void SetUp() override {
    SetRunMode(RunMode::FullSize);
    rt::Repository.Painting4Brush1 = MakePainting4Brush1();
    rt::Repository.Painting4Brush2 = MakePainting4Brush2();
    rt::Repository.Painting4Brush3 = MakePainting4Brush3();
    rt::Repository.Painting4Brush4 = MakePainting4Brush4();
    rt::RecordedStrokes.clear();
    SetSliders(10, 100, 2, 0, 8);
  }
  // The full-size caller: the source resampled by the divisor, twice.
  void RunFull(const Bitmap& source, int divisor) {
    rt::Form1.Image1 = source;
    rt::Form1.Image2 = source;
    Bitmap src(source.Width() / divisor, source.Height() / divisor);
    ResizeBilinear(source, src);
    Bitmap dst = src;
    const auto s = rt::Form4.SliderPositions();
    ApplyPainting4(src, dst, s[0], s[1], s[2], s[3], s[4], divisor, false);
  }
  // A run afresh, in the preview or at full size, erasing or over another
  // drawing: no SVG lines or strokes, no stop yet, the pumps and progress
  // counted from none, the stop raised on pump stopAt (0 never).
  void StartRun(const Bitmap& source, bool preview, bool erase, int stopAt) {
    SetRunMode(preview ? RunMode::Preview : RunMode::FullSize);
    rt::Form1.EraseBackground = erase;
    rt::Form1.Image2 = MakeTestPicture(source.Width(), source.Height(), 9);
    rt::Form1.SVGMemo.clear();
    rt::RecordedStrokes.clear();
    rt::Form2.StopRequested = false;
    host.pumps = 0;
    host.shown.clear();
    host.StopOnPump(stopAt);
  }
  // What a run left: the picture, the generator, the pumps, the stop flag,
  // the progress shown, the SVG lines and the strokes.
  std::string RunText(bool preview) const {
    std::string text = HashText(preview ? rt::Form4.PreviewResult : rt::Form1.Image2) + " " +
                       std::to_string(rt::RandomSeed) + " " + std::to_string(host.pumps) + " " +
                       std::to_string(rt::Form2.StopRequested) + "\n";
    for (int p : host.shown) text += std::to_string(p) + ",";
    text += "\n";
    for (const std::string& line : rt::Form1.SVGMemo) text += line + "\n";
    return text + StrokesText();
  }
  // The live preview's caller: the crop of w x h at `at`, resampled to a
  // seventh of its size, twice.
  void RunPreview(const Bitmap& source, TPoint at = TPoint{10, 5}, int w = 140, int h = 120) {
    rt::Form1.Image1 = source;
    rt::Form4.PreviewLeft = at.X;
    rt::Form4.PreviewTop = at.Y;
    rt::Form4.PreviewCropWidth = w;
    rt::Form4.PreviewCropHeight = h;
    rt::Form4.PreviewResult.SetSize(w, h);
    Bitmap crop(w, h);
    crop.GetCanvas().CopyRect(Rect(0, 0, w, h), source, Rect(at.X, at.Y, at.X + w, at.Y + h));
    Bitmap src(w / 7, h / 7);
    ResizeBilinear(crop, src);
    Bitmap dst = src;
    const auto s = rt::Form4.SliderPositions();
    ApplyPainting4(src, dst, s[0], s[1], s[2], s[3], s[4], 7, true);
  }
};

TEST_F(Painting4Test, TablesFollowTheirFormulas) {
  EXPECT_EQ(Painting4PassCount(1, 597, 461, 0), 2) << "the reference area";
  EXPECT_EQ(Painting4PassCount(1, 640, 430, 0), 1) << "just under it: Floor(99.99) div 100 = 0";
  EXPECT_EQ(Painting4PassCount(7, 142, 107, 25), 331) << "factory values, 1000 x 750 erased";
  EXPECT_EQ(Painting4PassCount(1, 60000, 60000, 100), 91611) << "area beyond 32 bits";
  const Painting4Sizes swapped = Painting4StrokeSizes(100, 20, 1);
  EXPECT_EQ(swapped.MinSize, 101);
  EXPECT_EQ(swapped.MaxSize, 102);
  const Painting4Sizes seven = Painting4StrokeSizes(10, 100, 7);
  EXPECT_EQ(seven.MinSize, 2);
  EXPECT_EQ(seven.MaxSize, 15);
  for (int N : {1, 2, 7, 100, 331}) {
    for (int k = 0; k <= N; ++k) {
      const int pct = k * 100 / N;
      const int expected = pct == 0 ? 5 : pct <= 20 ? 4 : pct <= 40 ? 3 : pct <= 60 ? 2 : 1;
      EXPECT_EQ(Painting4PassDivisor(k, N), expected) << N << " " << k;
    }
  }
}

TEST_F(Painting4Test, FullSizeRunIsDeterministicAndRecordsEveryStrokeOnce) {
  const Bitmap source = MakeTestPicture(160, 120);
  RunFull(source, 7);
  const Bitmap first = rt::Form1.Image2;
  const auto strokes = rt::RecordedStrokes;
  ASSERT_GT(strokes.size(), 10u);
  EXPECT_EQ(rt::Form1.SVGMemo.size(), strokes.size()) << "one polygon per recorded stroke";
  EXPECT_TRUE(rt::Form4.Image12.Visible);
  EXPECT_TRUE(rt::Form4.Image13.Visible);
  for (const TAngledRect& r : strokes) {
    EXPECT_GE(r.Brush, 0);
    EXPECT_LE(r.Brush, 3);
    EXPECT_GE(r.PassDivisor, 1);
    EXPECT_LE(r.PassDivisor, 5);
  }
  EXPECT_FALSE(SamePixels(first, source));
  RunFull(source, 7);
  EXPECT_TRUE(SamePixels(rt::Form1.Image2, first));
  ASSERT_EQ(rt::RecordedStrokes.size(), strokes.size()) << "an erasing run starts the record afresh";
  EXPECT_EQ(rt::Form1.SVGMemo.size(), strokes.size());
  // Painting over the drawing appends to both.
  rt::Form1.EraseBackground = false;
  rt::Form1.Image1 = source;
  Bitmap src = source, dst = source;
  ApplyPainting4(src, dst, 10, 100, 2, 0, 8, 1, false);
  EXPECT_GE(rt::RecordedStrokes.size(), strokes.size());
  EXPECT_EQ(rt::Form1.SVGMemo.size(), rt::RecordedStrokes.size());
}

TEST_F(Painting4Test, StopKeepsTheStrokesSoFarInRecordAndSvg) {
  const Bitmap source = MakeTestPicture(160, 120);
  host.StopOnPump(300);
  RunFull(source, 7);
  EXPECT_TRUE(rt::Form2.StopRequested) << "the flag is not cleared here";
  EXPECT_FALSE(rt::Form1.Busy);
  EXPECT_EQ(rt::Form1.SVGMemo.size(), rt::RecordedStrokes.size());
  EXPECT_TRUE(rt::Form4.Image12.Visible);
  const size_t partial = rt::RecordedStrokes.size();
  rt::Form2.StopRequested = false;
  host.StopOnPump(0);
  RunFull(source, 7);
  EXPECT_GT(rt::RecordedStrokes.size(), partial);
}

TEST_F(Painting4Test, PreviewIsDeterministicAndLeavesTheRecordAlone) {
  SetRunMode(RunMode::Preview);
  rt::RecordedStrokes = {TAngledRect{}};
  rt::Form1.SVGMemo = {"kept"};
  const Bitmap source = MakeTestPicture(200, 150);
  RunPreview(source);
  const Bitmap first = rt::Form4.PreviewResult;
  RunPreview(source);
  EXPECT_TRUE(SamePixels(rt::Form4.PreviewResult, first));
  EXPECT_FALSE(SamePixels(first, FlatPicture(140, 120, clWhite)));
  EXPECT_EQ(rt::RecordedStrokes.size(), 1u);
  EXPECT_EQ(rt::Form1.SVGMemo, std::vector<std::string>{"kept"});
  EXPECT_FALSE(rt::Form2.StopRequested);
  // A closed parameters window stops the preview at the next candidate.
  const int at = host.pumps + 5;
  host.on_pump = [at](int n) { if (n == at) rt::Form4.Visible = false; };
  RunPreview(source);
  EXPECT_TRUE(rt::Form2.StopRequested);
  EXPECT_EQ(rt::RecordedStrokes.size(), 1u);
}

TEST_F(Painting4Test, RetouchKeepsTheSvgLinesAndStartsFromThePatch) {
  SetRunMode(RunMode::Retouch);
  rt::Form1.SVGMemo = {"kept"};
  const Bitmap source = MakeTestPicture(100, 80);
  Bitmap src(40, 30);
  src.GetCanvas().CopyRect(Rect(0, 0, 40, 30), source, Rect(30, 20, 70, 50));
  Bitmap dst(40, 30);
  ApplyPainting4(src, dst, 2, 10, 10, 0, 5, 1, true);
  EXPECT_EQ(rt::Form1.SVGMemo, std::vector<std::string>{"kept"});
  EXPECT_TRUE(rt::RecordedStrokes.empty());
  Bitmap again(40, 30), src2(40, 30);
  src2.GetCanvas().CopyRect(Rect(0, 0, 40, 30), source, Rect(30, 20, 70, 50));
  ApplyPainting4(src2, again, 2, 10, 10, 0, 5, 1, true);
  EXPECT_TRUE(SamePixels(again, dst));
  // Without erasing and with invisible stamps the patch keeps the drawing
  // under it, not the drawing's top-left corner.
  rt::Form1.EraseBackground = false;
  rt::Form4.TrackBar3.SetPositionSilently(255);
  rt::Form1.Image2 = MakeTestPicture(100, 80, 7);
  Bitmap patch(40, 30);
  Bitmap src3 = src;
  Bitmap expected(40, 30);
  expected.GetCanvas().CopyRect(Rect(0, 0, 40, 30), rt::Form1.Image2, Rect(30, 20, 70, 50));
  ApplyPainting4(src3, patch, 2, 10, 10, 255, 5, 1, true, TPoint{30, 20});
  EXPECT_TRUE(SamePixels(patch, expected));
}

TEST_F(Painting4Test, PreviewWithoutEraseStartsFromTheCrop) {
  SetRunMode(RunMode::Preview);
  rt::Form1.EraseBackground = false;
  rt::Form4.TrackBar3.SetPositionSilently(255);
  Bitmap drawing = FlatPicture(200, 150, clBlack);
  drawing.GetCanvas().Brush().Color = RGB(0, 200, 0);
  drawing.GetCanvas().FillRect(Rect(10, 5, 200, 150));
  rt::Form1.Image2 = drawing;
  RunPreview(MakeTestPicture(200, 150));
  EXPECT_EQ(rt::Form4.PreviewResult.Pixel(0, 0), RGB(0, 200, 0));
  EXPECT_EQ(rt::Form4.PreviewResult.Pixel(70, 60), RGB(0, 200, 0));
}

// The candidates of an attempt are judged side by side with several
// threads: the pictures, the recorded strokes, the SVG lines, the generator
// and the pumps are those of one thread, at full size and in the preview,
// painting on a white page and over a drawing, run to the end and stopped.
// Flat regions give many candidates of one colour, where the pen pixels a
// candidate leaves on the trial count in a later candidate's gain; long
// strokes and many candidates give attempts large enough to be shared out.
TEST_F(Painting4Test, SameWithAnyNumberOfThreads) {
  const Bitmap flat = PictureOf(203, 151, [](int x, int y) {
    return x < 120 ? RGB(90, 140, 200) : y < 70 ? RGB(210, 180, 120) : RGB(40 + x / 50, 60, 30);
  });
  const Bitmap grain = MakeTestPicture(197, 143, 3);
  struct Case {
    int candidates;
    const Bitmap* source;
    bool preview, erase;
    int stopAt;
  };
  std::vector<Case> cases;
  for (int candidates : {8, 60})
    for (const Bitmap* source : {&flat, &grain})
      for (bool preview : {false, true})
        for (bool erase : {true, false})
          for (int stopAt : {0, 150}) cases.push_back({candidates, source, preview, erase, stopAt});
  ExpectEachCaseSameAtEveryThreadCount(cases, [&](const Case& c) {
    SetSliders(20, 150, 2, 0, c.candidates);
    SetRunMode(c.preview ? RunMode::Preview : RunMode::FullSize);
    rt::Form1.EraseBackground = c.erase;
    rt::Form1.Image2 = MakeTestPicture(c.source->Width(), c.source->Height(), 9);
    rt::Form1.SVGMemo.clear();
    rt::RecordedStrokes.clear();
    rt::Form2.StopRequested = false;
    host.pumps = 0;
    host.StopOnPump(c.stopAt);
    if (c.preview) RunPreview(*c.source);
    else RunFull(*c.source, 2);
    std::string text = HashText(c.preview ? rt::Form4.PreviewResult : rt::Form1.Image2) + " " +
                       std::to_string(rt::RandomSeed) + " " + std::to_string(host.pumps) + "\n";
    for (const std::string& line : rt::Form1.SVGMemo) text += line + "\n";
    text += StrokesText();
    return text;
  });
  host.StopOnPump(0);
}

// An attempt of many large candidates is shared out and its candidates
// summed side by side, each only as far as it may still reach the largest
// gain another had so far; smaller attempts are judged one after another,
// each only as far as it may beat the best before it. The pictures,
// strokes, SVG lines, generator, pumps and progress are those of one
// thread: at the factory values the live preview of a 220 x 220 crop and
// the full-size run, on a white page and over a drawing, run to the end and
// stopped; and strokes larger than a picture of two flat halves, whose
// candidates covering all of it gain the same (the first of them wins).
TEST_F(Painting4Test, SameWithAnyNumberOfThreadsAtTheFactoryValuesAndInTies) {
  const Bitmap photo = PictureOf(263, 241, [](int x, int y) {
    if (x < 100) return RGB(90, 140, 200);
    if (y < 90) return RGB(210 - x / 30, 180 - y / 9, 120);
    return (x / 5 + y / 3) % 4 == 0 ? RGB(60, 90, 40) : RGB(40 + x / 20, 60 + y / 30, 30 + (x * y) % 17);
  });
  const Bitmap halves = PictureOf(71, 53, [](int x, int) { return x < 35 ? RGB(200, 30, 60) : RGB(20, 90, 220); });
  struct Case {
    const Bitmap* source;
    bool preview, erase;
    int stopAt;
  };
  std::vector<Case> cases;
  for (bool preview : {true, false})
    for (bool erase : {true, false})
      for (int stopAt : {0, 3000}) cases.push_back({&photo, preview, erase, stopAt});
  for (int stopAt : {0, 200}) cases.push_back({&halves, false, true, stopAt});
  ExpectEachCaseSameAtEveryThreadCount(cases, [&](const Case& c) {
    const Bitmap& source = *c.source;
    if (c.source == &halves) SetSliders(200, 200, 2, 0, 30);
    else SetSliders(20, 80, 25, 0, 30);
    StartRun(source, c.preview, c.erase, c.stopAt);
    if (c.preview) RunPreview(source, TPoint{21, 9}, 220, 220);
    else RunFull(source, c.erase && c.source == &photo ? 7 : 1);
    return RunText(c.preview);
  });
  host.StopOnPump(0);
}

// On large pictures a shared-out attempt walks the trial through its
// candidates in bands of rows side by side, and the next attempt of a pass
// is drawn ahead while one is judged, kept where the generator is as guessed
// and no sample reads where the kept stroke changed the painting. Counting
// every picture as large gives the pictures, strokes, SVG lines, generator,
// pumps, progress and stop of the way small pictures are painted, with
// three and eight threads (one thread paints large pictures as small ones,
// and must give the same too): small strokes (most attempts drawn ahead are
// kept), the factory values (the strokes change most of a small painting,
// and most are drawn again), a white page and another drawing, full size
// and the preview, finished and stopped between the candidates of an
// attempt drawn ahead.
TEST_F(Painting4Test, DrawingAheadAndWalkingInBandsKeepTheStrokesOfPaintingInOrder) {
  const Bitmap flat = PictureOf(151, 113, [](int x, int y) {
    return x < 80 ? RGB(90, 140, 200) : y < 50 ? RGB(210, 180, 120) : RGB(40 + x / 40, 60, 30);
  });
  const Bitmap grain = MakeTestPicture(173, 129, 6);
  struct Case {
    const Bitmap* source;
    int s0, s1, s2, s4;
    bool preview, erase;
    int stopAt;
  };
  std::vector<Case> cases;
  for (const Bitmap* source : {&flat, &grain})
    for (bool preview : {false, true})
      for (bool erase : {true, false})
        for (int stopAt : {0, 5001}) {
          cases.push_back({source, 0, 6, 8, 30, preview, erase, stopAt});
          cases.push_back({source, 20, 80, 25, 30, preview, erase, stopAt});
        }
  auto run = [&](const Case& c) {
    SetSliders(c.s0, c.s1, c.s2, 0, c.s4);
    StartRun(*c.source, c.preview, c.erase, c.stopAt);
    if (c.preview) RunPreview(*c.source, TPoint{3, 2}, 147, 126);
    else RunFull(*c.source, c.erase ? 2 : 1);
    return RunText(c.preview);
  };
  std::vector<std::string> inOrder;
  {
    ThreadCountGuard one(1);
    for (const Case& c : cases) inOrder.push_back(run(c));
  }
  std::vector<std::string> large;
  {
    // Every picture large for this scope only, also when a failure ends it.
    struct EveryPictureLarge {
      EveryPictureLarge() { SetPainting4LargeFrom(0); }
      ~EveryPictureLarge() { SetPainting4LargeFrom(-1); }
    } everyPictureLarge;
    large = ExpectEachCaseSameAtEveryThreadCount(cases, run);
  }
  host.StopOnPump(0);
  ASSERT_EQ(large.size(), inOrder.size());
  for (size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(large[i], inOrder[i]) << "case " << i;
}

// The candidates' sums eight pixels at a time and pixel by pixel give the
// same pictures and strokes: flat regions (where the trial already holds a
// candidate's colour beside its rectangle and the pen pixels left by earlier
// candidates count), grain, odd sizes, the preview and full size.
TEST_F(Painting4Test, WideAndPlainSumsGiveTheSamePictures) {
  SetSliders(20, 150, 2, 0, 8);
  const Bitmap flat = PictureOf(117, 89, [](int x, int y) {
    return x < 70 ? RGB(90, 140, 200) : y < 40 ? RGB(210, 180, 120) : RGB(40 + x / 30, 60, 30);
  });
  const Bitmap grain = MakeTestPicture(163, 97, 4);
  std::vector<std::string> wide;
  for (bool w : {true, false}) {
    SetPainting4WideSums(w);
    std::vector<std::string> results;
    for (const Bitmap* source : {&flat, &grain})
      for (bool preview : {false, true}) {
        SetRunMode(preview ? RunMode::Preview : RunMode::FullSize);
        rt::RecordedStrokes.clear();
        if (preview) RunPreview(*source);
        else RunFull(*source, 1);
        std::string text = HashText(preview ? rt::Form4.PreviewResult : rt::Form1.Image2) + " " +
                           std::to_string(rt::RandomSeed) + " " + std::to_string(rt::RecordedStrokes.size());
        results.push_back(text);
      }
    if (wide.empty()) wide = results;
    EXPECT_EQ(results, wide) << (w ? "wide" : "plain");
  }
  SetPainting4WideSums(true);
}

// A candidate judged from the runs of pixels its rectangle covers, running
// sums along the rows and bounds on its colour errors wins where painting
// each candidate on the trial and reading back the pixels of its colour
// makes it win: flat regions (the trial already holds a candidate's colour
// beside its rectangle, and pen pixels stay behind), grain, strokes of a
// pixel or two and the widest, sizes swapped, painting over a drawing and
// on a white page, the preview, with one thread and several.
TEST_F(Painting4Test, JudgingFromRunsKeepsTheStrokesPaintingEachCandidateKeeps) {
  const Bitmap flat = PictureOf(93, 71, [](int x, int y) {
    return x < 50 ? RGB(90, 140, 200) : y < 30 ? RGB(210, 180, 120) : RGB(40 + x / 20, 60, 30);
  });
  const Bitmap grain = MakeTestPicture(87, 65, 5);
  struct Sliders {
    int s0, s1, s2, s4;
  };
  const Sliders table[] = {{20, 150, 2, 8}, {0, 0, 3, 6}, {0, 255, 1, 30}, {100, 20, 2, 4}};
  auto run = [&](const Bitmap& source, const Sliders& s, int mode) {
    SetSliders(s.s0, s.s1, s.s2, 0, s.s4);
    SetRunMode(mode == 2 ? RunMode::Preview : RunMode::FullSize);
    rt::Form1.EraseBackground = mode != 0;
    rt::Form1.Image2 = MakeTestPicture(source.Width(), source.Height(), 9);
    rt::Form1.SVGMemo.clear();
    rt::RecordedStrokes.clear();
    if (mode == 2) RunPreview(source);
    else RunFull(source, mode == 0 ? 1 : 2);
    std::string text = HashText(mode == 2 ? rt::Form4.PreviewResult : rt::Form1.Image2) + " " +
                       std::to_string(rt::RandomSeed) + " " + std::to_string(rt::RecordedStrokes.size());
    for (const TAngledRect& r : rt::RecordedStrokes)
      text += " " + std::to_string(r.X) + "," + std::to_string(r.Y) + "," + std::to_string(r.Color);
    return text;
  };
  for (int threads : {1, 8}) {
    SetThreadCount(threads);
    for (const Sliders& s : table)
      for (const Bitmap* source : {&flat, &grain})
        for (int mode : {0, 1, 2}) {
          SetPainting4JudgeByPainting(true);
          const std::string painted = run(*source, s, mode);
          SetPainting4JudgeByPainting(false);
          EXPECT_EQ(run(*source, s, mode), painted)
              << threads << " threads, sliders " << s.s0 << " " << s.s1 << ", mode " << mode;
        }
    // The factory values painting over another drawing at full size, where
    // the shared-out candidates' boxes often hold their colour already; by
    // the factory divisor too, where each kept stroke's copy of the stroke
    // canvas onto the trial lies beyond its box, and later candidates' boxes
    // find it there until it is copied back.
    const Bitmap larger = PictureOf(181, 133, [](int x, int y) {
      return x < 108 ? RGB(90, 140, 200) : y < 66 ? RGB(210, 180, 120) : RGB(40 + x / 50, 60, 30);
    });
    const Bitmap smaller = PictureOf(147, 111, [](int x, int y) {
      return x < 80 ? RGB(90, 140, 200) : y < 50 ? RGB(210, 180, 120) : RGB(40 + x / 40, 60, 30);
    });
    auto overDrawing = [&](const Bitmap& larger, int divisor, const Bitmap* drawing = nullptr) {
      SetSliders(20, 80, 25, 0, 30);
      SetRunMode(RunMode::FullSize);
      rt::Form1.EraseBackground = false;
      rt::Form1.Image1 = larger;
      rt::Form1.Image2 = drawing ? *drawing : MakeTestPicture(larger.Width(), larger.Height(), 9);
      rt::RecordedStrokes.clear();
      // As the full-size caller makes them: the source resampled by the divisor.
      Bitmap src(larger.Width() / divisor, larger.Height() / divisor);
      ResizeBilinear(larger, src);
      Bitmap dst = src;
      ApplyPainting4(src, dst, 20, 80, 25, 0, 30, divisor, false);
      return HashText(rt::Form1.Image2) + " " + std::to_string(rt::RandomSeed) + " " +
             std::to_string(rt::RecordedStrokes.size());
    };
    for (int divisor : {1, 7}) {
      const Bitmap& source = divisor == 1 ? larger : smaller;
      SetPainting4JudgeByPainting(true);
      const std::string painted = overDrawing(source, divisor);
      SetPainting4JudgeByPainting(false);
      EXPECT_EQ(overDrawing(source, divisor), painted) << threads << " threads, factory values, divisor " << divisor;
    }
    // Over a drawing of one flat colour, the source in wide bands of flat
    // colour, the first the drawing's: runs of one colour cross the tiles of
    // 32 x 32 the painting's and the trial's colours are noted by, and every
    // tile a run crosses holds its colour.
    const Bitmap bands = PictureOf(230, 170, [](int x, int y) {
      return x < 150 ? RGB(90, 140, 200) : y < 80 ? RGB(210, 180, 120) : RGB(40, 60, 30);
    });
    const Bitmap flatDrawing = FlatPicture(bands.Width(), bands.Height(), RGB(90, 140, 200));
    for (int divisor : {1, 3}) {
      SetPainting4JudgeByPainting(true);
      const std::string painted = overDrawing(bands, divisor, &flatDrawing);
      SetPainting4JudgeByPainting(false);
      EXPECT_EQ(overDrawing(bands, divisor, &flatDrawing), painted)
          << threads << " threads, flat drawing, divisor " << divisor;
    }
    // The live preview at the factory values, on a white page and over a
    // drawing: each change of divisor resizes the trial, which fills it with
    // its brush colour, the colour of the last candidate painted on it. Two
    // flat colours give later candidates of that colour, whose boxes then
    // hold it beside their rectangles (over the drawing, a brush left at
    // its first colour keeps other strokes).
    const Bitmap photo = PictureOf(241, 229, [](int x, int y) {
      return (x / 60 + y / 60) % 2 ? RGB(200, 40, 40) : RGB(30, 30, 160);
    });
    auto factoryPreview = [&](bool erase) {
      SetSliders(20, 80, 25, 0, 30);
      SetRunMode(RunMode::Preview);
      rt::Form1.EraseBackground = erase;
      rt::Form1.Image2 = MakeTestPicture(photo.Width(), photo.Height(), 9);
      host.pumps = 0;
      RunPreview(photo, TPoint{13, 4}, 220, 220);
      return HashText(rt::Form4.PreviewResult) + " " + std::to_string(rt::RandomSeed) + " " +
             std::to_string(host.pumps);
    };
    for (bool erase : {true, false}) {
      SetPainting4JudgeByPainting(true);
      const std::string painted = factoryPreview(erase);
      SetPainting4JudgeByPainting(false);
      EXPECT_EQ(factoryPreview(erase), painted) << threads << " threads, factory preview, erase " << erase;
    }
  }
  SetThreadCount(0);
}

// Candidates in exact ties, where a candidate summed only as far as it may
// still win must keep the stroke painting each candidate keeps, the first
// of the best: strokes of thirty pixels and more cover the whole of a 5 x 5
// picture, so every candidate covers its 25 pixels and gains what its
// colour gains. On a flat picture over a white page every candidate gains
// the same, and so do candidates of two colours a step apart, 12 pixels
// each (the 25th, in a corner no candidate samples, as near the one as the
// other); over a painting 98 off everywhere but at the centre, 170, each
// gains exactly what passes the acceptance threshold, 97 for each of the
// 25 + 1 (and its colour's errors are none, so its errors before alone are
// that); on two colours a step apart, 12 pixels below the diagonal and 13
// above, a candidate of the upper colour gains exactly one more than one of
// the lower before it (as the first two are). Judged one after another (two
// candidates an attempt) and side by side (the side-by-side sums also taken
// last first, as a busy pool may take them, so an earlier candidate meets a
// later one's equal gain as the largest so far), with one thread and eight,
// eight pixels at a time and pixel by pixel. With eight threads the 250 x
// 250 picture is judged both ways that several threads take: the trial
// walked beside the judging, and (counted as large) walked in bands after
// it; last first, the sums that wait for the walk are taken from the last
// candidate once the whole walk is done, on either path.
TEST_F(Painting4Test, TiedCandidatesKeepTheFirstOfTheBestAsPaintingEachCandidateDoes) {
  const Bitmap flat = FlatPicture(5, 5, RGB(100, 120, 140));
  const Bitmap atThreshold =
      PictureOf(5, 5, [](int x, int y) { return x == 2 && y == 2 ? RGB(122, 125, 141) : RGB(117, 122, 141); });
  const Bitmap halves = PictureOf(5, 5, [](int x, int y) {
    if (x == 0 && y == 0) return RGB(100, 120, 141);
    return y > x || (y == x && x < 3) ? RGB(100, 120, 140) : RGB(101, 121, 141);
  });
  const Bitmap steps = PictureOf(5, 5, [](int x, int y) {
    return y > x || (y == x && x < 2) ? RGB(100, 120, 140) : RGB(101, 121, 141);
  });
  struct Case {
    const char* why;
    const Bitmap* source;
    const Bitmap* painting;  // null: a white page
  };
  const Case cases[] = {
      {"equal gains", &flat, nullptr},
      {"equal gains of two colours", &halves, nullptr},
      {"gains exactly at the acceptance threshold", &flat, &atThreshold},
      {"a gain one more than the best before it", &steps, nullptr},
  };
  struct Judging {
    const char* why;
    int size, candidates;
  };
  const Judging judgings[] = {{"one after another", 30, 0}, {"side by side", 250, 30}};
  auto run = [&](const Case& c, const Judging& j) {
    SetRunMode(RunMode::FullSize);
    rt::Form1.EraseBackground = c.painting == nullptr;
    const Bitmap& painting = c.painting ? *c.painting : *c.source;
    rt::Form1.Image1 = *c.source;
    rt::Form1.Image2 = painting;
    rt::RecordedStrokes.clear();
    Bitmap src = *c.source, dst = painting;
    ApplyPainting4(src, dst, j.size, j.size, 2, 0, j.candidates, 1, false);
    return HashText(rt::Form1.Image2) + " " + std::to_string(rt::RandomSeed) + "\n" + StrokesText();
  };
  for (const Case& c : cases)
    for (const Judging& j : judgings) {
      SetPainting4JudgeByPainting(true);
      const std::string painted = run(c, j);
      SetPainting4JudgeByPainting(false);
      EXPECT_EQ(rt::RecordedStrokes.size(), 1u) << c.why << ", " << j.why << ": the first stroke leaves no gain";
      for (int threads : {1, 8})
        for (bool large : {false, true})
          for (bool wide : {true, false})
            for (bool lastFirst : {false, true}) {
              if (large && threads == 1) continue;  // one thread has no banded walk
              ThreadCountGuard count(threads);
              SetPainting4LargeFrom(large ? 0 : -1);
              SetPainting4WideSums(wide);
              SetPainting4SharedSumsLastFirst(lastFirst);
              EXPECT_EQ(run(c, j), painted) << c.why << ", " << j.why << ", " << threads << " threads, "
                                            << (large ? "banded walk, " : "") << (wide ? "wide" : "plain")
                                            << (lastFirst ? ", last first" : "");
            }
    }
  SetPainting4LargeFrom(-1);
  SetPainting4WideSums(true);
  SetPainting4SharedSumsLastFirst(false);
}

// Below the large pictures' size, with several threads, a shared-out
// attempt's trial is walked while its candidates are judged, and the
// judging reads a copy of the trial kept as the attempt before left it.
// Stripes of two colours painted over a drawing of a third give strokes
// whose pen pixels, left beside their boxes, hold the colour of a later
// attempt's candidates there: a copy that missed them kept other strokes
// (the first row). With three and eight threads the pictures and strokes
// are those of painting each candidate on one thread, over the drawing and
// on a white page, from the first divisor and from a larger one (the first
// three rows judge their attempts shared out, the trial walked beside).
TEST_F(Painting4Test, WalkingBesideTheJudgingSeesThePensOfTheAttemptBefore) {
  const Bitmap drawing = FlatPicture(160, 120, RGB(240, 230, 90));
  struct Case {
    int band, s0, s1, s2, divisor;
    bool erase;
  };
  const Case cases[] = {
      {17, 20, 80, 25, 1, false},
      {9, 10, 60, 25, 1, false},
      {31, 20, 80, 25, 2, true},
      // Strokes too small to be judged shared out: one at a time.
      {9, 0, 6, 8, 1, false},
      {31, 2, 12, 4, 2, true},
  };
  for (const Case& c : cases) {
    const Bitmap source = PictureOf(160, 120, [&](int x, int y) {
      return ((x + y / 3) / c.band) % 2 ? RGB(200, 40, 40) : RGB(30, 30, 160);
    });
    auto run = [&](int threads, bool paintEach) {
      ThreadCountGuard guard(threads);
      SetPainting4JudgeByPainting(paintEach);
      SetSliders(c.s0, c.s1, c.s2, 0, 30);
      SetRunMode(RunMode::FullSize);
      rt::Form1.EraseBackground = c.erase;
      rt::Form1.Image1 = source;
      rt::Form1.Image2 = drawing;
      rt::RecordedStrokes.clear();
      Bitmap src(source.Width() / c.divisor, source.Height() / c.divisor);
      ResizeBilinear(source, src);
      Bitmap dst = src;
      ApplyPainting4(src, dst, c.s0, c.s1, c.s2, 0, 30, c.divisor, false);
      SetPainting4JudgeByPainting(false);
      return HashText(rt::Form1.Image2) + " " + std::to_string(rt::RandomSeed) + "\n" + StrokesText();
    };
    const std::string painted = run(1, true);
    for (int threads : {3, 8})
      EXPECT_EQ(run(threads, false), painted) << "stripes of " << c.band << ", " << threads << " threads";
  }
}

TEST_F(Painting4Test, TinyPicturesRunToAFinishedPicture) {
  for (RunMode mode : {RunMode::FullSize, RunMode::Preview, RunMode::Retouch}) {
    for (int w : {1, 2, 3, 5}) {
      for (int h : {1, 2, 4}) {
        SetRunMode(mode);
        const Bitmap source = MakeTestPicture(w, h);
        rt::Form1.Image1 = source;
        rt::Form1.Image2 = source;
        rt::Form4.PreviewCropWidth = w;
        rt::Form4.PreviewCropHeight = h;
        rt::Form4.PreviewResult.SetSize(w, h);
        Bitmap src = source, dst = source;
        ApplyPainting4(src, dst, 10, 100, 25, 0, 10, mode == RunMode::Retouch ? 1 : 7, mode != RunMode::FullSize);
        EXPECT_FALSE(rt::Form2.StopRequested);
        if (mode == RunMode::Retouch) {
          EXPECT_EQ(dst.Width(), w);
        }
        if (mode == RunMode::FullSize) {
          EXPECT_EQ(rt::Form1.SVGMemo.size(), rt::RecordedStrokes.size());
        }
      }
    }
  }
}

}  // namespace
}  // namespace quill
