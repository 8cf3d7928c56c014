/*
 * Ties a widget to a piece of run-time state that it refers to but does not own. Each constructor
 * copies the state into the widget, then slider and check box connect the widget's signal to pass
 * the user's changes back. SyncFromState later repeats the copy, does nothing once the widget is
 * gone, and writes only where something differs.
 */
#include "app/parameters/state_binding.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QLabel>
#include <QSignalBlocker>

namespace quill::app {

SliderBinding::SliderBinding(QAbstractSlider* slider, rt::TrackBar& bar, QObject* parent)
    : StateBinding(parent), slider_(slider), bar_(bar) {
  SyncFromState();
  connect(slider, &QAbstractSlider::valueChanged, this, [this](int v) { bar_.SetPosition(v); });
}

void SliderBinding::SyncFromState() {
  if (!slider_) return;
  if (slider_->minimum() == bar_.Min() && slider_->maximum() == bar_.Max() && slider_->value() == bar_.Position())
    return;
  QSignalBlocker block(slider_);
  // The range goes first, as setValue clamps to the current one: position 150 would stop at 99 in
  // a slider still at 0..99.
  slider_->setRange(bar_.Min(), bar_.Max());
  slider_->setValue(bar_.Position());
}

CheckBinding::CheckBinding(QAbstractButton* box, rt::CheckBox& state, QObject* parent)
    : StateBinding(parent), box_(box), state_(state) {
  SyncFromState();
  connect(box, &QAbstractButton::toggled, this, [this](bool on) { state_.Checked = on; });
}

void CheckBinding::SyncFromState() {
  if (!box_) return;
  if (box_->isChecked() != state_.Checked) {
    QSignalBlocker block(box_);
    box_->setChecked(state_.Checked);
  }
  // A widget inside a hidden window reports itself hidden: compare with
  // what it was told, not with what shows.
  if (box_->isVisibleTo(box_->parentWidget()) != state_.Visible) box_->setVisible(state_.Visible);
}

LabelBinding::LabelBinding(QLabel* label, const rt::Label& state, QObject* parent)
    : StateBinding(parent), label_(label), state_(state) {
  SyncFromState();
}

// Labels send nothing back to the state, so no signals are blocked.
void LabelBinding::SyncFromState() {
  if (!label_) return;
  const QString caption = QString::fromStdString(state_.Caption);
  if (label_->text() != caption) label_->setText(caption);
  if (label_->isVisibleTo(label_->parentWidget()) != state_.Visible) label_->setVisible(state_.Visible);
}

}  // namespace quill::app
