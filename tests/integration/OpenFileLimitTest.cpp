// The program started under a desktop's default soft limit of 1024 open files still holds the full 8192
// HTTP connections, and says so once when the hard limit is too low for that.
#include "support/BridgeProcess.hpp"
#include "support/FreeLoopbackPort.hpp"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>
#include <vector>

namespace quorvane::testsupport {
namespace {

constexpr long kDesktopSoftLimit = 1024;
constexpr std::size_t kConnections = 8192;

// A blocking loopback connection whose reads give up after a while, so a server that never answers fails
// the test instead of hanging it.
class HeldConnection {
 public:
  explicit HeldConnection(std::uint16_t port) : fd_(socket(AF_INET, SOCK_STREAM, 0)) {
    if (fd_ < 0) return;
    const timeval wait{.tv_sec = 10, .tv_usec = 0};
    setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    // Bounds the connect too: a server that stopped accepting leaves peers beyond the backlog unanswered.
    setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
    // Binding first takes a local port at once; left to connect, the search for one slows to milliseconds
    // per connection once the machine holds many closed connections in TIME_WAIT. A source address of its
    // own, with address reuse, keeps these ports from ever blocking a listener that binds 127.0.0.1.
    const int reuse = 1;
    setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK + 1);
    if (bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) return;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    connected_ = connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  }
  ~HeldConnection() {
    if (fd_ >= 0) close(fd_);
  }
  HeldConnection(const HeldConnection&) = delete;
  HeldConnection& operator=(const HeldConnection&) = delete;

  bool connected() const { return connected_; }

  void send(const std::string& bytes) const { ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL); }

  // Reads until the answer's end; the health answer's body "OK" ends it.
  std::string answer() const {
    std::string received;
    char chunk[1024];
    while (received.find("\r\n\r\nOK") == std::string::npos) {
      const ssize_t got = recv(fd_, chunk, sizeof chunk, 0);
      if (got <= 0) break;
      received.append(chunk, static_cast<std::size_t>(got));
    }
    return received;
  }

 private:
  int fd_;
  bool connected_ = false;
};

const std::string kHealthRequest = "GET /bridge/health HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";

// This process needs a descriptor for each connection it holds, beyond its own; false when it cannot.
bool allowThisProcess(std::size_t descriptors) {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_max < descriptors) return false;
  if (limit.rlim_cur >= descriptors) return true;
  limit.rlim_cur = descriptors;
  return setrlimit(RLIMIT_NOFILE, &limit) == 0;
}

TEST(OpenFileLimit, UnderASoftLimitOf1024TheProgramHolds8192Connections) {
  if (!allowThisProcess(kConnections + 512)) GTEST_SKIP() << "this process may not hold 8192 connections";
  const std::uint16_t port = freeLoopbackPort();
  BridgeProcess bridge(
      {.args = {"--server.port=" + std::to_string(port)}, .softOpenFileLimit = kDesktopSoftLimit});
  ASSERT_TRUE(bridge.started()) << bridge.output();
  std::vector<std::unique_ptr<HeldConnection>> connections;
  for (std::size_t i = 0; i < kConnections; ++i) {
    connections.push_back(std::make_unique<HeldConnection>(port));
    ASSERT_TRUE(connections.back()->connected()) << "connection " << i;
  }
  // All of them open at once, each answered: every one was accepted, none waits in the backlog.
  for (const auto& connection : connections) connection->send(kHealthRequest);
  for (std::size_t i = 0; i < kConnections; ++i) {
    ASSERT_TRUE(connections[i]->answer().starts_with("HTTP/1.1 200")) << "connection " << i;
  }
  EXPECT_EQ(bridge.output().find("Accepting a connection failed"), std::string::npos) << bridge.output();
  EXPECT_EQ(bridge.output().find("open-file limit"), std::string::npos) << bridge.output();
}

TEST(OpenFileLimit, AHardLimitBelowTheNeedIsReportedOnceAndTheProgramServesOn) {
  const std::uint16_t port = freeLoopbackPort();
  BridgeProcess bridge({.args = {"--server.port=" + std::to_string(port)},
                        .softOpenFileLimit = kDesktopSoftLimit,
                        .hardOpenFileLimit = 2048});
  ASSERT_TRUE(bridge.started()) << bridge.output();
  const std::vector<std::string> warnings = linesWith(bridge.output(), "open-file limit");
  ASSERT_EQ(warnings.size(), 1u) << bridge.output();
  EXPECT_NE(warnings[0].find(" WARN "), std::string::npos) << warnings[0];
  EXPECT_NE(warnings[0].find("2048"), std::string::npos) << warnings[0];
  EXPECT_NE(warnings[0].find("17408"), std::string::npos) << warnings[0];
  HeldConnection connection(port);
  ASSERT_TRUE(connection.connected());
  connection.send(kHealthRequest);
  EXPECT_TRUE(connection.answer().starts_with("HTTP/1.1 200"));
}

}  // namespace
}  // namespace quorvane::testsupport
