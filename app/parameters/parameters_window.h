// The drawing-parameters window. Its state (visibility, the chosen effect,
// the five sliders, the options, the live preview) lives in the core as
// rt::Form4; this window shows it and keeps it current: visibility on every
// show and hide, widgets bound through StateBinding.
#pragma once

#include <QWidget>
#include <memory>
#include <vector>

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

 private:
  std::vector<StateBinding*> bindings_;
};

}  // namespace quill::app
