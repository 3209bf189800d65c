// Severity of a log line and the text forms the settings and the line layout use for it.
#pragma once

#include <optional>
#include <string_view>

namespace quorvane::platform::log {

// Ordered from most to least verbose; a logger set to a level shows that level and those after it.
// `Off` silences a logger and is never the level of a line.
enum class Level { Trace, Debug, Info, Warn, Error, Off };

// The level a setting names: "TRACE", "DEBUG", "INFO", "WARN", "ERROR" or "OFF" in any letter case.
std::optional<Level> parseLevel(std::string_view text);

// The upper-case name of `level`, as it appears in a log line.
std::string_view levelName(Level level);

}  // namespace quorvane::platform::log
