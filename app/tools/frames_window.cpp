#include "app/tools/frames_window.h"

namespace quill::app {

TForm5::TForm5(QWidget* parent) : QDialog(parent) {
  setObjectName("Form5");
}

}  // namespace quill::app
