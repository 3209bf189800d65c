// A start-up failure that has already been reported on the console; the process ends with status 1.
#pragma once

#include <stdexcept>

namespace quorvane::platform::core {

class StartupFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace quorvane::platform::core
