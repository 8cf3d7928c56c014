#include "app/tools/script_window.h"

#include "app/eventloop/pump.h"

namespace quill::app {

TForm14::TForm14(QWidget* parent) : QWidget(parent) {
  setWindowFlag(Qt::Window, true);
  setObjectName("Form14");
}

void TForm14::Delay(int Milliseconds) { app::Delay(Milliseconds); }

}  // namespace quill::app
