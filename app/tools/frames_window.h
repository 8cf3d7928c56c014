// The frames window.
#pragma once

#include <QDialog>

namespace quill::app {

class TForm5 : public QDialog {
  Q_OBJECT

 public:
  explicit TForm5(QWidget* parent = nullptr);
};

}  // namespace quill::app
