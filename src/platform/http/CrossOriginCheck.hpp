// The route-level cross-origin check: refuses a cross-origin request from an origin no mapping admits.
#pragma once

#include "platform/http/CorsMappings.hpp"
#include "platform/http/Request.hpp"
#include "platform/http/Response.hpp"

namespace quorvane::platform::http {

// Installed as the pipeline's RouteCheck, and run again before the error answer, so that it covers every
// routed request: routes, the welcome page, static files and the error page. A path no mapping covers is
// not checked. OPTIONS requests never get here: the cross-origin filter answers them.
//
// For a checked path: adds the "Vary" lines "Origin", "Access-Control-Request-Method" and
// "Access-Control-Request-Headers" (each once); then passes a request without "Origin", a same-origin
// request (scheme "http", host and port of "Host"), one whose answer already carries
// "Access-Control-Allow-Origin", and one whose origin the mapping admits. It answers 403 "Invalid CORS
// request" to the rest and to an "Origin" that is no URI.
class CrossOriginCheck {
 public:
  explicit CrossOriginCheck(CorsMappings mappings) : mappings_(std::move(mappings)) {}

  // False when it has answered the request itself.
  bool operator()(const Request& request, Response& response) const;

 private:
  CorsMappings mappings_;
};

}  // namespace quorvane::platform::http
