// The update check's judgement, with no network and no widget inside: what
// the web site's version file said, read against this program's version.
#pragma once

#include <string>

namespace quill::app {

// This program's version, as the version file on the web site writes it.
const char* const kProgramVersion = "2.40";

// How much of the version file is read: the version and a line end.
constexpr int kVersionReadLimit = 10;

// The version at the start of the version file's first bytes: digits, a
// point and digits, then nothing more than blanks or a line end before the
// bytes run out or a blank follows. Every byte must be printable ASCII or
// white space. Returns "" when the text does not look like a version
// (fewer than four characters, an HTML page, binary data, "4.0x").
std::string ParseVersionText(const std::string& Bytes);

// Compares two versions read by ParseVersionText as decimal numbers
// ("2.5" is 2.50, above "2.40"; "10.00" above "9.99"); -1, 0 or 1. Any
// number of digits compares correctly.
int CompareVersions(const std::string& A, const std::string& B);

enum class UpdateVerdict {
  UpToDate,        // the site's version is this one (or an older one)
  NewerAvailable,  // the site offers a newer version
  CouldNotCheck,   // no usable answer: no connection, an error status, a
                   // timeout or a text that is not a version
};

struct UpdateAnswer {
  UpdateVerdict Verdict = UpdateVerdict::CouldNotCheck;
  std::string Version;  // the site's version, when one was read
  std::string Reason;   // why the check failed, in plain words
};

// The verdict on a finished request: Status is the HTTP status (0 when
// there was no answer at all, with NetworkError saying why), Bytes the
// first bytes of the body. Only a 2xx answer whose text is a version
// counts.
UpdateAnswer JudgeUpdateAnswer(int Status, const std::string& NetworkError, const std::string& Bytes,
                               const std::string& OurVersion = kProgramVersion);

}  // namespace quill::app
