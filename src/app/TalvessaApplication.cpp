// The entry point and the registration of the service's components.
#include "app/TalvessaApplication.hpp"

#include "config/CorsAndPnaFilter.hpp"
#include "config/WebConfig.hpp"
#include "controller/BridgeController.hpp"
#include "controller/MyWebController.hpp"
#include "platform/client/ReplyMemory.hpp"
#include "platform/core/Application.hpp"
#include "platform/core/ShutdownSignals.hpp"
#include "platform/core/StartupFailure.hpp"
#include "platform/http/CrossOriginCheck.hpp"
#include "platform/http/Filter.hpp"
#include "platform/http/Router.hpp"
#include "platform/log/ThreadName.hpp"
#include "platform/settings/CommandLine.hpp"
#include "service/RDFinderService.hpp"
#include "service/impl/RDFinderServiceImpl.hpp"
#include "websocket/RDWebSocketServer.hpp"

#include <unistd.h>

namespace quorvane::app {
namespace {

using platform::core::ComponentRegistry;
namespace http = platform::http;

[[noreturn]] void serveUntilSignalled() {
  for (;;) pause();
}

}  // namespace

int TalvessaApplication::launch(int argc, char** argv) {
  platform::log::setThreadName("main");
  platform::core::blockShutdownSignals();
  platform::client::returnLargeBlocksWhenFreed();
  auto [args, properties] =
      platform::settings::takeSystemProperties(std::vector<std::string>(argv + 1, argv + argc));
  // Kept while serving: it holds the HTTP server and the components the route handlers refer to.
  std::shared_ptr<ComponentRegistry> registry;
  try {
    registry = main(std::move(args), std::move(properties));
  } catch (const platform::core::StartupFailure&) {
    return 1;
  }
  serveUntilSignalled();
}

std::shared_ptr<ComponentRegistry> TalvessaApplication::main(
    std::vector<std::string> args, platform::settings::SystemProperties properties) {
  const platform::core::ApplicationDefinition definition{
      "TalvessaApplication", "quorvane.app.TalvessaApplication", &TalvessaApplication::initialize};
  std::shared_ptr<ComponentRegistry> registry =
      platform::core::run(definition, std::move(args), std::move(properties));
  registry->get<websocket::RDWebSocketServer>()->start();
  return registry;
}

void TalvessaApplication::initialize(ComponentRegistry& registry) {
  registerComponents(registry);
  registry.addAlias("taskExecutor", "applicationTaskExecutor");
}

void TalvessaApplication::registerComponents(ComponentRegistry& registry) {
  registry.add<TalvessaApplication>(
      "TalvessaApplication", [](ComponentRegistry&) { return std::make_shared<TalvessaApplication>(); });
  registry.add<controller::BridgeController, http::RouteSource>("bridgeController", [](ComponentRegistry& r) {
    auto bridge = std::make_shared<controller::BridgeController>();
    bridge->forwardService = r.get<service::RDFinderService>();
    return bridge;
  });
  registry.add<config::CorsAndPnaFilter, http::Filter>("corsAndPnaFilter", [](ComponentRegistry& r) {
    return std::make_shared<config::CorsAndPnaFilter>(r.get<http::AllowedOrigins>());
  });
  registry.add<config::WebConfig, http::WebConfigurer>("webConfig", [](ComponentRegistry& r) {
    return std::make_shared<config::WebConfig>(r.get<http::AllowedOrigins>());
  });
  registry.add<controller::MyWebController, http::RouteSource>(
      "myWebController", [](ComponentRegistry&) { return std::make_shared<controller::MyWebController>(); });
  registry.add<service::impl::RDFinderServiceImpl, service::RDFinderService>(
      "RDFinderServiceImpl", [](ComponentRegistry& r) {
        auto finder = std::make_shared<service::impl::RDFinderServiceImpl>();
        finder->setRdUnsecureBaseURL(
            r.setting("rdUnsecureBaseURL", "${bridge.rd-service.base-url.unsecure}"));
        finder->setInitialPortNumber(r.intSetting("initialPortNumber", "${bridge.rd-service.initialport}"));
        finder->setMaxPortNumber(r.intSetting("maxPortNumber", "${bridge.rd-service.maxport}"));
        finder->setRdSecureBaseURL(r.setting("rdSecureBaseURL", "${bridge.rd-service.base-url.secure}"));
        finder->setMaxIteration(r.intSetting("maxIteration", "${bridge.rd-service.maxiteration}"));
        return finder;
      });
  registry.add<websocket::RDWebSocketServer>("RDWebSocketServer", [](ComponentRegistry& r) {
    auto server = std::make_shared<websocket::RDWebSocketServer>();
    server->rdService = r.get<service::RDFinderService>();
    server->allowedOrigins = r.get<http::AllowedOrigins>();
    return server;
  });
  // Platform rows after the service's own components. The one allowed-origin list, read once, serves the
  // cross-origin filter, the route-level check and the WebSocket handshake, so all admit the same origins.
  registry.add<http::AllowedOrigins>("allowedOrigins", [](ComponentRegistry& r) {
    return std::make_shared<http::AllowedOrigins>(r.listSetting("allowedOrigins", "bridge.allowed-origins"));
  });
}

}  // namespace quorvane::app
