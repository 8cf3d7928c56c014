/*
 * Runs the idle handler when the dispatcher is about to wait and the current loop level qualifies.
 * IdlePermittingLoop objects add the level of the loop about to start to a shared list, which
 * IdleAllowedHere() consults.
 */
#include "app/eventloop/idle_hook.h"

#include "app/eventloop/guard.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QDialog>
#include <QThread>
#include <algorithm>

namespace quill::app {

namespace {
int CurrentLoopLevel() { return QThread::currentThread()->loopLevel(); }
}  // namespace

IdleHook& IdleHook::Instance() {
  static IdleHook hook;
  return hook;
}

void IdleHook::Install() {
  if (installed_) return;
  QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(QThread::currentThread());
  // installed_ stays false here, so a later call can still connect.
  if (!dispatcher) return;
  connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, &IdleHook::AboutToBlock, Qt::DirectConnection);
  installed_ = true;
}

void IdleHook::SetHandler(std::function<void()> handler) { handler_ = std::move(handler); }

bool IdleHook::IdleAllowedHere() const {
  // An open pop-up menu runs inside the main loop without a loop of its own.
  if (QApplication::activePopupWidget()) return false;
  const int level = CurrentLoopLevel();
  // Level 1 is the main loop. A permit made there stores 2, so the dialog's loop may idle, but a
  // message box opened from it runs at 3 and may not.
  if (level == 1) return true;
  return level > 1 && std::find(permitted_levels_.begin(), permitted_levels_.end(), level) != permitted_levels_.end();
}

void IdleHook::AboutToBlock() {
  if (running_ || !handler_ || !IdleAllowedHere()) return;
  running_ = true;
  ++runs_;
  // Clears running_ on every way out; until then a nested loop started by the handler cannot enter
  // it again.
  struct Reset {
    bool& flag;
    ~Reset() { flag = false; }
  } reset{running_};
  // The dispatcher calls us outside any event delivery: catch here.
  GuardedCall(handler_);
}

IdlePermittingLoop::IdlePermittingLoop() : level_(CurrentLoopLevel() + 1) {
  IdleHook::Instance().permitted_levels_.push_back(level_);
}

IdlePermittingLoop::~IdlePermittingLoop() {
  auto& levels = IdleHook::Instance().permitted_levels_;
  // Searches from the back to drop the newest entry of this level.
  auto it = std::find(levels.rbegin(), levels.rend(), level_);
  if (it != levels.rend()) levels.erase(std::next(it).base());
}

int ExecIdlePermitting(QDialog& dialog) {
  IdlePermittingLoop permit;
  return dialog.exec();
}

}  // namespace quill::app
