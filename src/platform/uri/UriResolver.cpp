// Reference resolution as RFC 3986 section 5.2 gives it; RFC 2396's own algorithm differs only in corner
// cases of dot segments, where the later RFC is what clients and servers agree on today.
#include "platform/uri/Uri.hpp"

namespace quorvane::platform::uri {
namespace {

// Section 5.2.4.
std::string removeDotSegments(std::string_view in) {
  std::string out;
  while (!in.empty()) {
    if (in.starts_with("../")) {
      in.remove_prefix(3);
    } else if (in.starts_with("./")) {
      in.remove_prefix(2);
    } else if (in.starts_with("/./")) {
      in.remove_prefix(2);
    } else if (in == "/.") {
      in = "/";
    } else if (in.starts_with("/../") || in == "/..") {
      in = in.size() == 3 ? std::string_view("/") : in.substr(3);
      const std::size_t slash = out.rfind('/');
      out.erase(slash == std::string::npos ? 0 : slash);
    } else if (in == "." || in == "..") {
      in = {};
    } else {
      const std::size_t next = in.find('/', 1);
      out += in.substr(0, next);
      in = next == std::string_view::npos ? std::string_view() : in.substr(next);
    }
  }
  return out;
}

// Section 5.2.3.
std::string merge(const Uri& base, const std::string& path) {
  if (base.authority && base.path.empty()) return "/" + path;
  const std::size_t slash = base.path.rfind('/');
  if (slash == std::string::npos) return path;
  return base.path.substr(0, slash + 1) + path;
}

}  // namespace

Uri resolve(const Uri& base, const Uri& reference) {
  // RFC 2396 takes a reference with a scheme as it stands; RFC 3986 would also drop its dot segments, which
  // could turn a valid opaque URI ("a:./]") into an invalid hierarchical one.
  if (reference.scheme) return reference;
  Uri target;
  target.fragment = reference.fragment;
  target.scheme = base.scheme;
  if (reference.authority) {
    target.authority = reference.authority;
    target.path = removeDotSegments(reference.path);
    target.query = reference.query;
    return parseUri(toString(target));
  }
  target.authority = base.authority;
  if (reference.path.empty()) {
    target.path = base.path;
    target.query = reference.query ? reference.query : base.query;
    return parseUri(toString(target));
  }
  const bool absolutePath = reference.path.front() == '/';
  target.path = removeDotSegments(absolutePath ? reference.path : merge(base, reference.path));
  target.query = reference.query;
  return parseUri(toString(target));
}

}  // namespace quorvane::platform::uri
