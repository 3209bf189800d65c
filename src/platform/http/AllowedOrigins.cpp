// Origin admission. A page's origin never ends in "/", but configured entries and some clients add one.
#include "platform/http/AllowedOrigins.hpp"

#include "platform/http/Headers.hpp"

#include <algorithm>

namespace quorvane::platform::http {
namespace {

std::string_view withoutTrailingSlash(std::string_view origin) {
  if (origin.ends_with('/')) origin.remove_suffix(1);
  return origin;
}

}  // namespace

AllowedOrigins::AllowedOrigins(std::vector<std::string> origins) : origins_(std::move(origins)) {
  for (std::string& origin : origins_) origin = std::string(withoutTrailingSlash(origin));
}

bool AllowedOrigins::admits(std::string_view origin) const {
  const std::string_view wanted = withoutTrailingSlash(origin);
  return std::any_of(origins_.begin(), origins_.end(),
                     [wanted](const std::string& entry) { return text::equalsIgnoreCase(entry, wanted); });
}

}  // namespace quorvane::platform::http
