// The built-in frame pictures keep what the frame renderers and the frame
// preview rely on: their sizes, a pure white window that holds the four
// probe points, a dark inner edge where the window search stops (also after
// a JPEG round trip), a corner the preview's search finds, and mid tones in
// the pictures the coloured frames shift.
#include "imaging/builtin_frames.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "effects/frames/frame_renderers.h"
#include "imaging/canvas.h"
#include "imaging/codecs.h"
#include "imaging/runtime.h"
#include "support/recording_host.h"

namespace quill {
namespace {

struct Expected {
  const char* name;
  int width, height;
  bool shifted;  // used by a coloured frame number
};

const Expected kMouldings[] = {
    {"Form5.Frame1", 1500, 1125, true},   {"Form5.Frame2", 1500, 1125, true},
    {"Form5.Frame3", 1500, 1125, false},  {"Form5.Frame4", 1500, 1125, false},
    {"Form5.Frame5", 1500, 1125, false},  {"Form5.Frame6", 2551, 1945, true},
    {"Form5.Frame7", 892, 600, true},     {"Form5.Frame8", 799, 598, true},
    {"Form5.Frame9", 799, 598, false},    {"Form5.Frame10", 1800, 1453, false},
    {"Form5.Frame11", 1796, 1496, false}, {"Form5.frame12", 1800, 1475, false},
    {"Form5.frame13", 1800, 1514, false}, {"Form5.frame14", 1800, 1466, false},
};

int Blue(const Bitmap& b, int x, int y) { return GetBValue(b.Pixel(x, y)); }

bool Light(const Bitmap& b, int x, int y) { return IsLightPixel(b.ScanLine(y) + x * 3); }

// The frame preview's corner search on the picture stretched over 700 x 700
// of a 200 x 200 view: the first pixel that is not light walking up column
// 180 and left along row 180. -1 when the walk starts on a dark pixel or
// finds none.
int CornerSearch(const Bitmap& picture, bool column) {
  Bitmap view(200, 200);
  view.GetCanvas().StretchDraw(Rect(0, 0, 700, 700), picture);
  if (!Light(view, 199, 199)) return -1;
  for (int i = 199; i >= 0; --i)
    if (!(column ? Light(view, 180, i) : Light(view, i, 180))) return i;
  return -1;
}

TEST(BuiltinFramesTest, MouldingsKeepTheirWindowProperties) {
  test::RuntimeFixtureGuard guard;
  const auto& pictures = BuiltinFramePictures();
  ASSERT_EQ(pictures.size(), std::size(kMouldings) + 1);
  for (size_t i = 0; i < std::size(kMouldings); ++i) {
    const Expected& e = kMouldings[i];
    ASSERT_EQ(std::string(pictures[i].Name), e.name);
    const Bitmap p = pictures[i].Make();
    SCOPED_TRACE(e.name);
    ASSERT_EQ(p.Width(), e.width);
    ASSERT_EQ(p.Height(), e.height);
    ASSERT_EQ(p.Format(), PixelFormat::pf24bit);
    const int W = p.Width(), H = p.Height(), cx = W / 2, cy = H / 2;

    // Every border is found, and is narrower than a quarter of its side.
    const FrameWindow w = FindFrameWindow(p);
    EXPECT_GT(w.L, 0);
    EXPECT_GT(w.T, 0);
    EXPECT_GT(w.R, 0);
    EXPECT_GT(w.B, 0);
    EXPECT_LT(w.L, W / 4);
    EXPECT_LT(w.R + 2, W / 4);
    EXPECT_LT(w.T, H / 4);
    EXPECT_LT(w.B + 2, H / 4);
    // The search stops on the moulding's dark inner edge.
    EXPECT_LT(Blue(p, w.L - 1, cy), 200);
    EXPECT_LT(Blue(p, W - w.R - 2, cy), 200);
    EXPECT_LT(Blue(p, cx, w.T - 1), 200);
    EXPECT_LT(Blue(p, cx, H - w.B - 2), 200);
    // The whole window is pure white.
    int notWhite = 0;
    for (int y = w.T; y < H - w.B - 2; ++y)
      for (int x = w.L; x < W - w.R - 2; ++x) notWhite += p.Pixel(x, y) != clWhite;
    EXPECT_EQ(notWhite, 0);

    // After a JPEG round trip the window is found within two pixels.
    std::vector<uint8_t> jpeg;
    ASSERT_TRUE(EncodeJpeg(p, 95, jpeg, nullptr));
    Bitmap back;
    ASSERT_TRUE(DecodeJpeg(jpeg.data(), jpeg.size(), back, nullptr));
    const FrameWindow j = FindFrameWindow(back);
    EXPECT_NEAR(j.L, w.L, 2);
    EXPECT_NEAR(j.R, w.R, 2);
    EXPECT_NEAR(j.T, w.T, 2);
    EXPECT_NEAR(j.B, w.B, 2);

    // The frame preview finds the moulding's inner corner in its view.
    const int n = CornerSearch(p, true), c = CornerSearch(p, false);
    EXPECT_GT(n, 0);
    EXPECT_GT(c, 0);

    // The pictures the coloured frames shift are mid-toned: every channel
    // of the moulding has room to move either way.
    if (e.shifted) {
      double sum[3] = {0, 0, 0};
      int64_t count = 0;
      for (int y = 0; y < H; y += 3)
        for (int x = 0; x < W; x += 3) {
          if (x >= w.L && x < W - w.R - 2 && y >= w.T && y < H - w.B - 2) continue;
          const TColor c = p.Pixel(x, y);
          sum[0] += GetRValue(c);
          sum[1] += GetGValue(c);
          sum[2] += GetBValue(c);
          ++count;
        }
      for (double s : sum) {
        EXPECT_GT(s / count, 60.0);
        EXPECT_LT(s / count, 190.0);
      }
    }
  }
}

TEST(BuiltinFramesTest, TransparentFrameIsAPrintBorderAroundAClearWindow) {
  const Bitmap f = MakeTransparentFrame();
  ASSERT_EQ(f.Width(), 1500);
  ASSERT_EQ(f.Height(), 1516);
  ASSERT_EQ(f.Format(), PixelFormat::pf32bit);
  const FrameWindow w = FindCustomFrameWindow(f, true);
  EXPECT_GT(w.L, 50);
  EXPECT_LT(w.R, 1450);
  EXPECT_GT(w.T, 50);
  EXPECT_LT(w.B, 1466);
  // The window (one pixel in from each side the search found) is fully
  // transparent; the border pixel the search stopped on opaque and
  // light; the shadow beyond the print only partly covering.
  int covered = 0;
  for (int y = w.T + 2; y < w.B - 1; ++y)
    for (int x = w.L + 2; x < w.R - 1; ++x) covered += f.Alpha(x, y) != 0;
  EXPECT_EQ(covered, 0);
  EXPECT_EQ(f.Alpha(w.L + 1, 758), 255);
  EXPECT_GT(GetRValue(f.Pixel(w.L + 1, 758)), 220);
  EXPECT_LT(f.Alpha(1495, 1510), 255);
  EXPECT_LT(f.Alpha(2, 2), 255);
}

TEST(BuiltinFramesTest, PicturesAreTheSameOnEveryPainting) {
  const Bitmap a = MakeFrame8(), b = MakeFrame8();
  EXPECT_TRUE(test::SamePixels(a, b));
  EXPECT_TRUE(test::SamePixels(BuiltinTransparentFrame(), MakeTransparentFrame()));
}

TEST(BuiltinFramesTest, NumbersSelectTheirPicturesOnFirstUse) {
  test::RuntimeFixtureGuard guard;
  rt::Form5.Frame7 = Bitmap();
  EXPECT_TRUE(rt::Form5.Frame7.Empty());
  const Bitmap& seven = RealisticFramePicture(7);
  EXPECT_EQ(&seven, &rt::Form5.Frame7);
  EXPECT_EQ(seven.Width(), 892);
  EXPECT_EQ(&ColoredFramePicture(5), &rt::Form5.Frame7);
  // The pictures stay painted across a reset of the run-time state.
  rt::ResetRuntimeState();
  EXPECT_EQ(rt::Form5.Frame7.Width(), 892);
  // The custom frame is the built-in one until replaced.
  EXPECT_TRUE(rt::Form1.TransparentFrame.Empty());
  EXPECT_EQ(CustomFramePicture().Width(), 1500);
}

}  // namespace
}  // namespace quill
