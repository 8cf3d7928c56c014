#include "app/main/picture_pane.h"

#include <QImage>
#include <QPainter>

namespace quill::app {

namespace {
constexpr int kMargin = 14;
constexpr int kShadow = 5;
}  // namespace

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
  g.fillRect(rect(), palette().color(QPalette::Base));
  const QRect r = PictureRect();
  if (r.isEmpty()) return;
  for (int i = kShadow; i > 0; --i)
    g.fillRect(r.translated(i, i).adjusted(-1, -1, 1, 1), QColor(0, 0, 0, 26));
  const bool rgb = picture_.Format() == PixelFormat::pf24bit;
  const QImage view(picture_.Bits(), picture_.Width(), picture_.Height(), static_cast<qsizetype>(picture_.Stride()),
                    rgb ? QImage::Format_BGR888 : QImage::Format_ARGB32_Premultiplied);
  g.setRenderHint(QPainter::SmoothPixmapTransform);
  g.drawImage(r, view);
}

}  // namespace quill::app
