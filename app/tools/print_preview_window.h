// The print-preview window.
#pragma once

#include <QDialog>

namespace quill::app {

class TForm6 : public QDialog {
  Q_OBJECT

 public:
  explicit TForm6(QWidget* parent = nullptr);
};

}  // namespace quill::app
