#include "platform/core/FailureReport.hpp"

#include "platform/log/LineBreak.hpp"

namespace quorvane::platform::core {

std::string formatFailureReport(const FailureReport& report) {
  const std::string nl(log::kLineBreak);
  const std::string frame = "***************************";
  std::string text = nl + nl + frame + nl + "APPLICATION FAILED TO START" + nl + frame + nl + nl +
                     "Description:" + nl + nl + report.description + nl;
  if (report.action.empty()) return text;
  return text + nl + "Action:" + nl + nl + report.action + nl;
}

FailureReport portInUseReport(int port) {
  const std::string number = std::to_string(port);
  return {"HTTP connector configured to listen on port " + number +
              " failed to start. The port may already be in use or the connector may be misconfigured.",
          "Verify the connector's configuration, identify and stop any process that's listening on port " +
              number + ", or configure this application to listen on another port."};
}

FailureReport invalidPortReport(const std::string& key, const std::string& value, const std::string& origin,
                                const std::string& reason) {
  const std::string nl(log::kLineBreak);
  return {"Failed to bind properties under '" + key + "' to int32:" + nl + nl + "    Property: " + key + nl +
              "    Value: \"" + value + "\"" + nl + "    Origin: " + origin + nl + "    Reason: " + reason,
          "Update your application's configuration"};
}

}  // namespace quorvane::platform::core
