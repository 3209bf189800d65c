// A URI reference checked against RFC 2396 (IPv6 literals as RFC 2732), split into its components.
#pragma once

#include "platform/uri/UriSyntaxError.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace quorvane::platform::uri {

// Components keep their text as written: no escape is decoded and no case is folded.
// An absent component (no "?" in the text) is distinct from an empty one (a "?" with nothing after it).
struct Uri {
  std::string text;  // the whole reference as parsed
  std::optional<std::string> scheme;
  std::optional<std::string> authority;  // present whenever the text has "//" before the path, even if empty
  // True when the authority is a server authority ([userinfo "@"] host [":" port]); false when it was
  // accepted only as a registry name, or when there is no authority. userInfo, host and port are set only
  // for a server authority.
  bool serverAuthority = false;
  std::optional<std::string> userInfo;
  std::optional<std::string> host;  // a host name, an IPv4 address, or an IPv6 literal with its brackets
  int port = -1;                    // -1 when no port digits are given
  std::string path;                 // for an opaque URI ("mailto:x"), the part up to "?"
  std::optional<std::string> query;
  std::optional<std::string> fragment;
};

// Parses `text` as a URI reference (absolute or relative). Throws UriSyntaxError naming the first fault.
Uri parseUri(std::string_view text);

// The reference as text, rebuilt from its components (RFC 3986 section 5.3).
std::string toString(const Uri& uri);

// The target that `reference` names when read relative to `base` (RFC 3986 section 5.2; a reference with a
// scheme is taken as it stands), e.g. a redirect's "Location" against the request's URI. Throws
// UriSyntaxError in the corner cases where the merged text is no URI reference (a path with brackets
// reduced against an opaque base, say).
Uri resolve(const Uri& base, const Uri& reference);

}  // namespace quorvane::platform::uri
