// Text answers can be labelled with any type the client names; wildcards resolve to the two types the
// server writes text as by choice.
#include "platform/http/TextContentType.hpp"

#include "platform/http/AcceptPreference.hpp"

namespace quorvane::platform::http {
namespace {

constexpr std::string_view kCharset = ";charset=UTF-8";

bool isJson(const MediaRange& range) {
  return range.type == "application" && (range.subtype == "json" || range.subtype.ends_with("+json"));
}

std::optional<std::string> typeFor(const MediaRange& range) {
  if (range.type == "*" || (range.type == "text" && range.subtype == "*"))
    return "text/plain" + std::string(kCharset);
  if (range.type == "application" && (range.subtype == "*" || range.subtype == "*+json"))
    return "application/json";
  if (isWildcard(range)) return std::nullopt;
  const std::string type = range.type + "/" + range.subtype;
  return isJson(range) ? type : type + std::string(kCharset);
}

}  // namespace

std::optional<std::string> textContentType(const Request& request) {
  const std::optional<std::string> accept = request.listHeader("Accept");
  if (!accept || text::trimBlanks(*accept).empty()) return "text/plain" + std::string(kCharset);
  const std::optional<std::vector<MediaRange>> parsed = parseAccept(*accept);
  if (!parsed) return std::nullopt;
  for (const MediaRange& range : byPreference(*parsed)) {
    if (std::optional<std::string> type = typeFor(range)) return type;
  }
  return std::nullopt;
}

}  // namespace quorvane::platform::http
