// The entry point and the registration of the service's components.
#include "app/TalvessaApplication.hpp"

#include "platform/core/Application.hpp"
#include "platform/core/ShutdownSignals.hpp"
#include "platform/core/StartupFailure.hpp"
#include "platform/log/ThreadName.hpp"
#include "platform/settings/CommandLine.hpp"

#include <unistd.h>

namespace quorvane::app {
namespace {

using platform::core::ComponentRegistry;

// The "-D" options, taken off the command line before `main` runs, as the process's own properties.
platform::settings::SystemProperties& systemProperties() {
  static platform::settings::SystemProperties properties;
  return properties;
}

[[noreturn]] void serveUntilSignalled() {
  for (;;) pause();
}

}  // namespace

int TalvessaApplication::launch(int argc, char** argv) {
  platform::log::setThreadName("main");
  platform::core::blockShutdownSignals();
  auto [args, properties] =
      platform::settings::takeSystemProperties(std::vector<std::string>(argv + 1, argv + argc));
  systemProperties() = std::move(properties);
  try {
    main(std::move(args));
  } catch (const platform::core::StartupFailure&) {
    return 1;
  }
  serveUntilSignalled();
}

std::shared_ptr<ComponentRegistry> TalvessaApplication::main(std::vector<std::string> args) {
  const platform::core::ApplicationDefinition definition{
      "TalvessaApplication", "quorvane.app.TalvessaApplication", &TalvessaApplication::initialize};
  return platform::core::run(definition, std::move(args), systemProperties());
}

void TalvessaApplication::initialize(ComponentRegistry& registry) {
  registerComponents(registry);
  registry.addAlias("taskExecutor", "applicationTaskExecutor");
}

void TalvessaApplication::registerComponents(ComponentRegistry& registry) {
  registry.add<TalvessaApplication>(
      "TalvessaApplication", [](ComponentRegistry&) { return std::make_shared<TalvessaApplication>(); });
}

}  // namespace quorvane::app
