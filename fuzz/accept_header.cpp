// Fuzzes the Accept header reading: every range it gives is a lower-case type and subtype pair, no wildcard
// type over a concrete subtype, with a quality from 0 to 1.
#include "FuzzCheck.hpp"
#include "platform/http/AcceptHeader.hpp"

#include <cstddef>
#include <cstdint>

using namespace quorvane::platform::http;

namespace {

bool isLowerCase(std::string_view text) {
  return !text.empty() && text.find_first_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ") == std::string_view::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::optional<std::vector<MediaRange>> ranges = parseAccept(fuzz::bytesOf(data, size));
  if (!ranges) return 0;
  for (const MediaRange& range : *ranges) {
    fuzz::require(isLowerCase(range.type) && isLowerCase(range.subtype), "type and subtype are lower case");
    fuzz::require(range.type != "*" || range.subtype == "*", "a wildcard type has a wildcard subtype");
    fuzz::require(range.quality >= 0 && range.quality <= 1, "a quality is a number from 0 to 1");
  }
  return 0;
}
