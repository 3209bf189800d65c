// The one logging setup of the process, written at start-up and only read afterwards.
#include "platform/log/LogSetup.hpp"

namespace quorvane::platform::log {
namespace {

constexpr std::string_view kRoot = "root";

struct ActiveSetup {
  std::string applicationName;
  Level root = Level::Info;
  std::vector<std::pair<std::string, Level>> namespaces;
};

// A function-local object, so loggers used while other files' statics are built still find it.
ActiveSetup& active() {
  static ActiveSetup setup;
  return setup;
}

bool holds(std::string_view nameSpace, std::string_view loggerName) {
  if (!loggerName.starts_with(nameSpace)) return false;
  return loggerName.size() == nameSpace.size() || loggerName[nameSpace.size()] == '.';
}

}  // namespace

void configure(const LogSetup& setup) {
  ActiveSetup next{setup.applicationName, Level::Info, {}};
  for (const auto& [nameSpace, level] : setup.levels) {
    if (nameSpace == kRoot) {
      next.root = level;
    } else {
      next.namespaces.emplace_back(nameSpace, level);
    }
  }
  active() = std::move(next);
}

const std::string& applicationName() { return active().applicationName; }

Level levelFor(std::string_view loggerName) {
  Level level = active().root;
  size_t matched = 0;
  for (const auto& [nameSpace, namespaceLevel] : active().namespaces) {
    if (!holds(nameSpace, loggerName) || nameSpace.size() < matched) continue;
    level = namespaceLevel;
    matched = nameSpace.size();
  }
  return level;
}

}  // namespace quorvane::platform::log
