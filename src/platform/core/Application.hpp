// The application core: the start-up road from the command line to an open HTTP listener, its failure
// reports, and the orderly shutdown on an interrupt or termination request.
#pragma once

#include "platform/core/ComponentRegistry.hpp"
#include "platform/settings/CommandLine.hpp"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace quorvane::platform::core {

struct ApplicationDefinition {
  // The application class's short name, shown in the starting and started lines.
  std::string className;
  // The logger of those lines.
  std::string loggerName;
  // The start-up initializer: given the registry once the settings and logging are set up, before any
  // component is created.
  std::function<void(ComponentRegistry&)> initialize;
};

// Runs the start-up road and returns the registry once the HTTP listener is open. The registry owns the HTTP
// server; the caller keeps it while the service runs, and a shutdown signal closes it, which stops the
// server. A failure is reported on the console first and then thrown as StartupFailure; the process should
// end with status 1. `systemProperties` are the "-D" options taken off the command line.
std::shared_ptr<ComponentRegistry> run(const ApplicationDefinition& definition, std::vector<std::string> args,
                                       settings::SystemProperties systemProperties);

}  // namespace quorvane::platform::core
