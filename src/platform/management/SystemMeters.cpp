// Each meter reads the operating system when it is read; a reading the system refuses shows as not a number.
#include "platform/management/SystemMeters.hpp"

#include "platform/log/EventCounts.hpp"
#include "platform/management/CpuUsage.hpp"
#include "platform/management/ProcessReadings.hpp"

#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <system_error>

namespace quorvane::platform::management {
namespace {

using Kind = FunctionMeter::Kind;
using SystemClock = std::chrono::system_clock;

constexpr double kNotANumber = std::numeric_limits<double>::quiet_NaN();

double orNotANumber(std::optional<std::uint64_t> value) {
  return value ? static_cast<double>(*value) : kNotANumber;
}

double secondsSinceEpoch(SystemClock::time_point time) {
  return std::chrono::duration<double>(time.time_since_epoch()).count();
}

void bindProcessMeters(MeterRegistry& registry, SystemClock::time_point processStart) {
  registry.add(
      {"process.uptime", {}, "The time since the process started", "seconds", Kind::Gauge, [processStart] {
         return std::chrono::duration<double>(SystemClock::now() - processStart).count();
       }});
  registry.add({"process.start.time",
                {},
                "The time the process started, in seconds since the Unix epoch",
                "seconds",
                Kind::Gauge,
                [processStart] { return secondsSinceEpoch(processStart); }});
  registry.add(
      {"process.memory.resident", {}, "The physical memory the process occupies", "bytes", Kind::Gauge, [] {
         return orNotANumber(residentMemoryBytes());
       }});
  registry.add({"process.threads", {}, "The threads of the process", "threads", Kind::Gauge, [] {
                  return orNotANumber(threadCount());
                }});
  registry.add(
      {"process.files.open", {}, "The open file descriptors of the process", "files", Kind::Gauge, [] {
         return orNotANumber(openFileCount());
       }});
  registry.add(
      {"process.files.max", {}, "The most file descriptors the process may open", "files", Kind::Gauge, [] {
         return orNotANumber(maxFileCount());
       }});
}

void bindProcessorMeters(MeterRegistry& registry) {
  const auto usage = std::make_shared<CpuUsage>();
  registry.add({"system.cpu.count", {}, "The processors available to the process", "", Kind::Gauge, [] {
                  return static_cast<double>(availableProcessors());
                }});
  registry.add({"system.cpu.usage",
                {},
                "The recent processor load of the whole machine, from 0 to 1",
                "",
                Kind::Gauge,
                [usage] { return usage->system(); }});
  registry.add({"process.cpu.usage",
                {},
                "The recent processor load of the process, from 0 to 1",
                "",
                Kind::Gauge,
                [usage] { return usage->process(); }});
}

void bindDiskMeters(MeterRegistry& registry, const std::filesystem::path& directory) {
  const Tags tags = {{"path", directory.string()}};
  registry.add({"disk.free", tags, "The space the process may still use on the disk of the path", "bytes",
                Kind::Gauge, [directory] {
                  std::error_code ec;
                  const std::filesystem::space_info space = std::filesystem::space(directory, ec);
                  return ec ? kNotANumber : static_cast<double>(space.available);
                }});
  registry.add({"disk.total", tags, "The size of the disk of the path", "bytes", Kind::Gauge, [directory] {
                  std::error_code ec;
                  const std::filesystem::space_info space = std::filesystem::space(directory, ec);
                  return ec ? kNotANumber : static_cast<double>(space.capacity);
                }});
}

void bindLogMeters(MeterRegistry& registry) {
  using log::Level;
  for (const auto& [level, name] :
       {std::pair{Level::Trace, "trace"}, std::pair{Level::Debug, "debug"}, std::pair{Level::Info, "info"},
        std::pair{Level::Warn, "warn"}, std::pair{Level::Error, "error"}}) {
    registry.add({"log.events",
                  {{"level", name}},
                  "The log lines written at the level",
                  "events",
                  Kind::Counter,
                  [level = level] { return static_cast<double>(log::eventCount(level)); }});
  }
}

}  // namespace

void bindSystemMeters(MeterRegistry& registry, SystemClock::time_point processStart,
                      const std::filesystem::path& workingDirectory) {
  bindProcessMeters(registry, processStart);
  bindProcessorMeters(registry);
  bindDiskMeters(registry, workingDirectory);
  bindLogMeters(registry);
}

}  // namespace quorvane::platform::management
