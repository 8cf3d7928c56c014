// The effect dispatcher of the main window: the handler of Timer1 that
// starts every full-size rendering, one processing method per effect, and
// the final composition with the frame and the text. No widget here: the
// methods work on the run-time state (rt::Form1 pictures and flags, rt::Form4
// sliders and options, rt::Form5 frame settings) and ask the main window for
// pane work through DispatcherPanes, so they run headless in tests and the
// Qt window binds them.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>

#include "app/main/main_model.h"
#include "app/parameters/effect_table.h"

namespace quill::app {

// What the dispatcher asks of the main window's panes and timers.
class DispatcherPanes {
 public:
  virtual ~DispatcherPanes() = default;
  // Both picture controls at natural size (auto-size on, stretch off).
  virtual void NaturalSize() {}
  // The main zoom in percent.
  virtual int Zoom() const { return zoom_; }
  virtual void SetZoom(int percent) { zoom_ = percent; }
  virtual void CenterImages() { rt::host().CenterImages(); }
  // Repaints both panes.
  virtual void RefreshPanes() { rt::host().RefreshDrawing(); }
  // Timer1 interval := 0.
  virtual void DisarmTimer1() {}
  virtual bool BatchWindowVisible() const { return rt::Form2.Visible; }
  // The undo history's push (kind 2: the drawing, under the effect's name).
  virtual void SaveToHistory(int /*kind*/, const std::string& /*name*/) {}
  // The stay-on-top windows step back while the composition runs and come
  // forward again before it returns. Nothing to do where dialogs are kept
  // above the tool windows anyway.
  virtual void NormalizeTopMosts() {}
  virtual void RestoreTopMosts() {}
  // The cover and busy animation over the drawing pane while the
  // brushstroke border is painted.
  virtual void ShowBusyCover(bool /*shown*/) {}
  // The text step: the text window prepares its font, colour and place as
  // its activation does, writes the text onto the drawing as its OK button
  // does, and closes.
  virtual void WriteOverlayText();
  // The parameters window, collapsed by the user into its thumbnail, goes
  // back to it after every rendering.
  virtual bool ParametersPanelCollapsed() const;
  virtual void CollapseParametersWindow();

 private:
  int zoom_ = 100;
};

struct Dispatcher {
  MainWindowModel& Model;
  ParameterModel& Params;
  DispatcherPanes& Panes;
};

// How a run of the dispatcher ended: it waited (a stop or a live preview
// was pending, the timer stays armed), the effect finished, the
// stop-percentage marker ended it where the user set it, it was stopped on
// the way, or it failed (the error was shown).
enum class RenderingOutcome { Waited, Finished, StoppedAtPercentage, Stopped, Failed };

// The handler of Timer1: waits (returns, the timer stays armed) while a
// stop or a live preview is pending; otherwise disarms the timer, runs the
// processing method of rt::Form4.EffectIndex, restores the zoom, refreshes
// the panes, clears Busy and DrawingUnprocessed, pushes the drawing to the
// history and names it in Label4. An error inside an effect is caught here:
// its message is shown, the drawing, status bar, zoom and flags are put back
// as they were before the run, and nothing enters the history.
RenderingOutcome Timer1Timer(Dispatcher& d);

// Every run that did not wait is counted when it returns, with its
// outcome: the script runner's signal that the effect it asked for is over.
struct RenderingRecord {
  int Count = 0;
  RenderingOutcome Last = RenderingOutcome::Waited;
};
const RenderingRecord& CompletedRenderings();

// Tests put a processing method of their own in place of an effect's (an
// empty one restores the real method). The method is called as the real
// ones are, and ends the run as they do (Finalize, then Busy cleared).
using ProcessingMethod = std::function<void(Dispatcher&)>;
void ReplaceProcessingMethod(int effect, ProcessingMethod method);

// The final composition. A cancelled run only puts the status bar back. A
// finished one cuts the drawing back to the centre of the source's size and,
// while the add-a-frame option is ticked, frames it as the frames window says
// (frame type = row of its list): a margin of the fill colour with two
// outlines (and for the lined frame a line of the line colour), the edge
// shadow twice for the realistic and coloured frames, the brushstroke border
// (skipped on a drawing smaller than its strip), or one of the renderers;
// then the text when the add-text option is ticked, and the parameters
// window collapses again when the user had collapsed it. Both paths clear
// Busy and re-centre the panes; the finished one asks for the parameters
// window on the next idle (when the batch window is hidden).
void Finalize(Dispatcher& d);

}  // namespace quill::app
