// The window that modifies the source picture.
#pragma once

#include <QDialog>

namespace quill::app {

class TForm11 : public QDialog {
  Q_OBJECT

 public:
  explicit TForm11(QWidget* parent = nullptr);
};

}  // namespace quill::app
