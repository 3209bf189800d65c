// The pieces of a \uXXXX escape, as the JSON and properties readers decode them: hexadecimal digits and the
// two halves of a UTF-16 surrogate pair.
#pragma once

namespace quorvane::platform::text {

// The value of one hexadecimal digit, either letter case; -1 for any other character.
constexpr int hexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

constexpr bool isHighSurrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
constexpr bool isLowSurrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

}  // namespace quorvane::platform::text
