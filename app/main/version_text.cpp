/*
 * Turns the web site's raw answer into a verdict on whether a newer version exists.
 * JudgeUpdateAnswer looks at the status first, then has ParseVersionText extract a version and
 * CompareVersions weigh it against the program's own. Versions stay text throughout, so long digit
 * runs cannot overflow.
 */
#include "app/main/version_text.h"

#include <cstddef>

namespace quill::app {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool IsPrintable(char c) {
  // Where char is signed, bytes from 0x80 up would be negative; the cast makes them 128 to 255.
  const auto u = static_cast<unsigned char>(c);
  return (u >= 0x20 && u <= 0x7E) || IsBlank(c);
}

constexpr size_t kShortestAnswer = 4;

}  // namespace

// Accepts digits, a point and digits, followed by a blank or the end; otherwise the result is
// empty. "2.5\r\nnotes" gives "2.5", while "2.5.1" and "2.5b" give nothing. One unprintable byte
// anywhere rejects the whole answer.
std::string ParseVersionText(const std::string& Bytes) {
  if (Bytes.size() < kShortestAnswer) return {};
  for (char c : Bytes)
    if (!IsPrintable(c)) return {};
  size_t i = 0;
  while (i < Bytes.size() && IsDigit(Bytes[i])) ++i;
  if (i == 0 || i == Bytes.size() || Bytes[i] != '.') return {};
  const size_t point = i++;
  while (i < Bytes.size() && IsDigit(Bytes[i])) ++i;
  if (i == point + 1) return {};
  if (i < Bytes.size() && !IsBlank(Bytes[i])) return {};
  return Bytes.substr(0, i);
}

// The part after the point counts as a decimal fraction: "2.10" is below "2.9", because "10" is
// compared with "90", and "1.5" equals "1.50".
int CompareVersions(const std::string& A, const std::string& B) {
  const size_t pa = A.find('.'), pb = B.find('.');
  std::string wa = A.substr(0, pa), wb = B.substr(0, pb);
  std::string fa = pa == std::string::npos ? std::string() : A.substr(pa + 1);
  std::string fb = pb == std::string::npos ? std::string() : B.substr(pb + 1);
  // Whole parts: without leading zeros the longer is the larger.
  while (wa.size() > 1 && wa[0] == '0') wa.erase(0, 1);
  while (wb.size() > 1 && wb[0] == '0') wb.erase(0, 1);
  if (wa.size() != wb.size()) return wa.size() < wb.size() ? -1 : 1;
  // Digit strings of equal length sort as text in the same order as their numbers.
  if (wa != wb) return wa < wb ? -1 : 1;
  // Fractions: decimal places, so the shorter is padded with zeros.
  if (fa.size() < fb.size()) fa.append(fb.size() - fa.size(), '0');
  if (fb.size() < fa.size()) fb.append(fa.size() - fb.size(), '0');
  if (fa != fb) return fa < fb ? -1 : 1;
  return 0;
}

UpdateAnswer JudgeUpdateAnswer(int Status, const std::string& NetworkError, const std::string& Bytes,
                               const std::string& OurVersion) {
  UpdateAnswer answer;
  // NetworkError is used only here; with any other status the status and the bytes decide.
  if (Status == 0) {
    answer.Reason = NetworkError.empty() ? "no answer from the web site" : NetworkError;
    return answer;
  }
  if (Status < 200 || Status > 299) {
    answer.Reason = "the web site answered with status " + std::to_string(Status);
    return answer;
  }
  answer.Version = ParseVersionText(Bytes);
  if (answer.Version.empty()) {
    answer.Reason = "the web site's answer is not a version number";
    return answer;
  }
  answer.Verdict = CompareVersions(answer.Version, OurVersion) > 0 ? UpdateVerdict::NewerAvailable
                                                                    : UpdateVerdict::UpToDate;
  return answer;
}

}  // namespace quill::app
