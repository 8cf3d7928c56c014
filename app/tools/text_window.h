// The window that adds a text to the drawing.
#pragma once

#include <QDialog>

namespace quill::app {

class TForm9 : public QDialog {
  Q_OBJECT

 public:
  explicit TForm9(QWidget* parent = nullptr);
};

}  // namespace quill::app
