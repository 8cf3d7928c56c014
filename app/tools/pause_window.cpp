#include "app/tools/pause_window.h"

namespace quill::app {

TForm15::TForm15(QWidget* parent) : QDialog(parent) {
  setObjectName("Form15");
}

}  // namespace quill::app
