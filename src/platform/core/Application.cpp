// The start-up road: settings, logging, banner, initializer, HTTP server, components, listener, started line.
// Every failure is reported once, on the console, before it leaves as StartupFailure.
#include "platform/core/Application.hpp"

#include "platform/core/FailureReport.hpp"
#include "platform/core/OpenFileLimit.hpp"
#include "platform/core/ServerPort.hpp"
#include "platform/core/ShutdownSignals.hpp"
#include "platform/core/StartupFailure.hpp"
#include "platform/core/StartupInfo.hpp"
#include "platform/core/StartupTiming.hpp"
#include "platform/http/CrossOriginCheck.hpp"
#include "platform/http/ErrorAnswer.hpp"
#include "platform/http/HttpServer.hpp"
#include "platform/http/LocalHosts.hpp"
#include "platform/http/Router.hpp"
#include "platform/log/CauseChain.hpp"
#include "platform/log/LineBreak.hpp"
#include "platform/log/LogSetup.hpp"
#include "platform/log/Logger.hpp"
#include "platform/management/Management.hpp"
#include "platform/resources/Resources.hpp"
#include "platform/settings/Settings.hpp"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace quorvane::platform::core {
namespace {

using Clock = std::chrono::steady_clock;

const log::Logger coreLog("quorvane.platform.core.Application");
const log::Logger reportLog("quorvane.platform.core.FailureReporter");
const log::Logger webLog("quorvane.platform.core.WebApplicationContext");
const log::Logger welcomeLog("quorvane.platform.http.WelcomePage");

void writeOut(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

// The plain report of a failure the core has no report of its own for, outside the log line layout.
void reportRunFailed(std::exception_ptr failure) {
  writeOut("Application run failed" + std::string(log::kLineBreak) + log::describeFailure(failure));
}

std::string settingsName(const std::string& logLevelKey) {
  return logLevelKey.substr(std::string_view("logging.level.").size());
}

void configureLogging(const settings::Settings& settings) {
  log::LogSetup setup;
  setup.applicationName = settings.get("application.name").value_or("");
  for (const auto& [key, value] : settings.withPrefix("logging.level.")) {
    if (const std::optional<log::Level> level = log::parseLevel(value))
      setup.levels.emplace_back(settingsName(key), *level);
  }
  log::configure(setup);
}

settings::Settings loadSettings(std::vector<std::string> args, settings::SystemProperties systemProperties) {
  settings::Sources sources;
  sources.args = std::move(args);
  sources.systemProperties = std::move(systemProperties);
  sources.environment = settings::processEnvironment();
  sources.workingDirectory = std::filesystem::current_path();
  sources.builtInProperties = std::string(resources::find("application.properties").value_or(""));
  return settings::Settings::load(sources);
}

http::ServerOptions serverOptions(const settings::Settings& settings) {
  http::ServerOptions options;
  options.port = serverPort(settings);
  options.address = settings.get("server.address");
  if (options.address && options.address->empty()) options.address.reset();
  // Tests shorten the shutdown grace period and the idle time of the extra workers through the environment;
  // they are deliberately no settings.
  if (const char* grace = std::getenv("TALVESSA_TEST_GRACE_PERIOD_MS")) {
    options.gracePeriod = std::chrono::milliseconds(std::strtol(grace, nullptr, 10));
  }
  if (const char* idle = std::getenv("TALVESSA_TEST_WORKER_IDLE_MS")) {
    options.workerIdleTimeout = std::chrono::milliseconds(std::strtol(idle, nullptr, 10));
  }
  return options;
}

// The route-level cross-origin check, over the mappings of every web configurer.
http::CrossOriginCheck crossOriginCheck(ComponentRegistry& registry) {
  http::CorsMappings mappings;
  for (const auto& configurer : registry.getAll<http::WebConfigurer>()) configurer->addCorsMappings(mappings);
  return http::CrossOriginCheck(std::move(mappings));
}

management::ManagementOptions managementOptions(const settings::Settings& settings,
                                                const http::ServerOptions& server,
                                                const std::string& className) {
  management::ManagementOptions options;
  options.exposureInclude =
      settings.getList("management.endpoints.web.exposure.include").value_or(std::vector<std::string>{});
  options.processStart = std::chrono::system_clock::now() - processRunningFor();
  options.workingDirectory = std::filesystem::current_path();
  options.diskSpaceThreshold = management::diskSpaceThreshold();
  options.port = server.port;
  options.applicationClass = className;
  return options;
}

http::RequestPipeline pipeline(ComponentRegistry& registry,
                               std::vector<std::shared_ptr<http::Filter>> filters,
                               const http::ServerOptions& options, const management::Management& management) {
  http::RouteTable serviceRoutes(http::kServiceRouteOrder);
  for (const auto& source : registry.getAll<http::RouteSource>()) source->addRoutes(serviceRoutes);
  // Right after the registry's filters, at the same precedence: its refusal still carries the cross-origin
  // headers, and the preflights that the cross-origin filter answers never reach it.
  filters.push_back(std::make_shared<http::HostCheckFilter>(http::LocalHosts(options.address)));
  http::PipelineHooks hooks;
  hooks.errorAnswer = http::genericErrorAnswer;
  hooks.routeCheck = crossOriginCheck(registry);
  hooks.observer = management.observer();
  std::vector<http::RouteTable> tables;
  tables.push_back(management.routes());
  tables.push_back(std::move(serviceRoutes));
  http::RequestPipeline built(std::move(filters), std::move(tables), std::move(hooks));
  if (const std::optional<std::string> page = built.welcomePage()) {
    welcomeLog.info("Adding welcome page: built-in resource [" + *page + "]");
  }
  management.logExposure();
  return built;
}

long long millisSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

std::string startedLine(const std::string& className, Clock::time_point runStart) {
  using std::chrono::milliseconds;
  return "Started " + className + " in " + formatSeconds(milliseconds(millisSince(runStart))) +
         " seconds (process running for " + formatSeconds(processRunningFor()) + ")";
}

// Reports a failure of steps that create components or open the listener: the cancellation warning, then
// the failure report of a failure the core recognises, or the plain report.
[[noreturn]] void cancelStartup(std::exception_ptr failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& cause) {
    coreLog.warn(std::string("Exception encountered during start-up - cancelling start-up: ") + cause.what());
  }
  try {
    std::rethrow_exception(failure);
  } catch (const http::PortInUseError& busy) {
    reportLog.error(formatFailureReport(portInUseReport(busy.port())));
  } catch (const InvalidServerPort& invalid) {
    reportLog.error(formatFailureReport(invalid.report()));
  } catch (...) {
    reportRunFailed(failure);
  }
  throw StartupFailure("start-up failed");
}

}  // namespace

std::shared_ptr<ComponentRegistry> run(const ApplicationDefinition& definition, std::vector<std::string> args,
                                       settings::SystemProperties systemProperties) {
  const Clock::time_point runStart = Clock::now();
  std::shared_ptr<const settings::Settings> settings;
  auto registry = std::make_shared<ComponentRegistry>();
  try {
    settings =
        std::make_shared<settings::Settings>(loadSettings(std::move(args), std::move(systemProperties)));
    configureLogging(*settings);
    writeOut(startupBanner());
    registry->useSettings(settings);
    definition.initialize(*registry);
  } catch (...) {
    reportRunFailed(std::current_exception());
    throw StartupFailure("start-up failed");
  }

  const log::Logger appLog(definition.loggerName);
  appLog.info(startingLine(definition.className));
  appLog.info("No active profile set, falling back to 1 default profile: \"default\"");

  // The registry owns the HTTP server and the management side from here on, and releases them when it
  // closes at shutdown: the server first, so that requests still finishing are metered.
  std::shared_ptr<http::HttpServer> server;
  std::shared_ptr<management::Management> management;
  try {
    const Clock::time_point contextStart = Clock::now();
    http::ServerOptions options = serverOptions(*settings);
    raiseOpenFileLimit(openFilesNeeded(options.maxConnections));
    std::vector<std::shared_ptr<http::Filter>> filters = registry->getAll<http::Filter>();
    management =
        std::make_shared<management::Management>(managementOptions(*settings, options, definition.className));
    registry->addInstance<management::Management>("management", management,
                                                  [](management::Management& open) { open.close(); });
    server = std::make_shared<http::HttpServer>(options);
    registry->addInstance<http::HttpServer>("webServer", server, [](http::HttpServer& serving) {
      serving.shutdownGracefully();
      serving.stop();
    });
    server->initialize();
    management->bindServer(server);
    webLog.info("Root web application context: initialization completed in " +
                std::to_string(millisSince(contextStart)) + " ms");
    registry->createAll();
    server->start(pipeline(*registry, std::move(filters), options, *management));
  } catch (...) {
    const std::exception_ptr failure = std::current_exception();
    if (server) server->stop();
    cancelStartup(failure);
  }

  // The caller keeps the registry while the service runs; a shutdown after it is gone has nothing to close.
  watchShutdownSignals([weak = std::weak_ptr<ComponentRegistry>(registry)] {
    if (const std::shared_ptr<ComponentRegistry> open = weak.lock()) open->close();
  });
  // The start-up meters stand before the started line, so whoever waits for the line finds them.
  const std::chrono::duration<double> started = Clock::now() - runStart;
  management->recordStartup(started, Clock::now() - runStart);
  appLog.info(startedLine(definition.className, runStart));
  return registry;
}

}  // namespace quorvane::platform::core
