#include "platform/settings/Int32.hpp"

#include "platform/settings/SettingsErrors.hpp"

#include <limits>
#include <string>

namespace quorvane::platform::settings {
namespace {

// The blanks a single byte can hold: ASCII white space and the information separators U+001C to U+001F.
bool isBlank(char c) { return (c >= '\t' && c <= '\r') || (c >= '\x1C' && c <= '\x1F') || c == ' '; }

int digitValue(char c, int radix) {
  int digit = -1;
  if (c >= '0' && c <= '9') digit = c - '0';
  if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
  if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
  return digit < radix ? digit : -1;
}

[[noreturn]] void fail(std::string_view value, const std::string& reason) {
  throw ConversionError(std::string(value), "int32", reason);
}

}  // namespace

int32_t parseInt32(std::string_view value) {
  std::string text;
  for (char c : value) {
    if (!isBlank(c)) text += c;
  }
  if (text.empty()) fail(value, "the value is empty");
  std::string_view rest(text);
  const bool negative = rest.front() == '-';
  int radix = 10;
  if (negative) rest.remove_prefix(1);
  if (rest.starts_with("0x") || rest.starts_with("0X")) {
    radix = 16;
    rest.remove_prefix(2);
  } else if (rest.starts_with("#")) {
    radix = 16;
    rest.remove_prefix(1);
  } else if (!negative && rest.front() == '+') {
    rest.remove_prefix(1);
  }
  if (rest.empty()) fail(value, "no digits");
  const int64_t limit = negative ? -static_cast<int64_t>(std::numeric_limits<int32_t>::min())
                                 : std::numeric_limits<int32_t>::max();
  int64_t magnitude = 0;
  bool tooLarge = false;
  for (char c : rest) {
    const int digit = digitValue(c, radix);
    if (digit < 0) {
      fail(value, radix == 16 ? "not a hexadecimal whole number" : "not a decimal whole number");
    }
    magnitude = magnitude * radix + digit;
    if (magnitude > limit) {
      tooLarge = true;
      magnitude = limit + 1;  // keeps the product in range while the remaining digits are checked
    }
  }
  if (tooLarge) fail(value, "out of the range of a 32-bit signed whole number");
  return static_cast<int32_t>(negative ? -magnitude : magnitude);
}

}  // namespace quorvane::platform::settings
