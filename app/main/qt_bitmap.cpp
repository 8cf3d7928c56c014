/*
 * Converts between Bitmap and QImage through 24-bit blue, green, red rows.
 */
#include "app/main/qt_bitmap.h"

#include <cstring>

namespace quill::app {

Bitmap BitmapFromImage(const QImage& Image) {
  const QImage bgr = Image.convertToFormat(QImage::Format_BGR888);
  Bitmap out(bgr.width(), bgr.height());
  const size_t row = static_cast<size_t>(bgr.width()) * 3;
  // Copied row by row, pixel bytes only, because the two row strides may be padded differently.
  for (int y = 0; y < bgr.height(); ++y) std::memcpy(out.ScanLine(y), bgr.constScanLine(y), row);
  return out;
}

QImage ImageFromBitmap(const Bitmap& Picture) {
  if (Picture.Format() != PixelFormat::pf24bit) {
    Bitmap copy = Picture;
    copy.SetPixelFormat(PixelFormat::pf24bit);
    return ImageFromBitmap(copy);
  }
  // The QImage constructor only borrows the rows; copy() gives the result its own pixels before a
  // temporary bitmap goes away.
  return QImage(Picture.Bits(), Picture.Width(), Picture.Height(), static_cast<qsizetype>(Picture.Stride()),
                QImage::Format_BGR888)
      .copy();
}

}  // namespace quill::app
