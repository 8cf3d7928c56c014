#include "app/parameters/custom_brush_window.h"

namespace quill::app {

TCustBrushForm::TCustBrushForm(QWidget* parent) : QWidget(parent) {
  setWindowFlag(Qt::Window, true);
  setObjectName("CustBrushForm");
}

}  // namespace quill::app
