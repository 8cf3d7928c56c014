// The drawing-parameters window. Its state (visibility, the chosen effect,
// the five sliders, the options, the live preview) lives in the core as
// rt::Form4; this window shows it and keeps it current: visibility on every
// show and hide, widgets bound through StateBinding.
#pragma once

#include <QWidget>
#include <array>
#include <memory>
#include <vector>

class QLabel;
class QSlider;

#include "app/eventloop/armable_timer.h"
#include "app/parameters/state_binding.h"

namespace quill::app {

class TForm4 : public QWidget {
  Q_OBJECT

 public:
  explicit TForm4(QWidget* parent = nullptr);

  // Binds a widget to the run-time state; the window owns the binding.
  void Bind(StateBinding* binding);
  // Writes the run-time state into every bound widget where they differ.
  void SyncFromState();

  // The live preview's debounce timer, armed by slider changes.
  ArmableTimer PreviewDebounceTimer;
  void ArmPreviewTimer(int ms) { PreviewDebounceTimer.SetInterval(ms); }

  // Collapsed by the user into its thumbnail (set and cleared by the
  // collapse commands).
  bool PanelCollapsed = false;
  // The window shows as its thumbnail: collapsed and narrower than 100.
  bool CollapsedToThumbnail() const { return PanelCollapsed && width() < 100; }

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

  // The five parameter sliders in slot order (TrackBar1, TrackBar2,
  // TrackBar5, TrackBar3, TrackBar4) with their caption and value labels.
  std::array<QSlider*, rt::kSlotCount> Sliders{};
  std::array<QLabel*, rt::kSlotCount> CaptionLabels{};
  std::array<QLabel*, rt::kSlotCount> ValueLabels{};
  // Shows the parameter model: captions, which slots show.
  void ShowParameterModel();

 private:
  std::vector<StateBinding*> bindings_;
};

}  // namespace quill::app
