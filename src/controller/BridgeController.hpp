// The HTTP side of the bridge: the capture, health and version routes under "/bridge".
#pragma once

#include "platform/http/Request.hpp"
#include "platform/http/Response.hpp"
#include "platform/http/Router.hpp"
#include "service/RDFinderService.hpp"

#include <memory>
#include <optional>
#include <string>

namespace quorvane::controller {

// Holds no lock: `forwardService` is set once at start-up and only read by the request threads afterwards.
class BridgeController : public platform::http::RouteSource {
 public:
  std::shared_ptr<service::RDFinderService> forwardService;

  // POST "/bridge/capture", GET "/bridge/health", GET "/bridge/version" (HEAD as GET).
  void addRoutes(platform::http::RouteTable& table) override;

  // Scans, forwards the body (read as UTF-8) and answers with the RD service's reply under its status, all
  // as "application/xml". Throws for a status that is no known HTTP status and for a URI syntax error of
  // the scan or the forward, which end in the generic error answer.
  void capture(platform::http::Request& request, const std::optional<std::string>& contentType,
               platform::http::Response& response) const;
  void health(const platform::http::Request& request, platform::http::Response& response) const;
  void version(const platform::http::Request& request, platform::http::Response& response) const;
};

}  // namespace quorvane::controller
