// Negotiation over the three JSON types the management answers can be written as.
#include "platform/management/ManagementMediaType.hpp"

#include "platform/http/AcceptHeader.hpp"

#include <algorithm>
#include <array>

namespace quorvane::platform::management {
namespace {

constexpr std::string_view kPlainJson = "application/json";
constexpr std::array<std::string_view, 3> kProducible = {kManagementV3Json, kManagementV2Json, kPlainJson};

std::string_view subtypeOf(std::string_view type) { return type.substr(type.find('/') + 1); }

// Beyond MediaRange::admits, a suffix wildcard: "application/*+json" takes every "+json" type and
// "application/json" itself.
bool admits(const http::MediaRange& range, std::string_view subtype) {
  if (range.quality <= 0 || !range.subtype.starts_with("*+") || range.type != "application")
    return range.admits("application", subtype);
  const std::string_view suffix = std::string_view(range.subtype).substr(1);
  return subtype.ends_with(suffix) || subtype == suffix.substr(1);
}

bool refuses(const std::vector<http::MediaRange>& ranges, std::string_view type) {
  return std::any_of(ranges.begin(), ranges.end(), [&](const http::MediaRange& range) {
    return range.quality <= 0 && range.type == "application" && range.subtype == subtypeOf(type);
  });
}

}  // namespace

std::optional<std::string_view> managementContentType(const http::Request& request) {
  const std::optional<std::string_view> accept = request.header("Accept");
  if (!accept || text::trimBlanks(*accept).empty()) return kProducible.front();
  const std::optional<std::vector<http::MediaRange>> parsed = http::parseAccept(*accept);
  if (!parsed) return std::nullopt;
  for (const http::MediaRange& range : http::byPreference(*parsed)) {
    for (const std::string_view type : kProducible) {
      if (admits(range, subtypeOf(type)) && !refuses(*parsed, type)) return type;
    }
  }
  return std::nullopt;
}

}  // namespace quorvane::platform::management
