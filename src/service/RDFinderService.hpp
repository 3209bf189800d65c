// How the bridges reach the RD service on this machine: find a ready one, then forward a capture to it.
#pragma once

#include "model/ForwardResult.hpp"
#include "model/RdServiceInfo.hpp"

#include <string>

namespace quorvane::service {

class RDFinderService {
 public:
  virtual ~RDFinderService() = default;

  // A ready result (isReady, devicePath, capturePath, baseUrl, message "Device is ready!") for the first
  // RD service that answers ready, or the not-found result (message "Scan completed with no device
  // found."). Throws platform::uri::UriSyntaxError when a base URL and a port do not form a URI; every
  // other failure is absorbed.
  virtual model::RdServiceInfo scanRdServices() = 0;

  // Sends the PID-options XML `body` to the capture URL `path` and folds the reply into a result; every
  // failure after `path` has been parsed gives the failure result (500, 500). Throws
  // platform::uri::UriSyntaxError, sending nothing, when `path` does not form a URI.
  virtual model::ForwardResult forwardCapture(const std::string& path, std::string body,
                                              const std::string& contentType) = 0;
};

}  // namespace quorvane::service
