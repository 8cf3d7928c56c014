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

  if (tooLarge) return fail("The download is larger than " + QString::number(limits.maxBytes) + " bytes.");
  if (timedOut || reply->error() == QNetworkReply::OperationCanceledError ||
      reply->error() == QNetworkReply::TimeoutError)
    return fail("The download timed out: " + URL);
  const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  if (reply->error() != QNetworkReply::NoError && status == 0) return fail(reply->errorString());
  if (status < 200 || status > 299)
    return fail("The server answered " + QString::number(status) + " " +
                reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString() + ": " + URL);
  const QByteArray body = reply->readAll();
  if (body.size() > limits.maxBytes) return fail("The download is larger than " + QString::number(limits.maxBytes) + " bytes.");
  if (SniffPictureFormat(reinterpret_cast<const uint8_t*>(body.constData()), static_cast<size_t>(body.size())) ==
      PictureFormat::Unknown)
    return fail(kUnrecognizedFormatMsg);
  Bitmap picture;
  std::string decodeError;
  if (!DecodePicture(reinterpret_cast<const uint8_t*>(body.constData()), static_cast<size_t>(body.size()), picture,
                     &decodeError))
    return fail(QString::fromStdString(decodeError));
  picture.SetPixelFormat(PixelFormat::pf24bit);
  Out = std::move(picture);
  return true;
}

}  // namespace quill::app
