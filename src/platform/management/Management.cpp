// Wiring of the meters, the health contributors and the routes; the pieces themselves live beside it.
#include "platform/management/Management.hpp"

#include "platform/http/Router.hpp"
#include "platform/management/ManagementRoutes.hpp"
#include "platform/management/SystemMeters.hpp"

#include <cstdlib>

namespace quorvane::platform::management {
namespace {

using Kind = FunctionMeter::Kind;

// The "uri" of a request that no route took, by the status it ended with.
std::string_view unroutedUri(int status) {
  if (status >= 300 && status < 400) return "REDIRECTION";
  if (status == 404) return "NOT_FOUND";
  return "UNKNOWN";
}

using Server = std::weak_ptr<const http::HttpServer>;

// A meter value read from the server while it exists; the meters may outlive it.
template <class Read>
std::function<double()> serverReading(const Server& server, Read read) {
  return [server, read] {
    const std::shared_ptr<const http::HttpServer> running = server.lock();
    return running ? static_cast<double>(read(*running)) : 0.0;
  };
}

void bindConnectionMeters(MeterRegistry& registry, const Server& server) {
  const auto reading = [&server](auto read) { return serverReading(server, read); };
  registry.add({"http.server.connections.active",
                {},
                "The HTTP connections open now",
                "connections",
                Kind::Gauge,
                reading([](const http::HttpServer& s) { return s.openConnections(); })});
  registry.add({"http.server.connections.accepted",
                {},
                "The HTTP connections accepted since the start",
                "connections",
                Kind::Counter,
                reading([](const http::HttpServer& s) { return s.acceptedConnections(); })});
}

void bindWorkerMeters(MeterRegistry& registry, const Server& server) {
  const Tags tags = {{"name", "http-workers"}};
  const auto reading = [&server](auto read) { return serverReading(server, read); };
  registry.add({"executor.pool.size", tags, "The threads of the pool now", "threads", Kind::Gauge,
                reading([](const http::HttpServer& s) { return s.workerStats().threads; })});
  registry.add({"executor.pool.core", tags, "The threads the pool keeps", "threads", Kind::Gauge,
                reading([](const http::HttpServer& s) { return s.keptWorkers(); })});
  registry.add({"executor.pool.max", tags, "The most threads the pool may have", "threads", Kind::Gauge,
                reading([](const http::HttpServer& s) { return s.maxWorkers(); })});
  registry.add({"executor.active", tags, "The threads of the pool running a job now", "threads", Kind::Gauge,
                reading([](const http::HttpServer& s) { return s.workerStats().busy; })});
  registry.add({"executor.queued", tags, "The jobs waiting for a thread", "tasks", Kind::Gauge,
                reading([](const http::HttpServer& s) { return s.workerStats().queued; })});
  registry.add({"executor.completed", tags, "The jobs the pool has finished", "tasks", Kind::Counter,
                reading([](const http::HttpServer& s) { return s.workerStats().completed; })});
}

}  // namespace

Management::Management(ManagementOptions options)
    : options_(std::move(options)),
      exposed_(exposedEndpoints(options_.exposureInclude)),
      meters_(std::make_shared<MeterRegistry>()),
      diskSpace_(
          std::make_shared<const DiskSpaceHealth>(options_.workingDirectory, options_.diskSpaceThreshold)) {
  bindSystemMeters(*meters_, options_.processStart, options_.workingDirectory);
}

http::RouteTable Management::routes() const {
  ManagementEndpoints endpoints;
  endpoints.exposed = exposed_;
  // Ping is always up, and no certificate bundle is configured whose validity could fail.
  endpoints.healthStatuses = [diskSpace = diskSpace_] {
    return std::vector<std::string>{"UP", diskSpace->status(), "UP"};
  };
  endpoints.meters = meters_;
  endpoints.ownHost = "localhost:" + std::to_string(options_.port);
  return managementRoutes(std::move(endpoints));
}

http::RequestObserver Management::observer() const {
  return [meters = meters_](const http::Request& request, const http::Response& response,
                            std::chrono::nanoseconds elapsed) {
    const http::RequestRouting& routing = request.routing();
    const RequestTags tags{
        request.method(), routing.pattern.empty() ? unroutedUri(response.status()) : routing.pattern,
        response.status(), routing.failureType.empty() ? "none" : std::string_view(routing.failureType)};
    meters->requestTimers().record(tags, elapsed);
  };
}

void Management::logExposure() const { logger_.info(exposureLine(exposed_.size())); }

void Management::bindServer(const std::shared_ptr<const http::HttpServer>& server) {
  bindConnectionMeters(*meters_, server);
  bindWorkerMeters(*meters_, server);
}

void Management::recordStartup(std::chrono::duration<double> started, std::chrono::duration<double> ready) {
  const Tags tags = {{"main.application.class", options_.applicationClass}};
  meters_->add({"application.started.time", tags, "The time the application took to start", "seconds",
                Kind::Gauge, [seconds = started.count()] { return seconds; }});
  meters_->add({"application.ready.time", tags, "The time the application took to be ready to serve requests",
                "seconds", Kind::Gauge, [seconds = ready.count()] { return seconds; }});
}

std::uint64_t diskSpaceThreshold() {
  const char* raised = std::getenv("TALVESSA_TEST_DISK_SPACE_THRESHOLD_BYTES");
  if (raised == nullptr) return DiskSpaceHealth::kDefaultThreshold;
  return std::strtoull(raised, nullptr, 10);
}

}  // namespace quorvane::platform::management
