// Start-up: the time from spawning the service to its HTTP port accepting a connection, and its resident
// memory once started, beside a program that only binds and listens on the same kind of port.
#include "support/FreeLoopbackPort.hpp"
#include "support/LoopbackConnect.hpp"
#include "support/ProcessMemory.hpp"
#include "support/ProcessRunner.hpp"
#include "support/Summary.hpp"
#include "support/TempDirectory.hpp"
#include "support/Timing.hpp"

#include <algorithm>
#include <csignal>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace quorvane::bench;
namespace support = quorvane::testsupport;

constexpr int kRuns = 30;
constexpr auto kStartLimit = std::chrono::seconds(5);
// Long enough for the WebSocket listener, which opens after the HTTP one, to be up as well.
constexpr auto kSettle = std::chrono::milliseconds(100);
constexpr auto kStopLimit = std::chrono::seconds(10);
constexpr double kGoalRatio = 3;
constexpr double kGoalMegabytes = 8;

const std::string kFloorProgram = std::string(TALVESSA_BENCH_FLOOR_DIR) + "/floor_bind";

struct StartRun {
  double milliseconds = 0;
  ProcessMemory memory;
};

struct Runs {
  std::vector<double> milliseconds;
  std::vector<double> residentMegabytes;
  double peakMegabytes = 0;
};

double megabytes(long kilobytes) { return static_cast<double>(kilobytes) * 1024 / 1e6; }

// Every run in a new empty working directory on a new free port, ended by SIGTERM to its pid.
std::optional<StartRun> startOnce(const std::string& program) {
  TempDirectory directory("talvessa-bench-start");
  const std::uint16_t port = support::freeLoopbackPort();
  const auto start = Clock::now();
  support::ProcessRunner process({.program = program,
                                  .args = {"--server.port=" + std::to_string(port)},
                                  .workingDirectory = directory.path().string()});
  const bool accepting = waitUntilAccepting(port, kStartLimit);
  const double milliseconds = millisecondsSince(start);
  std::this_thread::sleep_for(kSettle);
  const std::optional<ProcessMemory> memory = memoryOf(process.pid());
  process.signal(SIGTERM);
  process.waitForExit(kStopLimit);
  if (!accepting || !memory) return std::nullopt;
  return StartRun{milliseconds, *memory};
}

bool record(Runs& runs, const std::string& program) {
  const std::optional<StartRun> run = startOnce(program);
  if (!run) return false;
  runs.milliseconds.push_back(run->milliseconds);
  runs.residentMegabytes.push_back(megabytes(run->memory.residentKb));
  runs.peakMegabytes = std::max(runs.peakMegabytes, megabytes(run->memory.peakResidentKb));
  return true;
}

void report(const Runs& service, const Runs& floor) {
  const double serviceMs = median(service.milliseconds);
  const double floorMs = median(floor.milliseconds);
  const double startRatio = serviceMs / floorMs;
  std::cout << "start-up, median of " << kRuns << ": talvessa " << serviceMs << " ms, floor " << floorMs
            << " ms\n";
  printSummary({"start-up until the port accepts", withUnit(serviceMs, 2, "ms"), withUnit(floorMs, 2, "ms"),
                ratioText(startRatio), "<= 3x floor", verdictOf(startRatio <= kGoalRatio)});
  const double resident = median(service.residentMegabytes);
  const double floorResident = median(floor.residentMegabytes);
  printSummary({"resident set after start (VmRSS)", withUnit(resident, 1, "MB"),
                withUnit(floorResident, 1, "MB"), ratioText(resident / floorResident), "< 8 MB",
                verdictOf(resident < kGoalMegabytes)});
  printSummary({"peak resident set (VmHWM)", withUnit(service.peakMegabytes, 1, "MB"),
                withUnit(floor.peakMegabytes, 1, "MB"),
                ratioText(service.peakMegabytes / floor.peakMegabytes), "< 8 MB",
                verdictOf(service.peakMegabytes < kGoalMegabytes)});
}

}  // namespace

int main() {
  Runs service;
  Runs floor;
  for (int run = 0; run < kRuns; ++run) {
    // Alternating which goes first keeps a warm cache or a busy moment from favouring one side.
    const bool serviceFirst = run % 2 == 0;
    const bool ok = serviceFirst ? record(service, TALVESSA_BINARY) && record(floor, kFloorProgram)
                                 : record(floor, kFloorProgram) && record(service, TALVESSA_BINARY);
    if (ok) continue;
    printNotRun("start-up until the port accepts", "<= 3x floor",
                "a program did not accept connections within 5 s");
    return 1;
  }
  report(service, floor);
}
