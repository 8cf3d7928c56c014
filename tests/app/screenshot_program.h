// The start of the programs that pose the windows for the screenshots under
// docs/: the program on the command line's picture, with one step run once
// after the given delay, when the windows are up. Not a test.
#pragma once

#include <QApplication>
#include <QPainter>
#include <QPixmap>
#include <QTimer>
#include <QWidget>

#include <functional>

#include "app/program_main.h"

namespace quill::app {

// Starts the program with the command line's arguments, runs `pose` once
// after `delayMs` and returns the program's exit code.
inline int RunProgramAndPose(int argc, char** argv, int delayMs, const std::function<void()>& pose) {
  QApplication application(argc, argv);
  QStringList args = QApplication::arguments();
  if (!args.isEmpty()) args.removeFirst();
  Program program;
  program.Start(args);
  QTimer::singleShot(delayMs, pose);
  return program.Run();
}

// Saves `main` with `tool` drawn over it where it stands on the screen, as
// the widgets paint themselves (no window manager, no display needed), to
// the file QUILL_SCREENSHOT names, then ends the program.
inline void SaveWindowsAndQuit(QWidget* main, QWidget* tool) {
  QPixmap shot = main->grab();
  if (tool && tool->isVisible()) {
    QPainter p(&shot);
    p.drawPixmap(tool->geometry().topLeft() - main->geometry().topLeft(), tool->grab());
  }
  const QByteArray path = qgetenv("QUILL_SCREENSHOT");
  shot.save(path.isEmpty() ? QStringLiteral("screenshot.png") : QString::fromLocal8Bit(path));
  QApplication::quit();
}

}  // namespace quill::app
