#include "app/parameters/hd_window.h"

#include <QHideEvent>
#include <QShowEvent>

#include "imaging/runtime.h"

namespace quill::app {

TForm17::TForm17(QWidget* parent) : QDialog(parent) {
  setObjectName("Form17");
}

void TForm17::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Minimising and restoring is the window manager's, not a hide or show.
  if (!event->spontaneous()) rt::Form17.Visible = true;
}

void TForm17::hideEvent(QHideEvent* event) {
  QDialog::hideEvent(event);
  if (!event->spontaneous()) rt::Form17.Visible = false;
}

}  // namespace quill::app
