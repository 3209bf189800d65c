// The media ranges of an Accept header (RFC 9110 section 12.5.1), for choosing the form of an answer.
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

// Whether the request takes HTML: it has no Accept header, one that does not parse, or one with a range
// that admits text/html.
bool acceptsHtml(const Request& request);

}  // namespace quorvane::platform::http
