#include "app/tools/resize_window.h"

namespace quill::app {

TForm10::TForm10(QWidget* parent) : QDialog(parent) {
  setObjectName("Form10");
}

}  // namespace quill::app
