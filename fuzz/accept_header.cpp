// Fuzzes the Accept header reading: every range is a lower-case type and subtype, no wildcard type over a
// concrete subtype, with a quality from 0 to 1; the preference order drops quality 0 and sorts the rest.
#include "FuzzCheck.hpp"
#include "platform/http/AcceptHeader.hpp"

#include <algorithm>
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
  const std::vector<MediaRange> preferred = byPreference(*ranges);
  const auto kept =
      std::count_if(ranges->begin(), ranges->end(), [](const MediaRange& r) { return r.quality > 0; });
  fuzz::require(preferred.size() == static_cast<std::size_t>(kept), "every range above quality 0 is kept");
  for (std::size_t i = 1; i < preferred.size(); ++i) {
    fuzz::require(preferred[i - 1].quality >= preferred[i].quality, "a higher quality comes first");
  }
  return 0;
}
