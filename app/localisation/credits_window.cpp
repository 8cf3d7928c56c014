#include "app/localisation/credits_window.h"

namespace quill::app {

TForm12::TForm12(QWidget* parent) : QDialog(parent) {
  setObjectName("Form12");
}

}  // namespace quill::app
