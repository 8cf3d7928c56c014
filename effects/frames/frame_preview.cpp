/*
 * Draws a small square preview of whichever frame type is selected, without touching the source
 * picture. DrawFramePreview makes sure the target bitmap has the right size and format, dispatches
 * on the selected frame to a helper, and draws the black border last so that it lies over whatever
 * the helper painted. The moulding, triptych and custom previews reuse the picture and window
 * functions of the frame renderers, so a change there shows here too. Settings come from the
 * global form state. The brushstroke path also pumps messages and can end early.
 */
#include "effects/frames/frame_preview.h"

#include <algorithm>
#include <cmath>

#include "effects/frames/frame_renderers.h"
#include "effects/painting/random_strokes.h"
#include "imaging/canvas.h"
#include "imaging/resample.h"
#include "imaging/runtime.h"

namespace quill {

namespace {

constexpr int S = kFramePreviewSide;
// The column and row the corner search walks along.
constexpr int kCornerProbe = 180;
// The solid, lined and brushstroke previews' page around the bands.
constexpr TColor kPreviewGrey = RGB(128, 128, 128);
// A triptych whose fill colour is above this shows on grey, else on white.
constexpr uint32_t kLightFillValue = 10647999u;
// BlendBand's factor of 5 is 100 / 20, so this value and that factor must change together or the
// fade no longer ends on the pure picture.
constexpr int kFadeRows = 20;
constexpr int kCheckerSquare = 10;

// The bitmap's brush is put back afterwards, so later drawing on the same bitmap does not inherit
// this colour.
void FillRect(Bitmap& b, const TRect& r, TColor colour) {
  Canvas c = b.GetCanvas();
  const CanvasBrush saved = c.Brush();
  c.Brush() = CanvasBrush{colour, BrushStyle::bsSolid};
  c.FillRect(r);
  c.Brush() = saved;
}

void Line(Bitmap& b, int x0, int y0, int x1, int y1, TColor colour) {
  Canvas c = b.GetCanvas();
  const CanvasPen saved = c.Pen();
  c.Pen() = CanvasPen{colour, 1, PenStyle::psSolid};
  c.MoveTo(x0, y0);
  c.LineTo(x1, y1);
  c.Pen() = saved;
}

// The corner views' margin bands along the top and the left, and the source
// at its natural size inside them.
void MarginBands(Bitmap& p, const Bitmap& source, int m, TColor page) {
  // The bands start at 2 to leave room for the double border and end two pixels under the source.
  // With m = 40 they cover pixels 2 to 21 while the source starts at 20, so no page colour shows
  // between them. The page colour remains where the source is too small to fill the view.
  p.Fill(page);
  FillRect(p, Rect(2, 2, S, m / 2 + 2), rt::Form4.FrameFillColor);
  FillRect(p, Rect(2, 2, m / 2 + 2, S), rt::Form4.FrameFillColor);
  p.GetCanvas().Draw(m / 2, m / 2, source);
}

// The realistic and coloured previews: the moulding's corner, the margin's
// fill inside it and the source inside that.
void MouldingCorner(Bitmap& p, const Bitmap& source, const Bitmap& moulding, int m, bool shifted) {
  p.Fill(clWhite);
  p.GetCanvas().StretchDraw(Rect(0, 0, kFramePreviewWorkArea, kFramePreviewWorkArea), moulding);
  // The corner is measured before the colour shift, because darkening the window could push its
  // pixels below the light threshold and move the corner.
  const PreviewCorner k = FindPreviewCorner(p);
  if (shifted) {
    // The order is blue, green, red, as the bytes lie in a 24-bit row, so x % 3 picks the matching
    // shift.
    const int shift[3] = {rt::Form5.TrackBar3.Position, rt::Form5.TrackBar2.Position, rt::Form5.TrackBar1.Position};
    for (int y = 0; y < S; ++y) {
      uint8_t* row = p.ScanLine(y);
      for (int x = 0; x < S * 3; ++x) row[x] = static_cast<uint8_t>(std::clamp(row[x] + shift[x % 3], 0, 255));
    }
  }
  FillRect(p, Rect(k.c, k.n, S, S), rt::Form4.FrameFillColor);
  p.GetCanvas().Draw(k.c + m / 2, k.n + m / 2, source);
}

void Triptych(Bitmap& p, const Bitmap& source, int m) {
  const TColor fill = rt::Form4.FrameFillColor;
  p.Fill(static_cast<uint32_t>(fill) > kLightFillValue ? kPreviewGrey : clWhite);
  const int ws = source.Width(), hs = source.Height(), gap = rt::Form5.UpDown5.Position;
  const double tw = static_cast<double>(ws) + 2.0 * m + 2.0 * gap, th = static_cast<double>(hs) + 2.0 * m;
  // AddTriptychFrame replaces the bitmap it is given, so it works on a copy here.
  Bitmap T = source;
  T.SetPixelFormat(PixelFormat::pf24bit);
  AddTriptychFrame(T, m);
  TRect band;
  // The longer side fills the square and the other is centred. A 400 x 200 source with m = 25 and
  // gap 25 gives 500 x 250, so e = 100 / 2 = 50 and the band covers rows 50 to 149.
  if (tw >= th) {
    const int e = static_cast<int>(std::floor(th / tw * S)) / 2;
    band = Rect(0, S / 2 - e, S, S / 2 + e);
  } else {
    const int e = static_cast<int>(std::floor(tw / th * S)) / 2;
    band = Rect(S / 2 - e, 0, S / 2 + e, S);
  }
  FillRect(p, band, fill);
  p.GetCanvas().StretchDraw(band, T);
}

// One stroke band blended into the preview: depth d (row or column from the
// preview's edge) up to f div 2 + 1 takes the strokes, deeper ones up to 20
// past f div 2 fade back into the picture.
inline void BlendBand(uint8_t* picture, const uint8_t* strokes, int d, int f) {
  const int half = f / 2;
  if (d <= half + 1) {
    picture[0] = strokes[0];
    picture[1] = strokes[1];
    picture[2] = strokes[2];
    return;
  }
  // With f = 40, half is 20; depth 30 gives r = 10, an even mix, and depth 22 gives r = 2, 10
  // percent picture and 90 percent strokes.
  const int r = d - half;
  if (r > kFadeRows) return;
  for (int k = 0; k < 3; ++k) picture[k] = static_cast<uint8_t>((picture[k] * 5 * r + strokes[k] * (100 - 5 * r)) / 100);
}

// The brushstroke preview's two stroke bands (top, then left). False when
// the window was closed before a band was painted.
bool StrokeBands(Bitmap& p, int m) {
  rt::Form1.SuppressProgress = true;
  rt::Form1.Busy = true;
  // The band depth is even and at least 10, even for a zero margin. It may exceed the preview's
  // side, which is why the copies and loops stop at min(f, S).
  const int f = std::max(10, (m / 2) * 2);
  {
    Bitmap A(S, f), B(S, f);
    A.GetCanvas().CopyRect(Rect(0, 0, S, std::min(f, S)), p, Rect(0, 0, S, std::min(f, S)));
    B.Fill(rt::Form4.FrameFillColor);
    if (rt::Form5.WindowClosed) return false;
    ApplyRandomStrokes(A, B, std::min(f / 3 + 20, 120), 150, 40, 0, 190);
    for (int y = 0; y < std::min(f, S); ++y) {
      uint8_t* row = p.ScanLine(y);
      const uint8_t* st = B.ScanLine(y);
      for (int x = 0; x < S; ++x) BlendBand(row + x * 3, st + x * 3, y, f);
    }
  }
  {
    Bitmap A(f, S), B(f, S);
    // This copy is taken after the top band was blended in, so in the shared corner the left
    // strokes build on the top ones.
    A.GetCanvas().CopyRect(Rect(0, 0, std::min(f, S), S), p, Rect(0, 0, std::min(f, S), S));
    B.Fill(rt::Form4.FrameFillColor);
    if (rt::Form5.WindowClosed) return false;
    ApplyRandomStrokes(A, B, std::min(f / 3 + 18, 100), 150, 55, 0, 230);
    for (int y = 0; y < S; ++y) {
      uint8_t* row = p.ScanLine(y);
      const uint8_t* st = B.ScanLine(y);
      for (int x = 0; x < std::min(f, S); ++x) BlendBand(row + x * 3, st + x * 3, x, f);
    }
  }
  rt::host().ProcessMessages();
  rt::Form1.Busy = false;
  return true;
}

// In the default rounding mode halves go to the even neighbour: 2.5 becomes 2 and 3.5 becomes 4.
int RoundToInt(double v) { return static_cast<int>(std::nearbyint(v)); }

}  // namespace

// Both walks use the fixed preview side and not P's own size, so P must be at least 200 x 200.
// They start inside the light window and stop at the moulding; if the start pixel is already dark,
// the result is 199.
PreviewCorner FindPreviewCorner(const Bitmap& P) {
  PreviewCorner k;
  const int bpp = P.BytesPerPixel();
  for (int y = S - 1; y >= 0; --y)
    if (!IsLightPixel(P.ScanLine(y) + kCornerProbe * bpp)) {
      k.n = y;
      break;
    }
  const uint8_t* row = P.ScanLine(kCornerProbe);
  for (int x = S - 1; x >= 0; --x)
    if (!IsLightPixel(row + x * bpp)) {
      k.c = x;
      break;
    }
  return k;
}

Bitmap MakePreviewCheckerboard() {
  Bitmap b(S, S, PixelFormat::pf32bit);
  for (int y = 0; y < S; ++y) {
    uint8_t* row = b.ScanLine(y);
    for (int x = 0; x < S; ++x) {
      // Squares alternate by the parity of their column plus row, so the top-left one is white and
      // its neighbours are grey.
      const uint8_t v = ((x / kCheckerSquare + y / kCheckerSquare) & 1) ? 204 : 255;
      row[x * 4] = row[x * 4 + 1] = row[x * 4 + 2] = v;
      row[x * 4 + 3] = 255;
    }
  }
  return b;
}

void DrawPreviewBorder(Bitmap& p) {
  for (int k = 0; k < 2; ++k) {
    const int a = k, z = S - 1 - k;
    // Each line ends where the next begins, so the corners are painted even if a line leaves out
    // its end pixel.
    Line(p, a, a, z, a, clBlack);
    Line(p, z, a, z, z, clBlack);
    Line(p, z, z, a, z, clBlack);
    Line(p, a, z, a, a, clBlack);
  }
}

void PreviewCustomFrame(Bitmap& Preview, const Bitmap& P, bool WindowVisible) {
  if (!WindowVisible) return;
  // A copy is needed because ScaledCustomFrame empties its argument, and the stored picture must
  // survive for the next preview.
  Bitmap F = CustomFramePicture();
  F.SetPixelFormat(PixelFormat::pf32bit);
  if (F.Empty()) return;
  const int m = rt::Form5.UpDown1.Position;
  const FrameWindow w = FindCustomFrameWindow(F, rt::Form5.AutoFitCheckBox.Checked);
  // R and L are coordinates here, so their difference is the window's width. A 300 pixel source
  // with m = 20 and a window from 50 to 210 gives 320 / 160 = 2; the source lands at 100 + 10 =
  // 110, leaving 10 pixels of fill on either side.
  const double sx = static_cast<double>(P.Width() + m) / (w.R - w.L);
  const double sy = static_cast<double>(P.Height() + m) / (w.B - w.T);
  Bitmap scaled = ScaledCustomFrame(F, sx, sy);
  Bitmap K(scaled.Width(), scaled.Height());
  FillRect(K, Rect(RoundToInt(w.L * sx), RoundToInt(w.T * sy), RoundToInt(w.R * sx), RoundToInt(w.B * sy)),
           rt::Form4.FrameFillColor);
  K.GetCanvas().Draw(RoundToInt(w.L * sx + m / 2), RoundToInt(w.T * sy + m / 2), P);
  // The frame goes on last so that its opaque border hides the edges of the fill, while its
  // transparent window lets the source show.
  K.GetCanvas().Draw(0, 0, scaled);
  scaled.Clear();
  Preview.GetCanvas().Draw(0, 0, MakePreviewCheckerboard());
  if (K.Width() > K.Height()) {
    // A 600 x 300 result gives v = 2, so h = 100 and y0 = 50, centred with the checkerboard
    // showing above and below.
    const double v = static_cast<double>(K.Width()) / K.Height();
    const int h = RoundToInt(S / v), y0 = (S - h) / 2;
    Preview.GetCanvas().StretchDraw(Rect(0, y0, S, y0 + h), K);
  } else {
    const double v = static_cast<double>(K.Height()) / K.Width();
    const int wd = RoundToInt(S / v), x0 = (S - wd) / 2;
    Preview.GetCanvas().StretchDraw(Rect(x0, 0, x0 + wd, S), K);
  }
}

bool DrawFramePreview(Bitmap& Preview, const Bitmap& Source, bool WindowVisible,
                      const std::function<void()>& Repaint) {
  // The helpers step three bytes per pixel over 200 rows, so any other size or format must be
  // replaced before they run.
  if (Preview.Width() != S || Preview.Height() != S || Preview.Format() != PixelFormat::pf24bit)
    Preview = Bitmap(S, S);
  const rt::TForm5State& f5 = rt::Form5;
  const int m = f5.UpDown1.Position;
  switch (f5.ListOfFrames.ItemIndex) {
    case rt::kCustomFrame:
      PreviewCustomFrame(Preview, Source, WindowVisible);
      break;
    case rt::kRealisticFrame:
      MouldingCorner(Preview, Source, RealisticFramePicture(f5.UpDown2.Position), m, false);
      break;
    case rt::kColoredFrame:
      MouldingCorner(Preview, Source, ColoredFramePicture(f5.UpDown3.Position), m, true);
      break;
    case rt::kTriptychFrame:
      Triptych(Preview, Source, m);
      break;
    case rt::kBrushstrokeFrame:
      MarginBands(Preview, Source, m, clBlack);
      // The plain state is shown before the slow strokes begin, and the pump lets a close of the
      // window register before StrokeBands first checks for it.
      if (Repaint) Repaint();
      rt::host().ProcessMessages();
      if (m < kBrushstrokePreviewMaxMargin && !StrokeBands(Preview, m)) return false;
      break;
    case rt::kSolidFrame:
    case rt::kLinedFrame:
    default:
      MarginBands(Preview, Source, m, kPreviewGrey);
      if (f5.ListOfFrames.ItemIndex == rt::kLinedFrame) {
        // The line runs two pixels outside the source, inside the coloured band: with m = 40 it
        // lies at 18 and the source starts at 20.
        const int k = m / 2 - 2;
        Line(Preview, k, k, S, k, rt::Form4.FrameLineColor);
        Line(Preview, k, k, k, S, rt::Form4.FrameLineColor);
      }
      break;
  }
  DrawPreviewBorder(Preview);
  return true;
}

}  // namespace quill
