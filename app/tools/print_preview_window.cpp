#include "app/tools/print_preview_window.h"

namespace quill::app {

TForm6::TForm6(QWidget* parent) : QDialog(parent) {
  setObjectName("Form6");
}

}  // namespace quill::app
