// A handler's way to end its request in the error answer with a status of its choosing.
#pragma once

#include <stdexcept>
#include <string>

namespace quorvane::platform::http {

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

}  // namespace quorvane::platform::http
