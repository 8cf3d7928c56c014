// Messages shown while the program starts: the program runs its own message
// loop, real message boxes come up and are answered by a timer as a user
// would, and the program must still be there afterwards, with its start
// picture (or the picture it was given), its window shown.
#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QtTest>

#include "app/eventloop/dialogs.h"
#include "app/eventloop/guard.h"
#include "app/main/download.h"
#include "app/main/main_window.h"
#include "app/program_main.h"
#include "imaging/codecs.h"
#include "imaging/resample.h"
#include "imaging/runtime.h"
#include "started_program.h"

using namespace quill;
using namespace quill::app;

namespace {

// Answers "/missing" with 404 and never answers "/stall".
class LocalServer : public QTcpServer {
 public:
  LocalServer() {
    connect(this, &QTcpServer::newConnection, this, [this] {
      while (QTcpSocket* s = nextPendingConnection()) {
        connect(s, &QTcpSocket::readyRead, s, [s] {
          const QByteArray request = s->readAll();
          if (request.contains("GET /stall")) return;
          s->write("HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\nConnection: close\r\n\r\nnot here\n");
          s->disconnectFromHost();
        });
      }
    });
    listen(QHostAddress::LocalHost);
  }
  QString Url(const QString& path) const { return QString("http://127.0.0.1:%1%2").arg(serverPort()).arg(path); }
};

// What the user saw while the program ran.
struct Seen {
  QStringList messages;
  bool windowShownBehindAMessage = false;
  QString statusDuringMessage;
  int exitCode = 0;
};

// Runs the program's own message loop. Every message box is answered with
// its OK button 100 ms after it shows. Once the main window has been up
// for a while with no message open and nothing under way, the test ends the loop with 42; a
// loop that ends otherwise ended by itself.
Seen RunProgram(Program& program) {
  Seen seen;
  SetDialogService(nullptr);  // the real message boxes
  QTimer answer;
  QMessageBox* pending = nullptr;
  int steadyTicks = 0;
  QObject::connect(&answer, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box && box != pending) {
      pending = box;  // answered on the next tick, once it has been seen
      seen.messages << box->text();
      seen.windowShownBehindAMessage = Form1 && Form1->isVisible();
      seen.statusDuringMessage = Form1 ? Form1->Label1->text() : QString();
      steadyTicks = 0;
      return;
    }
    if (box) {
      box->button(QMessageBox::Ok)->click();
      pending = nullptr;
      return;
    }
    // Only the main loop runs: no download or other wait is under way.
    if (QThread::currentThread()->loopLevel() == 1 && Form1 && Form1->isVisible() && ++steadyTicks == 6)
      QApplication::exit(42);
  });
  answer.start(50);
  // The watchdog lives only as long as this run (tied to `answer`): left
  // pending, it would end a later test's run half way.
  QTimer::singleShot(20000, &answer, [] { QApplication::exit(43); });
  seen.exitCode = program.Run();
  return seen;
}

}  // namespace

class StartupMessagesTest : public QObject {
  Q_OBJECT

  QTemporaryDir dir_;
  LocalServer server_;

 private slots:
  void initTestCase() {
    TForm1::SplashAnimationEnabled = false;
    QVERIFY(server_.isListening());
    // A text file named .png, and a valid picture of 1 x 70000 pixels.
    QFile text(dir_.filePath("words.png"));
    QVERIFY(text.open(QIODevice::WriteOnly));
    text.write("just some words\n");
    text.close();
    Bitmap tall(1, 70000);
    tall.Fill(clRed);
    std::string error;
    QVERIFY2(WritePictureFile(dir_.filePath("tall.png").toStdString(), tall, &error), error.c_str());
  }

  // Each argument's message comes up, is answered, and the program stays
  // with the picture it had.
  void programStaysAfterAStartupMessage_data() {
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QString>("message");  // part of the message; empty: none
    QTest::addColumn<bool>("pictureChanges");
    QTest::newRow("refused picture") << dir_.filePath("words.png") << "words.png" << false;
    QTest::newRow("missing picture") << dir_.filePath("gone.jpg") << "gone.jpg" << false;
    QTest::newRow("missing parameter file") << dir_.filePath("gone.qlp") << "File not found" << false;
    QTest::newRow("failed download") << server_.Url("/missing.jpg") << "404" << false;
    QTest::newRow("stalled download") << server_.Url("/stall") << "timed out" << false;
    QTest::newRow("1 x 70000 picture") << dir_.filePath("tall.png") << "" << true;
  }
  void programStaysAfterAStartupMessage() {
    QFETCH(QString, argument);
    QFETCH(QString, message);
    QFETCH(bool, pictureChanges);
    DefaultDownloadLimits() = DownloadLimits{1500, 1 << 20};
    Started s({argument});
    QVERIFY(Form1);
    const Bitmap start = rt::Form1.Image1;
    const Seen seen = RunProgram(*s.program);
    QCOMPARE(seen.exitCode, 42);
    if (message.isEmpty()) {
      QVERIFY2(seen.messages.isEmpty(), qPrintable(seen.messages.join("; ")));
    } else {
      QCOMPARE(seen.messages.size(), 1);
      QVERIFY2(seen.messages[0].contains(message), qPrintable(seen.messages[0]));
    }
    QVERIFY(Form1->isVisible());
    QCOMPARE(Form1->windowOpacity(), 1.0);
    if (pictureChanges) {
      QCOMPARE(QSize(rt::Form1.Image1.Width(), rt::Form1.Image1.Height()), QSize(1, 70000));
      // Its snapshot entered the history: Undo goes back to the start picture.
      QVERIFY(Form1->Cancel1->isEnabled());
    } else {
      QVERIFY(BitmapsEqual(rt::Form1.Image1, start));
      QVERIFY(BitmapsEqual(rt::Form1.Image2, start));
    }
    DefaultDownloadLimits() = DownloadLimits{};
  }

  // During a download the window is up and its status panel tells how far
  // the download is and when it will give up; the message that ends a
  // stalled one says the same time.
  void downloadShowsItsProgressInTheWindow() {
    DefaultDownloadLimits() = DownloadLimits{1500, 1 << 20};
    Started s({server_.Url("/stall")});
    QString during;
    bool shownDuring = false, progressShown = false;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
      if (!Form1 || !Form1->Label1->text().startsWith("Downloading")) return;
      during = Form1->Label1->text();
      shownDuring = Form1->isVisible();
      progressShown = Form1->ProgressBar1->isVisible();
    });
    look.start(20);
    const QString label = QString::fromStdString(rt::Form1.Label1.Caption);
    const Seen seen = RunProgram(*s.program);
    QCOMPARE(seen.exitCode, 42);
    QCOMPARE(during, "Downloading " + server_.Url("/stall") + " - 0 bytes (stops after 1500 ms)");
    QVERIFY(shownDuring);
    QVERIFY(progressShown);
    QCOMPARE(seen.messages.size(), 1);
    QCOMPARE(seen.messages[0], "The download of " + server_.Url("/stall") +
                                   " timed out: no whole picture came within 1500 ms.");
    QVERIFY(seen.windowShownBehindAMessage);
    // Afterwards the panel is as before and no command is kept away.
    QCOMPARE(Form1->Label1->text(), label);
    QVERIFY(!Form1->ProgressBar1->isVisible());
    QVERIFY(!rt::Form1.Busy);
    DefaultDownloadLimits() = DownloadLimits{};
  }

  // Closing the window while the download runs ends the program at once,
  // without waiting for the download, and no message comes up.
  void closingDuringTheDownloadEndsTheProgram() {
    // The stalled download would give up only long after the ceiling below,
    // so a slow start (a loaded machine, the sanitizers) cannot end the test
    // for the wrong reason, and a close that is not obeyed still fails it.
    DefaultDownloadLimits() = DownloadLimits{120000, 1 << 20};
    Started s({server_.Url("/stall")});
    QStringList messages;
    SetDialogService(nullptr);
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        messages << box->text();
        box->button(QMessageBox::Ok)->click();
      } else if (Form1 && Form1->isVisible() && Form1->Label1->text().startsWith("Downloading")) {
        Form1->close();
      }
    });
    look.start(50);
    QTimer::singleShot(60000, &look, [] { QApplication::exit(43); });
    QCOMPARE(s.program->Run(), 0);  // 43: the program waited for the download
    QVERIFY2(messages.isEmpty(), qPrintable(messages.join("; ")));
    DefaultDownloadLimits() = DownloadLimits{};
  }

  // The stated time of a download of the program's own.
  void downloadTimeIsShortAndStated() {
    QCOMPARE(DownloadLimits{}.timeoutMs, 20000);
    QCOMPARE(DownloadProgressText("http://x/y.jpg", 20480, 307200, DownloadLimits{}),
             QString("Downloading http://x/y.jpg - 20 KB of 300 KB (stops after 20 s)"));
    QCOMPARE(DownloadProgressText("http://x/y.jpg", 700, -1, DownloadLimits{}),
             QString("Downloading http://x/y.jpg - 700 bytes (stops after 20 s)"));
    // What an aborted transfer reports names no size.
    QCOMPARE(DownloadProgressText("http://x/y.jpg", 0, 0, DownloadLimits{}),
             QString("Downloading http://x/y.jpg - 0 bytes (stops after 20 s)"));
  }

  // Closing the main window still ends the program.
  void closingTheMainWindowEndsTheProgram() {
    Started s;
    QTimer::singleShot(300, [] { Form1->close(); });
    QObject watchdogScope;
    QTimer::singleShot(20000, &watchdogScope, [] { QApplication::exit(43); });
    QCOMPARE(s.program->Run(), 0);
  }
};

int main(int argc, char** argv) {
  QuillApplication app(argc, argv);
  StartupMessagesTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "startup_messages_test.moc"
