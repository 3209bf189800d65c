// The console log line layout, apart from clocks, processes and threads so that it can be checked exactly.
#pragma once

#include "platform/log/Level.hpp"

#include <chrono>
#include <string>
#include <string_view>

namespace quorvane::platform::log {

struct LogRecord {
  std::chrono::system_clock::time_point time;
  int utcOffsetSeconds;  // of the local zone at `time`, east of UTC positive
  Level level;
  long pid;
  std::string applicationName;
  std::string threadName;
  std::string loggerName;
  std::string message;
  std::string causeChain;  // whole lines, each already ending with the line break
};

// One whole line, its line break included, followed by the cause chain:
// "<time> <LEVEL> <pid> --- [<app>] [<thread>] <logger> : <message>".
std::string formatLine(const LogRecord& record);

// `name` with its leading dot-separated segments cut to their first letter, left to right, until it fits
// `width`; the last segment stays whole, so the result may still be longer.
std::string abbreviateLoggerName(std::string_view name, size_t width);

// `time` in the local zone `utcOffsetSeconds` east of UTC as "yyyy-MM-ddTHH:mm:ss.SSS" and the offset as
// "+05:30", "-08:00" or "Z".
std::string formatTimestamp(std::chrono::system_clock::time_point time, int utcOffsetSeconds);

}  // namespace quorvane::platform::log
