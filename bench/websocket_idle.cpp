// WebSocket listener at rest: 10,000 connections opened and left idle, then the service's resident memory
// and the processor time it uses over 10 s of quiet.
#include "support/BridgeProcess.hpp"
#include "support/FreeLoopbackPort.hpp"
#include "support/ProcessMemory.hpp"
#include "support/RawSocket.hpp"
#include "support/Summary.hpp"

#include <csignal>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace quorvane::bench;
namespace support = quorvane::testsupport;

constexpr int kConnections = 10'000;
constexpr auto kQuiet = std::chrono::seconds(10);
constexpr long kGoalResidentKb = 100 * 1024;
const char* const kMemoryMeasure = "10,000 idle WebSocket connections: resident";
const char* const kMemoryGoal = "< 100 MB";
const char* const kCpuMeasure = "10,000 idle WebSocket connections: CPU over 10 s";
const char* const kCpuGoal = "0 ms";
constexpr const char* kOpening =
    "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
    "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";

// Each side of 10,000 connections needs as many descriptors; the service inherits the raised limit.
void raiseDescriptorLimit() {
  rlimit limit{};
  getrlimit(RLIMIT_NOFILE, &limit);
  limit.rlim_cur = limit.rlim_max;
  setrlimit(RLIMIT_NOFILE, &limit);
  if (limit.rlim_cur < kConnections + 100) throw std::runtime_error("too few file descriptors allowed");
}

// User and system time of the process so far, in milliseconds.
long processorMilliseconds(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string field;
  long user = 0;
  long system = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14) user = std::stol(field);
    if (i == 15) system = std::stol(field);
  }
  return (user + system) * 1000 / sysconf(_SC_CLK_TCK);
}

std::vector<support::RawSocket> openIdleConnections(std::uint16_t port) {
  std::vector<support::RawSocket> connections;
  connections.reserve(kConnections);
  for (int i = 0; i < kConnections; ++i) {
    std::optional<support::RawSocket> socket = support::RawSocket::connect("127.0.0.1", port);
    for (int attempt = 0; !socket && attempt < 100; ++attempt) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      socket = support::RawSocket::connect("127.0.0.1", port);
    }
    if (!socket) throw std::runtime_error("connection " + std::to_string(i) + " was refused");
    socket->send(kOpening);
    if (!socket->readUntil("\r\n\r\n", std::chrono::seconds(10)).starts_with("HTTP/1.1 101 ")) {
      throw std::runtime_error("connection " + std::to_string(i) + " did not open");
    }
    connections.push_back(std::move(*socket));
  }
  return connections;
}

void measure(pid_t pid, std::uint16_t port) {
  const std::vector<support::RawSocket> connections = openIdleConnections(port);
  const long before = processorMilliseconds(pid);
  std::this_thread::sleep_for(kQuiet);
  const long used = processorMilliseconds(pid) - before;
  const std::optional<ProcessMemory> memory = memoryOf(pid);
  if (!memory) throw std::runtime_error("the service's memory cannot be read");
  std::cout << connections.size() << " connections open: resident " << memory->residentKb / 1024.0
            << " MB, processor time over " << kQuiet.count() << " s: " << used << " ms\n";
  printSummary({kMemoryMeasure, withUnit(memory->residentKb / 1024.0, 1, "MB"), "-", "-", kMemoryGoal,
                verdictOf(memory->residentKb < kGoalResidentKb), "the whole process, HTTP side included"});
  printSummary({kCpuMeasure, std::to_string(used) + " ms", "-", "-", kCpuGoal, verdictOf(used == 0),
                "user and system time in clock ticks"});
}

}  // namespace

int main() {
  try {
    raiseDescriptorLimit();
  } catch (const std::exception& failure) {
    printNotRun(kMemoryMeasure, kMemoryGoal, failure.what());
    printNotRun(kCpuMeasure, kCpuGoal, failure.what());
    return 0;
  }
  support::BridgeProcess bridge({.args = {"--server.port=" + std::to_string(support::freeLoopbackPort())}});
  if (!bridge.started()) {
    printNotRun(kMemoryMeasure, kMemoryGoal, "the service did not start");
    printNotRun(kCpuMeasure, kCpuGoal, "the service did not start");
    return 1;
  }
  try {
    measure(bridge.process().pid(), bridge.webSocketPort());
  } catch (const std::exception& failure) {
    printNotRun(kMemoryMeasure, kMemoryGoal, failure.what());
    printNotRun(kCpuMeasure, kCpuGoal, failure.what());
  }
  bridge.stop(SIGTERM);
}
