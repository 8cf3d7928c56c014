// The digits-only edits of the text, resize and zoom windows and the
// frames window's margin and distance edits: what counts as a number, and
// its value.
#pragma once

#include <string_view>

namespace quill::app {

// True when every character is one of the ten decimal digits; the empty
// text is a number too. No sign, no blank, no other digit.
bool IsNumber(std::string_view text);
// The value of a text that passes IsNumber: 0 when empty, capped at the
// largest int for a long row of digits. Any other text gives fallback.
int NumberValue(std::string_view text, int fallback);
// The lenient conversion of the resize and print-preview windows: an
// optional sign followed by at least one decimal digit gives its value
// (held at int's range for a long row of digits); any other text, the
// empty one included, gives fallback.
int IntegerOr(std::string_view text, int fallback);

}  // namespace quill::app
