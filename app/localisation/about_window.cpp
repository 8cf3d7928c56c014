#include "app/localisation/about_window.h"

namespace quill::app {

TForm3::TForm3(QWidget* parent) : QDialog(parent) {
  setObjectName("Form3");
}

}  // namespace quill::app
