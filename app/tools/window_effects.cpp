/*
 * Callers reach window placement and looks through TheWindowEffects, which returns the installed
 * object or else a built-in one made on first use.
 */
#include "app/tools/window_effects.h"

#include <QWidget>

namespace quill::app {

namespace {
WindowEffects*& Installed() {
  static WindowEffects* effects = nullptr;
  return effects;
}
}  // namespace

WindowEffects& TheWindowEffects() {
  static WindowEffects qt;
  return Installed() ? *Installed() : qt;
}

void SetWindowEffects(WindowEffects* effects) { Installed() = effects; }

void WindowEffects::DockOnLeftOf(QWidget& Moving, const QWidget& Anchor) {
  const QRect a = Anchor.frameGeometry();
  // Frame sizes include the title bar and borders: an anchor at left 500 and a moving frame 200
  // wide give x = 300.
  const QPoint target(a.left() - Moving.frameGeometry().width(), a.top());
  if (Moving.frameGeometry().topLeft() != target) Moving.move(target);
}

void WindowEffects::DockOnRightOf(QWidget& Moving, const QWidget& Anchor) {
  const QRect a = Anchor.frameGeometry();
  const QPoint target(a.left() + a.width(), a.top());
  if (Moving.frameGeometry().topLeft() != target) Moving.move(target);
}

void WindowEffects::SetAlpha(QWidget& Window, int Alpha) { Window.setWindowOpacity(Alpha / 255.0); }

void WindowEffects::ShowTopMostNoActivate(QWidget& Window) {
  if (!Window.windowFlags().testFlag(Qt::WindowStaysOnTopHint)) {
    // Changing a window flag hides a visible window in Qt, so it is shown again.
    const bool shown = Window.isVisible();
    Window.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    if (shown) Window.show();
  }
  Window.setAttribute(Qt::WA_ShowWithoutActivating, true);
  Window.show();
  Window.raise();
  // Cleared so that later ordinary shows activate the window again.
  Window.setAttribute(Qt::WA_ShowWithoutActivating, false);
}

}  // namespace quill::app
