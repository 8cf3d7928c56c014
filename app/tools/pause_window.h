// The script runner's invisible pause window; its modal loop runs the idle
// handler.
#pragma once

#include <QDialog>

namespace quill::app {

class TForm15 : public QDialog {
  Q_OBJECT

 public:
  explicit TForm15(QWidget* parent = nullptr);
};

}  // namespace quill::app
