#include "effects/drawing/pencil_sketch5.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "effects/drawing/edge_strokes.h"
#include "imaging/borders.h"
#include "imaging/builtin_pictures.h"
#include "imaging/canvas.h"
#include "imaging/colour.h"
#include "imaging/filters.h"
#include "imaging/finishing.h"
#include "imaging/median.h"
#include "imaging/progress.h"
#include "imaging/resample.h"
#include "imaging/runtime.h"

namespace quill {

using namespace rt;

namespace {

constexpr uint32_t kTextureSeed = 1969;
constexpr int kRowsPerReport = 200;
// Hatching: the segment angle in thousandths of a radian below zero, the
// turn for the other direction and the flat direction.
constexpr int kAngleBase = 700;
constexpr double kOtherDirection = 1.8;
constexpr double kFlatAngle = -0.65;
constexpr float kAlongEdge = 1.5707f;
// Shading sheet: ten cells of 256 x 205, five to a row.
constexpr int kLevels = 10;
constexpr int kCellWidth = 256;
constexpr int kCellHeight = 205;
constexpr int kCellsPerRow = 5;
constexpr int kLevelStep = 24;
constexpr float kAutoContrastExponent = 0.2f;
constexpr int kSharpenStrength = 15;
constexpr int kWashAbove = 50;

inline int Darkness(const uint8_t* p) { return 255 - (p[0] + p[1] + p[2]) / 3; }

// The drawing the passes darken: lowers the three channels of a pixel by s,
// not below 0, with the coordinates clamped to the picture.
struct Page {
  RowTable<> rows;
  int w, h;
  explicit Page(Bitmap& b) : rows(b), w(b.Width()), h(b.Height()) {}
  void Darken(int x, int y, int s) const {
    x = x < 0 ? 0 : (x >= w ? w - 1 : x);
    y = y < 0 ? 0 : (y >= h ? h - 1 : y);
    uint8_t* p = rows[y] + static_cast<size_t>(x) * 3;
    for (int c = 0; c < 3; ++c) {
      const int v = p[c] - s;
      p[c] = static_cast<uint8_t>(v < 0 ? 0 : v);
    }
  }
};

// After a row: every 200 rows pump, show the drawing on the main window
// (full size only) and report; then the stop test. True to go on.
bool AfterRow(const Bitmap& Dst, int y, int H, int pass) {
  if (y % kRowsPerReport == 0) {
    host().ProcessMessages();
    if (!Form4.Visible && !Form1.ManualBrushMode) {
      Form1.Image2.GetCanvas().Draw(0, 0, Dst);
      host().RefreshDrawing();
    }
    ShowProgress(y, H - 1, pass, 3);
  }
  return !Form2.StopRequested;
}

// One hatch segment of n + 1 steps, its darkness s lessening to 1.
void PaintSegment(const Page& page, int x, int y, double theta, int s, int n) {
  const double sn = std::sin(theta), cs = std::cos(theta);
  for (int k = 0; k <= n; ++k) {
    s = s - 1 < 1 ? 1 : s - 1;
    const int dx = static_cast<int>(std::floor(k * sn)), dy = static_cast<int>(std::floor(k * cs));
    page.Darken(x + dx, y + dy, s);
    page.Darken(x - dx, y - dy, s);
  }
}

// A segment's darkness and, when it is drawn, its length.
void HatchSegment(const Page& page, int x, int y, int D, int S3, double theta) {
  const int s = D / 6 - Random(10) - S3 / 8;
  if (s <= 0) return;
  if (Random(256 - D / 2) > 150) return;
  const int n = Random(D / 35);
  PaintSegment(page, x, y, theta, s, n);
}

bool HatchPass(const Bitmap& copy, Bitmap& Dst, const Page& page, int S3) {
  const int W = copy.Width(), H = copy.Height();
  for (int y = 0; y < H; ++y) {
    const uint8_t* row = copy.ScanLine(y);
    for (int x = 0; x < W; ++x) {
      const int D = Darkness(row + static_cast<size_t>(x) * 3);
      double theta = -(Random(100) + kAngleBase) / 1000.0;
      if (Random(D / 20 + 100) >= 95) theta += kOtherDirection;
      HatchSegment(page, x, y, D, S3, theta);
      if (Random(D / 20 + 100) >= 99) theta = kFlatAngle;
      HatchSegment(page, x, y, D, S3, theta);
    }
    if (!AfterRow(Dst, y, H, 1)) return false;
  }
  return true;
}

// The largest signed value of one derivative over the three channels, with
// the weights 3, 10, 3 across it.
inline int Derivative(const uint8_t* a0, const uint8_t* a1, const uint8_t* a2, const uint8_t* b0, const uint8_t* b1,
                      const uint8_t* b2) {
  int best = 0;
  for (int c = 0; c < 3; ++c) {
    const int v = 3 * a0[c] + 10 * a1[c] + 3 * a2[c] - 3 * b0[c] - 10 * b1[c] - 3 * b2[c];
    best = c == 0 || v > best ? v : best;
  }
  return best;
}

// Lines along the edges: magnitude divisor 5 and length divisor 12 in the
// first edge pass, 8 and 14 in the fine one.
bool EdgePass(const Bitmap& copy, Bitmap& Dst, const Page& page, int S0, int S1, int magDiv, int lenDiv, int pass) {
  const int W = copy.Width(), H = copy.Height();
  const int lighten = ((255 - S1) - 120) / 8;
  for (int y = 1; y <= H - 2; ++y) {
    const uint8_t* u = copy.ScanLine(y - 1);
    const uint8_t* m = copy.ScanLine(y);
    const uint8_t* d = copy.ScanLine(y + 1);
    for (int x = 1; x <= W - 2; ++x) {
      const size_t l = static_cast<size_t>(x - 1) * 3, c = static_cast<size_t>(x) * 3, r = static_cast<size_t>(x + 1) * 3;
      const int gy = Derivative(u + l, u + c, u + r, d + l, d + c, d + r) / 4;
      const int gx = Derivative(u + l, m + l, d + l, u + r, m + r, d + r) / 4;
      const int M = (std::abs(gx) + std::abs(gy)) / magDiv;
      if (M < S0) continue;
      // The direction is kept in single precision.
      const float theta = std::atan2(static_cast<float>(gy), static_cast<float>(gx)) + kAlongEdge;
      const double cs = std::cos(static_cast<double>(theta)), sn = std::sin(static_cast<double>(theta));
      const int D = Darkness(m + c);
      const int L = M / lenDiv;
      for (int k = 0; k <= L; ++k) {
        int s = (L - k) / 8 + D / 20;
        s = std::min(s, 255) - lighten;
        s = std::max(s, 1);
        const int dx = static_cast<int>(std::floor(k * cs)), dy = static_cast<int>(std::floor(k * sn));
        page.Darken(x + dx, y + dy, s);
        page.Darken(x - dx, y - dy, s);
      }
    }
    if (!AfterRow(Dst, y, H, pass)) return false;
  }
  return true;
}

// The screen blend of source and drawing, mixed in by the colour intensity.
void ColourWash(const Bitmap& copy, Bitmap& Dst, int S4) {
  const size_t n = static_cast<size_t>(Dst.Width()) * 3;
  for (int y = 0; y < Dst.Height(); ++y) {
    const uint8_t* c = copy.ScanLine(y);
    uint8_t* d = Dst.ScanLine(y);
    for (size_t i = 0; i < n; ++i) {
      const int m = ((255 - c[i]) * (255 - d[i])) / 256;
      d[i] = static_cast<uint8_t>(((255 - m) * S4 + (255 - S4) * d[i]) / 255);
    }
  }
}

// The edge lines start only inside the outer rows and columns, and those
// that run past the border pile up on it (the page's coordinates are
// clamped), while the lines next to it miss the halves of the lines from
// past it and the sharpening leaves two lines alone: a dark outer line
// inside a pale band of two or three lines. Once the drawing is finished
// but for the paper, those lines take the drawing inside them (after the
// automatic contrast, which weighs the whole picture, and the softening,
// which reads the lines next to them). Deeper, the copies would bring lines
// of the drawing that the photograph has a little way in out to the border.
constexpr int kPencilBorderLines = 3;
void MendPencilBorder(Bitmap& Dst) { MirrorBorderFromInside(Dst, LinesThatMirror(Dst, kPencilBorderLines)); }

}  // namespace

void DrawPencilTextureStrokes(const Bitmap& Src, Bitmap& Dst) {
  // A fixed seed, and the destination a 24-bit picture of the source's size.
  const int S3 = Form4.TrackBar3.Position(), S2 = Form4.TrackBar5.Position();
  RandomSeed = kTextureSeed;
  if (Dst.Format() != PixelFormat::pf24bit) Dst.SetPixelFormat(PixelFormat::pf24bit);
  if (Dst.Width() != Src.Width() || Dst.Height() != Src.Height()) Dst.SetSize(Src.Width(), Src.Height());
  Dst.CanvasSettings().Pen.Color = clWhite;
  Dst.CanvasSettings().Brush.Color = clWhite;

  // The ten shading cells from the sheet, the middle ones sharpened; a sheet
  // that is not loaded leaves the cells white.
  std::array<Bitmap, kLevels> cell;
  for (int k = 0; k < kLevels; ++k) {
    cell[k] = Bitmap(kCellWidth, kCellHeight);
    CopySheetCell(Builtin(Repository.RepositoryPencilImageList), cell[k], kCellWidth, kCellHeight, k % kCellsPerRow,
                  k / kCellsPerRow);
    if (k >= 2 && k <= 7) Sharpen3x3(cell[k]);
  }

  // The shading between the two cells of the source's darkness goes where
  // the drawing is light, the drawing's own strokes stay where it is dark;
  // the last slider mixes the result in.
  const int W = Src.Width(), H = Src.Height();
  const int blend = 2 * S2;
  for (int y = 0; y < H; ++y) {
    const uint8_t* s = Src.ScanLine(y);
    uint8_t* d = Dst.ScanLine(y);
    std::array<const uint8_t*, kLevels> cellRow;
    for (int k = 0; k < kLevels; ++k) cellRow[k] = cell[k].ScanLine(y % kCellHeight);
    for (int x = 0; x < W; ++x, s += 3, d += 3) {
      const int w = std::min((d[2] + d[1] + 2 * d[0]) / 3, 255);
      int P = (s[2] + s[1] + s[0]) / 3 + S3 / 2 - 120;
      if (s[0] >= s[2] && s[0] >= s[1]) P -= ((s[0] - s[2]) + (s[0] - s[1])) / 3;
      P = P < 0 ? 0 : (P > 255 ? 255 : P);
      const int k = P / kLevelStep, f = P - kLevelStep * k;
      const size_t at = static_cast<size_t>(x % kCellWidth) * 3;
      for (int c = 0; c < 3; ++c) {
        const int low = k <= 9 ? cellRow[k][at + c] : 255;
        const int high = k <= 8 ? cellRow[k + 1][at + c] : 255;
        const int t = (high * f) / kLevelStep + (low * (kLevelStep - f)) / kLevelStep;
        const int inner = ((255 - w) * d[c] + w * t) / 255;
        d[c] = static_cast<uint8_t>(((255 - blend) * d[c] + blend * inner) / 255);
      }
    }
  }
}

void ApplyPencilSketch5(const Bitmap& Src, Bitmap& Dst) {
  const int S0 = Form4.TrackBar1.Position(), S1 = Form4.TrackBar2.Position();
  const int S3 = Form4.TrackBar3.Position(), S4 = Form4.TrackBar4.Position();
  const Bitmap copy = Src;
  edges::MakeWhitePage(Src, Dst);
  const int H = Src.Height();
  ShowProgress(0, H - 1, 1, 3);
  {
    const Page page(Dst);
    // Hatching, then the lines along the edges.
    if (!HatchPass(copy, Dst, page, S3)) return;
    if (!EdgePass(copy, Dst, page, S0, S1, 5, 12, 2)) return;
  }
  // The shading textures over them.
  host().RefreshDrawing();
  DrawPencilTextureStrokes(Src, Dst);
  ColourWash(copy, Dst, S4);
  // The fine edge lines over the colour.
  {
    const Page page(Dst);
    if (!EdgePass(copy, Dst, page, S0, S1, 8, 14, 3)) return;
  }
  // Strong colour gets more saturation and contrast; every drawing is
  // sharpened.
  if (S4 > kWashAbove) AdjustSaturation(Dst, S4 / 2);
  AdaptiveSharpen(Dst, Dst, kSharpenStrength);
  if (S4 > kWashAbove) AutoContrast(Dst, kAutoContrastExponent);
  // The finishing chosen in the parameters window: softening, and the paper
  // texture at this effect's own strengths, the whole tile repeating.
  if (Form4.CheckBox2.Checked) SoftenBlur(Dst);
  MendPencilBorder(Dst);
  // The lines those copies come from are paler than the drawing further in
  // too, most along the bottom and right, where the lines from past the
  // border are missed the most: at the sliders' ends (the second at its
  // most, the fifth at its least, the third and fourth at either) the third
  // and fourth lines came out 12 to 16 levels paler than the lines inside on
  // a busy picture. The outer four take the drawing's level just inside
  // them, less the photograph's own step there.
  LevelBorderLines(Src, Dst, kLevelReachBroad);
  Builtin(Form1.Image4).SetPixelFormat(PixelFormat::pf24bit);
  if (Form4.CheckBox3.Checked)
    ApplyPaperTexture(Dst, Form1.Image4, TextureStrengthOf(Form4.TextureList.ItemIndex, 128, 200, 400),
                      TilePeriod::FullTile);
  ShowProgress(101, 100, 3, 3);
}

}  // namespace quill
