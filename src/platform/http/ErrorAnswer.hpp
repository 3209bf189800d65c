// The hook that writes the answer of a request that ends in an error status.
#pragma once

#include "platform/http/Request.hpp"
#include "platform/http/Response.hpp"

#include <functional>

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

}  // namespace quorvane::platform::http
