#include "app/parameters/thumbnail_window.h"

namespace quill::app {

TForm16::TForm16(QWidget* parent) : QWidget(parent) {
  setWindowFlag(Qt::Window, true);
  setObjectName("Form16");
}

}  // namespace quill::app
