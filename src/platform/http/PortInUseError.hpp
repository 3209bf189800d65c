// The failure of a start whose port another socket already holds.
#pragma once

#include <cstdint>
#include <stdexcept>

namespace quorvane::platform::http {

// Thrown by HttpServer::start with the bind failure nested.
class PortInUseError : public std::runtime_error {
 public:
  explicit PortInUseError(std::uint16_t port);

  std::uint16_t port() const { return port_; }

 private:
  std::uint16_t port_;
};

}  // namespace quorvane::platform::http
