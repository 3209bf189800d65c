// Message of the busy-port failure.
#include "platform/http/PortInUseError.hpp"

#include <string>

namespace quorvane::platform::http {

PortInUseError::PortInUseError(std::uint16_t port)
    : std::runtime_error("Port " + std::to_string(port) + " is already in use"), port_(port) {}

}  // namespace quorvane::platform::http
