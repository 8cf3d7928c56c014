// A pane picture: shows a core bitmap (24-bit) fitted into the widget and
// centred, wrapping the bitmap's rows without a copy.
#pragma once

#include <QWidget>

#include "imaging/bitmap.h"

namespace quill::app {

class PicturePane : public QWidget {
  Q_OBJECT

 public:
  PicturePane(const Bitmap& picture, QWidget* parent = nullptr);

  // The rectangle the picture fills in the widget (empty for no picture).
  QRect PictureRect() const;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  const Bitmap& picture_;
};

}  // namespace quill::app
