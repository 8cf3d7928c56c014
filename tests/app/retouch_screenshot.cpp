// Starts the program on a picture, switches the retouch brush on with the
// chosen effect and paints strokes over the drawing's left half as the
// mouse would, then writes the main window with the retouch window and the
// cursor at the last stroke's end to the PNG file named second on the
// command line, and quits. For looking at the brush's work. Not a test.
#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QSlider>
#include <QTimer>

#include "app/main/main_window.h"
#include "app/parameters/effect_table.h"
#include "app/parameters/parameters_window.h"
#include "app/parameters/retouch_brush_window.h"
#include "app/program_main.h"
#include "app/windows.h"
#include "imaging/runtime.h"

namespace {

using namespace quill;
using namespace quill::app;

void Send(QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held) {
  QMouseEvent e(type, QPointF(at), Form1->Image2->mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
  QApplication::sendEvent(Form1->Image2, &e);
  QApplication::processEvents();
}

// One stroke down the drawing at x, as the mouse paints it.
void StrokeDown(int x) {
  const int h = Form1->Image2->height();
  Send(QEvent::MouseButtonPress, {x, 0}, Qt::LeftButton, Qt::LeftButton);
  for (int y = 0; y <= h; y += 6) Send(QEvent::MouseMove, {x, y}, Qt::NoButton, Qt::LeftButton);
  Send(QEvent::MouseButtonRelease, {x, h}, Qt::LeftButton, Qt::NoButton);
}

// The main window with the retouch window on it and the cursor at p
// (drawing pane coordinates), written to Out.
void WriteShot(const QString& Out, QPoint p) {
  Send(QEvent::MouseMove, p, Qt::NoButton, Qt::NoButton);
  QImage shot = Form1->grab().toImage();
  QPainter g(&shot);
  const QPoint pointer = Form1->Image2->mapTo(Form1, p);
  const QImage cursor = Form13->CursorPicture();
  g.drawImage(pointer - QPoint(cursor.width() / 2, cursor.height() / 2), cursor);
  g.drawPixmap(Form13->pos() - Form1->pos(), Form13->grab());
  g.end();
  shot.save(Out);
}

// The strokes one beside the other over the left half, each from the main
// loop (so the idle between them ends each rendering as the user's pauses
// would), then the picture.
void PaintFrom(int x, int step, const QString& Out) {
  if (x >= Form1->Image2->width() / 2) {
    WriteShot(Out, {x - step, Form1->Image2->height() * 2 / 3});
    QApplication::exit(0);
    return;
  }
  StrokeDown(x);
  QTimer::singleShot(100, [=] { PaintFrom(x + step, step, Out); });
}

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QStringList args = QApplication::arguments();
  if (args.size() < 3) return 2;
  const QString out = args.takeLast();
  args.removeFirst();
  const int effect = qEnvironmentVariableIntValue("QUILL_RETOUCH_EFFECT");
  Program program;
  program.Start(args);
  QTimer::singleShot(2500, [&] {
    ListBox1Click(TheParameterModel(), RowOfEffect(effect));
    rt::Form2.StopRequested = false;
    RetouchButtonClick();
    Form13->TrackBar1->setValue(60);
    const int step = std::max(8, Form1->Zoom() * 60 / 100 / 2);
    PaintFrom(step / 2, step, out);
  });
  return program.Run();
}
