// The error answer: the hook that writes the answer of a request that ends in an error status, the generic
// answer installed in it, the choice of its form, and the way a handler asks for it.
#pragma once

#include "platform/http/Request.hpp"
#include "platform/http/Response.hpp"

#include <functional>
#include <stdexcept>
#include <string>

namespace quorvane::platform::http {

// Writes the error answer for `status` into `response`. The server calls it on the worker thread
//   - as an internal forward (request.isInternalForward() is true): for no route and no file (404), a route
//     for the path but not the method (405, "Allow" already set), a handler that throws (500). The status
//     is already set, the body discarded; headers set before the failure (such as cross-origin ones) stay.
//   - directly, for a request to "/error" itself, with status 500 and request.isInternalForward() false.
// The filters do not run again. If the hook throws, the plain status with an empty body is sent.
using ErrorAnswer = std::function<void(const Request& request, Response& response, int status)>;

// The answer until a richer one is installed: the status and an empty body.
void plainStatusAnswer(const Request& request, Response& response, int status);

// Thrown by a handler: the router answers the request with the error answer for `status`, as for a route
// without the request's method, and logs nothing, since the answer is what the client asked for.
class ErrorStatus : public std::runtime_error {
 public:
  explicit ErrorStatus(int status)
      : std::runtime_error("status " + std::to_string(status)), status_(status) {}

  int status() const { return status_; }

 private:
  int status_;
};

enum class ErrorAnswerForm { Html, Json, Empty };

// The error answer has an HTML form and a form of no declared type that writes JSON. When the request
// admits HTML, its ranges are tried in preference order: the first that is "text/html" or "text/*" picks
// HTML, the first that is "*/*" picks JSON (so "*/*" alone, or no Accept header, gets JSON). A request
// that does not admit HTML gets JSON when it admits "application/json", else the empty form; so does one
// whose Accept header does not parse, as nothing it asks for can be known.
ErrorAnswerForm errorAnswerForm(const Request& request);

// Installed as the pipeline's ErrorAnswer. Writes, by errorAnswerForm, either a fixed HTML page
// ("text/html;charset=UTF-8") with the time and "<reason> (status <code>)", or a JSON object
// ("application/json") with "timestamp", "status", "error" and "path" in this order, or no body at all.
// The reason is the status's phrase, "Http Status <code>" for a code without one. A request for "/error"
// itself has no failure behind it: it is answered 500, with status 999 and error "None" and no "path".
// Headers set before the failure stay; no failure text of any kind is written.
void genericErrorAnswer(const Request& request, Response& response, int status);

}  // namespace quorvane::platform::http
