// The event-loop layer: where the idle handler may run, the timer's re-arm
// rule on a fake clock, pumping and waits, the catch-all at handler
// boundaries.
#include <QDialog>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMenu>
#include <QMessageBox>
#include <QTimer>
#include <QtTest>
#include <stdexcept>

#include "app/eventloop/armable_timer.h"
#include "app/eventloop/dialogs.h"
#include "app/eventloop/guard.h"
#include "app/eventloop/idle_hook.h"
#include "app/eventloop/pump.h"
#include "imaging/progress.h"
#include "imaging/runtime.h"

using namespace quill;
using namespace quill::app;

namespace {

// Runs Body from inside a top-level event loop (the main loop's level) and
// returns when it has run and the loop has ended.
void InMainLoop(const std::function<void(QEventLoop&)>& body) {
  QEventLoop loop;
  // The zero delay is delivered only once exec() is running, so the body starts inside the loop.
  // exec() returns after the body calls quit(); a body that leaves early has to wait for the
  // ten-second timer.
  QTimer::singleShot(0, &loop, [&] { body(loop); });
  QTimer::singleShot(10000, &loop, &QEventLoop::quit);  // never hang the suite
  loop.exec();
}

// Lets a loop spin for Ms on its own.
void RunLoopFor(int ms) {
  // Called straight from a test this is the outermost loop, because main() runs the tests without
  // entering a loop of its own.
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

}  // namespace

// Counts idle handler runs in runs_, which init() zeroes before each test. The gating tests take
// the difference around one wait, so runs from the surrounding loop do not count.
class EventLoopTest : public QObject {
  Q_OBJECT

  int runs_ = 0;

 private slots:
  void init() {
    runs_ = 0;
    IdleHook::Instance().Install();
    IdleHook::Instance().SetHandler([this] { ++runs_; });
  }
  // The handler captures this test object, so it is taken out again after each test, including one
  // that set its own.
  void cleanup() { IdleHook::Instance().SetHandler(nullptr); }

  void mainLoopRunsIdleHandler() {
    RunLoopFor(30);
    QVERIFY(runs_ > 0);
  }

  void idleDoesNotSpinWhenNothingHappens() {
    // A handler that posts nothing lets the loop sleep: a few runs, not
    // thousands, in a quarter of a second.
    RunLoopFor(250);
    QVERIFY2(runs_ < 50, qPrintable(QString::number(runs_)));
  }

  void pumpingNeverRunsIdleHandler() {
    // Stays -1 if the body never reaches its last lines, so the final comparison with 0 fails
    // instead of passing by default.
    int during = -1;
    InMainLoop([&](QEventLoop& loop) {
      const int before = runs_;
      QObject target;
      QElapsedTimer clock;
      clock.start();
      while (clock.elapsed() < 60) {
        // A fresh event on each pass gives the pumping calls something to deliver, so they are not
        // tested on an empty queue only.
        QCoreApplication::postEvent(&target, new QEvent(QEvent::User));
        QCoreApplication::processEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);  // the timed overload too
        ProcessMessages();
      }
      bool timerRan = false;
      QTimer::singleShot(5, [&] { timerRan = true; });
      Delay(200);  // a wait lets timers and events run
      // A failure here returns from the lambda only: quit() is skipped, the loop ends by its
      // ten-second timer and the count stays -1.
      QVERIFY(timerRan);
      during = runs_ - before;
      loop.quit();
    });
    QCOMPARE(during, 0);
  }

  void unmarkedNestedLoopsDoNotRunIdleHandler() {
    // A message box, a plain nested QEventLoop and an open pop-up menu.
    int inBox = -1, inLoop = -1, inMenu = -1;
    InMainLoop([&](QEventLoop& outer) {
      QMessageBox box(QMessageBox::Information, "t", "message");
      // The timer has to be set before exec(), which blocks until done() is called from within the
      // box's own loop.
      QTimer::singleShot(80, &box, [&] { box.done(0); });
      int before = runs_;
      box.exec();
      inBox = runs_ - before;

      QEventLoop nested;
      QTimer::singleShot(60, &nested, &QEventLoop::quit);
      before = runs_;
      nested.exec();
      inLoop = runs_ - before;

      QMenu menu;
      menu.addAction("entry");
      menu.popup(QPoint(10, 10));
      before = runs_;
      QEventLoop wait;
      QTimer::singleShot(60, &wait, [&] {
        // The count is read before the menu closes, since after that the marked loop may run the
        // handler again.
        inMenu = runs_ - before;
        menu.close();
        wait.quit();
      });
      {
        // The menu runs in the main loop's level: wait there, marked, so only
        // the open menu can keep the handler out.
        IdlePermittingLoop permit;
        wait.exec();
      }
      outer.quit();
    });
    QCOMPARE(inBox, 0);
    QCOMPARE(inLoop, 0);
    QCOMPARE(inMenu, 0);
  }

  void markedModalLoopRunsIdleHandler() {
    int inDialog = -1, inBoxInsideDialog = -1;
    InMainLoop([&](QEventLoop& outer) {
      QDialog dialog;
      // The box opens at about 40 ms and closes about 60 ms later, which leaves the dialog roughly
      // 100 ms of its own before it ends at 200 ms. As the box must add no runs, a positive dialog
      // count comes from the dialog's loop alone.
      QTimer::singleShot(40, &dialog, [&] {
        // A message box inside the idle-permitting window stays gated.
        QMessageBox box(QMessageBox::Information, "t", "inner");
        QTimer::singleShot(60, &box, [&] { box.done(0); });
        const int before = runs_;
        box.exec();
        inBoxInsideDialog = runs_ - before;
      });
      QTimer::singleShot(200, &dialog, [&] { dialog.done(0); });
      const int before = runs_;
      ExecIdlePermitting(dialog);
      inDialog = runs_ - before;
      outer.quit();
    });
    QVERIFY(inDialog > 0);
    QCOMPARE(inBoxInsideDialog, 0);
  }

  void permitEndsWithItsScope() {
    int after = -1;
    InMainLoop([&](QEventLoop& outer) {
      { IdlePermittingLoop permit; }
      // The permit is already destroyed here, so this loop would run the handler only if the mark
      // outlived its block.
      QEventLoop nested;
      QTimer::singleShot(50, &nested, &QEventLoop::quit);
      const int before = runs_;
      nested.exec();
      after = runs_ - before;
      outer.quit();
    });
    QCOMPARE(after, 0);
  }

  // ---- ArmableTimer on a fake clock ----

  void timerRearmRule_data() {
    // The expected values are fake-clock times in milliseconds since the start of the script, not
    // intervals.
    QTest::addColumn<QString>("script");
    QTest::addColumn<QList<int>>("fires");
    // Script: "a N" arm with N ms, "w N" advance N ms, "e 0/1" Enabled.
    QTest::newRow("interval 0 is disarmed") << "a 0;w 1000" << QList<int>{};
    QTest::newRow("armed timer fires after its interval") << "a 200;w 250" << QList<int>{200};
    // The script ends at 250. A countdown restarted at 150 would be due at 350, so the list would
    // be empty instead of holding 200.
    QTest::newRow("same interval keeps the countdown") << "a 200;w 150;a 200;w 100" << QList<int>{200};
    QTest::newRow("burst of same-interval re-arms does not postpone")
        << "a 200;w 50;a 200;w 50;a 200;w 50;a 200;w 100" << QList<int>{200};
    // The new interval counts from the moment of the change: 150 + 300 = 450, within the script's
    // 550 ms.
    QTest::newRow("different interval restarts") << "a 200;w 150;a 300;w 400" << QList<int>{450};
    // Passing through 0 drops the old countdown, so even the same interval starts afresh: 150 +
    // 200 = 350.
    QTest::newRow("disarm and re-arm restarts") << "a 200;w 150;a 0;a 200;w 250" << QList<int>{350};
    QTest::newRow("armed timer repeats") << "a 100;w 350" << QList<int>{100, 200, 300};
    QTest::newRow("disabled timer does not count") << "e 0;a 100;w 500" << QList<int>{};
    // The 50 ms spent disabled do not count: enabled at 50, the timer is due at 50 + 100 = 150,
    // before the script ends at 170.
    QTest::newRow("enabling starts the countdown") << "e 0;a 100;w 50;e 1;w 120" << QList<int>{150};
    QTest::newRow("enabling an enabled timer changes nothing") << "a 100;w 60;e 1;w 60" << QList<int>{100};
    QTest::newRow("disabling stops the countdown") << "a 100;w 60;e 0;w 200" << QList<int>{};
  }

  void timerRearmRule() {
    QFETCH(QString, script);
    QFETCH(QList<int>, fires);
    // Declared before the timer, so that it is destroyed after the timer that holds its address.
    FakeTimerClock clock;
    ArmableTimer timer(nullptr, &clock);
    QList<int> fired;
    // Records the time seen inside the callback. For "a 200;w 250" it must be 200, so Advance()
    // has to stop at each due time and not jump to the end.
    timer.OnTimer = [&] { fired << static_cast<int>(clock.NowMs()); };
    for (const QString& step : script.split(';')) {
      const QStringList p = step.split(' ');
      const int n = p[1].toInt();
      if (p[0] == "a") timer.SetInterval(n);
      else if (p[0] == "w") clock.Advance(n);
      else timer.SetEnabled(n != 0);
    }
    QCOMPARE(fired, fires);
  }

  void oneShotTimerDisarmsItself() {
    FakeTimerClock clock;
    ArmableTimer timer(nullptr, &clock);
    int count = 0;
    timer.OnTimer = [&] {
      // Disarming from inside the callback must hold: a timer that kept repeating every 400 ms
      // would fire five times in the 2000 ms below.
      timer.SetInterval(0);
      ++count;
    };
    timer.SetInterval(400);
    clock.Advance(2000);
    QCOMPARE(count, 1);
    QVERIFY(!timer.Armed());
  }

  void realTimerFiresOnTheEventLoop() {
    ArmableTimer timer;
    int count = 0;
    timer.OnTimer = [&] {
      timer.SetInterval(0);
      ++count;
    };
    timer.SetInterval(15);
    QTRY_COMPARE_WITH_TIMEOUT(count, 1, 2000);
    // Four intervals of 15 ms, long enough for a timer that was still armed to show a second run.
    QTest::qWait(60);
    QCOMPARE(count, 1);
  }

  // ---- Catch-all ----

  void guardedHandlerReportsAndRestores() {
    ScriptedDialogs dialogs;
    rt::ResetRuntimeState();
    // Each piece of state is first moved away from its resting value, so that the checks after the
    // call prove a restore and not an untouched default.
    rt::Form1.Busy = true;
    ShowProgress(0, 100, 1, 1);  // progress face on
    QVERIFY(rt::Form1.ProgressBar1.Visible);
    rt::Form1.SuppressProgress = true;
    rt::Form4.PreviewBusyEffect = 7;
    const bool ok = GuardedCall([] { throw std::runtime_error("the effect ran out of road"); });
    QVERIFY(!ok);
    QCOMPARE(dialogs.messages, QStringList{"the effect ran out of road"});
    QVERIFY(!rt::Form1.Busy);
    QVERIFY(!rt::Form1.SuppressProgress);
    QCOMPARE(rt::Form4.PreviewBusyEffect, 0);
    QVERIFY(!rt::Form1.ProgressBar1.Visible);
    QVERIFY(rt::Form1.Label1.Visible);
    QVERIFY(rt::Form1.ActionMainMenuBar1.Visible);
    QVERIFY(!rt::Form1.ActionMainMenuBar2.Visible);
    // The runtime state is global and outlives the test, so it is reset for those that follow.
    rt::ResetRuntimeState();
  }

  void exceptionFromEventHandlerDoesNotEndTheLoop() {
    ScriptedDialogs dialogs;
    bool afterwards = false;
    QEventLoop loop;
    // Nothing in the test catches this, so it leaves the handler into event delivery. The second
    // timer can set its flag and quit only if the loop survives.
    QTimer::singleShot(0, &loop, [] { throw std::runtime_error("handler failed"); });
    QTimer::singleShot(20, &loop, [&] {
      afterwards = true;
      loop.quit();
    });
    loop.exec();
    QVERIFY(afterwards);
    QCOMPARE(dialogs.messages, QStringList{"handler failed"});
  }

  void exceptionFromIdleHandlerIsCaught() {
    ScriptedDialogs dialogs;
    IdleHook::Instance().SetHandler([this] {
      // The count goes up before the throw, so only the first run fails: exactly one message is
      // expected while later runs keep counting.
      if (++runs_ == 1) throw std::runtime_error("idle failed");
    });
    RunLoopFor(40);
    QCOMPARE(dialogs.messages, QStringList{"idle failed"});
    QVERIFY(runs_ > 1);  // the loop and the idle handler go on
  }

  void exceptionClassNameIsReadable() {
    // The expected name is the qualified one, namespace included, not the mangled form that typeid
    // may give.
    QCOMPARE(QString::fromStdString(ExceptionClassName(std::runtime_error("x"))), QString("std::runtime_error"));
    QCOMPARE(QString::fromStdString(ExceptionClassName(OutOfMemoryError())), QString("quill::OutOfMemoryError"));
  }

  void platformFilterBecomesQtFilter() {
    // Descriptions and patterns alternate between the bars. A description that already ends in its
    // pattern is not given it twice; otherwise the pattern is added in brackets, with semicolons
    // turned into spaces, and pairs are joined by ";;".
    QCOMPARE(QtFilterFromPlatformFilter("Quillography parameter files (*.qlp)|*.qlp"),
             QString("Quillography parameter files (*.qlp)"));
    QCOMPARE(QtFilterFromPlatformFilter("Pictures|*.jpg;*.png|All|*.*"), QString("Pictures (*.jpg *.png);;All (*.*)"));
  }
};

int main(int argc, char** argv) {
  // Widgets and event loops need the application object, so it is created before the test object
  // and outlives it.
  QuillApplication app(argc, argv);
  EventLoopTest test;
  // qExec() returns the number of failed tests, which makes the exit code nonzero on failure.
  return QTest::qExec(&test, argc, argv);
}

#include "eventloop_test.moc"
