#include "effects/painting/brush_path.h"

#include <algorithm>
#include <cmath>

#include "imaging/builtin_pictures.h"
#include "imaging/runtime.h"

namespace quill {

namespace {

constexpr int kKeep = 97;     // of 100: the load kept per step
constexpr int kPickUp = 3;    // of 100: taken from the picture
constexpr int kWeightDivisor = 7;

}  // namespace

void DrawBrushAlongPath(Bitmap& Canvas, const std::vector<TPoint>& Points, int LastIndex, int Radius, TColor Colour,
                        TColor Paper) {
  // The brush picks its colour up from the picture as it was before the
  // stroke, not from what the stroke has laid.
  const Bitmap snapshot = Canvas;
  Bitmap brush = Builtin(rt::Repository.PaintBrush3D);
  brush.SetPixelFormat(PixelFormat::pf32bit);
  const int bw = brush.Width(), bh = brush.Height();
  const int W = Canvas.Width(), H = Canvas.Height();
  if (bw == 0 || bh == 0 || W == 0 || H == 0) return;
  if (Radius >= bh) Radius = bh - 1;
  LastIndex = std::min(LastIndex, static_cast<int>(Points.size()) - 1);
  // Channels in the bitmap's byte order: blue, green, red.
  int C[3] = {GetBValue(Colour), GetGValue(Colour), GetRValue(Colour)};
  const int P[3] = {GetBValue(Paper), GetGValue(Paper), GetRValue(Paper)};
  // No pixel lies within a negative radius.
  const int64_t r2 = Radius < 0 ? -1 : static_cast<int64_t>(Radius) * Radius;
  // Along each segment of the path, one dab per pixel of its length.
  for (int i = 1; i <= LastIndex; ++i) {
    const TPoint A = Points[static_cast<size_t>(i - 1)], B = Points[static_cast<size_t>(i)];
    const double dy = static_cast<double>(A.Y) - B.Y, dx = static_cast<double>(A.X) - B.X;
    const int64_t L = static_cast<int64_t>(std::floor(std::sqrt(dy * dy + dx * dx)));
    for (int64_t s = 1; s <= L; ++s) {
      const int x = static_cast<int>((static_cast<int64_t>(B.X) * s + static_cast<int64_t>(A.X) * (L - s)) / L);
      const int y = static_cast<int>((static_cast<int64_t>(B.Y) * s + static_cast<int64_t>(A.Y) * (L - s)) / L);
      if (x >= 0 && x < W - 1 && y >= 0 && y < H - 1) {
        const uint8_t* p = snapshot.ScanLine(y) + static_cast<size_t>(x) * 3;
        for (int ch = 0; ch < 3; ++ch) C[ch] = (kKeep * C[ch] + kPickUp * p[ch]) / 100;
      }
      const int r0 = std::max(0, y - bh / 2), r1 = std::min(H - 1, y + bh / 2 - 1);
      const int c0 = std::max(0, x - bw / 2), c1 = std::min(W - 1, x + bw / 2 - 1);
      for (int r = r0; r <= r1; ++r) {
        const int64_t ry = r - y;
        const uint8_t* brow = brush.ScanLine(bh / 2 + r - y);
        uint8_t* row = Canvas.ScanLine(r);
        for (int c = c0; c <= c1; ++c) {
          const int64_t cx = c - x;
          if (cx * cx + ry * ry > r2) continue;
          const uint8_t* b = brow + static_cast<size_t>(bw / 2 + c - x) * 4;
          const int a = b[3], t = 255 - b[2];
          const int w = a / kWeightDivisor;
          uint8_t* v = row + static_cast<size_t>(c) * 3;
          for (int ch = 0; ch < 3; ++ch) {
            const int K = (a * C[ch] + (255 - a) * P[ch]) / 255;
            v[ch] = static_cast<uint8_t>(((255 - w) * v[ch] + (w * t * K / 255)) / 255);
          }
        }
      }
    }
  }
}

}  // namespace quill
