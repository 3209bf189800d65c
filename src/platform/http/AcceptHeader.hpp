// The media ranges of an Accept header (RFC 9110 section 12.5.1) and the order to try them in, and the
// content negotiation of answers that are plain text or HTML.
#pragma once

#include "platform/http/Request.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvane::platform::http {

struct MediaRange {
  // Lower case; "*" for a wildcard.
  std::string type;
  std::string subtype;
  double quality = 1.0;

  // Whether this range takes `type`/`subtype` (lower case) at a quality above zero.
  bool admits(std::string_view otherType, std::string_view otherSubtype) const;
};

// The ranges in the order written; nothing when the value does not parse (a range without "/", a wildcard
// type with a concrete subtype, a quality that is no number from 0 to 1).
std::optional<std::vector<MediaRange>> parseAccept(std::string_view value);

// The order a server should try the ranges in: higher quality first; at equal quality a concrete type
// before a wildcard subtype before "*/*"; otherwise the written order. Ranges of quality 0 refuse a type
// rather than ask for it, so they are left out.
std::vector<MediaRange> byPreference(std::vector<MediaRange> ranges);

// "*/*", "text/*" and suffix wildcards such as "application/*+json".
bool isWildcard(const MediaRange& range);

// Whether the request takes HTML: it has no Accept header, one that does not parse, or one with a range
// that admits text/html.
bool acceptsHtml(const Request& request);

// The Content-Type of a text answer to `request`: "text/plain;charset=UTF-8" when it has no Accept header
// or accepts any type; otherwise the first concrete type it prefers, with ";charset=UTF-8" unless it is a
// JSON type, which carries no charset. "text/*" gives text/plain and "application/*" application/json.
// Nothing when no type the request accepts can carry the text, or its Accept header does not parse.
std::optional<std::string> textContentType(const Request& request);

}  // namespace quorvane::platform::http
