// Reading `server.port`, whose failure gets a report of its own instead of the plain cause chain.
#pragma once

#include "platform/core/FailureReport.hpp"
#include "platform/settings/Settings.hpp"

#include <cstdint>
#include <stdexcept>

namespace quorvane::platform::core {

inline constexpr std::uint16_t kDefaultServerPort = 8080;

// A `server.port` value that is no whole number, or no TCP port.
class InvalidServerPort : public std::runtime_error {
 public:
  InvalidServerPort(const std::string& message, FailureReport report)
      : std::runtime_error(message), report_(std::move(report)) {}
  const FailureReport& report() const { return report_; }

 private:
  FailureReport report_;
};

// The port of `server.port`, kDefaultServerPort when no source holds the key.
std::uint16_t serverPort(const settings::Settings& settings);

}  // namespace quorvane::platform::core
