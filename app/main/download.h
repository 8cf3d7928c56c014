// Fetching a picture from an http:// address: one GET with a short overall
// timeout that the progress text and the message state, a cap on the body's
// size and the HTTP status checked; the body is recognised by its signature
// (BMP, GIF, PNG, JPEG, in that order) and decoded with the codecs' checks.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>

#include "imaging/bitmap.h"

namespace quill::app {

const char* const kUnrecognizedFormatMsg = "Unrecognized file format!";

struct DownloadLimits {
  // The whole download, from the request to the last byte.
  int timeoutMs = 20000;
  int64_t maxBytes = int64_t{256} << 20;
};

// Told the bytes received so far and the size the server announced (-1 when
// it announced none) as they arrive.
using DownloadProgress = std::function<void(int64_t received, int64_t total)>;

// "Downloading URL - 12 KB of 300 KB (stops after 20 s)".
QString DownloadProgressText(const QString& URL, int64_t received, int64_t total, const DownloadLimits& limits);

// The limits DownloadImage uses when none are given (tests shorten them).
DownloadLimits& DefaultDownloadLimits();

// Downloads URL into Out (24-bit). False with a message in *error on a
// network error, a timeout, an HTTP status other than 2xx, a body above the
// cap, content with no known signature ("Unrecognized file format!") or one
// that does not decode, or when the program quits meanwhile; Out then stays.
// Runs a nested event loop that does not run the idle handler.
bool DownloadImage(const QString& URL, Bitmap& Out, QString* error, const DownloadLimits& limits,
                   const DownloadProgress& progress = {});
bool DownloadImage(const QString& URL, Bitmap& Out, QString* error);

}  // namespace quill::app
