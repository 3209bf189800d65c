// Fills a log record from the running process and writes its line to the console.
#include "platform/log/Logger.hpp"

#include "platform/log/CauseChain.hpp"
#include "platform/log/EventCounts.hpp"
#include "platform/log/LineLayout.hpp"
#include "platform/log/LogSetup.hpp"
#include "platform/log/ThreadName.hpp"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <unistd.h>

namespace quorvane::platform::log {
namespace {

// Asked for each line, since the offset changes with daylight saving time.
int localUtcOffsetSeconds(std::chrono::system_clock::time_point time) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
  std::tm local{};
  if (localtime_r(&seconds, &local) == nullptr) return 0;
  return static_cast<int>(local.tm_gmtoff);
}

// The stream lock keeps other threads' lines, and other writers of standard output, out of this one.
void writeToConsole(const std::string& line) {
  flockfile(stdout);
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fflush(stdout);
  funlockfile(stdout);
}

}  // namespace

Logger::Logger(std::string name) : name_(std::move(name)) {}

bool Logger::enabled(Level level) const { return level != Level::Off && level >= levelFor(name_); }

void Logger::info(std::string_view message) const { log(Level::Info, message); }

void Logger::warn(std::string_view message) const { log(Level::Warn, message); }

void Logger::error(std::string_view message) const { log(Level::Error, message); }

void Logger::error(std::string_view message, std::exception_ptr cause) const {
  log(Level::Error, message, std::move(cause));
}

void Logger::log(Level level, std::string_view message, std::exception_ptr cause) const {
  if (!enabled(level)) return;
  countEvent(level);
  const auto now = std::chrono::system_clock::now();
  const LogRecord record{now,
                         localUtcOffsetSeconds(now),
                         level,
                         static_cast<long>(::getpid()),
                         applicationName(),
                         threadName(),
                         name_,
                         std::string(message),
                         describeFailure(std::move(cause))};
  writeToConsole(formatLine(record));
}

}  // namespace quorvane::platform::log
