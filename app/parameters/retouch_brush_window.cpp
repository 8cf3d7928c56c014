#include "app/parameters/retouch_brush_window.h"

namespace quill::app {

TForm13::TForm13(QWidget* parent) : QDialog(parent) {
  setObjectName("Form13");
}

}  // namespace quill::app
