// The block that explains a start-up failure the application core recognises, with what to do about it.
#pragma once

#include <string>

namespace quorvane::platform::core {

struct FailureReport {
  std::string description;
  std::string action;
};

// The report as the message of one ERROR line: two line breaks, the framed title, the description and
// the action, each ended with a line break.
std::string formatFailureReport(const FailureReport& report);

FailureReport portInUseReport(int port);

// A `server.port` value that is no whole number: where it came from and why it does not convert.
FailureReport invalidPortReport(const std::string& key, const std::string& value, const std::string& origin,
                                const std::string& reason);

}  // namespace quorvane::platform::core
