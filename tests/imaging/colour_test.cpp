/*
 * Checks the conversions between RGB and a hue, luminance and saturation scale of 0..240, then the
 * adjustments that rewrite whole bitmaps. Small tables pin single results with hand-worked
 * numbers, while the sweeps recompute the plain formula and compare it with the bytes the
 * adjustment wrote. The two boosts are measured against RGBToHLS and HLSToRGB, so they lean on the
 * conversion tests. Fixture tests also share global form state and a recording host: run mode,
 * stop flag and pump count must be set before the call under test, and pump counts and averages
 * are read after it.
 */
#include "imaging/colour.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "imaging/runtime.h"
#include "support/effect_fixtures.h"
#include "support/recording_host.h"
#include "support/thread_counts.h"

namespace quill {
namespace {

using namespace rt;

struct Rgb {
  int r, g, b;
};

// A picture from rows of (R, G, B) pixels.
Bitmap Picture(const std::vector<std::vector<Rgb>>& rows) {
  // The first row sets the width, so there must be at least one row, and no later row may be
  // shorter than the first.
  Bitmap bmp(static_cast<int>(rows[0].size()), static_cast<int>(rows.size()));
  for (int y = 0; y < bmp.Height(); ++y)
    for (int x = 0; x < bmp.Width(); ++x) {
      const Rgb& p = rows[static_cast<size_t>(y)][static_cast<size_t>(x)];
      bmp.SetPixel(x, y, RGB(p.r, p.g, p.b));
    }
  return bmp;
}

// Checks the channels one by one, so a failure names the channel, the position and the table row's
// reason. EXPECT lets the remaining channels still be reported.
void ExpectPixel(const Bitmap& bmp, int x, int y, Rgb want, const char* why) {
  const TColor c = bmp.Pixel(x, y);
  EXPECT_EQ(GetRValue(c), want.r) << why << " red at " << x << "," << y;
  EXPECT_EQ(GetGValue(c), want.g) << why << " green at " << x << "," << y;
  EXPECT_EQ(GetBValue(c), want.b) << why << " blue at " << x << "," << y;
}

// ---- Conversions ----

TEST(RGBToHLSTest, Table) {
  struct Case {
    Rgb in;
    int h, s, l;
    const char* why;
  };
  // The sums in the notes carry half the divisor so that the division rounds: 60255 is (200 + 50)
  // * 240 + 255 over 510, and 36125 is (200 - 50) * 240 + 125 over 250. Above L 120 the saturation
  // divisor becomes 510 - max - min, which is 60 for the pink.
  const Case cases[] = {
      {{255, 0, 0}, 0, 240, 120, "red"},
      {{0, 255, 0}, 80, 240, 120, "green"},
      {{0, 0, 255}, 160, 240, 120, "blue"},
      {{255, 255, 0}, 40, 240, 120, "yellow: red tested before green"},
      {{0, 255, 255}, 120, 240, 120, "cyan"},
      {{255, 0, 255}, 200, 240, 120, "magenta: negative hue wraps"},
      {{128, 128, 128}, 160, 0, 120, "grey: hue 160, saturation 0"},
      {{0, 0, 0}, 160, 0, 0, "black"},
      {{255, 255, 255}, 160, 0, 240, "white"},
      // L = 60255 div 510 = 118; S = 36125 div 250 = 144; H = 40 - 27.
      {{200, 100, 50}, 13, 144, 118, "dark orange, L <= 120 branch"},
      // L = 108255 div 510 = 212; S = 12030 div 60 = 200; H = 24 - 40 + 240.
      {{250, 200, 220}, 224, 200, 212, "light pink, L > 120 branch"},
      // G max: H = 80 + 40 - 13.
      {{50, 200, 150}, 107, 144, 118, "green max"},
  };
  for (const Case& c : cases) {
    // No case expects -1, so an output that was never written fails the comparison.
    int h = -1, s = -1, l = -1;
    RGBToHLS(c.in.r, c.in.g, c.in.b, h, s, l);
    EXPECT_EQ(h, c.h) << c.why;
    EXPECT_EQ(s, c.s) << c.why;
    EXPECT_EQ(l, c.l) << c.why;
  }
}

TEST(HLSToRGBTest, Table) {
  struct Case {
    int h, s, l;
    Rgb out;
    const char* why;
  };
  // The case (13, 144, 118) is what RGBToHLS gives for (200, 100, 50), yet it returns (201, 99,
  // 50). Red reads hue 13 + 80 = 93 and takes Magic2: (189 * 255 + 120) div 240 = 201. Green reads
  // hue 13 on the rising edge: 47 + (142 * 13 + 20) div 40 = 93, which scales to 99. Blue reads 13
  // - 80, wrapped to 173, and takes Magic1, which scales to 50.
  const Case cases[] = {
      {0, 240, 120, {255, 0, 0}, "red"},
      {80, 240, 120, {0, 255, 0}, "green"},
      {160, 240, 120, {0, 0, 255}, "blue"},
      {0, 0, 240, {255, 255, 255}, "white, hue 0"},
      {160, 0, 240, {255, 255, 255}, "white, hue 160"},
      {239, 0, 240, {255, 255, 255}, "white, hue 239"},
      {0, 0, 120, {127, 127, 127}, "grey: 120 * 255 div 240, no rounding term"},
      {200, 0, 120, {127, 127, 127}, "grey ignores the hue"},
      {0, 0, 0, {0, 0, 0}, "black"},
      // Magic2 = 45432 div 240 = 189, Magic1 = 47.
      {13, 144, 118, {201, 99, 50}, "L <= 120 magic"},
      // Magic2 = 287 - 20250 div 240 = 203, Magic1 = 41.
      {13, 165, 122, {216, 100, 44}, "L > 120 magic"},
      {240, 240, 120, {255, 0, 0}, "hue 240 is hue 0"},
  };
  for (const Case& c : cases) {
    int r = -1, g = -1, b = -1;
    HLSToRGB(c.h, c.s, c.l, r, g, b);
    EXPECT_EQ(r, c.out.r) << c.why;
    EXPECT_EQ(g, c.out.g) << c.why;
    EXPECT_EQ(b, c.out.b) << c.why;
  }
}

TEST(HueToRGBTest, WrapsOnceAndPicksTheSegment) {
  // Magic2 240, Magic1 0: the channel follows the hue's segment.
  EXPECT_EQ(HueToRGB(-80, 240, 0), HueToRGB(160, 240, 0));
  // A hue above 240 loses one full turn: 300 - 240 = 60. The line before adds one: -80 + 240 =
  // 160.
  EXPECT_EQ(HueToRGB(300, 240, 0), HueToRGB(60, 240, 0));
  EXPECT_EQ(HueToRGB(20, 240, 0), 128);  // (240 * 20 + 20) div 40 = 120 -> (120 * 255 + 120) div 240
  EXPECT_EQ(HueToRGB(60, 240, 0), 255);
  // The falling edge from 120 to 160 mirrors the rising one: (240 * (160 - 140) + 20) div 40 =
  // 120, the same step value as for hue 20.
  EXPECT_EQ(HueToRGB(140, 240, 0), 128);
  EXPECT_EQ(HueToRGB(200, 240, 0), 0);
}

TEST(HLSRoundTripTest, EveryColourComesBackWithinFiveLevels) {
  // The 0..240 scale has fewer levels than 0..255, so a round trip can move a
  // channel; over all 16.7 million colours it never moves one by more than 5,
  // and greys and the primaries come back exactly.
  int worst = 0;
  for (int r = 0; r < 256; ++r)
    for (int g = 0; g < 256; ++g)
      for (int b = 0; b < 256; ++b) {
        // Left unset on purpose of speed or not, these are pure outputs: both conversions must
        // assign all three on every path.
        int h, s, l, r2, g2, b2;
        RGBToHLS(r, g, b, h, s, l);
        // ASSERT leaves the test at the first value off the scale, before HLSToRGB is given a hue,
        // saturation or luminance outside its range.
        ASSERT_TRUE(h >= 0 && h <= 240 && s >= 0 && s <= 240 && l >= 0 && l <= 240);
        HLSToRGB(h, s, l, r2, g2, b2);
        // Keeps just the largest error of a single channel, so the sweep ends in one check instead
        // of millions.
        worst = std::max({worst, std::abs(r2 - r), std::abs(g2 - g), std::abs(b2 - b)});
      }
  EXPECT_LE(worst, 5);
  for (Rgb c : {Rgb{255, 0, 0}, Rgb{0, 255, 0}, Rgb{0, 0, 255}, Rgb{0, 0, 0}, Rgb{255, 255, 255}}) {
    int h, s, l, r, g, b;
    RGBToHLS(c.r, c.g, c.b, h, s, l);
    HLSToRGB(h, s, l, r, g, b);
    EXPECT_EQ(r, c.r);
    EXPECT_EQ(g, c.g);
    EXPECT_EQ(b, c.b);
  }
}

// These two functions take luminance before saturation, while RGBToHLS and HLSToRGB take
// saturation first. All the arguments are plain integers, so a swap compiles without complaint;
// pure red has L 120 and S 240, which tells the two orders apart.
TEST(PlatformConversionTest, WordsInHueLuminanceSaturationOrder) {
  uint16_t h = 1, l = 1, s = 1;
  ColorRGBToHLS(RGB(255, 0, 0), h, l, s);
  EXPECT_EQ(h, 0);
  EXPECT_EQ(l, 120);
  EXPECT_EQ(s, 240);
  ColorRGBToHLS(RGB(128, 128, 128), h, l, s);
  EXPECT_EQ(h, 160);
  EXPECT_EQ(l, 120);
  EXPECT_EQ(s, 0);
  EXPECT_EQ(ColorHLSToRGB(0, 120, 240), RGB(255, 0, 0));
  // Luminance 240 with saturation 0 is white at any hue. Read in the other order it would be
  // luminance 0, hence black.
  EXPECT_EQ(ColorHLSToRGB(80, 240, 0), clWhite);
  EXPECT_EQ(ColorHLSToRGB(13, 118, 144), RGB(201, 99, 50));
}

// ---- Point adjustments ----

class AdjustTest : public ::testing::Test {
 protected:
  // Declared before the host, so it is constructed first and destroyed last. GoogleTest builds a
  // new fixture object for each test.
  test::RuntimeFixtureGuard guard;
  // Counts the pumps, can raise a stop at a chosen pump, and calls on_pump, if set, during a pump.
  test::RecordingHost host;
};

TEST_F(AdjustTest, InvertBitmap) {
  // The channels and pixels all differ, so swapped channels, rows or columns would show up as well
  // as a wrong 255 - c.
  Bitmap bmp = Picture({{{0, 1, 2}, {255, 128, 127}}, {{10, 20, 30}, {200, 100, 50}}});
  InvertBitmap(bmp);
  ExpectPixel(bmp, 0, 0, {255, 254, 253}, "invert");
  ExpectPixel(bmp, 1, 0, {0, 127, 128}, "invert");
  ExpectPixel(bmp, 0, 1, {245, 235, 225}, "invert");
  ExpectPixel(bmp, 1, 1, {55, 155, 205}, "invert");
}

TEST_F(AdjustTest, SaturationTable) {
  // The pixel (200, 100, 50) has the grey mean M = 350 div 3 = 116.
  struct Case {
    int percent;
    Rgb out;
    const char* why;
  };
  // Each channel moves by a percentage of its distance from the mean: c + ((c - M) * percent) div
  // 100, clamped to 0..255. At 100 the red becomes 200 + 84 = 284, cut to 255, and the blue 50 -
  // 66 = -16, cut to 0.
  const Case cases[] = {
      {0, {200, 100, 50}, "0 changes nothing"},
      {50, {242, 92, 17}, "200 + 4200 div 100, 100 - 800 div 100, 50 - 3300 div 100"},
      {33, {227, 95, 29}, "33 * -16 = -528 div 100 = -5: truncation toward zero"},
      {100, {255, 84, 0}, "clamped at both ends"},
      {-100, {116, 116, 116}, "-100 gives the grey mean"},
      {-50, {158, 108, 83}, "halfway to grey"},
  };
  for (const Case& c : cases) {
    Bitmap bmp = Picture({{{200, 100, 50}, {116, 116, 116}}, {{0, 0, 0}, {255, 255, 255}}});
    AdjustSaturation(bmp, c.percent);
    ExpectPixel(bmp, 0, 0, c.out, c.why);
    // For a grey c - M is 0, so no percentage can move it; this also shows that the mean is taken
    // for each pixel and not for the picture.
    ExpectPixel(bmp, 1, 0, {116, 116, 116}, "a grey stays");
    ExpectPixel(bmp, 0, 1, {0, 0, 0}, "black stays");
    ExpectPixel(bmp, 1, 1, {255, 255, 255}, "white stays");
  }
}

TEST_F(AdjustTest, SaturationPumpsPerRowAndStopsAfterTheRowOfTheStop) {
  test::SetRunMode(test::RunMode::FullSize);
  // Stays untouched as the reference for rows that a stopped run must not reach, so the runs work
  // on copies.
  const Bitmap original = test::MakeTestPicture(7, 20);
  Bitmap full = original;
  AdjustSaturation(full, 60);
  EXPECT_EQ(host.pumps, 20);

  // The full run left the count at 20; the stop below is meant for the 11th pump of the next run.
  host.pumps = 0;
  host.StopOnPump(11);  // the pump after row 10
  Bitmap stopped = original;
  AdjustSaturation(stopped, 60);
  // No pump follows the one that raised the stop.
  EXPECT_EQ(host.pumps, 11);
  for (int y = 0; y < 20; ++y) {
    // Pumps count from 1 and rows from 0, so pump 11 follows row 10: rows 0 to 10 must match the
    // full run, and 11 to 19 the original.
    const Bitmap& want = y <= 10 ? full : original;
    for (int x = 0; x < 7; ++x) EXPECT_EQ(stopped.Pixel(x, y), want.Pixel(x, y)) << "row " << y;
  }
}

TEST_F(AdjustTest, SaturationInThePreviewDoesNotPumpButStillStops) {
  test::SetRunMode(test::RunMode::Preview);
  const Bitmap original = test::MakeTestPicture(5, 4);
  Bitmap bmp = original;
  Form2.StopRequested = true;  // a stop already pending: only row 0 gets done
  // At -100 all channels fall to the pixel's mean, so a finished row can be recognised by its
  // equal channels. The stop is looked at after a row, not before it, which is why row 0 is still
  // done.
  AdjustSaturation(bmp, -100);
  EXPECT_EQ(host.pumps, 0);
  for (int x = 0; x < 5; ++x) {
    const TColor c = bmp.Pixel(x, 0);
    EXPECT_TRUE(GetRValue(c) == GetGValue(c) && GetGValue(c) == GetBValue(c));
    EXPECT_EQ(bmp.Pixel(x, 1), original.Pixel(x, 1));
  }
}

// Large pictures are adjusted on the pool: the picture, the pumps and the
// picture each pump finds are those of one row after another with any
// number of threads; also stopped at a pump, with the parameters window
// shown (no pumps) or shown by a pump half way, and with a stop already
// pending.
TEST_F(AdjustTest, SaturationSameWithAnyNumberOfThreads) {
  struct Case {
    int w, h, percent;
    bool parametersShown;
    // Pump numbers count from 1; 0 means that no pump raises the stop or shows the window.
    int stopAt, showAt;
    bool stopPending;
  };
  const Case cases[] = {
      {331, 207, 60, false, 0, 0, false},   {263, 251, -100, false, 0, 0, false},
      {331, 207, 150, false, 57, 0, false}, {331, 207, 40, false, 0, 30, false},
      {263, 251, 25, true, 0, 0, false},    {331, 207, 80, true, 0, 0, true},
      {331, 207, 80, false, 0, 0, true},
  };
  test::ExpectEachCaseSameAtEveryThreadCount(cases, [&](const Case& c) {
    // The lambda runs again for each thread count, and an earlier run may have left a stop
    // requested or Form4 visible. Mode, stop flag and pump count are therefore set anew before
    // each run.
    test::SetRunMode(c.parametersShown ? test::RunMode::Preview : test::RunMode::FullSize);
    Form2.StopRequested = c.stopPending;
    host.pumps = 0;
    host.StopOnPump(c.stopAt);
    Bitmap bmp = test::MakeTestPicture(c.w, c.h, 5);
    std::vector<uint64_t> found;
    host.on_pump = [&](int n) {
      // Hashing inside the pump catches rows written too early: a pool that had already finished
      // later rows would give the right final picture but a different hash here.
      found.push_back(test::PixelHash(bmp));
      if (n == c.showAt) Form4.Visible = true;
    };
    AdjustSaturation(bmp, c.percent);
    // The callback holds references to bmp and found, which die when this lambda returns, so it
    // must be removed first.
    host.on_pump = nullptr;
    found.push_back(test::PixelHash(bmp));
    found.push_back(static_cast<uint64_t>(host.pumps));
    return found;
  });
  // Clears the stop that the last case may have left armed.
  host.StopOnPump(0);
}

TEST_F(AdjustTest, ContrastTable) {
  struct Case {
    int pivot, percent, in, out;
    const char* why;
  };
  // The formula is c + ((c - pivot) * percent) div 100, clamped. In the last row 1 * 1000000000
  // div 100 gives 10000000, cut to 255; the same product for channel value 255 would no longer fit
  // in 32 bits.
  const Case cases[] = {
      {128, 100, 0, 0, "clamped at 0"},
      {128, 100, 64, 0, "64 - 64"},
      {128, 100, 192, 255, "192 + 64 clamped"},
      {128, 100, 128, 128, "the pivot stays"},
      {100, 50, 50, 25, "50 - 2500 div 100"},
      {100, 50, 99, 99, "-50 div 100 = 0: truncation toward zero"},
      {100, 50, 101, 101, "50 div 100 = 0"},
      {100, -100, 30, 100, "-100 flattens to the pivot"},
      {0, 1000000000, 1, 255, "a huge percent does not overflow"},
  };
  for (const Case& c : cases) {
    Bitmap bmp = test::FlatPicture(3, 3, RGB(c.in, c.in, c.in));
    AdjustContrast(bmp, c.pivot, c.percent);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 3; ++x) ExpectPixel(bmp, x, y, {c.out, c.out, c.out}, c.why);
  }
}

TEST_F(AdjustTest, BrightnessTable) {
  struct Case {
    int percent, in, out;
    const char* why;
  };
  // A positive percent takes its share of the room left up to 255, a negative one its share of the
  // value itself, so 100 and -100 reach white and black from any start. Beyond 100 the result
  // overshoots: 10 + (250 * 245) div 100 = 622, cut to 255.
  const Case cases[] = {
      {100, 0, 255, "100 makes white"},   {100, 77, 255, "100 makes white"},
      {-100, 255, 0, "-100 makes black"}, {-100, 77, 0, "-100 makes black"},
      {50, 100, 177, "100 + 7750 div 100"}, {-30, 100, 70, "100 - 3000 div 100"},
      {-30, 7, 5, "-210 div 100 = -2"},   {0, 99, 99, "0 changes nothing"},
      {250, 10, 255, "clamped"},
  };
  for (const Case& c : cases) {
    Bitmap bmp = test::FlatPicture(2, 2, RGB(c.in, c.in, c.in));
    AdjustBrightness(bmp, c.percent);
    ExpectPixel(bmp, 1, 1, {c.out, c.out, c.out}, c.why);
  }
}

// Every channel value under every pivot and percent the sliders give (and a
// few beyond), against the formulas themselves; 257 pixels also exercise the
// bytes left over after the wide steps.
TEST_F(AdjustTest, ContrastAndBrightnessMatchTheirFormulasEverywhere) {
  Bitmap ramp(257, 1);
  // Red runs up, green runs down, and blue steps by 7, which is odd and so also visits all 256
  // values. The row holds 257 * 3 = 771 bytes, three more than a multiple of 16.
  for (int x = 0; x < 257; ++x) ramp.SetPixel(x, 0, RGB(x & 255, 255 - (x & 255), (x * 7) & 255));
  // Takes the unclamped formula and clamps it here. The mapping is the same for all channels, so
  // bytes are compared without regard to colour, and the first mismatch ends the check to keep one
  // bad setting from flooding the log.
  auto expectMapped = [&](const Bitmap& got, const std::function<int(int)>& f, const std::string& what) {
    const uint8_t* in = ramp.ScanLine(0);
    const uint8_t* out = got.ScanLine(0);
    for (int i = 0; i < 257 * 3; ++i) {
      const int v = std::min(255, std::max(0, f(in[i])));
      if (out[i] != v) {
        // The conversion to int makes the stream print numbers; a uint8_t would come out as a
        // character.
        ADD_FAILURE() << what << ": " << int{in[i]} << " gave " << int{out[i]} << ", not " << v;
        return;
      }
    }
  };
  std::vector<int> percents;
  for (int p = -100; p <= 100; ++p) percents.push_back(p);
  for (int p : {-250, -172, -171, 101, 150, 171, 172, 1000}) percents.push_back(p);
  for (int percent : percents) {
    // With pivots -20 and 300 the difference c - pivot has the same sign for all channel values,
    // so the whole ramp is pushed one way.
    for (int pivot : {0, 1, 64, 127, 128, 200, 254, 255, -20, 300}) {
      Bitmap bmp = ramp;
      AdjustContrast(bmp, pivot, percent);
      expectMapped(bmp, [&](int c) { return c + ((c - pivot) * percent) / 100; },
                   "contrast " + std::to_string(pivot) + "/" + std::to_string(percent));
    }
    Bitmap bmp = ramp;
    AdjustBrightness(bmp, percent);
    // Percent 0 falls into the second branch and adds 0.
    expectMapped(bmp, [&](int c) { return percent > 0 ? c + (percent * (255 - c)) / 100 : c + (percent * c) / 100; },
                 "brightness " + std::to_string(percent));
  }
}

TEST_F(AdjustTest, ContrastOnShortRunsOfBytes) {
  // Runs shorter than, equal to and just over one wide step, in place.
  for (size_t n : {size_t{0}, size_t{1}, size_t{15}, size_t{16}, size_t{17}, size_t{30}, size_t{33}}) {
    // For n = 0 the vector's data pointer may be null, so the function must not touch it when the
    // length is 0.
    std::vector<uint8_t> bytes(n);
    for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>(i * 37 + 11);
    std::vector<uint8_t> want = bytes;
    // The plain formula with pivot 140 and 75 percent serves as reference. The third byte is 2 *
    // 37 + 11 = 85 and becomes 85 + (-55 * 75) div 100 = 85 - 41 = 44.
    for (uint8_t& c : want) c = static_cast<uint8_t>(std::min(255, std::max(0, c + ((c - 140) * 75) / 100)));
    AdjustContrastBytes(bytes.data(), n, 140, 75);
    EXPECT_EQ(bytes, want) << n;
  }
}

TEST_F(AdjustTest, BrightnessMakesThePicture24Bit) {
  Bitmap bmp(3, 2, PixelFormat::pf32bit);
  bmp.Fill(RGB(100, 100, 100));
  AdjustBrightness(bmp, 50);
  // The format change stays with the caller's bitmap, so code that walks its rows afterwards must
  // step three bytes per pixel, not four.
  EXPECT_EQ(bmp.Format(), PixelFormat::pf24bit);
  ExpectPixel(bmp, 2, 1, {177, 177, 177}, "after the conversion");
}

// The means come back through three fields of Form1 rather than a return value, so they must be
// read before the next call replaces them.
TEST_F(AdjustTest, AverageColour) {
  ComputeAverageColour(test::FlatPicture(3, 3, RGB(10, 20, 30)));
  EXPECT_EQ(Form1.AverageRed, 10);
  EXPECT_EQ(Form1.AverageGreen, 20);
  EXPECT_EQ(Form1.AverageBlue, 30);

  // Sums 3, 6 and 1019 over 4 pixels: the division truncates.
  ComputeAverageColour(Picture({{{0, 0, 255}, {1, 2, 255}}, {{1, 2, 255}, {1, 2, 254}}}));
  // 3 div 4 = 0, 6 div 4 = 1 and 1019 div 4 = 254; rounding would have given 1, 2 and 255.
  EXPECT_EQ(Form1.AverageRed, 0);
  EXPECT_EQ(Form1.AverageGreen, 1);
  EXPECT_EQ(Form1.AverageBlue, 254);

  ComputeAverageColour(test::FlatPicture(1, 1, RGB(7, 8, 9)));
  EXPECT_EQ(Form1.AverageRed, 7);
  EXPECT_EQ(Form1.AverageBlue, 9);
}

TEST_F(AdjustTest, AverageColourOfAnEmptyPictureKeepsTheLastMean) {
  // Dividing by a zero pixel count would crash: the fields stay as they were.
  ComputeAverageColour(Bitmap());
  // Nothing in this test sets 116, 149 and 69: it relies on Form1 holding them when the test
  // starts, whichever test ran before.
  EXPECT_EQ(Form1.AverageRed, 116);
  EXPECT_EQ(Form1.AverageGreen, 149);
  EXPECT_EQ(Form1.AverageBlue, 69);
  // Rows without any width also make a pixel count of zero, so testing the height alone would not
  // be enough.
  ComputeAverageColour(Bitmap(0, 5));
  EXPECT_EQ(Form1.AverageRed, 116);
}

TEST_F(AdjustTest, BoostSaturationLightnessTable) {
  struct Case {
    Rgb in, out;
    const char* why;
  };
  // The gain shrinks as the value grows: (255 - 144) div 7 + 100 = 115 for S 144, and (255 - 118)
  // div 28 + 100 = 104 for L 118. Red ends with S 240 and L 124, so Magic2 is 240 and Magic1 is 8,
  // which gives 255 and (8 * 255 + 120) div 240 = 9.
  const Case cases[] = {
      {{5, 5, 5}, {5, 5, 5}, "grey of luminance 5: nothing boosted, 5 * 255 div 240"},
      {{128, 128, 128}, {131, 131, 131}, "grey L 120 -> 124, 124 * 255 div 240"},
      // H 13, S 144 -> 144 * 115 div 100 = 165, L 118 -> 118 * 104 div 100 = 122.
      {{200, 100, 50}, {216, 100, 44}, "mid saturation"},
      // S 240 -> 244 capped at 240, L 120 -> 124.
      {{255, 0, 0}, {255, 9, 9}, "full saturation is capped"},
  };
  Bitmap src(static_cast<int>(std::size(cases)), 1);
  for (size_t i = 0; i < std::size(cases); ++i)
    src.SetPixel(static_cast<int>(i), 0, RGB(cases[i].in.r, cases[i].in.g, cases[i].in.b));
  Bitmap dst(src.Width() + 1, 2, PixelFormat::pf24bit);  // larger: only the overlap is written
  BoostSaturationLightness(src, dst, 0, 0, 0, 0, 0);
  for (size_t i = 0; i < std::size(cases); ++i) ExpectPixel(dst, static_cast<int>(i), 0, cases[i].out, cases[i].why);
  // A new bitmap starts out white, so white here means that the pixel was not written.
  ExpectPixel(dst, src.Width(), 0, {255, 255, 255}, "outside Src stays");
  ExpectPixel(dst, 0, 1, {255, 255, 255}, "outside Src stays");

  // With source and destination the same, each pixel must be read in full before it is written.
  // From here on src holds results, not inputs.
  BoostSaturationLightness(src, src, 0, 0, 0, 0, 0);  // in place gives the same
  for (size_t i = 0; i < std::size(cases); ++i) ExpectPixel(src, static_cast<int>(i), 0, cases[i].out, "in place");
}

TEST_F(AdjustTest, VibranceTable) {
  struct Case {
    int amount;
    Rgb in, out;
    const char* why;
  };
  // The saturation gain is weighted by (120 - |S - 120|) / 120, which peaks at S 120 and fades to
  // nothing at 0 and 240. S 144 has the weight 96 / 120 = 0.8. The lightness factor does not
  // depend on Amount, hence the change in the last row.
  const Case cases[] = {
      // H 13: F 55; S 144 * (96 / 120 * 0.55 + 1) = 207.36 -> 207; L 118 -> 102 * 118 div 100 = 120.
      {55, {200, 100, 50}, {238, 89, 17}, "outside the green band"},
      // H 107: F = 55 * 3 div 5 = 33; S 144 * 1.264 = 182.016 -> 182; L -> 120.
      {55, {50, 200, 150}, {31, 224, 162}, "green-to-cyan band gets three fifths"},
      // H 93, F 60: S 50 * (50 / 120 * 0.6 + 1) = 62.5 exactly -> 62 (half to even); L 43 -> 44.
      {100, {36, 55, 42}, {35, 58, 43}, "a tie rounds to even"},
      {55, {10, 10, 10}, {9, 9, 9}, "S 0, L 9: only the integer round trip"},
      {55, {0, 0, 0}, {0, 0, 0}, "black"},
      {0, {200, 100, 50}, {204, 101, 51}, "Amount 0: only the lightness lift, L 118 -> 120"},
  };
  for (const Case& c : cases) {
    Bitmap src = test::FlatPicture(2, 2, RGB(c.in.r, c.in.g, c.in.b));
    Bitmap dst(2, 2);
    ApplyVibrance(src, dst, c.amount);
    ExpectPixel(dst, 1, 1, c.out, c.why);
    ApplyVibrance(src, src, c.amount);
    ExpectPixel(src, 0, 1, c.out, c.why);
  }
}

TEST_F(AdjustTest, VibranceOfLowSaturationAndDarkPixelsIsTheRoundTrip) {
  // S <= 5 and L <= 10: the pixel only goes through RGBToHLS and HLSToRGB.
  for (int v = 0; v <= 10; ++v) {
    int h, s, l, r, g, b;
    RGBToHLS(v, v, v, h, s, l);
    // Guards the premise of the test: the brightest input, 10, gives L = (20 * 240 + 255) div 510
    // = 9, still below the point where the lightness lift begins.
    ASSERT_LE(l, 10);
    HLSToRGB(h, s, l, r, g, b);
    Bitmap bmp = test::FlatPicture(1, 1, RGB(v, v, v));
    ApplyVibrance(bmp, bmp, 55);
    ExpectPixel(bmp, 0, 0, {r, g, b}, "dark grey");
  }
}

// The pixel loops convert through reciprocal and boost tables; over every
// colour they must give exactly what the plain conversions and formulas give.
TEST_F(AdjustTest, BoostsMatchThePlainConversionsForEveryColour) {
  // 4096 * 4096 is 2^24, so each 24-bit colour appears exactly once.
  Bitmap all(4096, 4096);
  for (int y = 0; y < 4096; ++y) {
    uint8_t* p = all.ScanLine(y);
    for (int x = 0; x < 4096; ++x, p += 3) {
      const int i = y * 4096 + x;
      // Rows store blue, green, red, which is why the conversions further down are called with
      // s[2], s[1], s[0].
      p[0] = static_cast<uint8_t>(i & 255);
      p[1] = static_cast<uint8_t>((i >> 8) & 255);
      p[2] = static_cast<uint8_t>(i >> 16);
    }
  }
  Bitmap boosted(4096, 4096), vivid(4096, 4096);
  BoostSaturationLightness(all, boosted, 0, 0, 0, 0, 0);
  ApplyVibrance(all, vivid, 55);
  int mismatches = 0;
  // Mismatches are counted rather than reported one by one, and no new row is begun once five are
  // found.
  for (int y = 0; y < 4096 && mismatches < 5; ++y) {
    const uint8_t* s = all.ScanLine(y);
    const uint8_t* b = boosted.ScanLine(y);
    const uint8_t* v = vivid.ScanLine(y);
    for (int x = 0; x < 4096; ++x, s += 3, b += 3, v += 3) {
      int h, sa, l, r, g, bl;
      RGBToHLS(s[2], s[1], s[0], h, sa, l);
      // The integer divisions must stay in this order: the inner quotient is truncated before it
      // is added to 100 and multiplied, and folding the steps together would change some results.
      const int bs = sa > 10 ? std::min(240, sa * ((255 - sa) / 7 + 100) / 100) : sa;
      const int bl2 = l > 10 ? std::min(240, l * ((255 - l) / 28 + 100) / 100) : l;
      HLSToRGB(h, bs, bl2, r, g, bl);
      if (b[2] != r || b[1] != g || b[0] != bl) ++mismatches;
      int vs = sa;
      if (sa > 5) {
        const int f = (h >= 81 && h <= 139) ? 55 * 3 / 5 : 55;
        // nearbyint rounds ties to even in the default rounding mode, so 62.5 becomes 62.
        // Rearranging the floating-point steps could push a value near a tie to the other side.
        vs = std::min(240, static_cast<int>(std::nearbyint(sa * ((120 - std::abs(sa - 120)) / 120.0 * f / 100.0 + 1))));
      }
      const int vl = l > 10 ? std::min(240, ((255 - l) / 50 + 100) * l / 100) : l;
      HLSToRGB(h, vs, vl, r, g, bl);
      if (v[2] != r || v[1] != g || v[0] != bl) ++mismatches;
    }
  }
  EXPECT_EQ(mismatches, 0);
}

TEST_F(AdjustTest, VibranceWithExtremeAmountsMatchesThePlainConversions) {
  // Large pictures go through (max, min) tables unless a new saturation
  // leaves the scale (strongly negative amounts): both ways must agree with
  // the plain conversions, bytes taken as stored.
  Bitmap src(512, 512);
  for (int y = 0; y < 512; ++y)
    for (int x = 0; x < 512; ++x) {
      // The pixel index times 64 plus x mod 64 samples one colour from each block of 64, running
      // from 0 to 2^24 - 1, so the small picture still spans the whole colour range.
      const uint32_t i = static_cast<uint32_t>(y * 512 + x) * 64u + static_cast<uint32_t>(x % 64);
      src.SetPixel(x, y, RGB(static_cast<int>(i >> 16) & 255, static_cast<int>(i >> 8) & 255, static_cast<int>(i) & 255));
    }
  // At S 120 the factor for -300 is 1 - 3 = -2, so the new saturation is -240. For -100 it goes no
  // lower than 0, and for 300 it reaches 480, which is capped at 240.
  for (int amount : {-300, -100, 300}) {
    Bitmap dst(512, 512);
    ApplyVibrance(src, dst, amount);
    int mismatches = 0;
    for (int y = 0; y < 512; ++y) {
      const uint8_t* s = src.ScanLine(y);
      const uint8_t* v = dst.ScanLine(y);
      for (int x = 0; x < 512; ++x, s += 3, v += 3) {
        int h, sa, l, r, g, b;
        RGBToHLS(s[2], s[1], s[0], h, sa, l);
        int vs = sa;
        if (sa > 5) {
          const int f = (h >= 81 && h <= 139) ? amount * 3 / 5 : amount;
          // Capped at the top only: a negative saturation goes on into HLSToRGB as it is.
          vs = std::min(240, static_cast<int>(std::nearbyint(sa * ((120 - std::abs(sa - 120)) / 120.0 * f / 100.0 + 1))));
        }
        const int vl = l > 10 ? std::min(240, ((255 - l) / 50 + 100) * l / 100) : l;
        HLSToRGB(h, vs, vl, r, g, b);
        // Negative saturations can push channels outside 0..255, so the reference is cut to its
        // low eight bits, as a stored byte would be.
        if (v[2] != static_cast<uint8_t>(r) || v[1] != static_cast<uint8_t>(g) || v[0] != static_cast<uint8_t>(b))
          ++mismatches;
      }
    }
    EXPECT_EQ(mismatches, 0) << amount;
  }
}

TEST_F(AdjustTest, EmptyAndOnePixelPicturesAreSafe) {
  for (int size : {0, 1}) {
    Bitmap a(size, size);
    InvertBitmap(a);
    AdjustSaturation(a, 50);
    AdjustContrast(a, 128, 50);
    AdjustBrightness(a, 50);
    BoostSaturationLightness(a, a, 0, 0, 0, 0, 0);
    ApplyVibrance(a, a, 55);
    // A zero-sized picture is passed once as destination and once as source; the overlap is empty
    // either way.
    Bitmap empty;
    ApplyVibrance(a, empty, 55);
    BoostSaturationLightness(empty, a, 0, 0, 0, 0, 0);
    EXPECT_EQ(a.Width(), size);
  }
}

}  // namespace
}  // namespace quill
