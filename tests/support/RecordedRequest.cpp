// Case-insensitive header lookups over the recorded wire order.
#include "support/RecordedRequest.hpp"

#include <algorithm>
#include <cctype>

namespace quorvane::testsupport {

static bool sameName(std::string_view a, std::string_view b) {
  return std::ranges::equal(
      a, b, [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

std::optional<std::string> RecordedRequest::header(std::string_view name) const {
  auto found =
      std::ranges::find_if(headers, [&](const HeaderField& field) { return sameName(field.name, name); });
  if (found == headers.end()) return std::nullopt;
  return found->value;
}

std::size_t RecordedRequest::headerCount(std::string_view name) const {
  return std::ranges::count_if(headers, [&](const HeaderField& field) { return sameName(field.name, name); });
}

}  // namespace quorvane::testsupport
