// The main window's Insert and End keys in the whole program: the style
// cycle through the style commands, and long file names on and off, with
// the settings file keeping both for the next start.
#include <QAction>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "app/eventloop/guard.h"
#include "app/main/main_window.h"
#include "app/main/style_model.h"
#include "app/main/styles.h"
#include "app/parameters/parameters_window.h"
#include "imaging/runtime.h"
#include "started_program.h"

using namespace quill;
using namespace quill::app;

namespace {

QByteArray WrittenLine(const QTemporaryDir& home, int line) {
  QFile f(home.path() + "/Quillography/Quillography.ini");
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll().split('\n').value(line - 1).trimmed();
}

}  // namespace

class MainKeysTest : public QObject {
  Q_OBJECT

 private slots:
  void insertCyclesTheStyles() {
    Started s;
    RunFirstIdle();
    QCOMPARE(ActiveStyleName(), QString(kStyleObsidian));  // a first start
    Form4->show();
    // Obsidian, then Slate, then Charcoal, then Obsidian again; the checked
    // item follows, the parameters window is put away.
    const struct {
      int skin;
      const char* style;
      QAction* TForm1::*item;
    } cycle[] = {{kSkinSlate, kStyleEmerald, &TForm1::Slate2},
                 {kSkinCharcoal, kStyleCharcoal, &TForm1::Carbon2},
                 {kSkinObsidian, kStyleObsidian, &TForm1::Obsidian2}};
    for (const auto& step : cycle) {
      QTest::keyClick(Form1, Qt::Key_Insert);
      QCOMPARE(ActiveStyleName(), QString(step.style));
      QVERIFY((Form1->*step.item)->isChecked());
      QCOMPARE(Form1->Model.SkinNumber, step.skin);
      QVERIFY(Form1->isVisible());
      QVERIFY(!Form4->isVisible());
    }
    // Not while an effect runs.
    rt::Form1.Busy = true;
    QTest::keyClick(Form1, Qt::Key_Insert);
    QCOMPARE(ActiveStyleName(), QString(kStyleObsidian));
    rt::Form1.Busy = false;
  }

  void endTurnsLongFileNamesOnAndOff() {
    Started s;
    RunFirstIdle();
    QVERIFY(!Form1->Model.ParamsInFileName);
    QTest::keyClick(Form1, Qt::Key_End);
    QVERIFY(Form1->Model.ParamsInFileName);
    QTest::keyClick(Form1, Qt::Key_End);
    QVERIFY(!Form1->Model.ParamsInFileName);
    QCOMPARE(s.dialogs.messages, QStringList({"Long filenames ON", "Long filenames OFF"}));
    // Nothing while an effect runs.
    rt::Form1.Busy = true;
    QTest::keyClick(Form1, Qt::Key_End);
    QVERIFY(!Form1->Model.ParamsInFileName);
    QCOMPARE(s.dialogs.messages.size(), 2);
    rt::Form1.Busy = false;
  }

  void styleAndLongNamesChosenByKeyAreThereNextTime() {
    QTemporaryDir home;
    {
      Started s({}, {}, home.path());
      RunFirstIdle();
      QTest::keyClick(Form1, Qt::Key_Insert);  // Slate
      QTest::keyClick(Form1, Qt::Key_End);
      Form1->Quitter1->trigger();
    }
    QCOMPARE(WrittenLine(home, 2), QByteArray("2"));
    QCOMPARE(WrittenLine(home, 43), QByteArray("True"));
    Started again({}, {}, home.path());
    RunFirstIdle();
    QCOMPARE(ActiveStyleName(), QString(kStyleEmerald));
    QVERIFY(Form1->Slate2->isChecked());
    QVERIFY(Form1->Model.ParamsInFileName);
  }
};

int main(int argc, char** argv) {
  QuillApplication app(argc, argv);
  MainKeysTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "main_keys_test.moc"
