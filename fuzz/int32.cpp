// Fuzzes the whole-number reading against a reading of its own from the documented grammar: blanks dropped,
// then [+|-]decimal or [-](0x|0X|#)hexadecimal, within 32 bits signed.
#include "platform/settings/Int32.hpp"

#include "FuzzCheck.hpp"
#include "platform/settings/SettingsErrors.hpp"

#include <charconv>
#include <cstddef>
#include <cstdint>

using namespace quorvane::platform::settings;

namespace {

std::optional<std::int32_t> expected(std::string_view value) {
  std::string text;
  for (const char c : value) {
    if (c != ' ' && !(c >= '\t' && c <= '\r') && !(c >= '\x1C' && c <= '\x1F')) text += c;
  }
  std::string_view rest = text;
  const bool negative = rest.starts_with('-');
  if (negative) rest.remove_prefix(1);
  int base = 10;
  for (const std::string_view prefix : {"0x", "0X", "#"}) {
    if (!rest.starts_with(prefix)) continue;
    rest.remove_prefix(prefix.size());
    base = 16;
    break;
  }
  if (base == 10 && !negative && rest.starts_with('+')) rest.remove_prefix(1);
  // from_chars would take a sign of its own here.
  if (rest.empty() || rest.front() == '-' || rest.front() == '+') return std::nullopt;
  std::uint64_t magnitude = 0;
  const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), magnitude, base);
  if (error != std::errc() || end != rest.data() + rest.size()) return std::nullopt;
  if (magnitude > (negative ? 0x80000000ull : 0x7FFFFFFFull)) return std::nullopt;
  return static_cast<std::int32_t>(negative ? -static_cast<std::int64_t>(magnitude)
                                            : static_cast<std::int64_t>(magnitude));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view value = fuzz::bytesOf(data, size);
  std::optional<std::int32_t> read;
  try {
    read = parseInt32(value);
  } catch (const ConversionError& error) {
    fuzz::require(error.value() == value && error.type() == "int32",
                  "the error names the value and the type");
  }
  fuzz::require(read == expected(value), "the reading follows the grammar");
  return 0;
}
