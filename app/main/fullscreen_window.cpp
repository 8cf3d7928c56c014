#include "app/main/fullscreen_window.h"

namespace quill::app {

TForm7::TForm7(QWidget* parent) : QWidget(parent) {
  setWindowFlag(Qt::Window, true);
  setObjectName("Form7");
}

}  // namespace quill::app
