/*
 * Puts a frame around a picture by building a new, larger bitmap and moving it into place at the
 * end. The moulding and custom frames share one path: fetch a picture that is painted on first
 * use, find its window, scale the picture so that the window fits the drawing, and combine the
 * two. Moulding frames get the drawing painted over them, while the custom frame is laid over the
 * drawing. The triptych cuts the picture into panels and shades their edges. Sizes are checked
 * against the pixel budget before the large bitmaps are allocated, so a refusal leaves the drawing
 * unchanged.
 */
#include "effects/frames/frame_renderers.h"

#include <algorithm>
#include <cmath>

#include "imaging/builtin_frames.h"
#include "imaging/canvas.h"
#include "imaging/filters.h"
#include "imaging/resample.h"
#include "imaging/rotate.h"
#include "imaging/runtime.h"

namespace quill {

namespace {

// The fixed-point unit of the realistic and coloured renderers.
constexpr int64_t kScaleUnit = 20000;
// The custom window must be at least this wide and high, else the whole
// picture is the window.
constexpr int kMinimumCustomWindow = 50;
// Alpha above this is an opaque border pixel.
constexpr int kOpaqueAlpha = 253;
// Band width times step gives the strongest darkening, 10 * 8 = 80 at the outermost pixel, falling
// to 0 at distance 10.
constexpr int kShadeBand = 10;
constexpr int kShadeStep = 8;

// There is no bounds check, so callers must keep x and y inside P.
bool LightAt(const Bitmap& P, int x, int y) {
  return IsLightPixel(P.ScanLine(y) + static_cast<size_t>(x) * P.BytesPerPixel());
}

// The picture a number selects, painted into its field on first use.
const Bitmap& Painted(Bitmap& field, Bitmap (*make)()) {
  // The result refers to the shared field itself, so a caller that wants to alter the picture must
  // copy it first.
  if (field.Empty()) field = make();
  return field;
}

// A table per channel limits the clamping to 768 steps whatever the picture's size. A shift of 20
// turns 250 into 255. Only the first three bytes of a pixel are written, so an alpha byte would be
// kept.
void ShiftColours(Bitmap& P, int red, int green, int blue) {
  uint8_t table[3][256];
  const int shift[3] = {blue, green, red};
  for (int c = 0; c < 3; ++c)
    for (int v = 0; v < 256; ++v) table[c][v] = static_cast<uint8_t>(std::clamp(v + shift[c], 0, 255));
  const int bpp = P.BytesPerPixel();
  for (int y = 0; y < P.Height(); ++y) {
    uint8_t* p = P.ScanLine(y);
    for (int x = 0; x < P.Width(); ++x, p += bpp) {
      p[0] = table[0][p[0]];
      p[1] = table[1][p[1]];
      p[2] = table[2][p[2]];
    }
  }
}

// The hourglass for the length of a renderer, taken back on every way out.
struct HourglassCursor {
  HourglassCursor() { rt::host().SetBusyCursor(true); }
  ~HourglassCursor() { rt::host().SetBusyCursor(false); }
};

// The realistic and coloured renderers: the moulding picture scaled so that
// its window takes Bmp's size, Bmp drawn over the window.
void FrameWithPicture(Bitmap& Bmp, const Bitmap& picture, bool shifted) {
  HourglassCursor hourglass;
  Bitmap P = picture;
  P.SetPixelFormat(PixelFormat::pf24bit);
  // The turn must come before the window search, since the border widths have to describe the
  // picture as it will be scaled.
  if (Bmp.Width() < Bmp.Height() && P.Width() > P.Height()) Rotate90InPlace(P, 90);
  const FrameWindow w = FindFrameWindow(P);
  // A picture whose window search failed on both sides of an axis would
  // leave no inner size; the whole picture stands in for it then.
  int64_t Wi = P.Width() - w.L - w.R, Hi = P.Height() - w.T - w.B;
  if (Wi <= 0) Wi = P.Width();
  if (Hi <= 0) Hi = P.Height();
  // For a drawing 800 wide and a picture 500 wide with borders of 50, Wi is 400 and sx is 40000, a
  // factor of 2. The output is then 1000 wide and the drawing starts at 50 * 2 = 100.
  const int64_t sx = Bmp.Width() * kScaleUnit / Wi;
  const int64_t sy = Bmp.Height() * kScaleUnit / Hi;
  // The output is one row lower than the scaled picture. A drawing of a few
  // pixels gives scale factors that round the frame away: it stays at least
  // one pixel.
  const int64_t ow = std::max<int64_t>(1, P.Width() * sx / kScaleUnit);
  const int64_t oh = std::max<int64_t>(1, P.Height() * sy / kScaleUnit - 1);
  if (!FitsPixelBudget(ow, oh)) throw OutOfMemoryError();
  Bitmap O(static_cast<int>(ow), static_cast<int>(oh));
  // The shift waits until the window is known, because shifted pixels might no longer count as
  // light.
  if (shifted) ShiftColours(P, rt::Form5.TrackBar1.Position, rt::Form5.TrackBar2.Position, rt::Form5.TrackBar3.Position);
  ResizeBilinear(P, O);
  P.Clear();
  O.GetCanvas().Draw(static_cast<int>(w.L * sx / kScaleUnit), static_cast<int>(w.T * sy / kScaleUnit), Bmp);
  Bmp = std::move(O);
  // The fields are read from Bmp after the move, so they hold the framed size.
  rt::Form1.DrawingWidth = Bmp.Width();
  rt::Form1.DrawingHeight = Bmp.Height();
}

int RoundToInt(double v) { return static_cast<int>(std::nearbyint(v)); }

}  // namespace

FrameWindow FindFrameWindow(const Bitmap& P) {
  FrameWindow w;
  const int W = P.Width(), H = P.Height();
  if (W <= 0 || H <= 0) return w;
  const int cx = W / 2, cy = H / 2;
  // Each walk records the last light position. In a picture 400 wide whose window spans columns 60
  // to 339, the left walk starts at 100 and ends with L = 60, and the right one gives R = 400 -
  // 339 - 3 = 58.
  for (int x = W / 4; x > 0 && LightAt(P, x, cy); --x) w.L = x;
  for (int x = W - W / 4; x < W - 1 && LightAt(P, x, cy); ++x) w.R = W - x - 3;
  for (int y = H / 4; y > 0 && LightAt(P, cx, y); --y) w.T = y;
  for (int y = H - H / 4; y < H - 1 && LightAt(P, cx, y); ++y) w.B = H - y - 3;
  return w;
}

FrameWindow FindCustomFrameWindow(const Bitmap& F, bool AutoFit) {
  const int W = F.Width(), H = F.Height();
  FrameWindow whole{0, W, 0, H};
  if (!AutoFit) return whole;
  FrameWindow w;
  if (W > 0 && H > 0) {
    const int bpp = F.BytesPerPixel();
    // A 24-bit picture has no alpha, so every pixel counts as opaque. Both horizontal walks then
    // stop at their first step, the window is 22 wide and the whole picture is returned.
    auto opaque = [&](int x, int y) { return bpp == 3 || F.ScanLine(y)[static_cast<size_t>(x) * 4 + 3] > kOpaqueAlpha; };
    const int cx = W / 2, cy = H / 2;
    for (int x = cx - 10; x >= 1; --x) {
      // The position is stored before the test, which takes the window one pixel past the first
      // opaque pixel: a border met at x = 49 gives L = 48. The drawing thus reaches under the
      // border and no gap shows. Without an opaque pixel the walk ends at 0.
      w.L = x - 1;
      if (opaque(x, cy)) break;
    }
    // This preset holds for a picture too small for the loop to run; such a window then fails the
    // minimum size below.
    w.R = W - 1;
    for (int x = cx + 10; x <= W - 2; ++x) {
      w.R = x + 1;
      if (opaque(x, cy)) break;
    }
    for (int y = cy - 10; y >= 1; --y) {
      w.T = y - 1;
      if (opaque(cx, y)) break;
    }
    w.B = H - 1;
    for (int y = cy + 10; y <= H - 2; ++y) {
      w.B = y + 1;
      if (opaque(cx, y)) break;
    }
  }
  // An empty picture also ends here and gives an all-zero window, so callers must rule it out
  // before dividing by the window's size.
  if (w.R - w.L < kMinimumCustomWindow || w.B - w.T < kMinimumCustomWindow) return whole;
  return w;
}

// Style numbers and field numbers differ from 8 on, so a style must be looked up here and not
// turned into a field name.
const Bitmap& RealisticFramePicture(int Style) {
  rt::TForm5State& f = rt::Form5;
  switch (Style) {
    case 2: return Painted(f.Frame2, MakeFrame2);
    case 3: return Painted(f.Frame3, MakeFrame3);
    case 4: return Painted(f.Frame4, MakeFrame4);
    case 5: return Painted(f.Frame5, MakeFrame5);
    case 6: return Painted(f.Frame6, MakeFrame6);
    case 7: return Painted(f.Frame7, MakeFrame7);
    case 8: return Painted(f.Frame10, MakeFrame10);
    case 9: return Painted(f.Frame11, MakeFrame11);
    case 10: return Painted(f.frame12, MakeFrame12);
    case 11: return Painted(f.frame13, MakeFrame13);
    case 12: return Painted(f.frame14, MakeFrame14);
    default: return Painted(f.Frame1, MakeFrame1);
  }
}

// Some fields are shared with the realistic styles: Frame6 is number 4 here and number 6 there,
// and is painted once for both.
const Bitmap& ColoredFramePicture(int Style) {
  rt::TForm5State& f = rt::Form5;
  switch (Style) {
    case 2: return Painted(f.Frame2, MakeFrame2);
    case 3: return Painted(f.Frame8, MakeFrame8);
    case 4: return Painted(f.Frame6, MakeFrame6);
    case 5: return Painted(f.Frame7, MakeFrame7);
    default: return Painted(f.Frame1, MakeFrame1);
  }
}

Bitmap& CustomFramePicture() {
  if (rt::Form1.TransparentFrame.Empty()) rt::Form1.TransparentFrame = BuiltinTransparentFrame();
  return rt::Form1.TransparentFrame;
}

void AddFrame(Bitmap& Bmp, int Style) { FrameWithPicture(Bmp, RealisticFramePicture(Style), false); }

void AddColorFrame(Bitmap& Bmp, int Style) { FrameWithPicture(Bmp, ColoredFramePicture(Style), true); }

Bitmap ScaledCustomFrame(Bitmap& F, double Sx, double Sy) {
  const double fw = std::nearbyint(F.Width() * Sx), fh = std::nearbyint(F.Height() * Sy);
  // The limits are tested as doubles because converting an out-of-range double to an integer is
  // undefined. A picture 2000 wide scaled by 100, as a 50 pixel window around a 5000 pixel drawing
  // asks, would be 200000 wide.
  if (fw < 1 || fh < 1 || fw > 2147483647.0 || fh > 2147483647.0 ||
      !FitsPixelBudget(static_cast<int64_t>(fw), static_cast<int64_t>(fh)))
    throw OutOfMemoryError();
  Bitmap scaled(static_cast<int>(fw), static_cast<int>(fh), PixelFormat::pf32bit);
  ResizeBitmap32(F, scaled);
  F.Clear();
  return scaled;
}

void AddCustomFrame() {
  // The copy keeps the stored picture intact, since ScaledCustomFrame empties what it is given.
  Bitmap F = CustomFramePicture();
  F.SetPixelFormat(PixelFormat::pf32bit);
  Bitmap& D = rt::Form1.Image2;
  // This also guards the divisions below: a non-empty picture has a window at least one pixel wide
  // and high.
  if (D.Empty() || F.Empty()) return;
  const FrameWindow w = FindCustomFrameWindow(F, rt::Form5.AutoFitCheckBox.Checked);
  // A drawing 600 wide and a window from 100 to 400 give sx = 2, so the drawing goes to x = 200 of
  // the scaled frame.
  const double sx = static_cast<double>(D.Width()) / (w.R - w.L);
  const double sy = static_cast<double>(D.Height()) / (w.B - w.T);
  const Bitmap scaled = ScaledCustomFrame(F, sx, sy);
  Bitmap C(scaled.Width(), scaled.Height());
  C.GetCanvas().Draw(RoundToInt(w.L * sx), RoundToInt(w.T * sy), D);
  C.GetCanvas().Draw(0, 0, scaled);
  D = std::move(C);
}

void AddTriptychFrame(Bitmap& Bmp, int Margin) {
  const int W = Bmp.Width(), H = Bmp.Height();
  const int S = rt::Form5.UpDown5.Position, M = Margin, m = M / 2;
  const int64_t ow = std::max<int64_t>(1, static_cast<int64_t>(W) + 2 * static_cast<int64_t>(S) + M - 1);
  const int64_t oh = std::max<int64_t>(1, static_cast<int64_t>(H) + M);
  if (!FitsPixelBudget(ow, oh)) throw OutOfMemoryError();
  Bitmap O(static_cast<int>(ow), static_cast<int>(oh));
  O.Fill(rt::Form5.Shape1Color);
  const int panel = W / 3;
  for (int k = 0; k < 3; ++k) {
    // With W = 300, S = 10 and Margin = 40, the page is 359 wide, each panel 100, and the panels
    // start at 20, 130 and 240.
    const int x = m + k * (S + panel);
    O.GetCanvas().CopyRect(Rect(x, m, x + panel, m + H - 1), Bmp, Rect(k * panel, 0, (k + 1) * panel, H - 1));
    ShadePanelEdges(O, x, m, x + panel, m + H);
  }
  Bmp = std::move(O);
}

void ShadePanelEdges(Bitmap& Bmp, int Left, int Top, int Right, int Bottom) {
  const int bpp = Bmp.BytesPerPixel();
  const int xEnd = std::min(Right, Bmp.Width()), yEnd = std::min(Bottom, Bmp.Height());
  // The subtraction stops at 0 because a negative value would wrap to a bright byte.
  auto darken = [](uint8_t* p, int by) {
    for (int k = 0; k < 3; ++k) p[k] = static_cast<uint8_t>(std::max(0, p[k] - by));
  };
  for (int y = std::max(Top, 0); y < yEnd; ++y) {
    // The distance is measured from Top even when Top lies above the bitmap, so a cut-off panel
    // keeps the right part of its shading.
    const int dy = y - Top;
    uint8_t* row = Bmp.ScanLine(y);
    // Top band: the columns right of the mitre on the band's rows.
    if (dy <= kShadeBand) {
      // On the row dy = 3 the columns from dx = 4 on lose 56, while the left band takes 80, 72, 64
      // and 56 from dx = 0 to 3, so both bands meet at the same strength.
      const int by = (kShadeBand - dy) * kShadeStep;
      for (int x = std::max(Left + dy + 1, 0); x < xEnd; ++x) darken(row + static_cast<size_t>(x) * bpp, by);
    }
    // Left band: the columns up to the mitre (and at most 10 in).
    const int last = Left + std::min(dy, kShadeBand);
    for (int x = std::max(Left, 0); x <= last && x < xEnd; ++x)
      darken(row + static_cast<size_t>(x) * bpp, (kShadeBand - (x - Left)) * kShadeStep);
  }
}

void ApplyEdgeShadow(Bitmap& Bmp) {
  ShadePanelEdges(Bmp, 0, 0, Bmp.Width(), Bmp.Height());
  // The square covers the corner where the two bands meet. It is blurred after the shading, so the
  // blur softens the mitre too.
  Bitmap T(kShadeBand, kShadeBand);
  T.GetCanvas().CopyRect(Rect(0, 0, kShadeBand, kShadeBand), Bmp, Rect(0, 0, kShadeBand, kShadeBand));
  BoxBlur3x3(T);
  Bmp.GetCanvas().Draw(0, 0, T);
}

}  // namespace quill
