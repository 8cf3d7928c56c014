// Keeps widgets and the run-time state of the core equal in both
// directions. A user's change goes to the state (a slider through its track
// bar, so the change handler runs as for any change); a change the core
// made goes to the widget on the next sync, with the widget's signals
// blocked, so it starts nothing.
#pragma once

#include <QObject>
#include <QPointer>

#include "imaging/runtime.h"

class QAbstractButton;
class QAbstractSlider;
class QLabel;

namespace quill::app {

class StateBinding : public QObject {
 public:
  using QObject::QObject;
  // Writes the state into the widget where they differ.
  virtual void SyncFromState() = 0;
};

// A slider widget and a run-time track bar (range and position).
class SliderBinding : public StateBinding {
 public:
  SliderBinding(QAbstractSlider* slider, rt::TrackBar& bar, QObject* parent = nullptr);
  void SyncFromState() override;

 private:
  QPointer<QAbstractSlider> slider_;
  rt::TrackBar& bar_;
};

// A check box and a run-time check box (checked and visible).
class CheckBinding : public StateBinding {
 public:
  CheckBinding(QAbstractButton* box, rt::CheckBox& state, QObject* parent = nullptr);
  void SyncFromState() override;

 private:
  QPointer<QAbstractButton> box_;
  rt::CheckBox& state_;
};

// A label shown from a run-time label (caption and visible); one way.
class LabelBinding : public StateBinding {
 public:
  LabelBinding(QLabel* label, const rt::Label& state, QObject* parent = nullptr);
  void SyncFromState() override;

 private:
  QPointer<QLabel> label_;
  const rt::Label& state_;
};

}  // namespace quill::app
