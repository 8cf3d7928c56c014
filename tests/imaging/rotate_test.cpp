#include "imaging/rotate.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "imaging/progress.h"
#include "imaging/runtime.h"
#include "support/recording_host.h"

namespace quill {
namespace {

using namespace rt;

// Records the percentage label at every status change, so a test sees each
// progress report a rotation makes.
class ProgressRecordingHost : public test::RecordingHost {
 public:
  void StatusChanged() override {
    RecordingHost::StatusChanged();
    captions.push_back(Form1.Label3.Visible ? Form1.Label3.Caption : "");
  }
  std::vector<std::string> captions;
};

class RotateTest : public ::testing::Test {
 protected:
  test::RuntimeFixtureGuard guard;
  ProgressRecordingHost host;
  int64_t budget = PixelBudget();
  ~RotateTest() override { SetPixelBudget(budget); }
};

// A picture whose pixels are letters: pixel (x, y) of row string y has red
// = the letter; '.' stands for white.
Bitmap Letters(const std::vector<std::string>& rows, PixelFormat f = PixelFormat::pf24bit) {
  Bitmap b(static_cast<int>(rows[0].size()), static_cast<int>(rows.size()), f);
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) {
      const char c = rows[static_cast<size_t>(y)][static_cast<size_t>(x)];
      b.SetPixel(x, y, c == '.' ? clWhite : RGB(c, 7, 9));
    }
  return b;
}

std::vector<std::string> AsLetters(const Bitmap& b) {
  std::vector<std::string> rows;
  for (int y = 0; y < b.Height(); ++y) {
    std::string r;
    for (int x = 0; x < b.Width(); ++x) {
      const TColor c = b.Pixel(x, y);
      r += c == clWhite ? '.' : (GetGValue(c) == 7 ? static_cast<char>(GetRValue(c)) : '?');
    }
    rows.push_back(r);
  }
  return rows;
}

using Rows = std::vector<std::string>;

Bitmap Solid(int w, int h, TColor c, PixelFormat f = PixelFormat::pf24bit) {
  Bitmap b(w, h, f);
  b.Fill(c);
  return b;
}

// ---- Quarter turns ----

TEST_F(RotateTest, QuarterTurnsOfTwoByThreeLandEveryPixel) {
  const Bitmap src = Letters({"AB", "CD", "EF"});
  const Rows right = {"ECA", "FDB"};
  const Rows left = {"BDF", "ACE"};

  Bitmap d;
  Rotate90Copy(1, src, d);
  EXPECT_EQ(AsLetters(d), right);
  Rotate90Copy(7, src, d);  // any direction of 1 or more is a right turn
  EXPECT_EQ(AsLetters(d), right);
  Rotate90Copy(0, src, d);
  EXPECT_EQ(AsLetters(d), left);
  Rotate90Copy(-3, src, d);
  EXPECT_EQ(AsLetters(d), left);

  Bitmap in = src;
  Rotate90InPlace(in, 90);
  EXPECT_EQ(AsLetters(in), right);
  in = src;
  Rotate90InPlace(in, 270);  // anything but 90 is a left turn
  EXPECT_EQ(AsLetters(in), left);
  in = src;
  Rotate90InPlace(in, -90);
  EXPECT_EQ(AsLetters(in), left);
}

TEST_F(RotateTest, QuarterTurnsThereAndBackGiveThePictureBack) {
  const Bitmap src = test::MakeTestPicture(37, 22);
  Bitmap a, b;
  Rotate90Copy(0, src, a);
  Rotate90Copy(1, a, b);
  EXPECT_TRUE(test::SamePixels(b, src));

  Bitmap in = src;
  Rotate90InPlace(in, 90);
  EXPECT_EQ(in.Width(), 22);
  EXPECT_EQ(in.Height(), 37);
  Rotate90InPlace(in, 270);
  EXPECT_TRUE(test::SamePixels(in, src));

  // A turn into the picture itself works on a copy.
  Bitmap self = src;
  Rotate90Copy(1, self, self);
  Rotate90Copy(0, self, self);
  EXPECT_TRUE(test::SamePixels(self, src));
}

TEST_F(RotateTest, QuarterTurnFormats) {
  // The in-place turn keeps a 32-bit brush with its alpha; the copying turn
  // always gives a 24-bit picture.
  Bitmap brush(2, 1, PixelFormat::pf32bit);
  brush.ScanLine(0)[3] = 10;
  brush.ScanLine(0)[7] = 200;
  Bitmap in = brush;
  Rotate90InPlace(in, 90);
  ASSERT_EQ(in.Format(), PixelFormat::pf32bit);
  EXPECT_EQ(in.Alpha(0, 0), 10);
  EXPECT_EQ(in.Alpha(0, 1), 200);

  Bitmap d(5, 5, PixelFormat::pf32bit);
  Rotate90Copy(1, brush, d);
  EXPECT_EQ(d.Format(), PixelFormat::pf24bit);
  EXPECT_EQ(d.Width(), 1);
  EXPECT_EQ(d.Height(), 2);
}

// ---- The nearest-neighbour family ----

TEST_F(RotateTest, NinetyDegreesThroughTheGeneralRuleAgreesWithTheQuarterTurnOnEvenSizes) {
  for (auto [w, h] : {std::pair{2, 2}, {4, 2}, {2, 6}, {10, 8}, {64, 30}}) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    const Bitmap src = test::MakeTestPicture(w, h, 3);
    Bitmap right, left, d;
    Rotate90Copy(1, src, right);
    Rotate90Copy(0, src, left);
    RotateWithProgress(src, d, 90);
    EXPECT_TRUE(test::SamePixels(d, right));
    RotateWithProgress(src, d, -90);
    EXPECT_TRUE(test::SamePixels(d, left));
    RotateBitmapAlpha(src, d, 90);
    d.SetPixelFormat(PixelFormat::pf24bit);
    EXPECT_TRUE(test::SamePixels(d, right));
    Bitmap self = src;  // a turn into the picture itself works on a copy
    RotateWithProgress(self, self, 90);
    EXPECT_TRUE(test::SamePixels(self, right));
    if (w == h) {  // the checked turn keeps the source's size
      d = Bitmap();
      RotateBitmapChecked(src, d, 90);
      EXPECT_TRUE(test::SamePixels(d, right));
    }
  }
}

TEST_F(RotateTest, ZeroDegreesCopiesEveryPictureUnchanged) {
  for (auto [w, h] : {std::pair{1, 1}, {3, 3}, {5, 2}, {16, 9}}) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    const Bitmap src = test::MakeTestPicture(w, h, 5);
    Bitmap d;
    RotateWithProgress(src, d, 0);
    EXPECT_TRUE(test::SamePixels(d, src));
    d = Bitmap();
    RotateBitmapChecked(src, d, 0);
    EXPECT_TRUE(test::SamePixels(d, src));
  }
}

// The rule turns about the point (W div 2, H div 2) in doubled coordinates,
// which on an odd side is the top-left corner of the middle pixel, not its
// centre: odd pictures come out one pixel off, with the far row or column
// white and the source's last row or column lost.
TEST_F(RotateTest, CornerRulesOnOddSizes) {
  const Bitmap src = Letters({"ABC", "DEF", "GHI"});
  struct Case {
    int degrees;
    Rows expected;
  } cases[] = {
      {90, {"DA.", "EB.", "FC."}},   // A one column short of the top-right corner
      {-90, {"BEH", "ADG", "..."}},  // A on the left, one row above the bottom
      {180, {"ED.", "BA.", "..."}},
      {0, {"ABC", "DEF", "GHI"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.degrees);
    Bitmap d;
    RotateWithProgress(src, d, c.degrees);
    EXPECT_EQ(AsLetters(d), c.expected);
  }
  // One odd side is enough: a 4 x 3 picture keeps its even side exact.
  Bitmap d;
  RotateWithProgress(Letters({"ABCD", "EFGH", "IJKL"}), d, 90);
  EXPECT_EQ(AsLetters(d), (Rows{"JFB", "KGC", "LHD", "..."}));
  // A single pixel turned a quarter falls outside itself.
  RotateWithProgress(Letters({"A"}), d, 90);
  EXPECT_EQ(AsLetters(d), (Rows{"."}));
}

TEST_F(RotateTest, OutputSizesOfATwoHundredByHundredPicture) {
  const Bitmap src = test::MakeTestPicture(200, 100);
  struct Case {
    int degrees;
    int nw, nh;        // nearest-neighbour bounding box
    int fw, fh;        // fixed-point rotation
    int pw, ph;        // blit rotation with enlargement
    int cw, ch;        // checked rotation
  } cases[] = {
      // 30 degrees: |Round(-50)| + |Round(173.2)|, |Round(-100)| + |Round(86.6)|; the
      // fixed-point sine of -30 degrees truncates to -32767, one short of a half.
      {30, 223, 187, 223, 186, 223, 187, 223, 187},
      {45, 212, 212, 212, 212, 212, 212, 200, 100},
      {90, 100, 200, 100, 200, 100, 200, 200, 100},
      {-30, 223, 187, 223, 186, 223, 187, 200, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.degrees);
    Bitmap d;
    RotateWithProgress(src, d, c.degrees);
    EXPECT_EQ(d.Width(), c.nw);
    EXPECT_EQ(d.Height(), c.nh);
    RotateBitmapAlpha(src, d, c.degrees);
    EXPECT_EQ(d.Width(), c.nw);
    EXPECT_EQ(d.Height(), c.nh);
    Bitmap chk;
    RotateBitmapChecked(src, chk, c.degrees);
    EXPECT_EQ(chk.Width(), c.cw);
    EXPECT_EQ(chk.Height(), c.ch);
    Bitmap s = src;
    RotateBitmapFixed(s, d, c.degrees, clWhite);
    EXPECT_EQ(d.Width(), c.fw);
    EXPECT_EQ(d.Height(), c.fh);
    Bitmap p = src;
    RotateBitmapPlgBlt(p, static_cast<float>(c.degrees), true, clWhite);
    EXPECT_EQ(p.Width(), c.pw);
    EXPECT_EQ(p.Height(), c.ph);
    p = src;
    RotateBitmapPlgBlt(p, static_cast<float>(c.degrees), false, clWhite);
    EXPECT_EQ(p.Width(), 200);
    EXPECT_EQ(p.Height(), 100);
  }
  // The checked turn of a square by +30 grows it; by -30 it keeps the size.
  Bitmap d;
  RotateBitmapChecked(test::MakeTestPicture(100, 100), d, 30);
  EXPECT_EQ(d.Width(), 137);
  EXPECT_EQ(d.Height(), 137);
  RotateBitmapChecked(test::MakeTestPicture(100, 100), d, -30);
  EXPECT_EQ(d.Width(), 100);
  EXPECT_EQ(d.Height(), 100);
}

TEST_F(RotateTest, BackColourInTheCorners) {
  const TColor dark = RGB(10, 20, 30), back = RGB(200, 100, 50);
  const Bitmap src = Solid(60, 40, dark);
  auto corners = [](const Bitmap& b) {
    return std::vector<TColor>{b.Pixel(0, 0), b.Pixel(b.Width() - 1, 0), b.Pixel(0, b.Height() - 1),
                               b.Pixel(b.Width() - 1, b.Height() - 1)};
  };
  const std::vector<TColor> white(4, clWhite), backs(4, back);
  for (int degrees : {30, -30, 45}) {
    SCOPED_TRACE(degrees);
    Bitmap d;
    RotateWithProgress(src, d, degrees);
    EXPECT_EQ(corners(d), white);
    EXPECT_EQ(d.Pixel(d.Width() / 2, d.Height() / 2), dark);

    Bitmap chk;
    RotateBitmapChecked(src, chk, degrees);
    EXPECT_EQ(corners(chk), white);
    // The checked turn keeps a 32-bit destination's format, white and opaque
    // outside; the turn with progress always makes its destination 24-bit.
    Bitmap chk32(1, 1, PixelFormat::pf32bit);
    RotateBitmapChecked(src, chk32, degrees);
    ASSERT_EQ(chk32.Format(), PixelFormat::pf32bit);
    EXPECT_EQ(corners(chk32), white);
    EXPECT_EQ(chk32.Alpha(0, 0), 255);
    Bitmap wp32(1, 1, PixelFormat::pf32bit);
    RotateWithProgress(src, wp32, degrees);
    EXPECT_EQ(wp32.Format(), PixelFormat::pf24bit);

    RotateBitmapAlpha(src, d, degrees);
    for (auto [x, y] : {std::pair{0, 0}, {d.Width() - 1, d.Height() - 1}}) {
      const uint8_t* p = d.ScanLine(y) + x * 4;
      EXPECT_EQ(p[0] | p[1] | p[2] | p[3], 0) << "transparent outside";
    }
    EXPECT_EQ(d.Alpha(d.Width() / 2, d.Height() / 2), 255);

    Bitmap s = src;
    RotateBitmapFixed(s, d, degrees, back);
    EXPECT_EQ(corners(d), backs);
    EXPECT_EQ(d.Pixel(d.Width() / 2, d.Height() / 2), dark);

    Bitmap p = src;
    RotateBitmapPlgBlt(p, static_cast<float>(degrees), true, back);
    EXPECT_EQ(corners(p), backs);
    EXPECT_EQ(p.Pixel(p.Width() / 2, p.Height() / 2), dark);
    p = src;
    RotateBitmapPlgBlt(p, static_cast<float>(degrees), false, back);
    EXPECT_EQ(corners(p), backs);
  }
}

TEST_F(RotateTest, AlphaTurnKeepsTheBrushAlpha) {
  Bitmap brush(20, 10, PixelFormat::pf32bit);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 20; ++x) brush.ScanLine(y)[x * 4 + 3] = static_cast<uint8_t>(x * 10 + 5);
  Bitmap d;
  RotateBitmapAlpha(brush, d, 90);
  ASSERT_EQ(d.Format(), PixelFormat::pf32bit);
  // A right turn: source column c becomes destination row c.
  for (int c = 0; c < 20; ++c) EXPECT_EQ(d.Alpha(3, c), c * 10 + 5);
}

// ---- Progress, pumping and the stop flag ----

TEST_F(RotateTest, RotateWithProgressReportsPassOneForwardAndPassThreeBack) {
  const Bitmap src = test::MakeTestPicture(200, 150);
  Form1.Busy = true;
  Bitmap d;
  ShowProgress(0, 1, 1, 3);  // a run under way, as in the effects that call it
  host.captions.clear();
  RotateWithProgress(src, d, 1);
  ASSERT_FALSE(host.captions.empty());
  for (const std::string& c : host.captions) {
    const int p = CaptionNumber(c.substr(0, c.size() - 1));
    EXPECT_LE(p, 34) << c;  // within the first third
  }
  host.captions.clear();
  RotateWithProgress(src, d, -5);
  ASSERT_FALSE(host.captions.empty());
  for (const std::string& c : host.captions) {
    const int p = CaptionNumber(c.substr(0, c.size() - 1));
    EXPECT_GE(p, 66) << c;
    EXPECT_LE(p, (95 + 200) / 3) << c;  // at most 95 % of the last pass
  }
  EXPECT_EQ(host.pumps, 2 * ((d.Height() - 1) / 50 + 1));

  // With the parameters window visible it pumps but reports nothing.
  Form4.Visible = true;
  host.captions.clear();
  RotateWithProgress(src, d, 1);
  EXPECT_TRUE(host.captions.empty());
}

TEST_F(RotateTest, RotateWithProgressStopsAtTheNextRowAndKeepsTheLowerRows) {
  const Bitmap src = Solid(30, 120, clBlack);
  Bitmap d;
  host.StopOnPump(2);  // pumps come at rows 100 and 50
  RotateWithProgress(src, d, 0);
  ASSERT_EQ(d.Height(), 120);
  EXPECT_EQ(d.Pixel(0, 119), clBlack);
  EXPECT_EQ(d.Pixel(29, 51), clBlack);
  EXPECT_EQ(d.Pixel(0, 50), clWhite);  // not done: white from the resizing
  EXPECT_EQ(d.Pixel(0, 0), clWhite);
  EXPECT_EQ(host.pumps, 2);
}

TEST_F(RotateTest, CheckedTurnReportsProgressOnlyForPlusAndMinusThirty) {
  const Bitmap src = test::MakeTestPicture(120, 160);
  Form1.Busy = true;
  ShowProgress(0, 1, 1, 3);
  struct Case {
    int degrees;
    int min_percent, max_percent;  // -1: no report at all
  } cases[] = {
      {30, 0, 34},    // pass 1 of 3
      {-30, 66, 100}, // pass 3 of 3; its last report ends the run
      {18, -1, -1},   // the brush copies' angles turn silently
      {72, -1, -1},
      {90, -1, -1},
      {330, -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.degrees);
    host.captions.clear();
    host.pumps = 0;
    Bitmap d;
    RotateBitmapChecked(src, d, c.degrees);
    EXPECT_GT(host.pumps, 0);  // it pumps while the parameters window is hidden
    if (c.min_percent < 0) {
      EXPECT_TRUE(host.captions.empty());
      continue;
    }
    ASSERT_FALSE(host.captions.empty());
    for (const std::string& cap : host.captions) {
      if (cap.empty()) continue;  // the status face again
      const int p = CaptionNumber(cap.substr(0, cap.size() - 1));
      EXPECT_GE(p, c.min_percent) << cap;
      EXPECT_LE(p, c.max_percent) << cap;
    }
  }
  // In the live preview it neither pumps nor reports.
  Form4.Visible = true;
  host.captions.clear();
  host.pumps = 0;
  Bitmap d;
  RotateBitmapChecked(src, d, 30);
  EXPECT_EQ(host.pumps, 0);
  EXPECT_TRUE(host.captions.empty());
  EXPECT_FALSE(Form2.StopRequested);
}

TEST_F(RotateTest, CheckedTurnReturnsAtOnceWhenStopped) {
  const Bitmap src = Solid(40, 40, clBlack);
  Form2.StopRequested = true;
  Bitmap d;
  RotateBitmapChecked(src, d, 10);
  ASSERT_EQ(d.Width(), 40);
  EXPECT_EQ(d.Pixel(20, 39), clWhite);  // not even the bottom row was done
  EXPECT_TRUE(Form2.StopRequested);
  EXPECT_TRUE(host.messages.empty());
}

// Brushes are turned in the middle of effects: these turns must not pump,
// report progress, obey or touch the stop flag.
TEST_F(RotateTest, BrushTurnsAreSilent) {
  Form1.Busy = true;
  const Bitmap brush = Solid(120, 80, RGB(1, 2, 3), PixelFormat::pf32bit);
  for (bool stop : {false, true}) {
    SCOPED_TRACE(stop);
    Form2.StopRequested = stop;
    // Turned to the end: every row but the outermost tips holds brush.
    auto every_row_holds_brush = [](const Bitmap& b) {
      for (int y = 1; y < b.Height() - 1; ++y) {
        bool found = false;
        for (int x = 0; x < b.Width() && !found; ++x) found = b.Pixel(x, y) == RGB(1, 2, 3);
        if (!found) return false;
      }
      return true;
    };
    Bitmap d;
    RotateBitmapAlpha(brush, d, 33);
    EXPECT_TRUE(every_row_holds_brush(d));
    Bitmap s = brush;
    RotateBitmapFixed(s, d, 33.0, clBlack);
    EXPECT_TRUE(every_row_holds_brush(d));
    Bitmap p = brush;
    RotateBitmapPlgBlt(p, 33.0f, true, clBlack);
    EXPECT_TRUE(every_row_holds_brush(p));
    EXPECT_EQ(Form2.StopRequested, stop);
  }
  EXPECT_EQ(host.pumps, 0);
  EXPECT_EQ(host.status_changes, 0);
  EXPECT_FALSE(Form2.BatchCancelled);
}

// ---- The error path ----

TEST_F(RotateTest, CheckedTurnTooLargeForMemoryStopsWithAMessage) {
  const Bitmap src = test::MakeTestPicture(100, 100);
  Form1.Busy = true;
  ShowProgress(0, 10, 1, 3);
  ASSERT_TRUE(Form1.ProgressBar1.Visible);
  Form1.Image2Visible = false;
  Bitmap d = Solid(7, 5, clGreen);
  SetPixelBudget(100 * 100);  // the source fits, its 137 x 137 box does not

  RotateBitmapChecked(src, d, 30);

  EXPECT_EQ(host.messages, std::vector<std::string>{kNotEnoughMemoryMsg});
  EXPECT_TRUE(Form2.StopRequested);
  EXPECT_TRUE(Form2.BatchCancelled);
  EXPECT_TRUE(Form1.Image2Visible);
  EXPECT_FALSE(Form1.ProgressBar1.Visible) << "status bar restored";
  EXPECT_TRUE(Form1.Label1.Visible);
  // Nothing was allocated: the destination is as it was.
  EXPECT_TRUE(test::SamePixels(d, Solid(7, 5, clGreen)));

  // -30 keeps the source's size, which fits: no error.
  Form2.StopRequested = false;
  host.messages.clear();
  RotateBitmapChecked(src, d, -30);
  EXPECT_TRUE(host.messages.empty());
  EXPECT_EQ(d.Width(), 100);
}

TEST_F(RotateTest, OtherTurnsTooLargeForMemoryThrowAndLeaveTheirBitmaps) {
  const Bitmap src = test::MakeTestPicture(100, 100);
  SetPixelBudget(100 * 100);
  Bitmap d = Solid(7, 5, clGreen);
  EXPECT_THROW(RotateWithProgress(src, d, 30), OutOfMemoryError);
  EXPECT_THROW(RotateBitmapAlpha(src, d, 30), OutOfMemoryError);
  Bitmap s = src;
  EXPECT_THROW(RotateBitmapFixed(s, d, 30.0, clWhite), OutOfMemoryError);
  EXPECT_TRUE(test::SamePixels(d, Solid(7, 5, clGreen)));
  Bitmap p = src;
  EXPECT_THROW(RotateBitmapPlgBlt(p, 30.0f, true, clWhite), OutOfMemoryError);
  EXPECT_TRUE(test::SamePixels(p, src));
  EXPECT_TRUE(host.messages.empty());
  EXPECT_FALSE(Form2.StopRequested);
}

// ---- Fixed-point rotation ----

TEST_F(RotateTest, FixedRotationTurnsAnticlockwiseAndCopiesStraightTurnsExactly) {
  for (auto [w, h] : {std::pair{1, 1}, {3, 3}, {4, 3}, {6, 4}, {7, 5}}) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    const Bitmap src = test::MakeTestPicture(w, h, 9);
    Bitmap left, right, half;
    Rotate90Copy(0, src, left);
    Rotate90Copy(1, src, right);
    Rotate90Copy(1, right, half);
    struct Case {
      double degrees;
      const Bitmap* expected;
    } cases[] = {{0, &src}, {90, &left}, {-90, &right}, {180, &half}, {450, &left}, {-270, &left}};
    for (const Case& c : cases) {
      SCOPED_TRACE(c.degrees);
      Bitmap s = src, d;
      RotateBitmapFixed(s, d, c.degrees, clBlack);
      EXPECT_EQ(s.Format(), PixelFormat::pf32bit) << "the source is left 32-bit";
      d.SetPixelFormat(PixelFormat::pf24bit);
      EXPECT_TRUE(test::SamePixels(d, *c.expected));
    }
  }
}

TEST_F(RotateTest, FixedRotationSizesDoNotWrapBeyondSixteenBits) {
  const Bitmap src = Solid(40000, 2, RGB(5, 6, 7));
  Bitmap s = src, d;
  RotateBitmapFixed(s, d, 0.0, clWhite);
  EXPECT_EQ(d.Width(), 40000);
  EXPECT_EQ(d.Height(), 2);
  EXPECT_EQ(d.Pixel(39999, 1), RGB(5, 6, 7));
}

// ---- Parallelogram blit ----

TEST_F(RotateTest, PlgBltMapsTheSourceRectangleOntoTheParallelogram) {
  const Bitmap src = Letters({"AB", "CD"});
  Bitmap d = Letters({"....", "....", "...."});
  // Upper-left at (3, 0), upper-right at (3, 2), lower-left at (1, 0): a
  // right turn placed in the right-hand part of the destination.
  const TPoint turn[3] = {Point(3, 0), Point(3, 2), Point(1, 0)};
  PlgBlt(d, turn, src, 0, 0, 2, 2);
  EXPECT_EQ(AsLetters(d), (Rows{".CA.", ".DB.", "...."}));

  // A mirrored parallelogram, and a source sub-rectangle.
  d = Letters({"....", "...."});
  const TPoint mirror[3] = {Point(4, 0), Point(2, 0), Point(4, 1)};
  PlgBlt(d, mirror, Letters({"xAB", "xCD"}), 1, 0, 2, 1);
  EXPECT_EQ(AsLetters(d), (Rows{"..BA", "...."}));

  // A degenerate parallelogram draws nothing.
  const TPoint flat[3] = {Point(0, 0), Point(4, 0), Point(8, 0)};
  PlgBlt(d, flat, src, 0, 0, 2, 2);
  EXPECT_EQ(AsLetters(d), (Rows{"..BA", "...."}));
}

// The blit looks only at the run of each row's columns that lies inside the
// parallelogram; every pixel must still come out as the plain rule gives it
// pixel by pixel (written out here): turns of every kind, mirrors, shears,
// slivers, parallelograms reaching off the destination, source rectangles
// reaching off the source, and every pair of formats.
TEST_F(RotateTest, PlgBltGivesEachPixelItsCentresSourcePixel) {
  auto plain = [](Bitmap& d, const TPoint (&P)[3], const Bitmap& s, int xs, int ys, int w, int h) {
    const double ax = (P[1].X - P[0].X) / static_cast<double>(w), ay = (P[1].Y - P[0].Y) / static_cast<double>(w);
    const double bx = (P[2].X - P[0].X) / static_cast<double>(h), by = (P[2].Y - P[0].Y) / static_cast<double>(h);
    const double det = ax * by - bx * ay;
    if (det == 0.0) return;
    const double ux = by / det, uy = -bx / det, vx = -ay / det, vy = ax / det;
    const int db = d.BytesPerPixel(), sb = s.BytesPerPixel();
    for (int Y = 0; Y < d.Height(); ++Y)
      for (int X = 0; X < d.Width(); ++X) {
        const double dx = X + 0.5 - P[0].X, dy = Y + 0.5 - P[0].Y;
        const double u = ux * dx + uy * dy, v = vx * dx + vy * dy;
        if (!(u >= 0.0 && u < w && v >= 0.0 && v < h)) continue;
        const int sx = xs + static_cast<int>(u), sy = ys + static_cast<int>(v);
        if (sx < 0 || sx >= s.Width() || sy < 0 || sy >= s.Height()) continue;
        const uint8_t* from = s.ScanLine(sy) + static_cast<size_t>(sx) * sb;
        uint8_t* to = d.ScanLine(Y) + static_cast<size_t>(X) * db;
        for (int c = 0; c < 3; ++c) to[c] = from[c];
        if (db == 4) to[3] = sb == 4 ? from[3] : 255;
      }
  };
  struct Case {
    TPoint p[3];
    int xs, ys, w, h;
  };
  const Case cases[] = {
      {{Point(20, 3), Point(52, 25), Point(3, 40)}, 0, 0, 37, 29},      // a turn
      {{Point(30, 30), Point(2, 11), Point(45, 4)}, 0, 0, 37, 29},      // turned over half way
      {{Point(5, 5), Point(55, 5), Point(5, 50)}, 0, 0, 37, 29},        // enlarged, square on
      {{Point(50, 2), Point(8, 2), Point(50, 41)}, 0, 0, 37, 29},       // mirrored
      {{Point(4, 4), Point(40, 4), Point(31, 44)}, 0, 0, 37, 29},       // sheared
      {{Point(0, 0), Point(57, 47), Point(1, 2)}, 0, 0, 37, 29},        // a sliver along the diagonal
      {{Point(-15, 10), Point(30, -20), Point(20, 70)}, 0, 0, 37, 29},  // off every edge
      {{Point(10, 8), Point(40, 20), Point(2, 35)}, 5, 3, 20, 19},      // an inner source rectangle
      {{Point(10, 8), Point(40, 20), Point(2, 35)}, -6, 20, 30, 25},    // reaching off the source
      {{Point(44, 30), Point(44, 30), Point(10, 10)}, 0, 0, 37, 29},    // degenerate
  };
  const Bitmap source = test::MakeTestPicture(37, 29, 5);
  for (PixelFormat sf : {PixelFormat::pf32bit, PixelFormat::pf24bit})
    for (PixelFormat df : {PixelFormat::pf32bit, PixelFormat::pf24bit}) {
      Bitmap src = source;
      src.SetPixelFormat(sf);
      if (sf == PixelFormat::pf32bit)
        for (int y = 0; y < src.Height(); ++y)
          for (int x = 0; x < src.Width(); ++x) src.ScanLine(y)[x * 4 + 3] = static_cast<uint8_t>(x * 7 + y);
      for (const Case& c : cases) {
        Bitmap d = test::MakeTestPicture(57, 47, 9);
        d.SetPixelFormat(df);
        Bitmap want = d;
        plain(want, c.p, src, c.xs, c.ys, c.w, c.h);
        PlgBlt(d, c.p, src, c.xs, c.ys, c.w, c.h);
        EXPECT_TRUE(test::SamePixels(d, want))
            << (sf == PixelFormat::pf32bit ? 32 : 24) << " -> " << (df == PixelFormat::pf32bit ? 32 : 24)
            << " bits, corner " << c.p[0].X << "," << c.p[0].Y << " source " << c.xs << "," << c.ys;
      }
    }
}

TEST_F(RotateTest, PlgBltRotationTurnsClockwiseAndKeepsTheFormat) {
  for (auto [w, h] : {std::pair{2, 2}, {3, 3}, {5, 2}, {40, 26}}) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    const Bitmap src = test::MakeTestPicture(w, h, 11);
    Bitmap right, left, same;
    Rotate90Copy(1, src, right);
    Rotate90Copy(0, src, left);
    Bitmap p = src;
    RotateBitmapPlgBlt(p, 90.0f, true, clWhite);
    EXPECT_TRUE(test::SamePixels(p, right));
    p = src;
    RotateBitmapPlgBlt(p, -90.0f, true, clWhite);
    EXPECT_TRUE(test::SamePixels(p, left));
    p = src;
    RotateBitmapPlgBlt(p, 0.0f, false, clWhite);
    EXPECT_TRUE(test::SamePixels(p, src));
  }
  // A 32-bit brush stays 32-bit; black and clNone leave the uncovered area
  // transparent (all four bytes 0).
  for (TColor back : {clBlack, clNone}) {
    Bitmap brush = Solid(30, 10, RGB(9, 9, 9), PixelFormat::pf32bit);
    brush.CanvasSettings().Brush.Color = clRed;
    RotateBitmapPlgBlt(brush, 30.0f, true, back);
    ASSERT_EQ(brush.Format(), PixelFormat::pf32bit);
    EXPECT_EQ(brush.CanvasSettings().Brush.Color, clRed) << "the canvas settings stay";
    const uint8_t* corner = brush.ScanLine(0);
    EXPECT_EQ(corner[0] | corner[1] | corner[2] | corner[3], 0);
    EXPECT_EQ(brush.Alpha(brush.Width() / 2, brush.Height() / 2), 255);
  }
}

// ---- The start-up self-test ----

// The self-test card is 200 x 200; its turned copies are larger.
constexpr int64_t kCheckCardPixels = 200 * 200;

TEST_F(RotateTest, SelfTestAgreesFromTheStartUpSeedOnEveryRun) {
  // Our blit and the fixed-point rotation agree on the test card, so brushes
  // are turned by the blit. 100 probes make 200 draws from seed 0.
  uint32_t after = 0;
  for (int i = 0; i < 200; ++i) after = after * 134775813u + 1u;
  for (int run = 0; run < 2; ++run) {
    RandomSeed = 0;
    EXPECT_TRUE(CheckPlgBltRotation());
    EXPECT_EQ(RandomSeed, after);
  }
  EXPECT_EQ(host.pumps, 2);

  // Without memory for the turned card the blit is not trusted.
  SetPixelBudget(kCheckCardPixels);
  EXPECT_FALSE(CheckPlgBltRotation());
  SetPixelBudget(budget);

  // Start-up stores the answer, leaves the same generator state each time,
  // and sends its pump to no window.
  for (int run = 0; run < 2; ++run) {
    ResetRuntimeState();
    host.pumps = 0;
    InitialiseRuntime();
    EXPECT_TRUE(Form1.PlgBltRotationOK);
    EXPECT_EQ(RandomSeed, after);
    EXPECT_EQ(host.pumps, 0);
  }
}

}  // namespace
}  // namespace quill
