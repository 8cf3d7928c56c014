#include "imaging/builtin_pictures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "imaging/runtime.h"
#include "support/recording_host.h"

namespace quill {
namespace {

// ---- Reading helpers ----

int Grey(const Bitmap& b, int x, int y) { return b.ScanLine(y)[static_cast<size_t>(x) * b.BytesPerPixel()]; }

bool IsGrey(const Bitmap& b) {
  for (int y = 0; y < b.Height(); ++y) {
    const uint8_t* p = b.ScanLine(y);
    for (int x = 0; x < b.Width(); ++x, p += 3)
      if (p[0] != p[1] || p[1] != p[2]) return false;
  }
  return true;
}

double MeanGrey(const Bitmap& b, int x0, int y0, int w, int h) {
  double s = 0;
  for (int y = y0; y < y0 + h; ++y)
    for (int x = x0; x < x0 + w; ++x) s += Grey(b, x, y);
  return s / (static_cast<double>(w) * h);
}

// Alpha sum of a rectangle of a 32-bit picture.
int64_t AlphaSum(const Bitmap& b, int x0, int y0, int w, int h) {
  int64_t s = 0;
  for (int y = y0; y < y0 + h; ++y)
    for (int x = x0; x < x0 + w; ++x) s += b.ScanLine(y)[static_cast<size_t>(x) * 4 + 3];
  return s;
}

bool ColourIsBlack(const Bitmap& b) {
  for (int y = 0; y < b.Height(); ++y) {
    const uint8_t* p = b.ScanLine(y);
    for (int x = 0; x < b.Width(); ++x, p += 4)
      if (p[0] != 0 || p[1] != 0 || p[2] != 0) return false;
  }
  return true;
}

uint64_t Hash(const Bitmap& b) {
  uint64_t h = 1469598103934665603ull;
  auto mix = [&](uint64_t v) { h = (h ^ v) * 1099511628211ull; };
  mix(static_cast<uint64_t>(b.Width()));
  mix(static_cast<uint64_t>(b.Height()));
  mix(static_cast<uint64_t>(b.BytesPerPixel()));
  for (int y = 0; y < b.Height(); ++y) {
    const uint8_t* p = b.ScanLine(y);
    for (size_t i = 0; i < static_cast<size_t>(b.Width()) * b.BytesPerPixel(); ++i) mix(p[i]);
  }
  return h;
}

// Mean absolute grey difference between two columns or two rows of a tile
// at (x0, y0) of size w x h.
double ColumnStep(const Bitmap& b, int x0, int y0, int h, int ca, int cb) {
  double s = 0;
  for (int y = y0; y < y0 + h; ++y) s += std::abs(Grey(b, x0 + ca, y) - Grey(b, x0 + cb, y));
  return s / h;
}
double RowStep(const Bitmap& b, int x0, int y0, int w, int ra, int rb) {
  double s = 0;
  for (int x = x0; x < x0 + w; ++x) s += std::abs(Grey(b, x, y0 + ra) - Grey(b, x, y0 + rb));
  return s / w;
}

// A tile of pw x ph at (x0, y0) repeats without a visible seam: stepping
// across the wrap (last column to the first, last row to the first) changes
// the picture no more than the steps inside it do (for woven patterns the
// wrap is a thread's edge like any other).
void ExpectSeamless(const Bitmap& b, int x0, int y0, int pw, int ph, const std::string& what) {
  double mean_c = 0, mean_r = 0, max_c = 0, max_r = 0;
  for (int c = 0; c + 1 < pw; ++c) {
    const double d = ColumnStep(b, x0, y0, ph, c, c + 1);
    mean_c += d;
    max_c = std::max(max_c, d);
  }
  for (int r = 0; r + 1 < ph; ++r) {
    const double d = RowStep(b, x0, y0, pw, r, r + 1);
    mean_r += d;
    max_r = std::max(max_r, d);
  }
  mean_c /= pw - 1;
  mean_r /= ph - 1;
  const double seam_c = ColumnStep(b, x0, y0, ph, pw - 1, 0);
  const double seam_r = RowStep(b, x0, y0, pw, ph - 1, 0);
  EXPECT_LE(seam_c, std::min(max_c * 1.1 + 0.5, mean_c * 3 + 2)) << what << ": columns, mean step " << mean_c;
  EXPECT_LE(seam_r, std::min(max_r * 1.1 + 0.5, mean_r * 3 + 2)) << what << ": rows, mean step " << mean_r;
}

// ---- Sizes and formats of every picture ----

TEST(BuiltinPictures, EveryPictureHasItsSizeAndFormat) {
  struct Expect { int w, h; PixelFormat f; };
  const PixelFormat g = PixelFormat::pf24bit, a = PixelFormat::pf32bit;
  const std::map<std::string, Expect> expected = {
      {"Form1.Image3", {512, 166, g}},
      {"Form1.Image4", {256, 256, g}},
      {"Form1.PencilImage", {500, 500, g}},
      {"Form1.Watercolor_Texture", {1024, 768, g}},
      {"Form1.impasto_texture", {1024, 768, g}},
      {"LoaderForm.Image13", {111, 111, a}},
      {"Repository.Form1ImageList1", {300, 600, g}},
      {"Repository.Form1ImageList2", {1250, 2000, g}},
      {"Repository.Form4ImageList1", {1280, 512, g}},
      {"Repository.CustomBrush", {64, 64, g}},
      {"Repository.PencilStroke", {100, 100, g}},
      {"Repository.PencilStroke2", {100, 100, g}},
      {"Repository.RepositoryPencilImageList", {1280, 410, g}},
      {"Repository.Image1", {1452, 1032, g}},
      {"Repository.PaintBrushSim", {80, 80, a}},
      {"Repository.PaintBrushSim2", {54, 56, a}},
      {"Repository.PaintBrushSim3", {38, 39, a}},
      {"Repository.PaintBrush3D", {94, 95, a}},
      {"Repository.StandardPaintBrush3D", {94, 95, a}},
      {"Repository.Painting4Brush", {507, 239, a}},
      {"Repository.Painting4Brush1", {255, 180, a}},
      {"Repository.Painting4Brush2", {354, 114, a}},
      {"Repository.Painting4Brush3", {300, 126, a}},
      {"Repository.Painting4Brush4", {223, 115, a}},
      {"Repository.Default_Brushes", {2048, 1536, a}},
      {"Repository.Crosshatch_brushes", {2048, 1024, a}},
      {"Repository.Pastel_Brushes", {2048, 512, a}},
      {"Repository.Painting11Custom_brushes", {750, 664, a}},
      {"Repository.BrushImage", {256, 256, a}},
  };
  test::RuntimeFixtureGuard guard;
  const test::StartUpPictures pictures;
  ASSERT_EQ(BuiltinPictures().size(), expected.size());
  for (const BuiltinPicture& p : BuiltinPictures()) {
    SCOPED_TRACE(p.Name);
    const auto it = expected.find(p.Name);
    ASSERT_NE(it, expected.end());
    EXPECT_EQ(p.Field->Width(), it->second.w);
    EXPECT_EQ(p.Field->Height(), it->second.h);
    EXPECT_EQ(p.Field->Format(), it->second.f);
    if (p.Field->Format() == PixelFormat::pf24bit) {
      EXPECT_TRUE(IsGrey(*p.Field));
    }
  }
  EXPECT_TRUE(test::SamePixels(rt::Repository.PaintBrush3D, rt::Repository.StandardPaintBrush3D));
  // The paper tile in use at start is the texture sheet's first tile.
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x)
      ASSERT_EQ(Grey(rt::Form1.Image4, x, y), Grey(rt::Repository.Form4ImageList1, x, y)) << x << "," << y;
}

// ---- Brushes: black colour, the mark in alpha, inside its cell ----

TEST(BuiltinPictures, BrushesAreBlackWithTheMarkInAlpha) {
  const struct { const char* name; Bitmap (*make)(); } brushes[] = {
      {"PaintBrushSim", MakePaintBrushSim},     {"PaintBrushSim2", MakePaintBrushSim2},
      {"PaintBrushSim3", MakePaintBrushSim3},   {"PaintBrush3D", MakePaintBrush3D},
      {"Painting4Brush", MakePainting4Brush},   {"Painting4Brush1", MakePainting4Brush1},
      {"Painting4Brush2", MakePainting4Brush2}, {"Painting4Brush3", MakePainting4Brush3},
      {"Painting4Brush4", MakePainting4Brush4}, {"Painting11Custom_brushes", MakePainting11Placeholder},
  };
  for (const auto& c : brushes) {
    SCOPED_TRACE(c.name);
    const Bitmap b = c.make();
    ASSERT_EQ(b.Format(), PixelFormat::pf32bit);
    EXPECT_TRUE(ColourIsBlack(b));
    const int64_t total = AlphaSum(b, 0, 0, b.Width(), b.Height());
    // A real mark: neither empty nor a solid block.
    EXPECT_GT(total, int64_t{255} * b.Width() * b.Height() / 20);
    EXPECT_LT(total, int64_t{255} * b.Width() * b.Height() * 9 / 10);
    // Nothing touches the picture's edge.
    EXPECT_EQ(AlphaSum(b, 0, 0, b.Width(), 1) + AlphaSum(b, 0, b.Height() - 1, b.Width(), 1) +
                  AlphaSum(b, 0, 0, 1, b.Height()) + AlphaSum(b, b.Width() - 1, 0, 1, b.Height()),
              0);
  }
  const Bitmap work = MakeBrushImage();
  EXPECT_TRUE(ColourIsBlack(work));
  EXPECT_EQ(AlphaSum(work, 0, 0, 256, 256), 0);
}

// The painting-4 brushes are stretched to a stroke's rectangle: the mark
// runs along the whole width and fills most of the height.
TEST(BuiltinPictures, PaintingFourBrushesSpanTheirBox) {
  for (Bitmap (*make)() : {MakePainting4Brush1, MakePainting4Brush2, MakePainting4Brush3, MakePainting4Brush4}) {
    const Bitmap b = make();
    const int w = b.Width(), h = b.Height();
    EXPECT_GT(AlphaSum(b, w / 10, h / 4, w / 10, h / 2), 0) << w;      // near the start
    EXPECT_GT(AlphaSum(b, w * 8 / 10, h / 4, w / 10, h / 2), 0) << w;  // near the end
    EXPECT_GT(AlphaSum(b, w / 2, 0, 1, h), int64_t{255} * h / 3) << w;  // a third of the height, mid-stroke
  }
}

TEST(BuiltinPictures, ScribbleAndSpeckBrushes) {
  const Bitmap sim = MakePaintBrushSim();
  int zero = 0, full = 0;
  for (int y = 0; y < 80; ++y)
    for (int x = 0; x < 80; ++x) {
      zero += sim.Alpha(x, y) == 0;
      full += sim.Alpha(x, y) == 255;
    }
  // Mostly graded alpha, a transparent rim, a few saturated crossings.
  EXPECT_GT(zero, 400);
  EXPECT_LT(zero, 2500);
  EXPECT_GT(full, 0);
  EXPECT_LT(full, 800);

  // The medium brush's specks are fully on or off, the small one's graded;
  // both are denser in the middle than towards the rim.
  const Bitmap sim2 = MakePaintBrushSim2(), sim3 = MakePaintBrushSim3();
  for (int y = 0; y < sim2.Height(); ++y)
    for (int x = 0; x < sim2.Width(); ++x) ASSERT_TRUE(sim2.Alpha(x, y) == 0 || sim2.Alpha(x, y) == 255);
  bool graded = false;
  for (int y = 0; y < sim3.Height(); ++y)
    for (int x = 0; x < sim3.Width(); ++x) graded |= sim3.Alpha(x, y) > 0 && sim3.Alpha(x, y) < 255;
  EXPECT_TRUE(graded);
  for (const Bitmap* b : {&sim2, &sim3}) {
    const int w = b->Width(), h = b->Height();
    const double middle = AlphaSum(*b, w / 4, h / 4, w / 2, h / 2) / (w / 2.0 * (h / 2));
    const double all = AlphaSum(*b, 0, 0, w, h) / (static_cast<double>(w) * h);
    EXPECT_GT(middle, all * 1.5) << w;
  }
}

// Brush sheets: 256 x 256 cells, 8 to a row; the given number of brushes
// in reading order, empty cells after them, every mark clear of its cell's
// edge (a tip is cut one pixel larger than its cell).
TEST(BuiltinPictures, BrushSheetsHoldTheirBrushesInReadingOrder) {
  const struct { const char* name; Bitmap (*make)(); int rows, count; } sheets[] = {
      {"Default_Brushes", MakeDefaultBrushes, 6, 40},
      {"Crosshatch_brushes", MakeCrosshatchBrushes, 4, 29},
      {"Pastel_Brushes", MakePastelBrushes, 2, 13},
  };
  for (const auto& s : sheets) {
    SCOPED_TRACE(s.name);
    const Bitmap b = s.make();
    ASSERT_EQ(b.Width(), 2048);
    ASSERT_EQ(b.Height(), 256 * s.rows);
    EXPECT_TRUE(ColourIsBlack(b));
    for (int k = 0; k < 8 * s.rows; ++k) {
      const int x0 = (k % 8) * 256, y0 = (k / 8) * 256;
      const int64_t sum = AlphaSum(b, x0, y0, 256, 256);
      if (k < s.count) {
        EXPECT_GT(sum, int64_t{255} * 256 * 256 / 100) << "cell " << k;
        EXPECT_EQ(AlphaSum(b, x0, y0, 256, 3) + AlphaSum(b, x0, y0 + 253, 256, 3) + AlphaSum(b, x0, y0, 3, 256) +
                      AlphaSum(b, x0 + 253, y0, 3, 256),
                  0)
            << "cell " << k;
      } else {
        EXPECT_EQ(sum, 0) << "cell " << k;
      }
    }
  }
}

TEST(BuiltinPictures, BrushStrokeSheetHasThirtyEightGreyStrokesOnWhite) {
  const Bitmap b = MakeBrushStrokeSheet();
  for (int k = 0; k < 40; ++k) {
    const int x0 = (k % 5) * 250, y0 = (k / 5) * 250;
    int mark = 0, off_white = 0, darkest = 255;
    for (int y = y0; y < y0 + 250; ++y)
      for (int x = x0; x < x0 + 250; ++x) {
        const int v = Grey(b, x, y);
        mark += v < 245;
        off_white += v != 255 && v >= 245;
        darkest = std::min(darkest, v);
      }
    if (k < 38) {
      EXPECT_GT(mark, 250 * 250 / 25) << "cell " << k;
      EXPECT_GT(darkest, 0) << "cell " << k;  // grey, not black
      EXPECT_LT(darkest, 120) << "cell " << k;
    } else {
      EXPECT_EQ(mark + off_white, 0) << "cell " << k;
    }
    // The stroke keeps clear of its cell's edge.
    for (int i = 0; i < 250; ++i) {
      ASSERT_EQ(Grey(b, x0 + i, y0), 255);
      ASSERT_EQ(Grey(b, x0 + i, y0 + 249), 255);
      ASSERT_EQ(Grey(b, x0, y0 + i), 255);
      ASSERT_EQ(Grey(b, x0 + 249, y0 + i), 255);
    }
  }
}

TEST(BuiltinPictures, CustomBrushIsADarkDabOnWhite) {
  const Bitmap b = MakeCustomBrush();
  for (int i = 0; i < 64; ++i) {
    ASSERT_EQ(b.Pixel(i, 0), clWhite);
    ASSERT_EQ(b.Pixel(i, 63), clWhite);
    ASSERT_EQ(b.Pixel(0, i), clWhite);
    ASSERT_EQ(b.Pixel(63, i), clWhite);
  }
  EXPECT_LT(Grey(b, 32, 32), 80);
  EXPECT_LT(MeanGrey(b, 22, 26, 20, 12), 110);  // the dab's body
}

TEST(BuiltinPictures, BusyPictureIsPremultiplied) {
  const Bitmap b = MakeBusyPicture();
  int opaque = 0;
  for (int y = 0; y < 111; ++y) {
    const uint8_t* p = b.ScanLine(y);
    for (int x = 0; x < 111; ++x, p += 4) {
      ASSERT_LE(std::max({p[0], p[1], p[2]}), p[3]) << x << "," << y;
      opaque += p[3] == 255;
    }
  }
  EXPECT_GT(opaque, 100);
  EXPECT_EQ(b.Alpha(0, 0), 0);
  EXPECT_EQ(b.Alpha(55, 55), 0);  // the ring's centre is see-through
}

// ---- Pencil and ink: tonal order ----

TEST(BuiltinPictures, PencilStripRunsFromAlmostBlackToWhite) {
  const Bitmap b = MakePencilStrip();
  // Means over strips of 16 columns rise strictly from left to right.
  double last = -1;
  for (int x0 = 0; x0 < 512; x0 += 16) {
    const double m = MeanGrey(b, x0, 1, 16, 164);
    EXPECT_GT(m, last) << "columns " << x0;
    last = m;
  }
  EXPECT_LT(MeanGrey(b, 0, 1, 4, 164), 40);    // almost black
  EXPECT_GT(MeanGrey(b, 508, 1, 3, 164), 245); // white
  // Single columns never fall back by more than a little.
  double peak = 0;
  for (int x = 0; x < 511; ++x) {
    const double m = MeanGrey(b, x, 1, 1, 164);
    EXPECT_GT(m, peak - 6) << "column " << x;
    peak = std::max(peak, m);
  }
  // Every row the effect reads carries the gradient.
  for (int y = 1; y <= 164; ++y) EXPECT_LT(MeanGrey(b, 0, y, 128, 1) + 60, MeanGrey(b, 384, y, 128, 1)) << y;
}

TEST(BuiltinPictures, PencilShadingLevelsHaveTheirMeanGreys) {
  const Bitmap b = MakePencilShadingSheet();
  const double means[10] = {48, 58, 72, 112, 144, 198, 209, 231, 245, 251};
  for (int k = 0; k < 10; ++k) {
    const int x0 = (k % 5) * 256, y0 = (k / 5) * 205;
    EXPECT_NEAR(MeanGrey(b, x0, y0, 256, 205), means[k], 5.0) << "level " << k;
    ExpectSeamless(b, x0, y0, 256, 205, "shading level " + std::to_string(k));
  }
}

TEST(BuiltinPictures, InkTilesGetStrictlyLighter) {
  const Bitmap b = MakeInkTileSheet();
  double last = -1;
  for (int k = 0; k < 9; ++k) {
    const int x0 = (k % 3) * 100, y0 = (k / 3) * 200;
    const double m = MeanGrey(b, x0, y0, 100, 200);
    EXPECT_GT(m, last + 5) << "tile " << k;
    last = m;
    ExpectSeamless(b, x0, y0, 100, 200, "ink tile " + std::to_string(k));
  }
  EXPECT_LT(MeanGrey(b, 0, 0, 100, 200), 70);     // dense cross-hatching
  EXPECT_GT(MeanGrey(b, 200, 400, 100, 200), 230); // almost blank
}

// Pixels darker than the paper (a channel at most 240, what the stroke
// stamps take) lie only in the stroke's rows, and every one of them has some.
TEST(BuiltinPictures, PencilStrokesLieInTheirRows) {
  const struct { Bitmap (*make)(); int top, bottom; } strokes[] = {{MakePencilStroke, 48, 54}, {MakePencilStroke2, 45, 55}};
  for (const auto& s : strokes) {
    const Bitmap b = s.make();
    for (int y = 0; y < 100; ++y) {
      int dark = 0;
      for (int x = 0; x < 100; ++x) dark += Grey(b, x, y) <= 240;
      if (y < s.top || y > s.bottom) {
        EXPECT_EQ(dark, 0) << "row " << y;
      } else {
        EXPECT_GT(dark, 20) << "row " << y;
      }
    }
    EXPECT_LT(MeanGrey(b, 20, s.top + 2, 60, s.bottom - s.top - 3), 150);
  }
}

TEST(BuiltinPictures, PencilImageIsAnUprightPatchOnWhite) {
  const Bitmap b = MakePencilImage();
  int x0 = 500, x1 = -1, y0 = 500, y1 = -1;
  for (int y = 0; y < 500; ++y)
    for (int x = 0; x < 500; ++x) {
      const int v = Grey(b, x, y);
      if (v < 250) {
        x0 = std::min(x0, x); x1 = std::max(x1, x);
        y0 = std::min(y0, y); y1 = std::max(y1, y);
      }
    }
  // Around the patch the field is pure white.
  for (int y = 0; y < 500; ++y)
    for (int x = 0; x < 500; ++x) {
      if (x < x0 - 3 || x > x1 + 3 || y < y0 - 3 || y > y1 + 3) {
        ASSERT_EQ(Grey(b, x, y), 255) << x << "," << y;
      }
    }
  EXPECT_NEAR(x1 - x0, 160, 40);
  EXPECT_NEAR(y1 - y0, 460, 30);
  EXPECT_LT(MeanGrey(b, 220, 100, 60, 300), 130);  // dense shading
}

// ---- Papers and textures ----

TEST(BuiltinPictures, TextureTilesAreMidGreyAndRepeat) {
  const Bitmap b = MakeTextureSheet();
  for (int k = 0; k < 10; ++k) {
    const int x0 = (k % 5) * 256, y0 = (k / 5) * 256;
    const double m = MeanGrey(b, x0, y0, 256, 256);
    EXPECT_NEAR(m, 128, 4) << "tile " << k;
    double var = 0;
    for (int y = y0; y < y0 + 256; ++y)
      for (int x = x0; x < x0 + 256; ++x) var += (Grey(b, x, y) - m) * (Grey(b, x, y) - m);
    const double sd = std::sqrt(var / (256.0 * 256));
    EXPECT_GT(sd, 6) << "tile " << k;
    EXPECT_LT(sd, 40) << "tile " << k;
    ExpectSeamless(b, x0, y0, 256, 256, "texture " + std::to_string(k));
  }
}

// The two painting textures are read with a period of 1023 x 767: the last
// column and row repeat the first, and the wrap from column 1022 to 0 (row
// 766 to 0) shows no seam.
TEST(BuiltinPictures, PaintingTexturesRepeatAtTheirReadersPeriod) {
  for (Bitmap (*make)() : {MakeWatercolorTexture, MakeImpastoTexture}) {
    const Bitmap b = make();
    for (int y = 0; y < 768; ++y) ASSERT_EQ(Grey(b, 1023, y), Grey(b, 0, y)) << y;
    for (int x = 0; x < 1024; ++x) ASSERT_EQ(Grey(b, x, 767), Grey(b, x, 0)) << x;
    ExpectSeamless(b, 0, 0, 1023, 767, "painting texture");
    const double m = MeanGrey(b, 0, 0, 1024, 768);
    EXPECT_GT(m, 120);  // mid to light grey
    EXPECT_LT(m, 220);
  }
}

TEST(BuiltinPictures, OldPaperIsMottledWithMeanAbout180) {
  const Bitmap b = MakeOldPaper();
  EXPECT_NEAR(MeanGrey(b, 0, 0, 1452, 1032), 180, 2);
  // The corner the vintage effect reads is paper too, and mottled.
  const double corner = MeanGrey(b, 0, 0, 57, 64);
  EXPECT_NEAR(corner, 180, 30);
  int lo = 255, hi = 0;
  for (int y = 0; y < 1032; y += 3)
    for (int x = 0; x < 1452; x += 3) {
      lo = std::min(lo, Grey(b, x, y));
      hi = std::max(hi, Grey(b, x, y));
    }
  EXPECT_GT(hi - lo, 40);
}

// The vintage effect repeats the corner's 56 x 63 over the whole picture:
// it repeats without a seam, has no gradient (its quarters agree), and no
// pixel stands out from the eight around it as a speck would.
TEST(BuiltinPictures, OldPaperCornerIsASeamlessTileWithoutSpecks) {
  const Bitmap b = MakeOldPaper();
  constexpr int kPw = 56, kPh = 63;
  ExpectSeamless(b, 0, 0, kPw, kPh, "old paper corner");
  for (int y = 0; y < 64; ++y) EXPECT_EQ(Grey(b, 56, y), Grey(b, 0, y)) << y;
  for (int x = 0; x < 57; ++x) EXPECT_EQ(Grey(b, x, 63), Grey(b, x, 0)) << x;
  const double quarters[4] = {MeanGrey(b, 0, 0, 28, 31), MeanGrey(b, 28, 0, 28, 31), MeanGrey(b, 0, 31, 28, 32),
                              MeanGrey(b, 28, 31, 28, 32)};
  for (double q : quarters) EXPECT_NEAR(q, MeanGrey(b, 0, 0, kPw, kPh), 3.0);
  int worst = 0;
  for (int y = 0; y < kPh; ++y)
    for (int x = 0; x < kPw; ++x) {
      int lo = 255, hi = 0;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
          if (!dx && !dy) continue;
          const int v = Grey(b, (x + dx + kPw) % kPw, (y + dy + kPh) % kPh);
          lo = std::min(lo, v);
          hi = std::max(hi, v);
        }
      const int v = Grey(b, x, y);
      worst = std::max({worst, lo - v, v - hi});
    }
  EXPECT_LE(worst, 4) << "a speck in the corner";
}

// ---- Loading ----

TEST(BuiltinPictures, GenerationIsDeterministic) {
  for (const BuiltinPicture& p : BuiltinPictures()) {
    const Bitmap a = p.Make(), b = p.Make();
    EXPECT_EQ(Hash(a), Hash(b)) << p.Name;
  }
}

TEST(BuiltinPictures, LoadingFillsOnlyEmptyFieldsAndLeavesTheGeneratorAlone) {
  test::RuntimeFixtureGuard guard;
  const test::StartUpPictures pictures;
  std::map<std::string, uint64_t> first;
  for (const BuiltinPicture& p : BuiltinPictures()) first[p.Name] = Hash(*p.Field);

  // A user's brush and a chosen texture stay; an emptied picture comes back.
  rt::Repository.PaintBrush3D = Bitmap(10, 10, PixelFormat::pf32bit);
  rt::Form1.Image4 = Bitmap(256, 256);
  rt::Repository.Pastel_Brushes.Clear();
  rt::RandomSeed = 1969;
  LoadBuiltinPictures();
  EXPECT_EQ(rt::RandomSeed, 1969u);
  EXPECT_EQ(rt::Repository.PaintBrush3D.Width(), 10);
  EXPECT_EQ(rt::Form1.Image4.Pixel(5, 5), clWhite);
  EXPECT_EQ(Hash(rt::Repository.Pastel_Brushes), first["Repository.Pastel_Brushes"]);

  // The main window's pictures return after a reset of the run-time state.
  rt::ResetRuntimeState();
  EXPECT_TRUE(rt::Form1.Image3.Empty());
  LoadBuiltinPictures();
  EXPECT_EQ(Hash(rt::Form1.Image3), first["Form1.Image3"]);
  EXPECT_EQ(Hash(rt::Form1.Image4), first["Form1.Image4"]);
  EXPECT_EQ(Hash(rt::LoaderForm.Image13), first["LoaderForm.Image13"]);

  rt::Repository.PaintBrush3D = rt::Repository.StandardPaintBrush3D;
}

// What earlier runs in this process left in the repository (a test's own
// brush; painting 11's last tip, a cell and a pixel, in its work picture)
// is not taken for a start-up picture, and is there again afterwards.
TEST(BuiltinPictures, StartUpPicturesAreFreshWhateverTheRepositoryHeld) {
  test::RuntimeFixtureGuard guard;
  rt::TRepositoryState process = std::move(rt::Repository);
  rt::Repository = rt::TRepositoryState{};
  rt::Repository.BrushImage = Bitmap(257, 257, PixelFormat::pf32bit);
  rt::Repository.CustomBrush = test::FlatPicture(40, 40, clWhite);
  rt::Form1.Image4 = test::FlatPicture(256, 256, clWhite);
  {
    const test::StartUpPictures pictures;
    EXPECT_EQ(Hash(rt::Repository.BrushImage), Hash(MakeBrushImage()));
    EXPECT_EQ(Hash(rt::Repository.CustomBrush), Hash(MakeCustomBrush()));
    EXPECT_EQ(Hash(rt::Form1.Image4), Hash(MakePaperTile()));
    EXPECT_EQ(rt::Repository.Default_Brushes.Width(), 2048);
  }
  EXPECT_EQ(rt::Repository.BrushImage.Width(), 257);
  EXPECT_EQ(rt::Repository.CustomBrush.Width(), 40);
  EXPECT_TRUE(rt::Repository.Default_Brushes.Empty());
  rt::Repository = std::move(process);
}

// Start-up paints none of them; the first need paints one, the same bytes
// as its maker's, and only that one.
TEST(BuiltinPictures, StartUpPaintsNoneAndTheFirstNeedPaintsOne) {
  rt::TRepositoryState process = std::move(rt::Repository);
  rt::Repository = rt::TRepositoryState{};
  {
    test::RuntimeFixtureGuard guard;
    for (const BuiltinPicture& p : BuiltinPictures()) EXPECT_TRUE(p.Field->Empty()) << p.Name;
    const uint32_t seed = rt::RandomSeed;
    Bitmap& sheet = Builtin(rt::Repository.Pastel_Brushes);
    EXPECT_EQ(&sheet, &rt::Repository.Pastel_Brushes);
    EXPECT_EQ(Hash(sheet), Hash(MakePastelBrushes()));
    EXPECT_EQ(Hash(Builtin(rt::Form1.Image3)), Hash(MakePencilStrip()));
    EXPECT_EQ(rt::RandomSeed, seed);
    for (const BuiltinPicture& p : BuiltinPictures()) {
      if (p.Field != &rt::Repository.Pastel_Brushes && p.Field != &rt::Form1.Image3) {
        EXPECT_TRUE(p.Field->Empty()) << p.Name;
      }
    }
    // A picture of the user's is not replaced; a bitmap of no built-in picture is refused.
    rt::Repository.PaintBrush3D = Bitmap(10, 10, PixelFormat::pf32bit);
    EXPECT_EQ(Builtin(rt::Repository.PaintBrush3D).Width(), 10);
    Bitmap stray;
    EXPECT_THROW(Builtin(stray), std::logic_error);
  }
  rt::Repository = std::move(process);
}

// Several threads needing the pictures at once, in different orders, while
// another loads them all: every field is painted once, and every thread
// reads the bytes its maker paints.
TEST(BuiltinPictures, FirstNeedsFromSeveralThreadsAtOnceGiveTheSameBytes) {
  test::RuntimeFixtureGuard guard;
  const auto& pictures = BuiltinPictures();
  std::vector<uint64_t> expected;
  for (const BuiltinPicture& p : pictures) expected.push_back(Hash(p.Make()));
  rt::TRepositoryState process = std::move(rt::Repository);
  for (int round = 0; round < 2; ++round) {
    rt::Repository = rt::TRepositoryState{};
    for (const BuiltinPicture& p : pictures) *p.Field = Bitmap();
    constexpr int kThreads = 8;
    std::vector<std::vector<uint64_t>> seen(kThreads, std::vector<uint64_t>(pictures.size()));
    std::atomic<int> waiting{kThreads + 1};
    auto start_together = [&] {
      waiting.fetch_sub(1);
      while (waiting.load() > 0) std::this_thread::yield();
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
      threads.emplace_back([&, t] {
        start_together();
        for (size_t k = 0; k < pictures.size(); ++k) {
          const size_t i = (k * 5 + static_cast<size_t>(t) * 7) % pictures.size();
          seen[static_cast<size_t>(t)][i] = Hash(Builtin(*pictures[i].Field));
        }
      });
    threads.emplace_back([&] {
      start_together();
      LoadBuiltinPictures();
    });
    for (std::thread& th : threads) th.join();
    for (size_t i = 0; i < pictures.size(); ++i) {
      SCOPED_TRACE(pictures[i].Name);
      EXPECT_EQ(Hash(*pictures[i].Field), expected[i]);
      for (int t = 0; t < kThreads; ++t) EXPECT_EQ(seen[static_cast<size_t>(t)][i], expected[i]) << "thread " << t;
    }
  }
  rt::Repository = std::move(process);
}

}  // namespace
}  // namespace quill
