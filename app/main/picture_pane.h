// A pane picture: shows a core bitmap (24-bit) fitted into the widget and
// centred, wrapping the bitmap's rows without a copy.
#pragma once

#include <QWidget>

class QPainter;

#include "imaging/bitmap.h"

namespace quill::app {

class PicturePane : public QWidget {
  Q_OBJECT

 public:
  PicturePane(const Bitmap& picture, QWidget* parent = nullptr);

  // The rectangle the picture fills in the widget (empty for no picture).
  QRect PictureRect() const;

  // The source pane's shadow rows start half a pixel further in per row.
  void SetShadowOffset(bool on) { shadowOffset_ = on; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  // The pane's background: diagonal stripes in the colours of the style.
  void PaintStripes(QPainter& g) const;
  // The soft shadow right of and below the picture.
  void PaintShadow(QPainter& g, const QRect& r) const;

  const Bitmap& picture_;
  bool shadowOffset_ = false;
};

}  // namespace quill::app
