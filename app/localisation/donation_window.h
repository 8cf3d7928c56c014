// The donation window.
#pragma once

#include <QDialog>

namespace quill::app {

class TForm8 : public QDialog {
  Q_OBJECT

 public:
  explicit TForm8(QWidget* parent = nullptr);
};

}  // namespace quill::app
