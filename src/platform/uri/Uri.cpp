// Recomposition of a reference from its components (RFC 3986 section 5.3).
#include "platform/uri/Uri.hpp"

namespace quorvane::platform::uri {

std::string toString(const Uri& uri) {
  std::string out;
  if (uri.scheme) out += *uri.scheme + ":";
  if (uri.authority) out += "//" + *uri.authority;
  out += uri.path;
  if (uri.query) out += "?" + *uri.query;
  if (uri.fragment) out += "#" + *uri.fragment;
  return out;
}

}  // namespace quorvane::platform::uri
