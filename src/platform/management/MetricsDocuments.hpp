// The answers of the metrics endpoint: the list of meter names and the description of one meter.
#pragma once

#include "platform/management/MeterRegistry.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quorvane::platform::management {

// {"names":[...]}: every meter name once, sorted.
std::string meterNamesDocument(const MeterRegistry& registry);

// A "tag" query value "key:value", split at the first colon. Nothing when it holds no colon.
std::optional<std::pair<std::string, std::string>> parseTagFilter(std::string_view text);

// The meters named `name` that carry every one of `filters`, as {"name", "description", "baseUnit",
// "measurements", "availableTags"} (an empty description or unit left out): each measurement summed over
// those meters, the "MAX" statistic taken as the largest; the tags of those meters whose keys were not
// filtered on, with their values, both sorted. Nothing when no meter matches.
std::optional<std::string> meterDocument(const MeterRegistry& registry, std::string_view name,
                                         const std::vector<std::pair<std::string, std::string>>& filters);

}  // namespace quorvane::platform::management
