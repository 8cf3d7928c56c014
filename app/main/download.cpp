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

DownloadLimits& DefaultDownloadLimits() {
  static DownloadLimits limits;
  return limits;
}

bool DownloadImage(const QString& URL, Bitmap& Out, QString* error) {
  return DownloadImage(URL, Out, error, DefaultDownloadLimits());
}

bool DownloadImage(const QString& URL, Bitmap& Out, QString* error, const DownloadLimits& limits) {
  const auto fail = [&](const QString& text) {
    if (error) *error = text;
    return false;
  };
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
    if (received > limits.maxBytes || total > limits.maxBytes) {
      tooLarge = true;
      reply->abort();
    }
  });
  QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
  // The transfer timeout covers a silent server; the overall one a server
  // that trickles.
  overall.start(limits.timeoutMs * 4);
  if (!reply->isFinished()) loop.exec();
  overall.stop();

  const QString of = "The download of " + URL;
  const QString cap = limits.maxBytes % (1 << 20) == 0 ? QString::number(limits.maxBytes >> 20) + " MB"
                                                       : QString::number(limits.maxBytes) + " bytes";
  if (tooLarge) return fail(of + " was stopped: it is larger than " + cap + ".");
  if (timedOut || reply->error() == QNetworkReply::OperationCanceledError ||
      reply->error() == QNetworkReply::TimeoutError)
    return fail(of + " timed out.");
  const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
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
  Bitmap picture;
  std::string decodeError;
  if (!DecodePicture(bytes, size, picture, &decodeError))
    return fail(QString::fromStdString(PictureReadMessage(URL.toStdString(), decodeError)));
  picture.SetPixelFormat(PixelFormat::pf24bit);
  Out = std::move(picture);
  return true;
}

}  // namespace quill::app
