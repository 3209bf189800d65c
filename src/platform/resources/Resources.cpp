// Lookup in the table that the build generates from resources/.
#include "platform/resources/Resources.hpp"

namespace quorvane::platform::resources {
std::optional<std::string_view> find(std::string_view path) {
  for (const detail::Entry* entry = detail::entries; !entry->path.empty(); ++entry) {
    if (entry->path == path) return entry->bytes;
  }
  return std::nullopt;
}

}  // namespace quorvane::platform::resources
