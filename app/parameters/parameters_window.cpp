#include "app/parameters/parameters_window.h"

#include <QGridLayout>
#include <QLabel>
#include <QSlider>

#include "app/parameters/effect_table.h"

#include <QHideEvent>
#include <QShowEvent>

#include "imaging/runtime.h"

namespace quill::app {

TForm4::TForm4(QWidget* parent) : QWidget(parent), PreviewDebounceTimer(this) {
  setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint);
  setObjectName("Form4");
  auto* grid = new QGridLayout(this);
  // The window may shrink to its 80 x 80 thumbnail.
  grid->setSizeConstraint(QLayout::SetNoConstraint);
  static const char* const kSliderNames[rt::kSlotCount] = {"TrackBar1", "TrackBar2", "TrackBar5", "TrackBar3",
                                                          "TrackBar4"};
  static const char* const kCaptionNames[rt::kSlotCount] = {"Label1", "Label2", "Label4", "Label8", "Label16"};
  static const char* const kValueNames[rt::kSlotCount] = {"Label5", "Label6", "Label7", "Label9", "Label15"};
  for (int s = 0; s < rt::kSlotCount; ++s) {
    CaptionLabels[s] = new QLabel(this);
    CaptionLabels[s]->setObjectName(kCaptionNames[s]);
    Sliders[s] = new QSlider(Qt::Horizontal, this);
    Sliders[s]->setObjectName(kSliderNames[s]);
    Sliders[s]->setPageStep(1);
    Sliders[s]->setFocusPolicy(Qt::NoFocus);
    ValueLabels[s] = new QLabel(this);
    ValueLabels[s]->setObjectName(kValueNames[s]);
    grid->addWidget(CaptionLabels[s], 2 * s, 0, 1, 2);
    grid->addWidget(Sliders[s], 2 * s + 1, 0);
    grid->addWidget(ValueLabels[s], 2 * s + 1, 1);
    Bind(new SliderBinding(Sliders[s], rt::Form4.SliderOfSlot(s)));
    Bind(new LabelBinding(ValueLabels[s], rt::Form4.ValueLabels[s]));
  }
  ParameterModel& model = TheParameterModel();
  model.Hooks.ArmDebounceTimer = [this](int ms) { ArmPreviewTimer(ms); };
  model.Hooks.Changed = [this] { ShowParameterModel(); };
  InitialiseParameterModel(model);
  ShowParameterModel();
}

void TForm4::ShowParameterModel() {
  const ParameterModel& model = TheParameterModel();
  for (int s = 0; s < rt::kSlotCount; ++s) {
    CaptionLabels[s]->setText(QString::fromStdString(model.CaptionLabels[s]));
    Sliders[s]->setTickInterval(model.TickFrequency[s]);
    for (QWidget* w : {static_cast<QWidget*>(CaptionLabels[s]), static_cast<QWidget*>(Sliders[s]),
                       static_cast<QWidget*>(ValueLabels[s])})
      w->setVisible(model.SlotVisible[s]);
  }
  SyncFromState();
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
