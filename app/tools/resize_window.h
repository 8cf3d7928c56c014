// The window that resizes the source picture.
#pragma once

#include <QDialog>

namespace quill::app {

class TForm10 : public QDialog {
  Q_OBJECT

 public:
  explicit TForm10(QWidget* parent = nullptr);
};

}  // namespace quill::app
