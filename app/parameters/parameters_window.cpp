#include "app/parameters/parameters_window.h"

#include <QHideEvent>
#include <QShowEvent>

#include "imaging/runtime.h"

namespace quill::app {

TForm4::TForm4(QWidget* parent) : QWidget(parent), PreviewDebounceTimer(this) {
  setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint);
  setObjectName("Form4");
}

void TForm4::Bind(StateBinding* binding) {
  binding->setParent(this);
  bindings_.push_back(binding);
}

void TForm4::SyncFromState() {
  for (StateBinding* b : bindings_) b->SyncFromState();
}

void TForm4::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Minimising and restoring is the window manager's, not a hide or show.
  if (!event->spontaneous()) rt::Form4.Visible = true;
}

void TForm4::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  if (!event->spontaneous()) rt::Form4.Visible = false;
}

}  // namespace quill::app
