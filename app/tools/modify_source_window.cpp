#include "app/tools/modify_source_window.h"

namespace quill::app {

TForm11::TForm11(QWidget* parent) : QDialog(parent) {
  setObjectName("Form11");
}

}  // namespace quill::app
