// What the settings decide about console logging: the application name on every line and the levels.
#pragma once

#include "platform/log/Level.hpp"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quorvane::platform::log {

struct LogSetup {
  std::string applicationName;
  // A logger namespace (dotted prefix of logger names) or "root", and its level; a later entry for the
  // same namespace wins.
  std::vector<std::pair<std::string, Level>> levels;
};

// Replaces the setup in force. Called once at start-up, before any other thread exists, so that readers
// need no lock; until then lines carry no application name and the root level is INFO.
void configure(const LogSetup& setup);

// The application name of the setup in force.
const std::string& applicationName();

// The level for `loggerName`: that of the longest configured namespace holding it, else the root's.
Level levelFor(std::string_view loggerName);

}  // namespace quorvane::platform::log
