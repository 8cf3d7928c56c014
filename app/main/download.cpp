/*
 * Fetches a picture over the network and decodes it into a 24-bit bitmap, blocking its caller in a
 * local event loop until the transfer ends. Timer and reply signals record why a transfer was cut
 * short in two local flags, which are read once the loop returns. The checks then run from local
 * causes to the HTTP status to the content, and the first that fails supplies the message. The
 * output bitmap is written only after all of them pass.
 */
#include "app/main/download.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>
#include <memory>
#include <string>

#include "imaging/codecs.h"

namespace quill::app {

// Returns the shared instance by reference, so a change made through it applies to later downloads
// that pass no limits.
DownloadLimits& DefaultDownloadLimits() {
  static DownloadLimits limits;
  return limits;
}

namespace {

// Whole seconds are shortened, anything else stays exact: 30000 gives "30 s", 1500 gives "1500
// ms".
QString DurationText(int ms) { return ms % 1000 == 0 ? QString::number(ms / 1000) + " s" : QString::number(ms) + " ms"; }

// The switch to KB comes at 10240 bytes and the division rounds down, so 10239 reads "10239 bytes"
// and 11263 reads "10 KB".
QString SizeText(int64_t bytes) {
  return bytes < 10 * 1024 ? QString::number(bytes) + " bytes" : QString::number(bytes / 1024) + " KB";
}

}  // namespace

QString DownloadProgressText(const QString& URL, int64_t received, int64_t total, const DownloadLimits& limits) {
  QString text = "Downloading " + URL + " - " + SizeText(received);
  // Qt reports a total of 0 when a transfer is aborted: no size is known.
  if (total > 0) text += " of " + SizeText(total);
  return text + " (stops after " + DurationText(limits.timeoutMs) + ")";
}

bool DownloadImage(const QString& URL, Bitmap& Out, QString* error) {
  return DownloadImage(URL, Out, error, DefaultDownloadLimits());
}

bool DownloadImage(const QString& URL, Bitmap& Out, QString* error, const DownloadLimits& limits,
                   const DownloadProgress& progress) {
  const auto fail = [&](const QString& text) {
    if (error) *error = text;
    return false;
  };
  // Declared before the reply, so it is destroyed after it; the other way round the manager would
  // delete its child reply and the unique_ptr would delete it again.
  QNetworkAccessManager manager;
  QNetworkRequest request{QUrl(URL)};
  request.setTransferTimeout(limits.timeoutMs);
  std::unique_ptr<QNetworkReply> reply(manager.get(request));
  bool tooLarge = false;
  bool timedOut = false;
  QEventLoop loop;
  QTimer overall;
  overall.setSingleShot(true);
  QObject::connect(&overall, &QTimer::timeout, &loop, [&] {
    timedOut = true;
    reply->abort();
  });
  QObject::connect(reply.get(), &QNetworkReply::downloadProgress, &loop, [&](qint64 received, qint64 total) {
    // An aborted reply still reports its end; the panel keeps what it said.
    if (timedOut || tooLarge) return;
    // An unknown total is -1 and passes, leaving the received count to enforce the limit.
    if (received > limits.maxBytes || total > limits.maxBytes) {
      tooLarge = true;
      reply->abort();
    } else if (progress) {
      progress(received, total);
    }
  });
  QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
  // The transfer timeout covers a silent server, the overall one a server
  // that trickles: neither waits longer than the time the user was told.
  overall.start(limits.timeoutMs);
  if (progress) progress(0, -1);
  // A reply that has already finished would never quit the loop, hence the test first.
  if (!reply->isFinished()) loop.exec();
  overall.stop();
  // The loop also ends when the program quits (its main window closed).
  const bool cancelled = !reply->isFinished();
  // Aborting sets OperationCanceledError, so the cancelled case must be told apart before the
  // timeout test below.
  if (cancelled) reply->abort();

  const QString of = "The download of " + URL;
  const QString cap = limits.maxBytes % (1 << 20) == 0 ? QString::number(limits.maxBytes >> 20) + " MB"
                                                       : QString::number(limits.maxBytes) + " bytes";
  if (tooLarge) return fail(of + " was stopped: it is larger than " + cap + ".");
  if (cancelled && !timedOut) return fail(of + " was cancelled.");
  if (timedOut || reply->error() == QNetworkReply::OperationCanceledError ||
      reply->error() == QNetworkReply::TimeoutError)
    return fail(of + " timed out: no whole picture came within " + DurationText(limits.timeoutMs) + ".");
  const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  // Status 0 means no HTTP answer arrived. A 404 also sets an error but has a status, so it is
  // reported by the next check.
  if (reply->error() != QNetworkReply::NoError && status == 0) return fail(of + " failed: " + reply->errorString() + ".");
  if (status < 200 || status > 299)
    return fail(of + " failed: the server answered " + QString::number(status) + " " +
                reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString() + ".");
  const QByteArray body = reply->readAll();
  if (body.size() > limits.maxBytes) return fail(of + " was stopped: it is larger than " + cap + ".");
  const auto* bytes = reinterpret_cast<const uint8_t*>(body.constData());
  const auto size = static_cast<size_t>(body.size());
  if (SniffPictureFormat(bytes, size) == PictureFormat::Unknown)
    return fail(QString(kUnrecognizedFormatMsg) + "\n" + URL + " gave no JPEG, PNG, BMP or GIF picture.");
  // Decoding into a local keeps the caller's bitmap intact when it fails.
  Bitmap picture;
  std::string decodeError;
  if (!DecodePicture(bytes, size, picture, &decodeError))
    return fail(QString::fromStdString(PictureReadMessage(URL.toStdString(), decodeError)));
  picture.SetPixelFormat(PixelFormat::pf24bit);
  Out = std::move(picture);
  return true;
}

}  // namespace quill::app
