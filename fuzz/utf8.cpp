// Fuzzes the UTF-8 repair: its output is always valid UTF-8, repairing it again changes nothing, and valid
// input passes unchanged; ISO-8859-1 reading and code point encoding always give valid UTF-8 too.
#include "platform/text/Utf8.hpp"

#include "FuzzCheck.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

using namespace quorvane::platform::text;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input = fuzz::bytesOf(data, size);
  const std::string repaired = toValidUtf8(input);
  fuzz::require(fuzz::isValidUtf8(repaired), "the repair gives valid UTF-8");
  fuzz::require(toValidUtf8(repaired) == repaired, "repairing twice changes nothing");
  fuzz::require(fuzz::isValidUtf8(input) == (repaired == input), "exactly valid input passes unchanged");

  const std::string latin1 = latin1ToUtf8(input);
  const auto high = std::count_if(input.begin(), input.end(), [](char c) { return c & 0x80; });
  fuzz::require(fuzz::isValidUtf8(latin1) && latin1.size() == size + static_cast<std::size_t>(high),
                "each ISO-8859-1 byte becomes one character");

  if (size >= sizeof(char32_t)) {
    char32_t codePoint;
    std::memcpy(&codePoint, data, sizeof codePoint);
    const std::optional<std::u32string> decoded = fuzz::codePoints(encodeUtf8(codePoint));
    fuzz::require(decoded && decoded->size() == 1, "one code point encodes as one character");
    const bool scalar = codePoint <= 0x10FFFF && (codePoint < 0xD800 || codePoint > 0xDFFF);
    fuzz::require(decoded->front() == (scalar ? codePoint : U'\uFFFD'), "a code point encodes as itself");
  }
  return 0;
}
