// Each reading opens its /proc file anew: the values change all the time, and meters are read seldom.
#include "platform/management/ProcessReadings.hpp"

#include <filesystem>
#include <fstream>
#include <sched.h>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

namespace quorvane::platform::management {
namespace {

// The number after `key` on the line of /proc/self/status that begins with it ("VmRSS:", "Threads:").
std::optional<std::uint64_t> statusField(const std::string& key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (!line.starts_with(key)) continue;
    std::istringstream fields(line.substr(key.size()));
    std::uint64_t value = 0;
    if (fields >> value) return value;
    return std::nullopt;
  }
  return std::nullopt;
}

double seconds(const timeval& time) { return static_cast<double>(time.tv_sec) + time.tv_usec / 1e6; }

}  // namespace

unsigned availableProcessors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) return static_cast<unsigned>(CPU_COUNT(&set));
  const long online = sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? static_cast<unsigned>(online) : 1;
}

double processCpuSeconds() {
  rusage usage{};
  if (getrusage(RUSAGE_SELF, &usage) != 0) return 0;
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The first line of /proc/stat: "cpu  user nice system idle iowait irq softirq steal guest guest_nice";
// idle and iowait are the time not busy, and guest time is already inside user and nice.
std::optional<CpuTimes> systemCpuTimes() {
  std::ifstream stat("/proc/stat");
  std::string label;
  if (!(stat >> label) || label != "cpu") return std::nullopt;
  CpuTimes times;
  for (int field = 0; field < 8; ++field) {
    std::uint64_t value = 0;
    if (!(stat >> value)) return std::nullopt;
    times.total += value;
    if (field != 3 && field != 4) times.busy += value;
  }
  return times;
}

std::optional<std::uint64_t> residentMemoryBytes() {
  const std::optional<std::uint64_t> kilobytes = statusField("VmRSS:");
  if (!kilobytes) return std::nullopt;
  return *kilobytes * 1024;
}

std::optional<std::uint64_t> threadCount() { return statusField("Threads:"); }

std::optional<std::uint64_t> openFileCount() {
  std::error_code ec;
  std::uint64_t count = 0;
  for (std::filesystem::directory_iterator entry("/proc/self/fd", ec), end; !ec && entry != end;
       entry.increment(ec)) {
    ++count;
  }
  if (ec || count == 0) return std::nullopt;
  // The listing itself holds one descriptor open.
  return count - 1;
}

std::optional<std::uint64_t> maxFileCount() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return std::nullopt;
  return static_cast<std::uint64_t>(limit.rlim_cur);
}

}  // namespace quorvane::platform::management
