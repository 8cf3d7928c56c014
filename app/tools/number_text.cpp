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
    if (v > INT_MAX) return INT_MAX;
  }
  return static_cast<int>(v);
}

}  // namespace quill::app
