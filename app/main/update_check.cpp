#include "app/main/update_check.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include "app/eventloop/dialogs.h"
#include "app/localisation/interface_texts.h"
#include "app/main/web_site.h"
#include "imaging/runtime.h"

namespace quill::app {

namespace {

// The proxies the system is configured with, asked afresh for each
// request (the user may change them while the program runs).
class SystemProxies : public QNetworkProxyFactory {
 public:
  QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery& query) override {
    return QNetworkProxyFactory::systemProxyForQuery(query);
  }
};

QString AgentName() {
  const QString path = QCoreApplication::applicationFilePath();
  return path.isEmpty() ? QString("Quillography") : QFileInfo(path).fileName();
}

}  // namespace

UpdateCheck::UpdateCheck(QObject* parent, TimerClock* clock)
    : QObject(parent), manager_(new QNetworkAccessManager(this)), deadline_(this, clock) {
  manager_->setProxyFactory(new SystemProxies);
  deadline_.OnTimer = [this] {
    deadline_.SetInterval(0);
    if (!reply_) return;
    timed_out_ = true;
    reply_->abort();
  };
}

UpdateCheck::~UpdateCheck() {
  // A reply still running belongs to the manager, which goes with this
  // object; its answer is no longer wanted.
  if (reply_) {
    reply_->disconnect(this);
    reply_->abort();
  }
}

bool UpdateCheck::Start(const QUrl& Address, int TimeoutMs) {
  if (Running()) return false;
  bytes_.clear();
  timed_out_ = false;
  enough_ = false;
  QNetworkRequest request(Address);
  request.setHeader(QNetworkRequest::UserAgentHeader, AgentName());
  // A cached copy may be stale; the version file is tiny.
  request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
  reply_ = manager_->get(request);
  connect(reply_, &QNetworkReply::readyRead, this, [this] { ReadSome(); });
  connect(reply_, &QNetworkReply::finished, this, [this] { Done(); });
  deadline_.SetInterval(TimeoutMs > 0 ? TimeoutMs : kUpdateTimeoutMs);
  return true;
}

void UpdateCheck::ReadSome() {
  if (!reply_ || enough_ || !reply_->isOpen()) return;
  const qint64 wanted = kVersionReadLimit - bytes_.size();
  if (wanted > 0) bytes_.append(reply_->read(wanted));
  if (bytes_.size() >= kVersionReadLimit) {
    // The rest of a long answer is of no use: stop it here. An answer that
    // already failed (an error status) is judged at once and let go.
    enough_ = true;
    if (reply_->isFinished()) return;
    if (reply_->error() != QNetworkReply::NoError) {
      Done();
    } else {
      reply_->abort();
    }
  }
}

void UpdateCheck::Done() {
  QNetworkReply* reply = reply_.data();
  if (!reply) return;
  deadline_.SetInterval(0);
  if (!enough_) ReadSome();
  const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  std::string networkError;
  if (timed_out_) {
    networkError = "the web site did not answer in time";
  } else if (reply->error() != QNetworkReply::NoError && !enough_) {
    networkError = reply->errorString().toStdString();
  }
  // A timeout counts as no answer, whatever came before it.
  const UpdateAnswer answer = JudgeUpdateAnswer(timed_out_ ? 0 : status, networkError, bytes_.toStdString());
  reply_ = nullptr;
  reply->disconnect(this);
  reply->deleteLater();
  if (OnFinished) OnFinished(answer);
}

namespace {

struct UpdateTarget {
  QUrl address = WebSiteAddress(kVersionPath);
  int timeoutMs = kUpdateTimeoutMs;
};

UpdateTarget& Target() {
  static UpdateTarget target;
  return target;
}

void Report(const UpdateAnswer& answer) {
  const LanguageMessages& t = Messages();
  switch (answer.Verdict) {
    case UpdateVerdict::NewerAvailable:
      if (Dialogs().Confirm(t.DownloadVersionMsg + " " + QString::fromStdString(answer.Version) + " ?", QString(),
                            MessageIcon::Question))
        OpenInBrowser(WebSiteAddress(kDownloadPath));
      break;
    case UpdateVerdict::UpToDate: Dialogs().ShowMessage(t.UpToDateMsg); break;
    case UpdateVerdict::CouldNotCheck: Dialogs().ShowMessage(CouldNotCheckMessage(answer)); break;
  }
}

// How often an answer that came during a run looks whether the run ended.
constexpr int kRunEndPollMs = 100;

// True while an answer waits for the end of a run to be shown.
bool& AnswerWaiting() {
  static bool waiting = false;
  return waiting;
}

// An answer that comes while an effect runs waits until the run ends: a
// message box opened inside the effect's message pump would hold the
// effect until the user closed it.
void ReportWhenNotBusy(const UpdateAnswer& answer) {
  if (rt::Form1.Busy) {
    AnswerWaiting() = true;
    QTimer::singleShot(kRunEndPollMs, QCoreApplication::instance(), [answer] { ReportWhenNotBusy(answer); });
    return;
  }
  AnswerWaiting() = false;
  Report(answer);
}

}  // namespace

UpdateCheck& TheUpdateCheck() {
  // Owned by the application object, so it goes (with any request still
  // running) before the network goes.
  static QPointer<UpdateCheck> check;
  if (!check) {
    check = new UpdateCheck(QCoreApplication::instance());
    check->OnFinished = ReportWhenNotBusy;
  }
  return *check;
}

void SetUpdateAddress(const QUrl& Address, int TimeoutMs) {
  Target().address = Address;
  Target().timeoutMs = TimeoutMs;
}

void Check4Update() {
  // One question at a time: a click while the last answer still waits to
  // be shown is ignored, like one while the request runs.
  if (AnswerWaiting()) return;
  TheUpdateCheck().Start(Target().address, Target().timeoutMs);
}

bool UpdateAnswerWaiting() { return AnswerWaiting(); }

QString CouldNotCheckMessage(const UpdateAnswer& Answer) {
  return "Could not check for a newer version: " + QString::fromStdString(Answer.Reason) + ".";
}

}  // namespace quill::app
