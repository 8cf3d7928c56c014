#include "effects/painting/brush_stamps.h"

#include <algorithm>
#include <cmath>

#include "imaging/builtin_pictures.h"
#include "imaging/resample.h"
#include "imaging/rotate.h"
#include "imaging/runtime.h"

namespace quill {

namespace {

const Bitmap* BuiltinBrush(int brush) {
  switch (brush) {
    case 0: return &Builtin(rt::Repository.Painting4Brush1);
    case 1: return &Builtin(rt::Repository.Painting4Brush2);
    case 2: return &Builtin(rt::Repository.Painting4Brush3);
    case 3: return &Builtin(rt::Repository.Painting4Brush4);
    default: return nullptr;
  }
}

// Alpha of every pixel times (255 - p) div 255; colours as stored.
void FadeAlpha(Bitmap& bmp, int p) {
  if (p == 0) return;  // alpha * 255 div 255 is alpha
  const int keep = 255 - p;
  for (int y = 0; y < bmp.Height(); ++y) {
    uint8_t* q = bmp.ScanLine(y);
    for (int x = 0; x < bmp.Width(); ++x, q += 4) q[3] = static_cast<uint8_t>(q[3] * keep / 255);
  }
}

}  // namespace

void PreparedStamp::BlendRows(Bitmap& canvas, int First, int Last) const {
  // T blended over the canvas with its top-left corner at (left_, top_),
  // each of T's colour channels c first coloured to (255 - c) * stroke
  // channel div 255. Pixels of alpha 0 leave the canvas alone, so only the
  // others are coloured, on the way; T itself is not changed.
  const Bitmap& T = turned_;
  if (canvas.Empty() || T.Empty()) return;
  const int bpp = canvas.BytesPerPixel();
  const int x0 = std::max(0, -left_), x1 = std::min(T.Width(), canvas.Width() - left_);
  const int y0 = std::max({0, -top_, First}), y1 = std::min({T.Height(), canvas.Height() - top_, Last});
  for (int r = y0; r < y1; ++r) {
    const uint8_t* s = T.ScanLine(r) + static_cast<size_t>(x0) * 4;
    uint8_t* d = canvas.ScanLine(top_ + r) + static_cast<size_t>(left_ + x0) * bpp;
    for (int c = x0; c < x1; ++c, s += 4, d += bpp) {
      const int a = s[3];
      if (a == 0) continue;
      const int na = 255 - a;
      const uint8_t sr = static_cast<uint8_t>((255 - s[2]) * red_ / 255);
      const uint8_t sg = static_cast<uint8_t>((255 - s[1]) * green_ / 255);
      const uint8_t sb = static_cast<uint8_t>((255 - s[0]) * blue_ / 255);
      d[2] = static_cast<uint8_t>((na * d[2] + sr * a) / 255);
      d[1] = static_cast<uint8_t>((na * d[1] + sg * a) / 255);
      d[0] = static_cast<uint8_t>((na * d[0] + sb * a) / 255);
    }
  }
}

PreparedStamp PrepareBrushStamp(const Bitmap& Brush, double X, double Y, double Width, double Height, double Angle,
                                int Red, int Green, int Blue) {
  PreparedStamp stamp;
  const double fw = std::floor(Width), fh = std::floor(Height);
  // A stamp under one pixel (half-size replays of 1-pixel strokes) draws nothing.
  if (!(fw >= 1) || !(fh >= 1) || Brush.Empty()) return stamp;
  // The scaling only reads a 32-bit brush (it would convert any other
  // first), so a 32-bit brush is read where it is rather than copied at
  // every stamp; others are converted on a copy.
  Bitmap converted;
  if (Brush.Format() != PixelFormat::pf32bit) {
    converted = Brush;
    converted.SetPixelFormat(PixelFormat::pf32bit);
  }
  Bitmap& source = Brush.Format() == PixelFormat::pf32bit ? const_cast<Bitmap&>(Brush) : converted;
  Bitmap scaled;
  scaled.SetPixelFormat(PixelFormat::pf32bit);
  scaled.SetSize(static_cast<int>(fw), static_cast<int>(fh));
  ResizeBitmap32(source, scaled);
  FadeAlpha(scaled, rt::Form4.TrackBar3.Position());
  const int degrees = static_cast<int>(std::floor(Angle));
  // The turned stamp: the turns fill what the brush does not cover with
  // transparent black whatever the bitmap held.
  if (rt::Form1.PlgBltRotationOK) {
    RotateBitmapPlgBlt(scaled, static_cast<float>(degrees), true, clBlack);
    stamp.turned_ = std::move(scaled);
  } else {
    stamp.turned_.CanvasSettings().Brush.Color = clBlack;
    RotateBitmapAlpha(scaled, stamp.turned_, degrees);
  }
  const Bitmap& T = stamp.turned_;
  stamp.left_ = static_cast<int>(std::floor(X)) - T.Width() / 2;
  stamp.top_ = static_cast<int>(std::floor(Y)) - T.Height() / 2;
  stamp.red_ = Red;
  stamp.green_ = Green;
  stamp.blue_ = Blue;
  return stamp;
}

void StampBrushPicture(const Bitmap& Brush, double X, double Y, double Width, double Height, double Angle,
                       Bitmap& Canvas, int Red, int Green, int Blue) {
  if (Canvas.Empty()) return;
  const PreparedStamp stamp = PrepareBrushStamp(Brush, X, Y, Width, Height, Angle, Red, Green, Blue);
  stamp.BlendRows(Canvas, 0, stamp.Rows());
}

PreparedStamp PrepareBuiltinStamp(double X, double Y, double Width, double Height, double Angle, int Red, int Green,
                                  int Blue, int Brush) {
  const Bitmap* b = BuiltinBrush(Brush);
  if (b == nullptr) return PreparedStamp();
  return PrepareBrushStamp(*b, X, Y, Width, Height, Angle, Red, Green, Blue);
}

PreparedStamp PrepareCustomStamp(double X, double Y, double Width, double Height, double Angle, int Red, int Green,
                                 int Blue, int Brush) {
  const auto& list = rt::CustBrushForm.CustomBrushes;
  if (Brush < 0 || static_cast<size_t>(Brush) >= list.size()) return PreparedStamp();
  rt::Repository.Painting4Brush = list[static_cast<size_t>(Brush)];
  return PrepareBrushStamp(rt::Repository.Painting4Brush, X, Y, Width, Height, Angle, Red, Green, Blue);
}

void StampBuiltinBrush(double X, double Y, double Width, double Height, double Angle, Bitmap& Canvas, int Red,
                       int Green, int Blue, int Brush) {
  if (Canvas.Empty()) return;
  const PreparedStamp stamp = PrepareBuiltinStamp(X, Y, Width, Height, Angle, Red, Green, Blue, Brush);
  stamp.BlendRows(Canvas, 0, stamp.Rows());
}

void StampCustomBrush(double X, double Y, double Width, double Height, double Angle, Bitmap& Canvas, int Red,
                      int Green, int Blue, int Brush) {
  // Prepared even for an empty canvas: the repository keeps the brush all the same.
  const PreparedStamp stamp = PrepareCustomStamp(X, Y, Width, Height, Angle, Red, Green, Blue, Brush);
  stamp.BlendRows(Canvas, 0, stamp.Rows());
}

}  // namespace quill
