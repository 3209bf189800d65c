// The routes under "/actuator": the links document and the health, info and metrics endpoints.
#pragma once

#include "platform/http/Router.hpp"
#include "platform/management/MeterRegistry.hpp"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quorvane::platform::management {

inline constexpr std::string_view kBasePath = "/actuator";

struct ManagementEndpoints {
  // Of "health", "info" and "metrics", those to serve, in this order.
  std::vector<std::string> exposed;
  // The statuses of the health contributors, asked anew for each health answer.
  std::function<std::vector<std::string>()> healthStatuses;
  std::shared_ptr<const MeterRegistry> meters;
  // Host and port for the links of a request without a Host header.
  std::string ownHost;
};

// The endpoints that `include` names ("*" names all), in their fixed order; other names select nothing.
std::vector<std::string> exposedEndpoints(const std::vector<std::string>& include);

// "Exposing <n> endpoint(s) beneath base path '/actuator'".
std::string exposureLine(std::size_t exposed);

// A table of GET routes, not cross-origin checked, whose answers are JSON in the negotiated management type
// (406 through the error answer when the client accepts none). The links document answers "/actuator" and
// "/actuator/"; an endpoint not exposed has no route. Health answers {"status":S} with 503 for "DOWN" and
// "OUT_OF_SERVICE"; any path below "/actuator/health/" is 404 with an empty body, as is an unknown meter.
// A "tag" query value without a colon ends in the error answer with status 400.
http::RouteTable managementRoutes(ManagementEndpoints endpoints);

}  // namespace quorvane::platform::management
