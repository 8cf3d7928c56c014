/*
 * Turns the text of number edits into ints digit by digit, with a strict and a lenient reading
 * that both hold long rows of digits at the limit.
 */
#include "app/tools/number_text.h"

#include <climits>

namespace quill::app {

bool IsNumber(std::string_view text) {
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

int NumberValue(std::string_view text, int fallback) {
  if (!IsNumber(text)) return fallback;
  long long v = 0;
  for (char c : text) {
    v = v * 10 + (c - '0');
    // Stopping here also keeps v itself from overflowing.
    if (v > INT_MAX) return INT_MAX;
  }
  return static_cast<int>(v);
}

int IntegerOr(std::string_view text, int fallback) {
  bool negative = false;
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty() || !IsNumber(text)) return fallback;
  long long v = 0;
  for (char c : text) {
    v = v * 10 + (c - '0');
    // INT_MAX + 1 is INT_MIN's magnitude, so it must still pass.
    if (v > static_cast<long long>(INT_MAX) + 1) break;
  }
  if (negative) return v > static_cast<long long>(INT_MAX) + 1 ? INT_MIN : static_cast<int>(-v);
  return v > INT_MAX ? INT_MAX : static_cast<int>(v);
}

}  // namespace quill::app
