// Files of resources/ built into the program: the settings file, the static files and the page templates.
#pragma once

#include <optional>
#include <string_view>

namespace quorvane::platform::resources {

// The bytes of the embedded file at `path` below resources/ (as "static/index.html"), if there is one.
std::optional<std::string_view> find(std::string_view path);

namespace detail {

// The table the build generates from resources/, ended by an entry with an empty path.
struct Entry {
  std::string_view path;
  std::string_view bytes;
};
extern const Entry entries[];

}  // namespace detail

}  // namespace quorvane::platform::resources
