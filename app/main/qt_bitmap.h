// Copies between the imaging library's Bitmap and Qt's QImage.
#pragma once

#include <QImage>

#include "imaging/bitmap.h"

namespace quill::app {

// A 24-bit Bitmap of Image's pixels (any QImage format; alpha dropped).
// A null image gives an empty Bitmap.
Bitmap BitmapFromImage(const QImage& Image);
// A QImage that owns a copy of Picture's pixels; a 32-bit Picture is taken
// as 24-bit first. Picture is left alone; an empty one gives a null image.
QImage ImageFromBitmap(const Bitmap& Picture);

}  // namespace quill::app
