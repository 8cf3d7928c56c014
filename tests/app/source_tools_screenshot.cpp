// Starts the program on a picture and opens the window QUILL_POSE names
// (modify, resize, print or print-pdf) the way its command would, with a few values
// set, for the screenshots under docs/: saved to the file QUILL_SCREENSHOT
// names. Not a test.
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTest>

#include "app/main/main_window.h"
#include "app/tools/modify_source_window.h"
#include "app/tools/print_preview_window.h"
#include "app/tools/resize_window.h"
#include "app/windows.h"
#include "tests/app/screenshot_program.h"

int main(int argc, char** argv) {
  using namespace quill;
  const QByteArray pose = qgetenv("QUILL_POSE");
  return app::RunProgramAndPose(argc, argv, 1500, [pose] {
    if (!app::Form1) return;
    app::Form1->resize(1300, 820);
    QWidget* tool = nullptr;
    if (pose == "modify") {
      app::Form1->ModifySource1->trigger();
      tool = app::Form11;
      app::Form11->TrackBar1->setValue(15);
      app::Form11->TrackBar2->setValue(20);
      app::Form11->TrackBar3->setValue(35);
      app::Form11->TrackBar4->setValue(1);
      app::Form11->TrackBar5->setValue(2);
      // The detail dragged onto the hills and the sun.
      for (int i = 0; i < 2; ++i) {
        QTest::mousePress(app::Form11->Image1, Qt::LeftButton, {}, QPoint(149, 149));
        QTest::mouseMove(app::Form11->Image1, QPoint(40, 40));
        QTest::mouseMove(app::Form11->Image1, QPoint(0, 0));
        QTest::mouseRelease(app::Form11->Image1, Qt::LeftButton, {}, QPoint(0, 0));
      }
    } else if (pose == "resize") {
      app::Form1->ResizeSource1->trigger();
      tool = app::Form10;
      // Typed once the window is up (its activation starts it afresh).
      QTimer::singleShot(1000, [] {
        app::Form10->Edit3->setFocus();
        app::Form10->Edit3->selectAll();
        QTest::keyClicks(app::Form10->Edit3, "60");
      });
    } else {
      app::Form1->Impression1->trigger();
      tool = app::Form6;
      app::Form6->RadioButton1->click();
      // "print" poses the window; "print-pdf" prints the drawing on the
      // default printer too (a PDF file where the system has none).
      if (pose == "print-pdf") QTimer::singleShot(1000, [] { app::Form6->Button2->click(); });
    }
    if (!tool) return;
    tool->move(app::Form1->geometry().topLeft() + QPoint(700, 200));
    QTimer::singleShot(2500, [tool] { app::SaveWindowsAndQuit(app::Form1, tool); });
  });
}
