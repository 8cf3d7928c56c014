// The tool bar: the icon under the pointer, the hover frame, what a press
// on the frame runs (and refuses), and the undo and redo icons following
// the history.
#include <QAction>
#include <QEnterEvent>
#include <QFrame>
#include <QSlider>
#include <QtTest>

#include "app/eventloop/dialogs.h"
#include "app/eventloop/pump.h"
#include "app/main/main_window.h"
#include "app/main/toolbar.h"
#include "imaging/runtime.h"

using namespace quill;
using namespace quill::app;

namespace {

// Which of each pair is shown: "5" icon5, "5off" its twin, and so on.
QString IconStates(const TForm1& form) {
  QStringList shown;
  for (auto [name, icon] : {std::pair{"5", form.icon5}, std::pair{"5off", form.icon5off}, std::pair{"6", form.icon6},
                            std::pair{"6off", form.icon6off}})
    if (!icon->isHidden()) shown << name;
  return shown.join(' ');
}

// A press and release on the hover frame at the window's client x.
void ClickFrameAt(TForm1& form, int x, Qt::MouseButton button) {
  const QPoint at = form.highlight->mapFrom(&form, QPoint(x, form.highlight->mapTo(&form, QPoint(0, 20)).y()));
  QTest::mousePress(form.highlight, button, {}, at);
  QTest::mouseRelease(form.highlight, button, {}, at);
}

}  // namespace

class ToolbarTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { TForm1::SplashAnimationEnabled = false; }
  void init() {
    rt::ResetRuntimeState();
    SetDelayRoutine([](int) {});
  }
  void cleanup() {
    SetDelayRoutine({});
    rt::ResetRuntimeState();
  }

  // Icons step every 38 pixels from x = 5; right of the zoom-out icon the
  // count starts again at 15 from its left. A wide gap before the zoom
  // icons gives numbers above 17, which name no icon.
  void iconAtPointer_data() {
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("icon15Left");
    QTest::addColumn<int>("icon");
    QTest::newRow("open icon's middle") << 21 << 900 << 1;
    QTest::newRow("left of the first icon truncates toward zero") << 4 << 900 << 1;
    QTest::newRow("far left") << -40 << 900 << 0;
    QTest::newRow("last pixel of the first step") << 42 << 900 << 1;
    QTest::newRow("first pixel of the second step") << 43 << 900 << 2;
    QTest::newRow("redo icon") << 200 << 900 << 6;
    QTest::newRow("gap before the zoom icons") << 700 << 900 << 19;
    QTest::newRow("zoom-out icon's left edge counts left of it") << 900 << 900 << 24;
    QTest::newRow("just right of the zoom-out icon's left") << 901 << 900 << 15;
    QTest::newRow("zoom 100 %") << 940 << 900 << 16;
    QTest::newRow("zoom in") << 980 << 900 << 17;
  }
  void iconAtPointer() {
    QFETCH(int, x);
    QFETCH(int, icon15Left);
    QTEST(IconAtPointer(x, icon15Left), "icon");
  }

  // The undo and redo icons and their twins follow the history, as the
  // menu items do: both twins at start; an opened picture enables undo;
  // stepping back to the start pair disables it and enables redo.
  void historyIcons_data() {
    QTest::addColumn<QString>("script");  // p = push both pictures; u = undo; r = redo
    QTest::addColumn<QString>("shown");
    QTest::newRow("start") << "" << "5off 6off";
    QTest::newRow("picture opened") << "p" << "5 6off";
    QTest::newRow("one undo") << "p u" << "5 6";
    QTest::newRow("back to the start pair") << "p u u" << "5off 6";
    QTest::newRow("redo with more to redo") << "p u u r" << "5 6";
    QTest::newRow("redo to the end") << "p u u r r" << "5 6off";
    QTest::newRow("push after undo keeps redo") << "p u p" << "5 6";
  }
  void historyIcons() {
    QFETCH(QString, script);
    ScriptedDialogs dialogs;
    TForm1 form({});
    for (const QString& op : script.split(' ', Qt::SkipEmptyParts)) {
      if (op == "p") {
        form.SaveToHistory(1);
        form.SaveToHistory(2);
      }
      if (op == "u") form.Cancel1->trigger();
      if (op == "r") form.Retablir1->trigger();
    }
    QTEST(IconStates(form), "shown");
    QCOMPARE(form.Cancel1->isEnabled(), !form.icon5->isHidden());
    QCOMPARE(form.Retablir1->isEnabled(), !form.icon6->isHidden());
  }

  // Entering an icon puts the frame around it with the icon's hint on the
  // tool bar; leaving the frame hides both.
  void hoverFrame() {
    ScriptedDialogs dialogs;
    TForm1 form({});
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(form.icon2, &enter);
    QVERIFY(!form.highlight->isHidden());
    QCOMPARE(form.highlight->pos(), QPoint(43 - 8, -2));
    QCOMPARE(form.highlight->size(), QSize(48, 48));
    QCOMPARE(form.Panel1->toolTip(), form.findChild<QAction*>("Savedrawing1")->text());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(form.highlight, &leave);
    QVERIFY(form.highlight->isHidden());
    QVERIFY(form.Panel1->toolTip().isEmpty());
  }

  // What a click on the frame over an icon runs: the open dialog with
  // either button, undo only while its icon (not the twin) shows, the zoom
  // icons' steps, and nothing at all while busy.
  void clickOnFrame_data() {
    QTest::addColumn<QString>("icon");
    QTest::addColumn<int>("button");
    QTest::addColumn<bool>("busy");
    QTest::addColumn<bool>("undoAvailable");
    QTest::addColumn<bool>("dialogShown");
    QTest::addColumn<int>("historyStep");  // change of the history position
    QTest::addColumn<bool>("undoRan");     // undo raises the stop flag
    QTest::addColumn<int>("zoom");  // -1: refitted by the open command (its own test)
    const int L = Qt::LeftButton, R = Qt::RightButton;
    QTest::newRow("open, left button") << "icon1" << L << false << false << true << 2 << false << -1;
    QTest::newRow("open, right button") << "icon1" << R << false << false << true << 2 << false << -1;
    QTest::newRow("open while busy") << "icon1" << L << true << false << false << 0 << false << 100;
    QTest::newRow("undo while its twin shows") << "icon5off" << L << false << false << false << 0 << false << 100;
    QTest::newRow("undo available") << "icon5" << L << false << true << false << -1 << true << 100;
    QTest::newRow("undo while busy") << "icon5" << L << true << true << false << 0 << false << 100;
    QTest::newRow("zoom in, right button: one step") << "icon17" << R << false << false << false << 0 << false << 200;
    QTest::newRow("zoom out, right button: one step") << "icon15" << R << false << false << false << 0 << false << 90;
    QTest::newRow("zoom in while busy") << "icon17" << R << true << false << false << 0 << false << 100;
  }
  void clickOnFrame() {
    QFETCH(QString, icon);
    QFETCH(int, button);
    QFETCH(bool, busy);
    QFETCH(bool, undoAvailable);
    ScriptedDialogs dialogs;
    TForm1 form({});
    if (undoAvailable) {
      form.SaveToHistory(1);
      form.SaveToHistory(2);
    }
    // A cancelled open dialog still pushes both pictures.
    dialogs.file_answers.push_back(QString());
    dialogs.file_answers.push_back("sentinel");
    form.show();  // the layout pass places the zoom icons
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const int pos = form.History.HistoryPos;
    rt::Form1.Busy = busy;
    rt::Form2.StopRequested = false;
    QWidget* target = nullptr;
    for (auto [name, w] : {std::pair{"icon1", form.icon1}, std::pair{"icon5", form.icon5},
                           std::pair{"icon5off", form.icon5off}, std::pair{"icon15", form.icon15},
                           std::pair{"icon17", form.icon17}})
      if (icon == name) target = w;
    QVERIFY(target);
    ShowIconHint(form, target);
    ClickFrameAt(form, target->mapTo(&form, QPoint(16, 16)).x(), static_cast<Qt::MouseButton>(button));
    QTEST(dialogs.file_answers.size() == 1, "dialogShown");
    QTEST(form.History.HistoryPos - pos, "historyStep");
    QTEST(rt::Form2.StopRequested, "undoRan");
    QFETCH(int, zoom);
    if (zoom >= 0) QCOMPARE(form.TrackBar3->value(), zoom);
  }
};

QTEST_MAIN(ToolbarTest)
#include "toolbar_test.moc"
