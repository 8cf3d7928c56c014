#include "app/main/picture_pane.h"

#include <QImage>
#include <QPainter>

#include "app/main/styles.h"

namespace quill::app {

namespace {
constexpr int kMargin = 14;
constexpr int kStripeStep = 8;
constexpr int kMaxShadowDepth = 7;
}  // namespace

void PicturePane::PaintStripes(QPainter& g) const {
  // The colours of the active style: Charcoal, Obsidian, or the light slate.
  const QString style = ActiveStyleName();
  const bool charcoal = style == kStyleCharcoal, obsidian = style == kStyleObsidian;
  const QColor fill = obsidian ? QColor(50, 50, 50) : charcoal ? QColor(44, 44, 44) : QColor(171, 171, 173);
  g.fillRect(rect(), fill);
  // The stripes slant down to the left with a slope that follows the window's width.
  const int w = window()->frameGeometry().width();
  const int n = width() / kStripeStep + w / 16;
  for (int i = 0; i <= n; ++i) {
    if (obsidian)
      g.setPen(QColor(62, 62, 62));
    else if (charcoal)
      g.setPen(QColor(50, 50, 50));
    else
      g.setPen(i % 2 == 0 ? QColor(154, 154, 154) : QColor(156, 156, 156));
    g.drawLine(kStripeStep * i, 0, kStripeStep * i - w / 2, height());
  }
}

void PicturePane::PaintShadow(QPainter& g, const QRect& r) const {
  // Only a picture that leaves background to its right or below casts one.
  if (r.right() + 1 >= width() && r.bottom() + 1 >= height()) return;
  const int L = r.left(), T = r.top(), Wi = r.width(), Hi = r.height();
  const int a = Hi <= 200 ? Hi / 35 : kMaxShadowDepth;
  const int s0 = shadowOffset_ ? 1 : 0;
  for (int k = 0; k <= a; ++k) {
    // Darkened by 35 % next to the picture, 5 % less each pixel further out.
    const QColor shade(0, 0, 0, (35 - 5 * k) * 255 / 100);
    const int s = s0 ? k / 2 : 0;
    g.fillRect(QRect(QPoint(L + 2 * a + s, T + Hi + k), QPoint(L + Wi + k, T + Hi + k)), shade);
    g.fillRect(QRect(QPoint(L + Wi + k, T + 2 * a + s), QPoint(L + Wi + k, T + Hi + k - 1)), shade);
  }
}

PicturePane::PicturePane(const Bitmap& picture, QWidget* parent) : QWidget(parent), picture_(picture) {}

QRect PicturePane::PictureRect() const {
  if (picture_.Empty()) return {};
  const QSize room(std::max(1, width() - 2 * kMargin), std::max(1, height() - 2 * kMargin));
  QSize size(picture_.Width(), picture_.Height());
  if (size.width() > room.width() || size.height() > room.height()) size.scale(room, Qt::KeepAspectRatio);
  return QRect(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size);
}

void PicturePane::paintEvent(QPaintEvent*) {
  QPainter g(this);
  PaintStripes(g);
  const QRect r = PictureRect();
  if (r.isEmpty()) return;
  PaintShadow(g, r);
  const bool rgb = picture_.Format() == PixelFormat::pf24bit;
  const QImage view(picture_.Bits(), picture_.Width(), picture_.Height(), static_cast<qsizetype>(picture_.Stride()),
                    rgb ? QImage::Format_BGR888 : QImage::Format_ARGB32_Premultiplied);
  g.setRenderHint(QPainter::SmoothPixmapTransform);
  g.drawImage(r, view);
}

}  // namespace quill::app
