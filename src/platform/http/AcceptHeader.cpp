// A small reader for Accept values, where media-type parameters other than the quality are ignored, and
// the labelling of text answers: they can carry any type the client names, and wildcards resolve to the two
// types the server writes text as by choice.
#include "platform/http/AcceptHeader.hpp"

#include <algorithm>
#include <charconv>

namespace quorvane::platform::http {
namespace {

bool isToken(std::string_view text) {
  return !text.empty() && text.find_first_of(" \t\"(),/:;<=>?@[\\]{}") == std::string_view::npos;
}

std::optional<double> parseQuality(std::string_view text) {
  double quality = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), quality);
  // Written as a negated range test so that "nan" fails it too.
  if (ec != std::errc() || end != text.data() + text.size() || !(quality >= 0 && quality <= 1))
    return std::nullopt;
  return quality;
}

std::optional<MediaRange> parseRange(std::string_view element) {
  const std::string_view mediaType = text::trimBlanks(element.substr(0, element.find(';')));
  const auto slash = mediaType.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  MediaRange range{text::lowerCase(text::trimBlanks(mediaType.substr(0, slash))),
                   text::lowerCase(text::trimBlanks(mediaType.substr(slash + 1)))};
  if (!isToken(range.type) || !isToken(range.subtype)) return std::nullopt;
  if (range.type == "*" && range.subtype != "*") return std::nullopt;
  for (auto semicolon = element.find(';'); semicolon != std::string_view::npos;) {
    const auto next = element.find(';', semicolon + 1);
    const std::string_view parameter = text::trimBlanks(element.substr(semicolon + 1, next - semicolon - 1));
    semicolon = next;
    const auto equals = parameter.find('=');
    if (equals == std::string_view::npos ||
        text::lowerCase(text::trimBlanks(parameter.substr(0, equals))) != "q")
      continue;
    const std::optional<double> quality = parseQuality(text::trimBlanks(parameter.substr(equals + 1)));
    if (!quality) return std::nullopt;
    range.quality = *quality;
  }
  return range;
}

int specificity(const MediaRange& range) {
  if (range.type == "*") return 0;
  if (range.subtype.starts_with('*')) return 1;
  return 2;
}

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

bool MediaRange::admits(std::string_view otherType, std::string_view otherSubtype) const {
  if (quality <= 0) return false;
  if (type == "*") return true;
  return type == otherType && (subtype == "*" || subtype == otherSubtype);
}

std::optional<std::vector<MediaRange>> parseAccept(std::string_view value) {
  std::vector<MediaRange> ranges;
  std::size_t start = 0;
  while (start <= value.size()) {
    const auto comma = std::min(value.find(',', start), value.size());
    const std::string_view element = text::trimBlanks(value.substr(start, comma - start));
    start = comma + 1;
    // RFC 9110 section 5.6.1: empty list elements are allowed and mean nothing.
    if (element.empty()) continue;
    std::optional<MediaRange> range = parseRange(element);
    if (!range) return std::nullopt;
    ranges.push_back(std::move(*range));
  }
  return ranges;
}

std::vector<MediaRange> byPreference(std::vector<MediaRange> ranges) {
  std::erase_if(ranges, [](const MediaRange& range) { return range.quality <= 0; });
  std::stable_sort(ranges.begin(), ranges.end(), [](const MediaRange& a, const MediaRange& b) {
    if (a.quality != b.quality) return a.quality > b.quality;
    return specificity(a) > specificity(b);
  });
  return ranges;
}

bool isWildcard(const MediaRange& range) { return range.type == "*" || range.subtype.starts_with('*'); }

bool acceptsHtml(const Request& request) {
  const std::optional<std::string> accept = request.listHeader("Accept");
  if (!accept || text::trimBlanks(*accept).empty()) return true;
  const std::optional<std::vector<MediaRange>> ranges = parseAccept(*accept);
  if (!ranges) return true;
  return std::any_of(ranges->begin(), ranges->end(),
                     [](const MediaRange& range) { return range.admits("text", "html"); });
}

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
