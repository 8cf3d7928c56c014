// Fixed hashes of paintings 4 and 11 and of the HD re-rendering in their
// full-size, preview and retouch forms, so that a change of speed can never
// pass for a change of picture, of recorded strokes or of SVG lines. The
// brushes and sheets are drawn here, so the hashes do not move when the
// built-in pictures are redrawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "effects/painting/painting11.h"
#include "effects/painting/painting4.h"
#include "effects/painting/render_hd.h"
#include "imaging/resample.h"
#include "tests/effects/painting/painting_fixtures.h"

namespace quill {
namespace {

using namespace test;

// A hash as it is written in the tables, for the failure messages.
std::string Hex(uint64_t v) {
  // Nineteen bytes are needed, two for 0x, sixteen digits and the closing null, so 24 leave room.
  // The zero padding keeps every hash the same length, like most table entries.
  char buf[24];
  std::snprintf(buf, sizeof buf, "0x%016llx", static_cast<unsigned long long>(v));
  return buf;
}

// FNV-1a, continued over any bytes.
struct Fnv {
  uint64_t h = 1469598103934665603ull;
  // Each byte is mixed into the running value before the multiplication, which wraps at 64 bits,
  // so the order of the bytes counts as well as their values.
  void Bytes(const void* p, size_t n) {
    const uint8_t* b = static_cast<const uint8_t*>(p);
    for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
  }
  template <class T>
  void Value(const T& v) {
    // Hashes the value as it lies in memory, so T must have no padding bytes, and the result
    // depends on the machine's byte order.
    Bytes(&v, sizeof v);
  }
};

uint64_t StrokesHash(const std::vector<TAngledRect>& strokes) {
  Fnv f;
  for (const TAngledRect& r : strokes) {
    // A braced list in a range-for needs one common element type, so Angle is hashed on its own
    // below. Adding, dropping or reordering a field here changes every stroke hash in the tables.
    for (int32_t v : {r.X, r.Y, r.Width, r.Height, r.Color, r.Left, r.Right, r.Top, r.Bottom, r.PassDivisor, r.Brush})
      f.Value(v);
    f.Value(r.Angle);
  }
  return f.h;
}

uint64_t LinesHash(const std::vector<std::string>& lines) {
  Fnv f;
  // The extra byte is the string's closing null. It marks where a line ends, so that "ab", "c" and
  // "a", "bc" give different hashes.
  for (const std::string& s : lines) f.Bytes(s.data(), s.size() + 1);
  return f.h;
}

// A brush of the given size whose colour is black and whose alpha falls from
// the middle outwards with a bristle ripple, as the built-in ones: every
// alpha level occurs, so a changed blend or fade shows.
Bitmap GradedBrush(int w, int h, int ripple) {
  Bitmap b(w, h, PixelFormat::pf32bit);
  for (int y = 0; y < h; ++y) {
    uint8_t* p = b.ScanLine(y);
    for (int x = 0; x < w; ++x, p += 4) {
      // Offsets are doubled so that the middle of an odd size needs no halves. r2 / R2 is then (dx
      // / w)² + (dy / h)², which reaches 1 on the ellipse that touches the brush's sides.
      const int dx = 2 * x - w, dy = 2 * y - h;
      // 64 bits are needed: for the 255 x 180 brush R2 alone is 2,106,810,000, and r2 is
      // multiplied by 255 below.
      const int64_t r2 = static_cast<int64_t>(dx) * dx * h * h + static_cast<int64_t>(dy) * dy * w * w;
      const int64_t R2 = static_cast<int64_t>(w) * w * h * h;
      int a = r2 >= R2 ? 0 : static_cast<int>(255 - 255 * r2 / R2);
      // The ripple takes off 0 to 54, and the floor at 0 keeps a faint rim from wrapping round to
      // a high alpha. In the 40 x 90 brush with ripple 1, pixel (30, 45) has 255 - 63 = 192, then
      // loses 75 % 7 x 9 = 45 and ends at 147.
      if (a > 0) a = std::max(0, a - ((y * ripple + x) % 7) * 9);
      p[0] = p[1] = p[2] = 0;
      p[3] = static_cast<uint8_t>(a);
    }
  }
  return b;
}

// A 32-bit sheet of 256 x 256 cells, each a graded disc of its own size.
Bitmap GradedSheet(int w, int h) {
  // The level runs from 255 at d2 = 0 down to 55 at d2 = r2, less 0 to 4. The cell number shifts
  // that small ripple, so cells differ in more than size.
  return DiscCellSheet(w, h, [](int cell, int d2, int r2, int x) { return 255 - 200 * d2 / r2 - (x + cell) % 5; });
}

class StrokePaintingsGoldenTest : public ::testing::Test {
 protected:
  RuntimeFixtureGuard guard;
  ProgressHost host;
  void SetUp() override {
    SetRunMode(RunMode::FullSize);
    // Each brush has its own size and ripple, so taking one for another would show in the hashes.
    rt::Repository.Painting4Brush1 = GradedBrush(255, 180, 3);
    rt::Repository.Painting4Brush2 = GradedBrush(354, 114, 5);
    rt::Repository.Painting4Brush3 = GradedBrush(300, 126, 2);
    rt::Repository.Painting4Brush4 = GradedBrush(223, 115, 4);
    rt::RecordedStrokes.clear();
    host.clock_ms = 417;
  }

  // The full-size caller: two copies of the source resampled by the divisor.
  void RunFull4(const Bitmap& source, int divisor, const int (&s)[5]) {
    rt::Form1.Image1 = source;
    // Without erasing, Image2 keeps what the test put there, so the test must fill it before this
    // call.
    if (rt::Form1.EraseBackground) rt::Form1.Image2 = source;
    // The division drops the remainder: 151 x 97 by 7 gives 21 x 13.
    Bitmap src(source.Width() / divisor, source.Height() / divisor);
    ResizeBilinear(source, src);
    Bitmap dst = src;
    // The fade goes in twice, on the track bar and as an argument, and the two must agree.
    rt::Form4.TrackBar3.SetPositionSilently(s[3]);
    // dst is dropped on return; the tests read the full-size result from Image2.
    ApplyPainting4(src, dst, s[0], s[1], s[2], s[3], s[4], divisor, false);
  }

  // The live preview's caller on a crop of the source.
  void RunPreview4(const Bitmap& source, TRect crop, const int (&s)[5]) {
    rt::Form1.Image1 = source;
    // The crop's corner and size must be set before the call, and the result is read from
    // PreviewResult, not from dst.
    rt::Form4.PreviewLeft = crop.Left;
    rt::Form4.PreviewTop = crop.Top;
    const int w = crop.Right - crop.Left, h = crop.Bottom - crop.Top;
    rt::Form4.PreviewCropWidth = w;
    rt::Form4.PreviewCropHeight = h;
    rt::Form4.PreviewResult.SetSize(w, h);
    Bitmap part(w, h);
    part.GetCanvas().CopyRect(Rect(0, 0, w, h), source, crop);
    Bitmap src(w / 7, h / 7);
    ResizeBilinear(part, src);
    Bitmap dst = src;
    rt::Form4.TrackBar3.SetPositionSilently(s[3]);
    ApplyPainting4(src, dst, s[0], s[1], s[2], s[3], s[4], 7, true);
  }
};

// s holds the five settings in the order ApplyPainting4 takes them, with the fade at s[3].
struct Painting4Case {
  const char* what;
  int w, h, divisor;
  int s[5];
  bool plg, erase, custom;
  uint64_t picture, strokes, lines;
};

TEST_F(StrokePaintingsGoldenTest, Painting4FullSize) {
  const Painting4Case cases[] = {
      {"factory, erased, blit turn", 160, 120, 7, {20, 80, 25, 0, 30}, true, true, false,
       0xf524a59c20d4c772, 0xaa53dc8dfcdf2a6b, 0x797b30ba7319b6fa},
      {"odd size, checked turn, faded", 151, 97, 7, {10, 100, 12, 90, 12}, false, true, false,
       0x29946f967aa3d554, 0x25ff7cbfc4c1b253, 0xa90b4c9b3aa6918b},
      {"painting over the drawing at divisor 1", 83, 61, 1, {4, 30, 3, 40, 6}, true, false, false,
       0x8233f9ba7e7c4c08, 0xeee84bb034d384ff, 0xb2b6c2e49ed2ccc6},
      {"custom brushes", 130, 90, 7, {20, 80, 10, 0, 20}, true, true, true,
       0x55e285a665f8ced6, 0xebc305330a9d787e, 0x349678e6559127f7},
  };
  for (const Painting4Case& c : cases) {
    rt::Form1.PlgBltRotationOK = c.plg;
    rt::Form1.EraseBackground = c.erase;
    rt::Form4.UseCustomBrushes = c.custom;
    rt::CustBrushForm.CustomBrushes = {GradedBrush(40, 90, 1), GradedBrush(120, 33, 6), GradedBrush(64, 64, 2)};
    // Strokes and SVG lines are emptied for each case, so its hashes cover nothing left by an
    // earlier one.
    rt::RecordedStrokes.clear();
    rt::Form1.SVGMemo.clear();
    const Bitmap source = MakeTestPicture(c.w, c.h, 3);
    // A different picture from the source, so that drawing and source cannot be confused
    // unnoticed.
    if (!c.erase) rt::Form1.Image2 = MakeTestPicture(c.w, c.h, 8);
    RunFull4(source, c.divisor, c.s);
    EXPECT_EQ(Hex(PixelHash(rt::Form1.Image2)), Hex(c.picture)) << c.what;
    EXPECT_EQ(Hex(StrokesHash(rt::RecordedStrokes)), Hex(c.strokes)) << c.what;
    EXPECT_EQ(Hex(LinesHash(rt::Form1.SVGMemo)), Hex(c.lines)) << c.what;
    // Keeps a nearly empty painting from passing on its hashes alone.
    EXPECT_GT(rt::RecordedStrokes.size(), 10u) << c.what;
  }
}

struct PartCase {
  const char* what;
  bool plg, erase;
  uint64_t hash;
};

TEST_F(StrokePaintingsGoldenTest, Painting4PreviewAndRetouch) {
  SetRunMode(RunMode::Preview);
  const Bitmap source = MakeTestPicture(260, 240, 5);
  const PartCase previews[] = {
      {"220 x 220 crop, blit turn", true, true, 0x2be897340d0ff322},
      {"odd crop, checked turn, over the drawing", false, false, 0x4b2628a2f09642ca},
  };
  // Paired with previews by index, so both arrays and the loop's bound must grow together. The
  // second crop is 143 x 101, which 7 does not divide: the source shrinks to 20 x 14.
  const TRect crops[] = {Rect(20, 10, 240, 230), Rect(37, 51, 180, 152)};
  for (int i = 0; i < 2; ++i) {
    const PartCase& c = previews[i];
    rt::Form1.PlgBltRotationOK = c.plg;
    rt::Form1.EraseBackground = c.erase;
    rt::Form1.Image2 = MakeTestPicture(260, 240, 6);
    RunPreview4(source, crops[i], {20, 80, 25, 30, 30});
    EXPECT_EQ(Hex(PixelHash(rt::Form4.PreviewResult)), Hex(c.hash)) << c.what;
  }
  // Must stay ahead of the retouch part, as it speaks for the previews alone.
  EXPECT_TRUE(rt::RecordedStrokes.empty());
  SetRunMode(RunMode::Retouch);
  const PartCase patches[] = {
      {"erased patch", true, true, 0x0367f2997e7ce6d7},
      {"patch over the drawing, checked turn", false, false, 0xd983992025eb9959},
  };
  for (const PartCase& c : patches) {
    rt::Form1.PlgBltRotationOK = c.plg;
    rt::Form1.EraseBackground = c.erase;
    rt::Form1.Image2 = MakeTestPicture(260, 240, 6);
    Bitmap src(47, 33), dst(47, 33);
    src.GetCanvas().CopyRect(Rect(0, 0, 47, 33), source, Rect(90, 70, 137, 103));
    // The point is the corner the patch was copied from, and must move with that rectangle. Here
    // the result is read from dst.
    ApplyPainting4(src, dst, 2, 12, 10, 20, 5, 1, true, TPoint{90, 70});
    EXPECT_EQ(Hex(PixelHash(dst)), Hex(c.hash)) << c.what;
  }
}

TEST_F(StrokePaintingsGoldenTest, RenderHD) {
  struct Case {
    const char* what;
    double scale;
    bool plg, custom;
    int fade;
    uint64_t hash;
  };
  const Case cases[] = {
      {"scale 2, blit turn", 2.0, true, false, 0, 0x28a55ddc78d1af3f},
      {"scale 1.37, checked turn, faded", 1.37, false, false, 70, 0x17f69cff2328dea2},
      {"scale 1, custom brushes drawn anew", 1.0, true, true, 0, 0xcc652876a5a2b5e0},
  };
  rt::Form1.PlgBltRotationOK = true;
  RunFull4(MakeTestPicture(151, 97, 3), 7, {20, 80, 25, 0, 30});
  // Stops the test if the painting left too few strokes for the re-rendering to be a real trial.
  ASSERT_GT(rt::RecordedStrokes.size(), 100u);
  for (const Case& c : cases) {
    rt::Form1.PlgBltRotationOK = c.plg;
    rt::Form4.UseCustomBrushes = c.custom;
    rt::CustBrushForm.CustomBrushes = {GradedBrush(40, 90, 1), GradedBrush(120, 33, 6)};
    rt::Form4.TrackBar3.SetPositionSilently(c.fade);
    // Seed and Busy are set anew for each case, so neither carries over from the one before.
    // Image2 is not reset between cases.
    rt::RandomSeed = 77;
    rt::Form1.Busy = true;
    RenderHD(c.scale);
    EXPECT_EQ(Hex(PixelHash(rt::Form1.Image2)), Hex(c.hash)) << c.what;
  }
}

TEST_F(StrokePaintingsGoldenTest, Painting11) {
  // Cells of 256 x 256 make 48, 32 and 16 discs. Being static, the sheets are drawn once even if
  // the test is repeated in one process.
  static const Bitmap def = GradedSheet(2048, 1536), cross = GradedSheet(2048, 1024), pastel = GradedSheet(2048, 512);
  rt::Repository.Default_Brushes = def;
  rt::Repository.Crosshatch_brushes = cross;
  rt::Repository.Pastel_Brushes = pastel;
  struct Case {
    const char* what;
    RunMode mode;
    int w, h;
    bool plg, eraseTick;
    int s[5];
    uint64_t hash, tip;
  };
  const Case cases[] = {
      {"full size, blit turn", RunMode::FullSize, 160, 120, true, false, {10, 20, 50, 0, 255}, 0x263dd71a2a02a0b0,
       0x63169f166b1f1140},
      {"odd size, checked turn, faded, erase ticked", RunMode::FullSize, 131, 97, false, true, {5, 40, 30, 60, 200},
       0x910dab7a804064a3, 0xef3b74b338b67cd2},
      {"preview", RunMode::Preview, 110, 110, true, false, {10, 100, 20, 0, 127}, 0x44d54703fe98b529,
       0xf3a8472d01b81dd9},
      {"retouch", RunMode::Retouch, 47, 33, true, false, {10, 100, 20, 0, 127}, 0x5d90fd5b2fadd1c4,
       0x63169f166b1f1140},
  };
  for (const Case& c : cases) {
    SetRunMode(c.mode);
    rt::Form1.PlgBltRotationOK = c.plg;
    rt::Form4.EraseBkCheckBox.Checked = c.eraseTick;
    rt::Form1.Image2 = MakeTestPicture(c.w, c.h, 6);
    Bitmap dst = MakeTestPicture(c.w, c.h, 6);
    // dst is painted in place, so a copy is kept to prove that the call changed it; a fixed hash
    // alone would also accept an untouched picture.
    const Bitmap start = dst;
    ApplyPainting11(MakeTestPicture(c.w, c.h, 2), dst, c.s[0], c.s[1], c.s[2], c.s[3], c.s[4]);
    EXPECT_FALSE(SamePixels(dst, start)) << c.what;
    EXPECT_EQ(Hex(PixelHash(dst)), Hex(c.hash)) << c.what;
    EXPECT_EQ(Hex(PixelHash(rt::Repository.BrushImage)), Hex(c.tip)) << c.what << ": the last tip is kept";
  }
}

}  // namespace
}  // namespace quill
