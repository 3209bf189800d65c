// The process start time is field 22 of /proc/self/stat, in clock ticks since boot; the kernel counts it on
// the boot-time clock, so CLOCK_BOOTTIME gives the matching now.
#include "platform/core/StartupTiming.hpp"

#include <algorithm>
#include <ctime>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <unistd.h>

namespace quorvane::platform::core {
namespace {

using std::chrono::milliseconds;

// Read while the statics are initialised, in case /proc cannot be read.
const std::chrono::steady_clock::time_point staticsAt = std::chrono::steady_clock::now();

std::chrono::nanoseconds sinceBoot() {
  timespec now{};
  clock_gettime(CLOCK_BOOTTIME, &now);
  return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

// The command name in field 2 is in parentheses and may itself hold blanks and parentheses, so the fields
// are counted from the last closing one.
std::optional<milliseconds> startSinceBoot() {
  std::ifstream file("/proc/self/stat");
  const std::string stat((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  const std::size_t close = stat.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  std::istringstream fields(stat.substr(close + 1));
  std::string field;
  for (int number = 3; number < 22; ++number) fields >> field;
  unsigned long long ticks = 0;
  const long perSecond = sysconf(_SC_CLK_TCK);
  if (!(fields >> ticks) || perSecond <= 0) return std::nullopt;
  return milliseconds(ticks * 1000 / perSecond);
}

}  // namespace

milliseconds processRunningFor() {
  if (const std::optional<milliseconds> start = startSinceBoot()) {
    return std::max(milliseconds(0), std::chrono::duration_cast<milliseconds>(sinceBoot()) - *start);
  }
  return std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() - staticsAt);
}

std::string formatSeconds(milliseconds elapsed) {
  const long long ms = elapsed.count();
  std::string text = std::to_string(ms / 1000) + ".";
  std::string fraction = std::to_string(1000 + ms % 1000).substr(1);
  while (fraction.size() > 1 && fraction.back() == '0') fraction.pop_back();
  return text + fraction;
}

}  // namespace quorvane::platform::core
