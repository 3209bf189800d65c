// The path and query of a request-target (RFC 9112 section 3.2), the path percent-decoded as UTF-8.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quorvane::platform::http {

struct RequestTarget {
  std::string path;
  std::string query;
  // The host and port of an absolute-form target, as written; nothing for the origin form.
  std::optional<std::string> authority;
};

// Accepts the origin form ("/a/b?q") and the absolute form ("http://host/a/b?q"), whose path defaults to
// "/". Bytes that do not form UTF-8 become U+FFFD. Nothing for any other form and for a broken
// percent-escape, which the server answers with 400.
std::optional<RequestTarget> parseRequestTarget(std::string_view target);

}  // namespace quorvane::platform::http
