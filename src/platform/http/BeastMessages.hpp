// Conversion of the wire library's request into the server's own Request, and the reading of the
// request-target (RFC 9112 section 3.2) that the conversion makes.
#pragma once

#include "platform/http/Request.hpp"

#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quorvane::platform::http {

using WireRequest = boost::beast::http::request<boost::beast::http::string_body>;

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

// The request, or nothing when it is malformed in a way the parser lets through: a request-target of no
// accepted form or with a broken percent-escape, or an HTTP/1.1 request without exactly one Host field
// (RFC 9112 section 3.2). An absolute-form target's authority replaces the Host field.
std::optional<Request> toRequest(WireRequest&& message);

}  // namespace quorvane::platform::http
