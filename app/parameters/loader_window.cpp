#include "app/parameters/loader_window.h"

namespace quill::app {

TLoaderForm::TLoaderForm(QWidget* parent) : QWidget(parent) {
  setWindowFlag(Qt::Window, true);
  setObjectName("LoaderForm");
}

}  // namespace quill::app
