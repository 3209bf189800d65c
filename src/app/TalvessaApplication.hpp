// The application class: the entry point `main`, the start-up initializer and the component registrations.
#pragma once

#include "platform/core/ComponentRegistry.hpp"
#include "platform/settings/CommandLine.hpp"

#include <memory>
#include <string>
#include <vector>

namespace quorvane::app {

class TalvessaApplication {
 public:
  // The process entry: takes the "-D" options off the command line, names the thread, calls `main` and
  // turns a start-up failure into status 1. While serving it never returns; the process ends through the
  // shutdown on a signal.
  static int launch(int argc, char** argv);

  // Starts the application core with `args` and the "-D" options `properties`, and returns once the
  // listeners are open; throws when start-up fails (after the failure has been reported).
  static std::shared_ptr<platform::core::ComponentRegistry> main(
      std::vector<std::string> args, platform::settings::SystemProperties properties);

  // The start-up initializer: the registrations, then the alias of the general task pool.
  static void initialize(platform::core::ComponentRegistry& registry);

  // Adds the service's components in their fixed order.
  static void registerComponents(platform::core::ComponentRegistry& registry);
};

}  // namespace quorvane::app
