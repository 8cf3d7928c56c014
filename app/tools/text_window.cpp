#include "app/tools/text_window.h"

namespace quill::app {

TForm9::TForm9(QWidget* parent) : QDialog(parent) {
  setObjectName("Form9");
}

}  // namespace quill::app
