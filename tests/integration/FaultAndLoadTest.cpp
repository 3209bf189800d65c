// The running program under many captures at once and under RD services that send the largest replies its
// bounds admit: every capture is answered, threads and memory come back, and memory stays under its ceiling.
#include "WebBridge.hpp"
#include "platform/client/ReplyReader.hpp"
#include "support/FreeLoopbackPort.hpp"
#include "support/RawSocket.hpp"
#include "support/RdDocuments.hpp"
#include "support/RdSimulator.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace quorvane::testsupport {
namespace {

using namespace std::chrono_literals;

constexpr std::size_t kConcurrent = 200;
constexpr std::size_t kCapturesPerRound = 1000;
// What the program may hold resident while hostile RD services send their largest replies at once.
constexpr long kMemoryCeilingKilobytes = 128 * 1024;
// A sanitizer's shadow memory and quarantine make the resident figures of its builds say nothing about the
// program's own; those builds check everything else.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kMemoryIsMeasured = false;
#else
constexpr bool kMemoryIsMeasured = true;
#endif
constexpr const char* kPidOptions = "<PidOptions ver=\"1.0\"><Opts env=\"P\"/></PidOptions>";

// A number field of /proc/<pid>/status ("Threads", "VmRSS", "VmHWM"), in its own unit.
long statusField(pid_t pid, const std::string& name) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with(name + ":")) return std::stol(line.substr(name.size() + 1));
  }
  ADD_FAILURE() << "no " << name << " for process " << pid;
  return -1;
}

// Sends `count` captures, `concurrent` at a time, and counts the answers by status (0: no answer).
std::map<int, std::size_t> captureAll(std::uint16_t port, std::size_t count, std::size_t concurrent,
                                      const std::string& pidOptions = kPidOptions) {
  std::mutex mutex;
  std::map<int, std::size_t> statuses;
  std::vector<std::thread> senders;
  for (std::size_t sender = 0; sender < concurrent; ++sender) {
    senders.emplace_back([&, share = count / concurrent + (sender < count % concurrent ? 1 : 0)] {
      for (std::size_t i = 0; i < share; ++i) {
        int status = 0;
        try {
          status = exchange(port, {.method = "POST", .target = "/bridge/capture", .body = pidOptions}).status;
        } catch (const std::exception&) {
        }
        std::lock_guard lock(mutex);
        ++statuses[status];
      }
    });
  }
  for (std::thread& sender : senders) sender.join();
  return statuses;
}

// Sends `count` captures at once and reads no more of each answer than its status line, so that the program
// holds the rest of every answer it has made; the connections stay open as long as the result lives.
std::vector<RawSocket> captureUnread(std::uint16_t port, std::size_t count) {
  const std::string request = "POST /bridge/capture HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " +
                              std::to_string(std::string_view(kPidOptions).size()) + "\r\n\r\n" + kPidOptions;
  std::vector<RawSocket> sockets;
  for (std::size_t i = 0; i < count; ++i) {
    std::optional<RawSocket> socket = RawSocket::connect("127.0.0.1", port);
    if (!socket) {
      ADD_FAILURE() << "connection " << i << " refused";
      break;
    }
    socket->send(request);
    sockets.push_back(std::move(*socket));
  }
  for (RawSocket& socket : sockets) {
    EXPECT_TRUE(socket.readUntil("HTTP/1.1 ", 30s).starts_with("HTTP/1.1 ")) << "every capture is answered";
  }
  return sockets;
}

// The thread count once it has come down to `idle`, or what it still was after a bounded wait.
long threadsOnceIdle(pid_t pid, long idle) {
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  long threads = statusField(pid, "Threads");
  while (threads > idle && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(100ms);
    threads = statusField(pid, "Threads");
  }
  return threads;
}

// The thread count once the start-up has settled: the WebSocket side starts its threads after the started
// line, so the count is read when it has held still for half a second.
long settledThreads(pid_t pid) {
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  long threads = statusField(pid, "Threads");
  auto stillSince = std::chrono::steady_clock::now();
  while (std::chrono::steady_clock::now() - stillSince < 500ms &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(50ms);
    const long now = statusField(pid, "Threads");
    if (now != threads) stillSince = std::chrono::steady_clock::now();
    threads = now;
  }
  return threads;
}

// The program scanning one RD port, its extra workers retiring after half a second idle.
WebBridge startLoadBridge(std::uint16_t rdPort) {
  WebBridge bridge;
  bridge.port = freeLoopbackPort();
  bridge.process = std::make_unique<BridgeProcess>(
      BridgeOptions{.args = {"--server.port=" + std::to_string(bridge.port),
                             "--bridge.rd-service.initialport=" + std::to_string(rdPort),
                             "--bridge.rd-service.maxport=" + std::to_string(rdPort)},
                    .environment = {{"TALVESSA_TEST_WORKER_IDLE_MS", "500"}}});
  return bridge;
}

TEST(FaultAndLoad, ThousandCapturesTwoHundredAtOnceAreAllAnsweredAndThreadsAndMemoryComeBack) {
  RdSimulator simulator;
  Reply slowCapture = Reply::capture();
  slowCapture.delay = 1s;
  const WebBridge bridge =
      startLoadBridge(simulator.listenHttp(Behaviour::rdService(Reply::discovery(), slowCapture)));
  ASSERT_TRUE(bridge.process->started()) << bridge.process->output();
  const pid_t pid = bridge.process->process().pid();
  const long idleThreads = settledThreads(pid);

  std::vector<long> residentAfterRound;
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE("round " + std::to_string(round + 1));
    const std::map<int, std::size_t> statuses = captureAll(bridge.port, kCapturesPerRound, kConcurrent);
    EXPECT_EQ(statuses, (std::map<int, std::size_t>{{200, kCapturesPerRound}}));
    EXPECT_EQ(threadsOnceIdle(pid, idleThreads), idleThreads);
    residentAfterRound.push_back(statusField(pid, "VmRSS"));
  }
  // The first round grows the pools and the allocator's arenas to what the load needs; later rounds reuse
  // them.
  if (!kMemoryIsMeasured) return;
  EXPECT_LE(residentAfterRound[2], residentAfterRound[1] + residentAfterRound[1] / 10)
      << residentAfterRound[0] << " " << residentAfterRound[1] << " kB before";
}

// A capture reply padded to the reply bound with `padding`.
Reply paddedCapture(char padding, std::chrono::milliseconds delay) {
  Reply reply = Reply::capture();
  reply.body += std::string(platform::client::kMaxReplyBodyBytes - reply.body.size(), padding);
  reply.delay = delay;
  return reply;
}

TEST(FaultAndLoad, LargestAdmittedRepliesFromTwentyConnectionsAtOnceStayUnderTheMemoryCeiling) {
  constexpr std::size_t kHostile = 20;
  // Each invalid byte is three in its valid UTF-8 form.
  const Reply spaces = paddedCapture(' ', 300ms);
  const Reply invalid = paddedCapture('\xFF', 300ms);
  // Pages that send the largest body the server reads, none of it UTF-8, while the RD service makes them
  // wait as a device waiting for a finger does.
  const std::string largestInvalidBody(2 * 1024 * 1024, '\xFF');
  Reply slowCapture = Reply::capture();
  slowCapture.delay = 3s;
  struct Round {
    const char* name;
    Behaviour behaviour;
    std::size_t clients = kHostile;
    std::string pidOptions = kPidOptions;
    // Clients that read no answer leave the program holding it.
    bool readsAnswers = true;
  };
  const Round rounds[] = {
      {"plain", Behaviour::rdService(Reply::discovery(), spaces)},
      {"gzip",
       Behaviour::encoded(BodyCoding::Gzip, "gzip", Behaviour::rdService(Reply::discovery(), spaces))},
      {"invalid UTF-8", Behaviour::rdService(Reply::discovery(), invalid), 200},
      {"invalid UTF-8 to clients that read no answer", Behaviour::rdService(Reply::discovery(), invalid), 150,
       kPidOptions, false},
      {"largest invalid page bodies", Behaviour::rdService(Reply::discovery(), slowCapture), 200,
       largestInvalidBody},
  };
  for (const Round& round : rounds) {
    SCOPED_TRACE(round.name);
    RdSimulator simulator;
    const WebBridge bridge = startWebBridge(simulator.listenHttp(round.behaviour));
    ASSERT_TRUE(bridge.process->started()) << bridge.process->output();
    std::vector<RawSocket> unread;
    if (round.readsAnswers) {
      const std::map<int, std::size_t> statuses =
          captureAll(bridge.port, round.clients, round.clients, round.pidOptions);
      EXPECT_EQ(statuses.count(0), 0u) << "every capture is answered";
      // Captures past what all of them may hold together fail, as their capture's failure result or 503.
      EXPECT_TRUE(statuses.contains(200));
    } else {
      unread = captureUnread(bridge.port, round.clients);
    }
    if (kMemoryIsMeasured) {
      EXPECT_LT(statusField(bridge.process->process().pid(), "VmHWM"), kMemoryCeilingKilobytes);
    }
    EXPECT_EQ(bridge.send({.target = "/bridge/health"}).body, "OK");
  }
}

}  // namespace
}  // namespace quorvane::testsupport
