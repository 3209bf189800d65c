// One HTTP request as the filters and handlers see it, independent of the wire library.
#pragma once

#include "platform/http/Headers.hpp"

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace quorvane::platform::http {

class Request {
 public:
  // `target` is the request-target as received; `path` its path, percent-decoded as UTF-8; `query` the
  // text after "?", still encoded. The character encoding starts as the charset the Content-Type declares.
  Request(std::string method, std::string target, std::string path, std::string query, Headers headers,
          std::string body);

  // As received, letter case kept ("GET", "OPTIONS", "RDSERVICE").
  const std::string& method() const { return method_; }
  const std::string& target() const { return target_; }
  const std::string& path() const { return path_; }
  const std::string& query() const { return query_; }

  const Headers& headers() const { return headers_; }
  // The first field of that name.
  std::optional<std::string_view> header(std::string_view name) const { return headers_.get(name); }
  // A list-valued header: all its fields joined by ", ".
  std::optional<std::string> listHeader(std::string_view name) const { return headers_.getJoined(name); }

  // The body bytes as received.
  const std::string& body() const { return body_; }
  // Moves the body out, for a handler that passes it on.
  std::string takeBody() { return std::move(body_); }
  // The body read as text in the request's character encoding, as UTF-8: UTF-8 when the encoding is
  // "UTF-8", otherwise ISO-8859-1, the only other encoding the server reads.
  std::string bodyText() const;

  const std::string& characterEncoding() const { return characterEncoding_; }
  void setCharacterEncoding(std::string encoding) { characterEncoding_ = std::move(encoding); }

  // True while the server answers the request through an internal forward (to the error answer or to the
  // welcome page's file); the filters have run once already and do not run again.
  bool isInternalForward() const { return internalForward_; }
  void setInternalForward(bool internalForward) { internalForward_ = internalForward; }

  // Values that filters and handlers leave for later steps of the same request.
  std::optional<std::string_view> attribute(std::string_view name) const;
  void setAttribute(std::string name, std::string value);

 private:
  std::string method_;
  std::string target_;
  std::string path_;
  std::string query_;
  Headers headers_;
  std::string body_;
  std::string characterEncoding_;
  bool internalForward_ = false;
  std::map<std::string, std::string, std::less<>> attributes_;
};

}  // namespace quorvane::platform::http
