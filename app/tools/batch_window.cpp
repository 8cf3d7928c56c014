#include "app/tools/batch_window.h"

#include <QHideEvent>
#include <QShowEvent>

#include "imaging/runtime.h"

namespace quill::app {

TForm2::TForm2(QWidget* parent) : QDialog(parent) {
  setObjectName("Form2");
}

void TForm2::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Minimising and restoring is the window manager's, not a hide or show.
  if (!event->spontaneous()) rt::Form2.Visible = true;
}

void TForm2::hideEvent(QHideEvent* event) {
  QDialog::hideEvent(event);
  if (!event->spontaneous()) rt::Form2.Visible = false;
}

}  // namespace quill::app
