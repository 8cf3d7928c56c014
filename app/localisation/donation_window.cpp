#include "app/localisation/donation_window.h"

namespace quill::app {

TForm8::TForm8(QWidget* parent) : QDialog(parent) {
  setObjectName("Form8");
}

}  // namespace quill::app
