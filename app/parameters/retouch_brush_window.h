// The retouch-brush settings window.
#pragma once

#include <QDialog>

namespace quill::app {

class TForm13 : public QDialog {
  Q_OBJECT

 public:
  explicit TForm13(QWidget* parent = nullptr);
};

}  // namespace quill::app
