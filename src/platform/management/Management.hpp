// The management side of the service as the application core sets it up: meters, health and their routes.
#pragma once

#include "platform/http/HttpServer.hpp"
#include "platform/http/RequestPipeline.hpp"
#include "platform/http/Router.hpp"
#include "platform/log/Logger.hpp"
#include "platform/management/DiskSpaceHealth.hpp"
#include "platform/management/MeterRegistry.hpp"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace quorvane::platform::management {

struct ManagementOptions {
  // The setting management.endpoints.web.exposure.include.
  std::vector<std::string> exposureInclude;
  std::chrono::system_clock::time_point processStart;
  // Absolute; the path of the disk-space health and the disk meters.
  std::filesystem::path workingDirectory;
  std::uint64_t diskSpaceThreshold = DiskSpaceHealth::kDefaultThreshold;
  // For the links of a request without a Host header.
  std::uint16_t port = 0;
  // The application class's name, the tag of the start-up time meters.
  std::string applicationClass;
};

// Made once during start-up; routes() and observer() feed the request pipeline, and the meters live until
// close() at shutdown.
class Management {
 public:
  explicit Management(ManagementOptions options);

  http::RouteTable routes() const;
  // Times every request into "http.server.requests".
  http::RequestObserver observer() const;
  // The start-up line on the exposed endpoints.
  void logExposure() const;

  // Adds the HTTP server's connection and worker pool meters, which read it while it exists.
  void bindServer(const std::shared_ptr<const http::HttpServer>& server);
  // Adds "application.started.time" and "application.ready.time".
  void recordStartup(std::chrono::duration<double> started, std::chrono::duration<double> ready);

  void close() { meters_->close(); }

  const MeterRegistry& meters() const { return *meters_; }

 private:
  ManagementOptions options_;
  std::vector<std::string> exposed_;
  std::shared_ptr<MeterRegistry> meters_;
  std::shared_ptr<const DiskSpaceHealth> diskSpace_;
  log::Logger logger_{"quorvane.platform.management.ManagementRoutes"};
};

// The disk-space threshold, raised by tests through the environment variable
// TALVESSA_TEST_DISK_SPACE_THRESHOLD_BYTES (deliberately no setting), else the default.
std::uint64_t diskSpaceThreshold();

}  // namespace quorvane::platform::management
