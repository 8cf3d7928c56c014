#include "app/main/style_pictures.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace quill::app {

namespace {

struct ArrowLook {
  QRgb top, bottom, rim, ink;
};

ArrowLook LookOf(ArrowPicture which) {
  switch (which) {
    case ArrowPicture::Image5: return {0xFF45484E, 0xFF303236, 0xFF55595F, 0xFFD8D8D8};  // charcoal
    case ArrowPicture::Image3: return {0xFFF6F8F9, 0xFFD7DDE2, 0xFFA9B4BC, 0xFF2F3B41};  // slate
    case ArrowPicture::Image9: return {0xFF30343B, 0xFF1C1E22, 0xFF444A53, 0xFF9CC0EC};  // obsidian
  }
  return {0xFF45484E, 0xFF303236, 0xFF55595F, 0xFFD8D8D8};
}

struct ShadowLook {
  int depth;     // pixels the shadow reaches inwards
  int alpha;     // its darkness at the edge, 0..255
  int rimAlpha;  // the one-pixel rim around the picture
};

ShadowLook LookOf(InnerShadowPicture which) {
  switch (which) {
    case InnerShadowPicture::InnerShadowdark: return {12, 170, 200};
    case InnerShadowPicture::InnerShadowLighter: return {10, 120, 150};
    case InnerShadowPicture::InnerShadowLightest: return {8, 70, 90};
  }
  return {12, 170, 200};
}

// The reflections' tint and strength per style (pairs 1-2, 3-4, 5-6).
struct ReflectionLook {
  QRgb tint;
  int alpha;
};

ReflectionLook ReflectionOf(int n) {
  switch ((n + 1) / 2) {
    case 1: return {0xFFFFFFFF, 30};  // charcoal: a faint white sheen
    case 2: return {0xFFFFFFFF, 120};  // slate: bright glass
    default: return {0xFFBFD6FF, 26};  // obsidian: a cool blue glint
  }
}

}  // namespace

QImage StyleArrowImage(ArrowPicture which) {
  const ArrowLook look = LookOf(which);
  QImage image(kArrowWidth, kArrowHeight, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter g(&image);
  g.setRenderHint(QPainter::Antialiasing);
  const QRectF face(0.5, 0.5, kArrowWidth - 1, kArrowHeight - 1);
  QLinearGradient shade(0, 0, 0, kArrowHeight);
  shade.setColorAt(0, QColor::fromRgba(look.top));
  shade.setColorAt(1, QColor::fromRgba(look.bottom));
  g.setPen(QPen(QColor::fromRgba(look.rim), 1));
  g.setBrush(shade);
  g.drawRoundedRect(face, 2.5, 2.5);
  // The chevron, a little below the middle as a pressed-down look reads.
  g.setPen(QPen(QColor::fromRgba(look.ink), 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  g.setBrush(Qt::NoBrush);
  const QPointF chevron[] = {{4.5, 8.0}, {8.5, 12.0}, {12.5, 8.0}};
  g.drawPolyline(chevron, 3);
  return image;
}

QImage InnerShadowImage(InnerShadowPicture which) {
  const ShadowLook look = LookOf(which);
  const int side = kInnerShadowSide;
  QImage image(side, side, QImage::Format_ARGB32);
  for (int y = 0; y < side; ++y) {
    auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < side; ++x) {
      // Light falls from below right: the top and left edges are in shadow,
      // the bottom and right ones only a third as deep.
      const double fromTop = std::exp(-3.0 * y / look.depth);
      const double fromLeft = std::exp(-3.0 * x / look.depth);
      const double fromBottom = std::exp(-3.0 * (side - 1 - y) / look.depth) / 3.0;
      const double fromRight = std::exp(-3.0 * (side - 1 - x) / look.depth) / 3.0;
      const double shade = std::min(1.0, std::max({fromTop, fromLeft, fromBottom, fromRight}));
      int alpha = static_cast<int>(std::lround(shade * look.alpha));
      if (x == 0 || y == 0 || x == side - 1 || y == side - 1) alpha = std::max(alpha, look.rimAlpha);
      row[x] = qRgba(0, 0, 0, alpha);
    }
  }
  return image;
}

QImage ReflectionImage(int n) {
  const ReflectionLook look = ReflectionOf(n);
  const int width = n % 2 == 1 ? kLeftReflectionWidth : kRightReflectionWidth;
  QImage image(width, kReflectionHeight, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter g(&image);
  g.setRenderHint(QPainter::Antialiasing);
  // The sheen fades downwards and at both ends, its lower edge a flat arc.
  QColor strong = QColor::fromRgba(look.tint);
  strong.setAlpha(look.alpha);
  QColor clear = strong;
  clear.setAlpha(0);
  QLinearGradient down(0, 0, 0, kReflectionHeight);
  down.setColorAt(0, strong);
  down.setColorAt(1, clear);
  QPainterPath sheen;
  sheen.moveTo(0, 0);
  sheen.lineTo(width, 0);
  sheen.lineTo(width, kReflectionHeight * 0.55);
  sheen.quadTo(width / 2.0, kReflectionHeight * 1.1, 0, kReflectionHeight * 0.55);
  sheen.closeSubpath();
  g.fillPath(sheen, down);
  // Soft ends: fade the first and last eighth out.
  g.setCompositionMode(QPainter::CompositionMode_DestinationIn);
  QLinearGradient across(0, 0, width, 0);
  across.setColorAt(0, QColor(0, 0, 0, 0));
  across.setColorAt(0.12, QColor(0, 0, 0, 255));
  across.setColorAt(0.88, QColor(0, 0, 0, 255));
  across.setColorAt(1, QColor(0, 0, 0, 0));
  g.fillRect(image.rect(), across);
  return image;
}

}  // namespace quill::app
