// A named source of console log lines; cheap to build, so each class may keep its own.
#pragma once

#include "platform/log/Level.hpp"

#include <exception>
#include <string>
#include <string_view>

namespace quorvane::platform::log {

// Writes each line to standard output whole, in one write, and flushes it, so lines of different threads
// never mix and a line is on the console before the call returns.
class Logger {
 public:
  // `name` is dotted, most general segment first; its namespaces select its level.
  explicit Logger(std::string name);

  bool enabled(Level level) const;

  void info(std::string_view message) const;
  void warn(std::string_view message) const;
  void error(std::string_view message) const;
  // The failure and its causes follow the line.
  void error(std::string_view message, std::exception_ptr cause) const;
  void log(Level level, std::string_view message, std::exception_ptr cause = nullptr) const;

 private:
  std::string name_;
};

}  // namespace quorvane::platform::log
