// Fetching a picture from an http:// address: one GET with a timeout (no
// data for that long ends it), a cap on the body's size and the HTTP status
// checked; the body is recognised by its signature (BMP, GIF, PNG, JPEG, in
// that order) and decoded with the codecs' checks.
#pragma once

#include <QString>
#include <cstdint>

#include "imaging/bitmap.h"

namespace quill::app {

const char* const kUnrecognizedFormatMsg = "Unrecognized file format!";

struct DownloadLimits {
  int timeoutMs = 30000;
  int64_t maxBytes = int64_t{256} << 20;
};

// The limits DownloadImage uses when none are given (tests shorten them).
DownloadLimits& DefaultDownloadLimits();

// Downloads URL into Out (24-bit). False with a message in *error on a
// network error, a timeout, an HTTP status other than 2xx, a body above the
// cap, content with no known signature ("Unrecognized file format!") or one
// that does not decode; Out then stays. Runs a nested event loop that does
// not run the idle handler.
bool DownloadImage(const QString& URL, Bitmap& Out, QString* error, const DownloadLimits& limits);
bool DownloadImage(const QString& URL, Bitmap& Out, QString* error);

}  // namespace quill::app
