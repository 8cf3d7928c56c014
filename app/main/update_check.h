// The check for a newer version: one asynchronous GET of the web site's
// version file through the system's proxy settings, at most its first few
// bytes read, with an overall timeout, so the program (and any effect that
// runs) never waits for the network. The answer is judged by
// JudgeUpdateAnswer (version_text.h).
#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <functional>

#include "app/eventloop/armable_timer.h"
#include "app/main/version_text.h"

class QNetworkAccessManager;
class QNetworkReply;

namespace quill::app {

constexpr int kUpdateTimeoutMs = 15000;

class UpdateCheck : public QObject {
  Q_OBJECT

 public:
  // clock: nullptr for the real clock (tests pass a fake one to let the
  // timeout fall due at once).
  explicit UpdateCheck(QObject* parent = nullptr, TimerClock* clock = nullptr);
  ~UpdateCheck() override;

  // Sends the request; the answer comes through OnFinished, always exactly
  // once per request that started. Returns false, and does nothing, while
  // a request is still running.
  bool Start(const QUrl& Address, int TimeoutMs = kUpdateTimeoutMs);
  bool Running() const { return !reply_.isNull(); }

  std::function<void(const UpdateAnswer&)> OnFinished;

 private:
  void ReadSome();
  void Done();

  QNetworkAccessManager* manager_;
  QPointer<QNetworkReply> reply_;
  ArmableTimer deadline_;
  QByteArray bytes_;
  bool timed_out_ = false;
  bool enough_ = false;  // the bytes wanted have come; the rest is not fetched
};

// The help menu's update check: starts the request (a second click while
// one runs is ignored) and, when it ends, offers the download page for a
// newer version (DownloadVersionMsg, a blank, the version and " ?"), says
// that the program is up to date, or says that the check could not be made.
// An answer that comes while an effect runs is shown when the run has
// ended; until then a second click is ignored too.
void Check4Update();
// True while an answer waits for the end of a run.
bool UpdateAnswerWaiting();

// The update check the command uses (tests point it elsewhere with
// SetUpdateAddress).
UpdateCheck& TheUpdateCheck();
void SetUpdateAddress(const QUrl& Address, int TimeoutMs = kUpdateTimeoutMs);

// The message shown when no version could be read.
QString CouldNotCheckMessage(const UpdateAnswer& Answer);

}  // namespace quill::app
