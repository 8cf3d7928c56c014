/*
 * Paints a fixed landscape with Qt and hands it back as a 24-bit bitmap. PaintScene works from
 * back to front, so a later shape covers what it overlaps: sky, sun glow, ridges, water, glitter,
 * shore and trees. PaintStartPicture holds the canvas, changes its channel order and copies it row
 * by row into the result.
 */
#include "app/main/start_picture.h"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cmath>
#include <cstring>

namespace quill::app {

namespace {

// A ridge line of summed sines across the picture, filled down to the base.
QPainterPath Ridge(int w, double base, double height, double f1, double f2, double phase) {
  QPainterPath p;
  p.moveTo(0, base + 400);
  for (int x = 0; x <= w; x += 6) {
    // The bracket runs from 0.10 to 1.00, so the crest stays between base - height and base - 0.1
    // * height. A base of 376 with a height of 60 gives y from 316 to 370.
    const double y = base - height * (0.55 + 0.30 * std::sin(x * f1 + phase) + 0.15 * std::sin(x * f2 + 2 * phase));
    p.lineTo(x, y);
  }
  p.lineTo(w, base + 400);
  p.closeSubpath();
  return p;
}

void PaintScene(QPainter& g, int w, int h) {
  const double horizon = h * 0.62;
  QLinearGradient sky(0, 0, 0, horizon);
  sky.setColorAt(0.0, QColor(0x2d, 0x4a, 0x7a));
  sky.setColorAt(0.55, QColor(0xc9, 0x8d, 0x8a));
  sky.setColorAt(1.0, QColor(0xf4, 0xc7, 0x86));
  g.fillRect(QRectF(0, 0, w, horizon), sky);

  QRadialGradient sun(QPointF(w * 0.68, horizon - 70), 160);
  sun.setColorAt(0.0, QColor(255, 244, 214, 255));
  sun.setColorAt(0.12, QColor(255, 226, 170, 230));
  sun.setColorAt(1.0, QColor(255, 200, 140, 0));
  g.fillRect(QRectF(0, 0, w, horizon), sun);

  struct Layer { double base, height, f1, f2, phase; QColor colour; };
  // Far to near: each ridge is darker than the one before and hides its foot, so the order of the
  // rows matters.
  const Layer layers[] = {
      {horizon - 30, 120, 0.0061, 0.017, 0.4, QColor(0x8a, 0x6f, 0x86)},
      {horizon - 10, 95, 0.0089, 0.023, 1.9, QColor(0x5e, 0x4f, 0x6b)},
      {horizon + 4, 60, 0.0127, 0.031, 3.1, QColor(0x3b, 0x3a, 0x4d)},
  };
  g.setPen(Qt::NoPen);
  for (const Layer& l : layers) {
    g.setBrush(l.colour);
    g.drawPath(Ridge(w, l.base, l.height, l.f1, l.f2, l.phase));
  }

  // The lake mirrors the sky, darker, with a glitter path under the sun.
  QLinearGradient water(0, horizon, 0, h);
  water.setColorAt(0.0, QColor(0xd9, 0xa9, 0x7f));
  water.setColorAt(0.35, QColor(0x6d, 0x6a, 0x86));
  water.setColorAt(1.0, QColor(0x1f, 0x2c, 0x48));
  g.fillRect(QRectF(0, horizon + 4, w, h - horizon), water);
  g.setPen(QPen(QColor(255, 236, 200, 150), 2));
  for (int i = 0; i < 26; ++i) {
    // The squared step spreads the lines apart towards the viewer: at a height of 600 the first
    // lies at y 382 and the tenth (i = 9) at 411.16.
    const double y = horizon + 10 + i * i * 0.36;
    const double half = 10 + i * 3.2;
    const double cx = w * 0.68 + std::sin(i * 1.7) * 6;
    g.drawLine(QPointF(cx - half, y), QPointF(cx + half * (0.4 + 0.3 * std::sin(i * 2.3)), y));
  }

  // Dark shore with a few conifers on the left.
  g.setPen(Qt::NoPen);
  g.setBrush(QColor(0x1a, 0x1c, 0x26));
  QPainterPath shore;
  shore.moveTo(0, h);
  shore.lineTo(0, h * 0.78);
  shore.cubicTo(w * 0.12, h * 0.76, w * 0.22, h * 0.84, w * 0.36, h);
  shore.closeSubpath();
  g.drawPath(shore);
  for (int i = 0; i < 7; ++i) {
    const double x = 18 + i * 34 + (i % 2) * 9;
    const double top = h * 0.52 + (i % 3) * 22;
    const double bottom = h * 0.80 + i * 4;
    QPainterPath tree;
    tree.moveTo(x, top);
    tree.lineTo(x + 17, bottom);
    tree.lineTo(x - 17, bottom);
    tree.closeSubpath();
    g.drawPath(tree);
  }
}

}  // namespace

Bitmap PaintStartPicture() {
  QImage img(kStartPictureWidth, kStartPictureHeight, QImage::Format_RGB888);
  img.fill(Qt::black);
  {
    // The block ends the painter before the image is replaced by its converted form.
    QPainter g(&img);
    g.setRenderHint(QPainter::Antialiasing);
    PaintScene(g, kStartPictureWidth, kStartPictureHeight);
  }
  img = img.convertToFormat(QImage::Format_BGR888);
  Bitmap bmp(kStartPictureWidth, kStartPictureHeight, PixelFormat::pf24bit);
  // Copied by rows because the two images may pad their rows differently; 900 pixels take 2700
  // bytes.
  for (int y = 0; y < kStartPictureHeight; ++y)
    std::memcpy(bmp.ScanLine(y), img.constScanLine(y), static_cast<size_t>(kStartPictureWidth) * 3);
  return bmp;
}

}  // namespace quill::app
