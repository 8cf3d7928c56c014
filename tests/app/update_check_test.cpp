// The update check: the version file read and judged, against a local web
// server that answers as told (a version, a newer one, rubbish, 404, or
// nothing at all), through the command the Help menu runs.
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>
#include <memory>

#include "app/eventloop/dialogs.h"
#include "app/main/main_model.h"
#include "app/main/update_check.h"
#include "app/main/version_text.h"
#include "app/main/web_site.h"
#include "imaging/runtime.h"

using namespace quill;
using namespace quill::app;

namespace {

// A one-page web server: every request gets Response (raw HTTP); an empty
// response means the connection is accepted and left silent.
class LocalSite : public QObject {
 public:
  // Answers come from the same thread as the test, through Qt's event loop, so a request is served
  // only while the test waits with qWait, qWaitFor or a QTRY macro.
  explicit LocalSite(QByteArray response) : response_(std::move(response)) {
    // No port is given, so the system picks a free one; Address() reads it back and is valid only
    // after this call.
    server_.listen(QHostAddress::LocalHost);
    connect(&server_, &QTcpServer::newConnection, this, [this] {
      while (QTcpSocket* s = server_.nextPendingConnection()) {
        // Each socket is a child of server_ and is deleted with it; the vector holds plain
        // pointers and owns nothing.
        sockets_.push_back(s);
        connect(s, &QTcpSocket::readyRead, s, [this, s] {
          // A request can arrive in several pieces, so the bytes are collected until the blank
          // line that ends an HTTP header.
          request_ += s->readAll();
          if (!request_.contains("\r\n\r\n") || response_.isEmpty()) return;
          s->write(response_);
          s->flush();
          // Closes only after the written bytes have gone out, so a reply of several megabytes is
          // not cut short here.
          s->disconnectFromHost();
        });
      }
    });
  }
  QUrl Address() const { return QUrl(QString("http://127.0.0.1:%1/currentversion.txt").arg(server_.serverPort())); }
  QByteArray Request() const { return request_; }

 private:
  QTcpServer server_;
  QByteArray response_;
  QByteArray request_;
  std::vector<QTcpSocket*> sockets_;
};

// Builds the raw reply for LocalSite. Content-Length is counted from the body, so "4.01" gives 4;
// a status other than 200 gets the words "Not Found".
QByteArray Answer(int status, const QByteArray& body) {
  return "HTTP/1.1 " + QByteArray::number(status) + (status == 200 ? " OK" : " Not Found") +
         "\r\nContent-Type: text/plain\r\nContent-Length: " + QByteArray::number(body.size()) +
         "\r\nConnection: close\r\n\r\n" + body;
}

// Runs one check against Site and waits for its answer.
UpdateAnswer CheckAgainst(const LocalSite& site, TimerClock* clock = nullptr, FakeTimerClock* advance = nullptr) {
  // The clock and the advance pointer are the same FakeTimerClock in the stall test: the check
  // reads its deadline from it and this function moves it on.
  UpdateCheck check(nullptr, clock);
  // A null pointer means no answer yet, which no value of UpdateAnswer could say by itself.
  std::unique_ptr<UpdateAnswer> got;
  check.OnFinished = [&](const UpdateAnswer& a) { got = std::make_unique<UpdateAnswer>(a); };
  // "not started" here and "no answer" below are this helper's own reasons, so a test that
  // compares Reason can tell them from a real deadline.
  if (!check.Start(site.Address(), 5000)) return {UpdateVerdict::CouldNotCheck, "", "not started"};
  if (advance) {
    // Let the request reach the silent server, then let the deadline pass.
    QTest::qWait(100);
    // The same 5000 that Start was given, so the deadline is reached without waiting five real
    // seconds.
    advance->Advance(5000);
  }
  if (!QTest::qWaitFor([&] { return got != nullptr; }, 10000)) return {UpdateVerdict::CouldNotCheck, "", "no answer"};
  return *got;
}

}  // namespace

// Climbs from the text functions, through requests to a local server, to the whole menu command.
// Qt Test runs a slot once for each row that the function of the same name ending in _data adds.
class UpdateCheckTest : public QObject {
  Q_OBJECT

 private slots:
  // An expected empty string means the text is refused. "4.0x", "240." and ".240" have four bytes
  // like the accepted "2.40", so their form refuses them and not their length.
  void versionTexts_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("version");
    QTest::newRow("plain") << QByteArray("2.40") << "2.40";
    QTest::newRow("line end") << QByteArray("4.01\r\n") << "4.01";
    QTest::newRow("words after a blank") << QByteArray("2.41 beta") << "2.41";
    QTest::newRow("cut at ten bytes") << QByteArray("12345.6789") << "12345.6789";
    QTest::newRow("short") << QByteArray("2.4") << "";
    QTest::newRow("empty") << QByteArray() << "";
    // Ten bytes, what the cut leaves of a web page's beginning.
    QTest::newRow("html page") << QByteArray("<!DOCTYPE ") << "";
    QTest::newRow("letters") << QByteArray("4.0x") << "";
    QTest::newRow("three parts") << QByteArray("2.40.1") << "";
    QTest::newRow("no fraction") << QByteArray("240.") << "";
    QTest::newRow("no whole part") << QByteArray(".240") << "";
    QTest::newRow("leading blank") << QByteArray(" 2.40") << "";
    // The length 7 must be given: without it QByteArray would stop at the zero byte and hold the
    // valid "2.40".
    QTest::newRow("binary") << QByteArray("2.40\0\x01\x02", 7) << "";
    // The part before the blank is valid and "2.41 beta" passes, so it is the two bytes above 127
    // that refuse this one.
    QTest::newRow("high bytes") << QByteArray("2.40 \xc3\xa9") << "";
  }
  void versionTexts() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, version);
    QCOMPARE(QString::fromStdString(ParseVersionText(bytes.toStdString())), version);
  }

  void versionsCompareAsDecimals_data() {
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<int>("order");
    QTest::newRow("equal") << "2.40" << "2.40" << 0;
    QTest::newRow("trailing zero") << "2.4" << "2.40" << 0;
    QTest::newRow("newer major") << "4.01" << "2.40" << 1;
    QTest::newRow("older minor") << "2.39" << "2.40" << -1;
    // Compared as separate whole numbers, 5 would lose to 40; as decimals 0.5 is more than 0.40.
    QTest::newRow("decimal places") << "2.5" << "2.40" << 1;
    QTest::newRow("two-digit major") << "10.00" << "9.99" << 1;
    QTest::newRow("leading zeros") << "002.40" << "2.40" << 0;
    // The whole parts are equal and too long for 64 bits, so the fractions decide: .1 is more than
    // .09.
    QTest::newRow("longer than an int") << "99999999999999999999.1" << "99999999999999999999.09" << 1;
  }
  void versionsCompareAsDecimals() {
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(int, order);
    QCOMPARE(CompareVersions(a.toStdString(), b.toStdString()), order);
    // Swapping the arguments must turn the sign, so every row tests both directions.
    QCOMPARE(CompareVersions(b.toStdString(), a.toStdString()), -order);
  }

  void verdicts_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("verdict");
    QTest::newRow("equal") << 200 << QByteArray("2.40") << int(UpdateVerdict::UpToDate);
    QTest::newRow("newer") << 200 << QByteArray("4.01\n") << int(UpdateVerdict::NewerAvailable);
    QTest::newRow("older") << 200 << QByteArray("2.30") << int(UpdateVerdict::UpToDate);
    QTest::newRow("other 2xx") << 203 << QByteArray("4.01") << int(UpdateVerdict::NewerAvailable);
    // The body alone would read as a newer version, so the status must be judged before it.
    QTest::newRow("not found with a version body") << 404 << QByteArray("4.01") << int(UpdateVerdict::CouldNotCheck);
    QTest::newRow("redirect") << 301 << QByteArray("4.01") << int(UpdateVerdict::CouldNotCheck);
    QTest::newRow("no answer") << 0 << QByteArray() << int(UpdateVerdict::CouldNotCheck);
    QTest::newRow("rubbish") << 200 << QByteArray("\x89PNG\r\n\x1a\n") << int(UpdateVerdict::CouldNotCheck);
  }
  void verdicts() {
    QFETCH(int, status);
    QFETCH(QByteArray, bytes);
    QFETCH(int, verdict);
    // The own version is passed in as "2.40", so these rows do not depend on the program's
    // constant.
    const UpdateAnswer a = JudgeUpdateAnswer(status, "", bytes.toStdString(), "2.40");
    QCOMPARE(int(a.Verdict), verdict);
    // A reason is given exactly when the check failed.
    QCOMPARE(a.Reason.empty(), a.Verdict != UpdateVerdict::CouldNotCheck);
  }

  void theCaptionCarriesTheVersionConstant() {
    // The version compared is the program's own, which its caption shows.
    QVERIFY(QString(kDesignCaption).contains(QString(" ") + kProgramVersion + " "));
  }

  // No version is passed here, so the rows hold only while the program's own version is at least
  // 2.40 and below 4.01.
  void localServerCases_data() {
    QTest::addColumn<QByteArray>("response");
    QTest::addColumn<int>("verdict");
    QTest::addColumn<QString>("version");
    QTest::newRow("equal") << Answer(200, "2.40\r\n") << int(UpdateVerdict::UpToDate) << "2.40";
    QTest::newRow("newer") << Answer(200, "4.01") << int(UpdateVerdict::NewerAvailable) << "4.01";
    QTest::newRow("garbage") << Answer(200, "<html><body>Welcome</body></html>") << int(UpdateVerdict::CouldNotCheck)
                             << "";
    QTest::newRow("404") << Answer(404, "4.01 not here") << int(UpdateVerdict::CouldNotCheck) << "";
    // A large answer is cut after the first bytes, never read whole.
    QTest::newRow("long answer") << Answer(200, "4.01\n" + QByteArray(4 << 20, 'x')) << int(UpdateVerdict::NewerAvailable)
                                 << "4.01";
    // The two bytes make the response non-empty, so the server sends them and hangs up; an empty
    // one would stall instead.
    QTest::newRow("closed without an answer") << QByteArray("\r\n") << int(UpdateVerdict::CouldNotCheck) << "";
  }
  void localServerCases() {
    QFETCH(QByteArray, response);
    QFETCH(int, verdict);
    QFETCH(QString, version);
    LocalSite site(response);
    const UpdateAnswer a = CheckAgainst(site);
    QCOMPARE(int(a.Verdict), verdict);
    QCOMPARE(QString::fromStdString(a.Version), version);
    QVERIFY(site.Request().startsWith("GET /currentversion.txt HTTP/1.1\r\n"));
    QVERIFY(site.Request().contains("User-Agent: update_check_test"));
  }

  void aStalledServerEndsAtTheDeadline() {
    LocalSite silent{QByteArray()};
    FakeTimerClock clock;
    const UpdateAnswer a = CheckAgainst(silent, &clock, &clock);
    QCOMPARE(int(a.Verdict), int(UpdateVerdict::CouldNotCheck));
    QCOMPARE(QString::fromStdString(a.Reason), QString("the web site did not answer in time"));
  }

  void oneRequestAtATime() {
    LocalSite silent{QByteArray()};
    FakeTimerClock clock;
    UpdateCheck check(nullptr, &clock);
    int answers = 0;
    check.OnFinished = [&](const UpdateAnswer&) { ++answers; };
    QVERIFY(check.Start(silent.Address(), 1000));
    // Refused while the first request is open. The count of 1 below shows that it was not queued
    // either.
    QVERIFY(!check.Start(silent.Address(), 1000));
    QVERIFY(check.Running());
    clock.Advance(1000);
    QTRY_COMPARE(answers, 1);
    QVERIFY(!check.Running());
    QVERIFY(check.Start(silent.Address(), 1000));  // free again
    // The second deadline counts from the second Start, so the clock has to move another full
    // 1000.
    clock.Advance(1000);
    QTRY_COMPARE(answers, 2);
  }

  // The command the Help menu runs: what the user sees for each answer.
  void theCommandTellsTheUser_data() {
    QTest::addColumn<QByteArray>("response");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("question");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("opened");
    const QString download = "https://quillography.example/download-quillography/";
    // This row and the next differ only in the scripted reply: the question is the same, and the
    // page opens only after OK.
    QTest::newRow("newer, OK") << Answer(200, "4.01") << true
                               << "Go to quillography.example to download version 4.01 ?" << "" << download;
    QTest::newRow("newer, Cancel") << Answer(200, "4.01") << false
                                   << "Go to quillography.example to download version 4.01 ?" << "" << "";
    QTest::newRow("equal") << Answer(200, "2.40") << true << "" << "Quillography is up to date" << "";
    QTest::newRow("404") << Answer(404, "") << true << ""
                         << "Could not check for a newer version: the web site answered with status 404." << "";
    QTest::newRow("garbage") << Answer(200, "Hello, world") << true << ""
                             << "Could not check for a newer version: the web site's answer is not a version number."
                             << "";
  }
  void theCommandTellsTheUser() {
    QFETCH(QByteArray, response);
    QFETCH(bool, ok);
    QFETCH(QString, question);
    QFETCH(QString, message);
    QFETCH(QString, opened);
    ScriptedDialogs dialogs;
    dialogs.confirm_answers.push_back(ok);
    QStringList pages;
    // Records the pages in place of opening a browser. The lambda refers to the local list, so the
    // opener is reset at the end.
    SetBrowserOpener([&](const QUrl& u) { pages << u.toString(); });
    LocalSite site(response);
    SetUpdateAddress(site.Address(), 5000);
    // Not refused while an effect runs: the check never waits on one, and
    // its answer waits for the run's end (a box inside the effect's pump
    // would hold the effect); a second click meanwhile is ignored.
    rt::Form1.Busy = true;
    Check4Update();
    QTRY_VERIFY_WITH_TIMEOUT(!TheUpdateCheck().Running(), 10000);
    QVERIFY(UpdateAnswerWaiting());
    Check4Update();
    QVERIFY(!TheUpdateCheck().Running());
    // Gives a box that wrongly ignores Busy time to appear before the lists are checked for being
    // empty.
    QTest::qWait(250);
    QVERIFY(dialogs.questions.isEmpty() && dialogs.messages.isEmpty());
    rt::Form1.Busy = false;
    QTRY_VERIFY(!UpdateAnswerWaiting());
    // Whole lists are compared, so a second box from the second Check4Update would fail here too.
    QCOMPARE(dialogs.questions, question.isEmpty() ? QStringList() : QStringList{question});
    QCOMPARE(dialogs.messages, message.isEmpty() ? QStringList() : QStringList{message});
    QCOMPARE(pages, opened.isEmpty() ? QStringList() : QStringList{opened});
    SetBrowserOpener(nullptr);
  }

  void theAddressesShareOneHost() {
    QCOMPARE(WebSiteAddress(kVersionPath).toString(), QString("https://quillography.example/currentversion.txt"));
    QCOMPARE(WebSiteAddress(kHelpPath).toString(), QString("https://quillography.example/quillography-help/"));
    QCOMPARE(WebSiteAddress(kDownloadPath).host(), QString(kWebSiteHost));
  }
};

QTEST_MAIN(UpdateCheckTest)
#include "update_check_test.moc"
