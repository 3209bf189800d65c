// Orderly shutdown of the running program on an interrupt or termination request.
#include "support/Behaviour.hpp"
#include "support/BridgeProcess.hpp"
#include "support/FreeLoopbackPort.hpp"
#include "support/LoopbackHttp.hpp"
#include "support/RdSimulator.hpp"

#include <boost/asio/ip/tcp.hpp>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <future>

namespace quorvane::testsupport {
namespace {

using testing::HasSubstr;
using testing::Not;
using namespace std::chrono_literals;

constexpr const char* kCommencing = "Commencing graceful shutdown. Waiting for active requests to complete";
constexpr const char* kComplete = "Graceful shutdown complete";
constexpr const char* kAborted = "Graceful shutdown aborted with one or more requests still active";

bool accepts(std::uint16_t port) {
  boost::asio::io_context context;
  boost::asio::ip::tcp::socket socket(context);
  boost::system::error_code ec;
  socket.connect({boost::asio::ip::make_address("127.0.0.1"), port}, ec);
  return !ec;
}

// The listener closes right after the shutdown line is written; give that moment a bounded wait.
bool refusesSoon(std::uint16_t port) {
  for (int attempt = 0; attempt < 200; ++attempt) {
    if (!accepts(port)) return true;
    std::this_thread::sleep_for(5ms);
  }
  return false;
}

TEST(Shutdown, EachSignalShutsDownGracefullyWithItsStatus) {
  const std::pair<int, int> cases[] = {{SIGINT, 130}, {SIGTERM, 143}, {SIGHUP, 143}};
  for (const auto& [signal, expected] : cases) {
    BridgeProcess bridge({.args = {"--server.port=0"}});
    ASSERT_TRUE(bridge.started()) << bridge.output();
    const std::optional<ExitStatus> status = bridge.stop(signal);
    ASSERT_TRUE(status) << signal;
    EXPECT_FALSE(status->signalled);
    EXPECT_EQ(status->code, expected) << signal;
    EXPECT_THAT(bridge.output(), HasSubstr(kCommencing));
    EXPECT_THAT(bridge.output(), HasSubstr(kComplete));
  }
}

TEST(Shutdown, SecondSignalDuringShutdownChangesNothing) {
  BridgeProcess bridge(
      {.args = {"--server.port=0"}, .environment = {{"TALVESSA_TEST_GRACE_PERIOD_MS", "2000"}}});
  ASSERT_TRUE(bridge.started()) << bridge.output();
  bridge.process().signal(SIGTERM);
  ASSERT_TRUE(bridge.process().waitForLine(kCommencing, 10s));
  bridge.process().signal(SIGINT);
  const std::optional<ExitStatus> status = bridge.stop(0);
  ASSERT_TRUE(status);
  EXPECT_EQ(status->code, 143);
}

class ShutdownWithCapture : public testing::Test {
 protected:
  // A capture that the RD service answers only after `delay`, started on its own thread.
  std::future<HttpAnswer> startCapture(std::chrono::milliseconds delay,
                                       std::vector<std::pair<std::string, std::string>> env) {
    Reply capture = Reply::capture();
    capture.delay = delay;
    rdPort_ = simulator_.listenHttp(Behaviour::rdService(Reply::discovery(), capture));
    httpPort_ = freeLoopbackPort();
    const std::string rd = std::to_string(rdPort_);
    bridge_ = std::make_unique<BridgeProcess>(
        BridgeOptions{.args = {"--server.port=" + std::to_string(httpPort_),
                               "--bridge.rd-service.initialport=" + rd, "--bridge.rd-service.maxport=" + rd},
                      .environment = std::move(env)});
    std::future<HttpAnswer> answer = std::async(std::launch::async, [port = httpPort_] {
      return exchange(port, {.method = "POST",
                             .target = "/bridge/capture",
                             .headers = {{"Content-Type", "application/xml"}},
                             .body = "<PidOptions/>"});
    });
    return answer;
  }

  bool captureArrived() {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < deadline) {
      for (const RecordedRequest& request : simulator_.requests()) {
        if (request.method == "CAPTURE") return true;
      }
      std::this_thread::sleep_for(10ms);
    }
    return false;
  }

  RdSimulator simulator_;
  std::uint16_t rdPort_ = 0;
  std::uint16_t httpPort_ = 0;
  std::unique_ptr<BridgeProcess> bridge_;
};

TEST_F(ShutdownWithCapture, RequestInFlightFinishesWithinTheGracePeriod) {
  std::future<HttpAnswer> answer = startCapture(1500ms, {});
  ASSERT_TRUE(bridge_->started()) << bridge_->output();
  ASSERT_TRUE(captureArrived());
  bridge_->process().signal(SIGTERM);
  ASSERT_TRUE(bridge_->process().waitForLine(kCommencing, 10s));
  EXPECT_TRUE(refusesSoon(httpPort_)) << "the listener closes at once";
  EXPECT_EQ(answer.wait_for(0s), std::future_status::timeout) << "while the capture is still running";
  EXPECT_EQ(answer.get().status, 200);
  const std::optional<ExitStatus> status = bridge_->stop(0);
  ASSERT_TRUE(status);
  EXPECT_EQ(status->code, 143);
  EXPECT_THAT(bridge_->output(), HasSubstr(kComplete));
  EXPECT_THAT(bridge_->output(), Not(HasSubstr(kAborted)));
}

TEST_F(ShutdownWithCapture, RequestPastTheGracePeriodIsCutWithTheAbortedLine) {
  std::future<HttpAnswer> answer = startCapture(20s, {{"TALVESSA_TEST_GRACE_PERIOD_MS", "300"}});
  ASSERT_TRUE(bridge_->started()) << bridge_->output();
  ASSERT_TRUE(captureArrived());
  bridge_->process().signal(SIGINT);
  const std::optional<ExitStatus> status = bridge_->stop(0, 10s);
  ASSERT_TRUE(status) << "the process ends without waiting for the capture";
  EXPECT_EQ(status->code, 130);
  EXPECT_THAT(bridge_->output(), HasSubstr(kAborted));
  EXPECT_THAT(bridge_->output(), Not(HasSubstr(kComplete)));
  EXPECT_THROW(answer.get(), std::exception) << "the cut request gets no answer";
}

}  // namespace
}  // namespace quorvane::testsupport
