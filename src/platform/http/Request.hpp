// One HTTP request as the filters and handlers see it, independent of the wire library.
#pragma once

#include "platform/http/Headers.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace quorvane::platform::http {

struct Route;
class RouteTable;

// What the router found for a request, for the routing itself and for the steps that look at the answer
// afterwards (the request meters). The pointers and the pattern point into the route tables, which outlive
// every request they route.
struct RequestRouting {
  // The tables were asked: `table` is the first that knows the path, `route` its route for the method.
  bool located = false;
  const RouteTable* table = nullptr;
  const Route* route = nullptr;
  // The path pattern that took the request ("/**" for a static file, "/" for the welcome page); empty when
  // nothing took it.
  std::string_view pattern;
  // The unqualified type of the failure that escaped the handler ("runtime_error"); empty when none did.
  std::string failureType;
  // The route check has passed and is not asked again before the error answer.
  bool checked = false;
};

class Request {
 public:
  // `target` is the request-target as received; `path` its path, percent-decoded as UTF-8; `query` the
  // text after "?", still encoded.
  Request(std::string method, std::string target, std::string path, std::string query, Headers headers,
          std::string body)
      : method_(std::move(method)),
        target_(std::move(target)),
        path_(std::move(path)),
        query_(std::move(query)),
        headers_(std::move(headers)),
        body_(std::move(body)) {}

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

  // True while the server answers the request through an internal forward (to the error answer or to the
  // welcome page's file); the filters have run once already and do not run again.
  bool isInternalForward() const { return internalForward_; }
  void setInternalForward(bool internalForward) { internalForward_ = internalForward; }

  RequestRouting& routing() { return routing_; }
  const RequestRouting& routing() const { return routing_; }

 private:
  std::string method_;
  std::string target_;
  std::string path_;
  std::string query_;
  Headers headers_;
  std::string body_;
  bool internalForward_ = false;
  RequestRouting routing_;
};

}  // namespace quorvane::platform::http
