// What the script window and its runner do to windows' places and looks:
// the script window docked on the left of the parameters window (and that
// window on the right of the script window), a window made nearly
// invisible while a script runs and opaque again, and a tool window shown
// in front without taking the keyboard. The program uses the Qt effects;
// tests may install their own to watch them.
#pragma once

class QWidget;

namespace quill::app {

class WindowEffects {
 public:
  virtual ~WindowEffects() = default;
  // Moves Moving so that its frame's right edge touches Anchor's frame's
  // left edge, tops level.
  virtual void DockOnLeftOf(QWidget& Moving, const QWidget& Anchor);
  // Moves Moving so that its frame's left edge touches Anchor's frame's
  // right edge, tops level.
  virtual void DockOnRightOf(QWidget& Moving, const QWidget& Anchor);
  // Opacity 0 .. 255 where the platform has it; windows stay as they are
  // where it has not.
  virtual void SetAlpha(QWidget& Window, int Alpha);
  // Shown (or kept shown) stay-on-top, in front, without being activated.
  virtual void ShowTopMostNoActivate(QWidget& Window);
};

// The installed effects (the Qt ones unless a test installed its own).
WindowEffects& TheWindowEffects();
// Installs effects; nullptr restores the Qt ones. Not owned.
void SetWindowEffects(WindowEffects* effects);

}  // namespace quill::app
