// Windows that open from the stay-on-top parameters window, under an
// ordinary window manager with no compositor (run by
// under_window_manager.sh): what the user sees in front is what the window
// manager stacks on top, which the offscreen platform cannot show.
#include <QApplication>
#include <QFileDialog>
#include <QPushButton>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>
#include <functional>

#include "app/parameters/hd_window.h"
#include "app/parameters/parameters_window.h"
#include "app/tools/drop_down_list.h"
#include "app/tools/frames_window.h"
#include "app/windows.h"
#include "imaging/codecs.h"
#include "imaging/runtime.h"
#include "real_file_dialog.h"
#include "started_program.h"

using namespace quill;
using namespace quill::app;

namespace {

// The program's windows as the window manager stacks them, bottom first.
QList<WId> Stacking() {
  QProcess xprop;
  xprop.start("xprop", {"-root", "_NET_CLIENT_LIST_STACKING"});
  xprop.waitForFinished(5000);
  QList<WId> ids;
  const QString out = QString::fromLatin1(xprop.readAllStandardOutput());
  for (const auto& m : QRegularExpression("0x[0-9a-fA-F]+").globalMatch(out)) ids << m.captured(0).toULongLong(nullptr, 16);
  return ids;
}

// True when Upper is stacked above Lower by the window manager.
bool StackedAbove(QWidget* Upper, QWidget* Lower) {
  const QList<WId> ids = Stacking();
  const auto upper = ids.indexOf(Upper->internalWinId()), lower = ids.indexOf(Lower->internalWinId());
  return upper >= 0 && lower >= 0 && upper > lower;
}

// True when Window has the keyboard and the window manager stacks it above
// every other window of the program it manages.
bool InFrontWithKeyboard(QWidget* Window) {
  if (QApplication::activeWindow() != Window) return false;
  const QList<WId> ids = Stacking();
  const auto at = ids.indexOf(Window->internalWinId());
  if (at < 0) return false;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w != Window && w->isVisible() && ids.indexOf(w->internalWinId()) > at) return false;
  return true;
}

// How long the window manager may take to stack and focus a window. A
// loaded machine running the sanitizer build took over two seconds; the
// waits end as soon as the window is where it belongs.
constexpr int kWindowManagerMs = 20000;

// Runs Act once Window shows and the window manager had a moment with it.
void WhenShown(QWidget* Window, std::function<void()> Act) {
  QTimer::singleShot(20, [Window, Act] {
    if (!Window->isVisible()) return WhenShown(Window, Act);
    RunMainLoopUntil([Window] { return InFrontWithKeyboard(Window); }, kWindowManagerMs);
    Act();
  });
}

}  // namespace

class WindowManagerTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { TForm1::SplashAnimationEnabled = false; }

  // The HD dialog opens in front of the parameters window, with the
  // keyboard, and the parameters window has it back afterwards. A plain
  // tool window opened under it, its fade of the parameters window being no
  // help without a compositor.
  void hdDialogAboveTheParametersWindow() {
    Started s;
    RunFirstIdle();
    rt::host().ShowParametersWindow();
    RunMainLoopFor(200);
    QVERIFY(Form4->isVisible());
    rt::Form4.Image12.Visible = true;
    Form4->SyncFromState();
    QVERIFY(Form4->Image12->isVisible());
    Form4->activateWindow();  // as the click on its button makes it
    QVERIFY(RunMainLoopUntil([] { return QApplication::activeWindow() == Form4; }, kWindowManagerMs));
    bool inFront = false, above = false;
    WhenShown(Form17, [&] {
      inFront = InFrontWithKeyboard(Form17);
      above = RunMainLoopUntil([] { return StackedAbove(Form17, Form4); }, kWindowManagerMs);
      QTest::mouseClick(Form17->Button2, Qt::LeftButton);
    });
    QTest::mouseClick(Form4->Image12, Qt::LeftButton);
    QVERIFY(above);
    QVERIFY(inFront);
    QVERIFY(!Form17->isVisible());
    QVERIFY(RunMainLoopUntil([] { return QApplication::activeWindow() == Form4; }, kWindowManagerMs));
  }

  // The custom frame's picture chosen in the real open dialog: the dialog
  // opens in front of the frames window, and the frames window is in front
  // again afterwards with the keyboard; closing it brings the parameters
  // window back, in front of the main window.
  void customFramePictureUnderTheWindowManager() {
    Started s;
    SetDialogService(nullptr);
    RunFirstIdle();
    QTemporaryDir dir;
    Bitmap picture(90, 90, PixelFormat::pf32bit);
    picture.Fill(clBlue);
    const QString path = dir.filePath("frame.png");
    std::string error;
    QVERIFY(WritePictureFile(path.toStdString(), picture, &error));
    rt::host().ShowParametersWindow();
    RunMainLoopFor(200);
    FileDialogSeen seen;
    bool dialogInFront = false, framesInFront = false;
    WhenShown(Form5, [&] {
      Form5->FrameType->PickRow(rt::kCustomFrame);
      // The dialog looked at once it is up, then answered.
      QTimer::singleShot(0, [&] {
        RunMainLoopUntil([] { return qobject_cast<QFileDialog*>(QApplication::activeModalWidget()) != nullptr; }, kWindowManagerMs);
        auto* dialog = QApplication::activeModalWidget();
        dialogInFront = RunMainLoopUntil([dialog] { return InFrontWithKeyboard(dialog); }, kWindowManagerMs);
        AnswerNextFileDialog(path, &seen);
      });
      QTest::mouseClick(Form5->CustomFramePicto, Qt::LeftButton);
      framesInFront = RunMainLoopUntil([] { return InFrontWithKeyboard(Form5); }, kWindowManagerMs);
      QTest::mouseClick(Form5->Button1, Qt::LeftButton);
    });
    QTest::mouseClick(Form4->Button2, Qt::LeftButton);
    QVERIFY(seen.shown);
    QVERIFY(dialogInFront);
    QVERIFY(framesInFront);
    QCOMPARE(rt::Form1.TransparentFrame.Width(), 90);
    QVERIFY(!Form5->isVisible());
    QVERIFY(Form4->isVisible());
    QVERIFY(RunMainLoopUntil([] { return StackedAbove(Form4, Form1); }, kWindowManagerMs));
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
  }
};

QTEST_MAIN(WindowManagerTest)
#include "window_manager_test.moc"
