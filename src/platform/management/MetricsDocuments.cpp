// Meters of one name are folded into one description, as a reader of the whole service wants it.
#include "platform/management/MetricsDocuments.hpp"

#include "platform/json/JsonObjectWriter.hpp"
#include "platform/management/JsonText.hpp"

#include <algorithm>
#include <map>
#include <set>

namespace quorvane::platform::management {
namespace {

using Filters = std::vector<std::pair<std::string, std::string>>;

// Turns meter readings into the JSON text of the metrics endpoint. For one name, meterDocument
// takes the readings from the registry, drops those that lack a filter's exact key and value, then
// merges the measurements and collects the tags of the rest. The text is built from the inside
// out: jsonObject and jsonArray take finished JSON, so each plain string passes through
// quotedString first.
bool carries(const MeterReading& meter, const Filters& filters) {
  return std::all_of(filters.begin(), filters.end(), [&](const auto& filter) {
    return std::find(meter.tags.begin(), meter.tags.end(), filter) != meter.tags.end();
  });
}

// Looks at the key alone: a tag already filtered on offers no further choice and is left out of
// the available tags.
bool filtersKey(const Filters& filters, const std::string& key) {
  return std::any_of(filters.begin(), filters.end(), [&](const auto& filter) { return filter.first == key; });
}

// Statistics in the order they first appear.
std::vector<Measurement> merged(const std::vector<MeterReading>& meters) {
  std::vector<Measurement> sums;
  for (const MeterReading& meter : meters) {
    for (const Measurement& measurement : meter.measurements) {
      const auto found = std::find_if(sums.begin(), sums.end(), [&](const Measurement& sum) {
        return sum.statistic == measurement.statistic;
      });
      // The first value of a statistic is copied, later ones are folded in. Two timers with COUNT
      // 3 and 4 and MAX 0.2 and 0.5 give COUNT 7 and MAX 0.5; gauges of one name have their VALUE
      // added up.
      if (found == sums.end()) {
        sums.push_back(measurement);
      } else if (measurement.statistic == "MAX") {
        found->value = std::max(found->value, measurement.value);
      } else {
        found->value += measurement.value;
      }
    }
  }
  return sums;
}

std::string measurementsText(const std::vector<Measurement>& measurements) {
  std::vector<std::string> items;
  for (const Measurement& measurement : measurements) {
    items.push_back(jsonObject({{"statistic", json::quotedString(measurement.statistic)},
                                {"value", jsonNumber(measurement.value)}}));
  }
  return jsonArray(items);
}

std::string availableTagsText(const std::vector<MeterReading>& meters, const Filters& filters) {
  // The map and the sets do the sorting and drop duplicates. Timers with status 200 and 404,
  // filtered by "method:GET", list "200" and "404" under "status" and have no entry for "method".
  std::map<std::string, std::set<std::string>> available;
  for (const MeterReading& meter : meters) {
    for (const auto& [key, value] : meter.tags) {
      if (!filtersKey(filters, key)) available[key].insert(value);
    }
  }
  std::vector<std::string> items;
  for (const auto& [key, values] : available) {
    std::vector<std::string> quoted;
    for (const std::string& value : values) quoted.push_back(json::quotedString(value));
    items.push_back(jsonObject({{"tag", json::quotedString(key)}, {"values", jsonArray(quoted)}}));
  }
  return jsonArray(items);
}

}  // namespace

std::string meterNamesDocument(const MeterRegistry& registry) {
  std::vector<std::string> quoted;
  for (const std::string& name : registry.names()) quoted.push_back(json::quotedString(name));
  return jsonObject({{"names", jsonArray(quoted)}});
}

std::optional<std::pair<std::string, std::string>> parseTagFilter(std::string_view text) {
  const auto colon = text.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  // Later colons stay in the value: "uri:/a:b" gives the key "uri" and the value "/a:b". Either
  // side may be empty.
  return std::pair{std::string(text.substr(0, colon)), std::string(text.substr(colon + 1))};
}

std::optional<std::string> meterDocument(const MeterRegistry& registry, std::string_view name,
                                         const Filters& filters) {
  std::vector<MeterReading> meters = registry.find(name);
  // Filtering comes before the check for emptiness, so filters that match nothing end like an
  // unknown name.
  std::erase_if(meters, [&](const MeterReading& meter) { return !carries(meter, filters); });
  if (meters.empty()) return std::nullopt;
  std::vector<std::pair<std::string, std::string>> members = {{"name", json::quotedString(name)}};
  // Description and unit come from the first remaining meter; those of the others are not compared
  // with it.
  if (!meters.front().description.empty())
    members.emplace_back("description", json::quotedString(meters.front().description));
  if (!meters.front().baseUnit.empty())
    members.emplace_back("baseUnit", json::quotedString(meters.front().baseUnit));
  members.emplace_back("measurements", measurementsText(merged(meters)));
  members.emplace_back("availableTags", availableTagsText(meters, filters));
  return jsonObject(members);
}

}  // namespace quorvane::platform::management
