// The credits window.
#pragma once

#include <QDialog>

namespace quill::app {

class TForm12 : public QDialog {
  Q_OBJECT

 public:
  explicit TForm12(QWidget* parent = nullptr);
};

}  // namespace quill::app
