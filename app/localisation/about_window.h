// The about window.
#pragma once

#include <QDialog>

namespace quill::app {

class TForm3 : public QDialog {
  Q_OBJECT

 public:
  explicit TForm3(QWidget* parent = nullptr);
};

}  // namespace quill::app
