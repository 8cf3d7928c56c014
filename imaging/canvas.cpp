#include "imaging/canvas.h"

#include <algorithm>

namespace quill {

namespace {

inline void PutBgr(uint8_t* p, TColor c) {
  p[0] = static_cast<uint8_t>(GetBValue(c));
  p[1] = static_cast<uint8_t>(GetGValue(c));
  p[2] = static_cast<uint8_t>(GetRValue(c));
}

// Writes one source pixel onto a destination pixel: 24-bit sources are
// opaque; 32-bit sources are premultiplied and composited "over".
inline void Composite(uint8_t* d, int dbpp, const uint8_t* s, int sbpp, bool blend) {
  if (!blend || sbpp == 3) {
    d[0] = s[0]; d[1] = s[1]; d[2] = s[2];
    if (dbpp == 4) d[3] = sbpp == 4 ? s[3] : 255;
    return;
  }
  const int a = s[3];
  if (a == 255) {
    d[0] = s[0]; d[1] = s[1]; d[2] = s[2];
    if (dbpp == 4) d[3] = 255;
    return;
  }
  if (a == 0) return;
  const int inv = 255 - a;
  for (int k = 0; k < 3; ++k) d[k] = static_cast<uint8_t>(std::min(255, s[k] + (d[k] * inv + 127) / 255));
  if (dbpp == 4) d[3] = static_cast<uint8_t>(std::min(255, a + (d[3] * inv + 127) / 255));
}

void Blit(Bitmap& dst, const TRect& d, const Bitmap& src, const TRect& s, bool blend) {
  const int dw = d.Right - d.Left, dh = d.Bottom - d.Top;
  const int sw = s.Right - s.Left, sh = s.Bottom - s.Top;
  if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0 || src.Empty() || dst.Empty()) return;
  const int dbpp = dst.BytesPerPixel(), sbpp = src.BytesPerPixel();
  const int x0 = std::max(d.Left, 0), x1 = std::min(d.Right, dst.Width());
  const int y0 = std::max(d.Top, 0), y1 = std::min(d.Bottom, dst.Height());
  if (x0 >= x1 || y0 >= y1) return;
  const bool same = dw == sw && dh == sh;
  std::vector<int> sx(static_cast<size_t>(x1 - x0));
  for (int x = x0; x < x1; ++x) {
    const int64_t ox = same ? (x - d.Left) : static_cast<int64_t>(x - d.Left) * sw / dw;
    sx[static_cast<size_t>(x - x0)] = static_cast<int>(s.Left + ox);
  }
  for (int y = y0; y < y1; ++y) {
    const int64_t oy = same ? (y - d.Top) : static_cast<int64_t>(y - d.Top) * sh / dh;
    const int syy = static_cast<int>(s.Top + oy);
    if (syy < 0 || syy >= src.Height()) continue;
    const uint8_t* srow = src.ScanLine(syy);
    uint8_t* drow = dst.ScanLine(y);
    for (int x = x0; x < x1; ++x) {
      const int sxx = sx[static_cast<size_t>(x - x0)];
      if (sxx < 0 || sxx >= src.Width()) continue;
      Composite(drow + static_cast<size_t>(x) * dbpp, dbpp, srow + static_cast<size_t>(sxx) * sbpp, sbpp, blend);
    }
  }
}

}  // namespace

void Canvas::FillRect(const TRect& r) {
  const CanvasBrush& br = Brush();
  if (br.Style == BrushStyle::bsClear) return;
  Bitmap& b = *bmp_;
  const int x0 = std::max(std::min(r.Left, r.Right), 0), x1 = std::min(std::max(r.Left, r.Right), b.Width());
  const int y0 = std::max(std::min(r.Top, r.Bottom), 0), y1 = std::min(std::max(r.Top, r.Bottom), b.Height());
  const int bpp = b.BytesPerPixel();
  for (int y = y0; y < y1; ++y) {
    uint8_t* p = b.ScanLine(y) + static_cast<size_t>(x0) * bpp;
    for (int x = x0; x < x1; ++x, p += bpp) {
      PutBgr(p, br.Color);
      // GDI fills leave the alpha byte of a 32-bit surface at 0.
      if (bpp == 4) p[3] = 0;
    }
  }
}

void Canvas::CopyRect(const TRect& d, const Bitmap& src, const TRect& s) { Blit(*bmp_, d, src, s, false); }

void Canvas::Draw(int x, int y, const Bitmap& src) {
  Blit(*bmp_, Rect(x, y, x + src.Width(), y + src.Height()), src, Rect(0, 0, src.Width(), src.Height()), true);
}

void Canvas::StretchDraw(const TRect& r, const Bitmap& src) {
  Blit(*bmp_, r, src, Rect(0, 0, src.Width(), src.Height()), true);
}

TColor Canvas::GetPixel(int x, int y) const { return bmp_->Pixel(x, y); }
void Canvas::SetPixel(int x, int y, TColor color) { bmp_->SetPixel(x, y, color); }

void Canvas::MoveTo(int x, int y) { bmp_->CanvasSettings().PenPos = Point(x, y); }

// The shape and text operations follow.
void Canvas::Polygon(const std::vector<TPoint>&) {}
void Canvas::Ellipse(int, int, int, int) {}
void Canvas::Rectangle(int, int, int, int) {}
void Canvas::LineTo(int x, int y) { MoveTo(x, y); }
void Canvas::FloodFill(int, int, TColor, FillStyle) {}
void Canvas::TextOut(int, int, const std::string&) {}
int Canvas::TextWidth(const std::string&) const { return 0; }
int Canvas::TextHeight(const std::string&) const { return 0; }

}  // namespace quill
