#include "platform/http/HttpServer.hpp"

#include "Eventually.hpp"
#include "TestClient.hpp"
#include "TestServer.hpp"
#include "platform/http/Filter.hpp"
#include "platform/log/ThreadName.hpp"
#include "support/FreeLoopbackPort.hpp"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <future>
#include <latch>
#include <regex>
#include <thread>

namespace quorvane::platform::http {
namespace {
namespace asio = boost::asio;
using asio::ip::tcp;
using testing::exchange;
using ::testing::HasSubstr;
using ::testing::Not;
using testing::requestText;
using testing::TestClient;
using testing::TestServer;

// A handler on /block that waits until the test opens its gate; /fast answers at once.
class Gate {
 public:
  void open() {
    std::call_once(opened_, [this] { promise_.set_value(); });
  }
  void wait() const { future_.wait(); }
  // Counts handlers that have started waiting.
  std::latch& started() { return started_; }

 private:
  std::promise<void> promise_;
  std::shared_future<void> future_ = promise_.get_future().share();
  std::once_flag opened_;
  std::latch started_{1};
};

// The handler shares the gate, since an abandoned handler may finish after the test has returned.
// /fast runs on a worker as any route does; /instant is declared to never block.
RouteTable gatedTable(const std::shared_ptr<Gate>& gate) {
  RouteTable table(kServiceRouteOrder);
  table.add("GET", "/block", [gate](Request&, Response& response) {
    gate->started().count_down();
    gate->wait();
    response.setBody("unblocked");
  });
  table.add("GET", "/fast", [](Request&, Response& response) { response.setBody("fast"); });
  table.addInstant("GET", "/instant", [](Request&, Response& response) { response.setBody("instant"); });
  return table;
}

RequestPipeline gatedPipeline(const std::shared_ptr<Gate>& gate) {
  return testing::pipelineOf(gatedTable(gate));
}

class MarkingFilter : public Filter {
 public:
  int order() const override { return 0; }
  void doFilter(Request& request, Response& response, FilterChain& chain) override {
    response.setHeader("X-Filtered", "yes");
    chain.doFilter(request, response);
  }
};

bool refusesConnections(const tcp::endpoint& endpoint) {
  try {
    TestClient client(endpoint);
    return false;
  } catch (const boost::system::system_error& e) {
    return e.code() == asio::error::connection_refused;
  }
}

bool hasIpv6Loopback() {
  asio::io_context io;
  tcp::acceptor acceptor(io);
  boost::system::error_code ec;
  acceptor.open(tcp::v6(), ec);
  if (!ec) acceptor.bind({asio::ip::address_v6::loopback(), 0}, ec);
  return !ec;
}

// Whether one of this process's threads has `name` as the system holds it (cut to 15 characters).
bool hasThreadNamed(const std::string& name) {
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string taskName;
    std::getline(comm, taskName);
    if (taskName == name) return true;
  }
  return false;
}

TEST(HttpServer, ABlockedHandlerDoesNotHoldUpOtherRequests) {
  const auto gate = std::make_shared<Gate>();
  TestServer server(gatedPipeline(gate));
  TestClient blocked(server.endpoint());
  blocked.send(requestText("GET", "/block"));
  gate->started().wait();
  // More than the kept workers, so the pool must grow.
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(exchange(server.endpoint(), requestText("GET", "/fast")).body(), "fast");
  gate->open();
  EXPECT_EQ(blocked.read().body(), "unblocked");
}

TEST(HttpServer, InstantRoutesAndMissingPathsAreAnsweredWhileTheOnlyWorkerIsBlocked) {
  const auto gate = std::make_shared<Gate>();
  std::atomic<int> observed{0};
  PipelineHooks hooks;
  hooks.routeCheck = [](const Request&, Response& response) {
    response.setHeader("X-Checked", "yes");
    return true;
  };
  hooks.observer = [&](const Request&, const Response&, std::chrono::nanoseconds) { ++observed; };
  auto options = testing::testOptions();
  options.keptWorkers = 1;
  options.maxWorkers = 1;
  TestServer server(
      RequestPipeline({std::make_shared<MarkingFilter>()}, {gatedTable(gate)}, std::move(hooks)), options);
  TestClient blocked(server.endpoint());
  blocked.send(requestText("GET", "/block"));
  gate->started().wait();

  const auto instant = exchange(server.endpoint(), requestText("GET", "/instant"));
  EXPECT_EQ(instant.body(), "instant");
  EXPECT_EQ(instant["X-Filtered"], "yes");
  EXPECT_EQ(instant["X-Checked"], "yes");
  const auto missing = exchange(server.endpoint(), requestText("GET", "/missing"));
  EXPECT_EQ(missing.result_int(), 404);
  EXPECT_EQ(missing["X-Filtered"], "yes");
  EXPECT_EQ(missing["X-Checked"], "yes");
  EXPECT_EQ(observed, 2);
  gate->open();
  EXPECT_EQ(blocked.read().body(), "unblocked");
}

TEST(HttpServer, HandlersRunOnNamedWorkersAndTheHolderThreadLivesUntilStop) {
  std::promise<std::string> workerName;
  RouteTable table(kServiceRouteOrder);
  table.add("GET", "/name", [&](Request&, Response&) { workerName.set_value(log::threadName()); });
  const uint16_t port = testsupport::freeLoopbackPort();
  auto options = testing::testOptions();
  options.port = port;
  {
    TestServer server(testing::pipelineOf(std::move(table)), options);
    // The thread names itself as it starts.
    EXPECT_TRUE(testing::eventually([] { return hasThreadNamed("container-0"); }));
    exchange(server.endpoint(), requestText("GET", "/name"));
    EXPECT_THAT(workerName.get_future().get(),
                ::testing::MatchesRegex("http-nio-" + std::to_string(port) + "-exec-[0-9]+"));
  }
  EXPECT_FALSE(hasThreadNamed("container-0"));
}

TEST(HttpServer, LogsItsInitialisationAndStart) {
  ::testing::internal::CaptureStdout();
  {
    HttpServer server(testing::testOptions());
    server.initialize();
    server.start(RequestPipeline({}, {}));
    server.stop();
  }
  const std::string log = ::testing::internal::GetCapturedStdout();
  EXPECT_THAT(log, HasSubstr("HTTP server initialized with port 0 (http)"));
  EXPECT_THAT(log, ::testing::ContainsRegex(
                       "HTTP server started on port [1-9][0-9]* \\(http\\) with context path '/'"));
}

TEST(HttpServer, GracefulShutdownRefusesNewConnectionsAndLetsActiveRequestsFinish) {
  const auto gate = std::make_shared<Gate>();
  TestServer server(gatedPipeline(gate));
  TestClient active(server.endpoint());
  active.send(requestText("GET", "/block"));
  gate->started().wait();
  TestClient idle(server.endpoint());
  idle.send(requestText("GET", "/fast"));
  EXPECT_EQ(idle.read().body(), "fast");
  // Answered without a worker, yet counted in and out like any other request.
  idle.send(requestText("GET", "/instant"));
  EXPECT_EQ(idle.read().body(), "instant");

  ::testing::internal::CaptureStdout();
  auto shutdown = std::async(std::launch::async, [&] { server.server().shutdownGracefully(); });
  // The listener closes at the start of the shutdown.
  EXPECT_TRUE(testing::eventually([&] { return refusesConnections(server.endpoint()); }));
  // A new request on a connection that was already open is refused too.
  idle.send(requestText("GET", "/fast"));
  const auto refused = idle.read();
  EXPECT_EQ(refused.result_int(), 503);
  EXPECT_EQ(refused["Connection"], "close");

  gate->open();
  const auto answer = active.read();
  EXPECT_EQ(answer.body(), "unblocked");
  EXPECT_EQ(answer["Connection"], "close");
  shutdown.get();
  const std::string log = ::testing::internal::GetCapturedStdout();
  EXPECT_THAT(log, HasSubstr("Commencing graceful shutdown. Waiting for active requests to complete"));
  EXPECT_THAT(log, HasSubstr("Graceful shutdown complete"));
  EXPECT_THAT(log, Not(HasSubstr("aborted")));
}

TEST(HttpServer, GracefulShutdownGivesUpAfterTheGracePeriodAndStopDoesNotWaitForTheHandler) {
  const auto gate = std::make_shared<Gate>();
  auto options = testing::testOptions();
  options.gracePeriod = std::chrono::milliseconds(300);
  options.shutdownPollInterval = std::chrono::milliseconds(10);
  {
    TestServer server(gatedPipeline(gate), options);
    TestClient active(server.endpoint());
    active.send(requestText("GET", "/block"));
    gate->started().wait();

    ::testing::internal::CaptureStdout();
    server.server().shutdownGracefully();
    server.server().stop();
    const std::string log = ::testing::internal::GetCapturedStdout();
    EXPECT_THAT(
        log, HasSubstr("Shutdown phase ended with 1 component still running after the time-out of 300 ms"));
    EXPECT_THAT(log, HasSubstr("Graceful shutdown aborted with one or more requests still active"));
    EXPECT_THAT(log, Not(HasSubstr("Graceful shutdown complete")));
    // The connection is cut, not answered.
    EXPECT_TRUE(active.closedByServer());
  }
  // The abandoned handler finishes after the server is gone and must not touch it.
  gate->open();
}

TEST(HttpServer, BusyPortFailsTheStartWithPortInUseError) {
  asio::io_context io;
  struct Case {
    const char* name;
    asio::ip::address blocked;
    std::optional<std::string> serverAddress;
  };
  std::vector<Case> cases = {{"loopback IPv4", asio::ip::address_v4::loopback(), std::nullopt},
                             {"explicit address", asio::ip::address_v4::loopback(), "127.0.0.1"}};
  if (hasIpv6Loopback())
    cases.push_back({"loopback IPv6 only", asio::ip::address_v6::loopback(), std::nullopt});
  for (const Case& c : cases) {
    tcp::acceptor blocker(io, {c.blocked, 0});
    const uint16_t port = blocker.local_endpoint().port();
    auto options = testing::testOptions();
    options.port = port;
    options.address = c.serverAddress;
    HttpServer server(options);
    server.initialize();
    ::testing::internal::CaptureStdout();
    try {
      server.start(RequestPipeline({}, {}));
      ADD_FAILURE() << c.name << ": started on a busy port";
    } catch (const PortInUseError& e) {
      EXPECT_EQ(e.port(), port) << c.name;
    }
    const std::string log = ::testing::internal::GetCapturedStdout();
    EXPECT_THAT(log, HasSubstr("ERROR")) << c.name;
    EXPECT_THAT(log, HasSubstr("failed to start")) << c.name;
    server.stop();
    blocker.close();
    // Nothing stays bound, not even the IPv4 side of a start that failed on ::1.
    EXPECT_NO_THROW(tcp::acceptor(io, {asio::ip::address_v4::loopback(), port})) << c.name;
  }
}

TEST(HttpServer, MalformedAddressFailsTheStartWithAnotherError) {
  auto options = testing::testOptions();
  options.address = "not-an-address";
  HttpServer server(options);
  server.initialize();
  ::testing::internal::CaptureStdout();
  EXPECT_THROW(
      {
        try {
          server.start(RequestPipeline({}, {}));
        } catch (const PortInUseError&) {
          FAIL() << "a malformed address is no busy port";
        }
      },
      std::exception);
  ::testing::internal::GetCapturedStdout();
  server.stop();
}

TEST(HttpServer, WithoutAnAddressItListensOnBothLoopbacksAndOnlyThere) {
  auto options = testing::testOptions();
  options.address.reset();
  TestServer server(RequestPipeline({}, {}), options);
  const uint16_t port = server.server().port();
  EXPECT_EQ(exchange({asio::ip::address_v4::loopback(), port}, requestText("GET", "/x")).result_int(), 404);
  if (hasIpv6Loopback()) {
    EXPECT_EQ(exchange({asio::ip::address_v6::loopback(), port}, requestText("GET", "/x")).result_int(), 404);
  }
}

TEST(HttpServer, WithAnAddressItListensOnThatOneOnly) {
  if (!hasIpv6Loopback()) GTEST_SKIP() << "no IPv6 loopback to tell the addresses apart";
  auto options = testing::testOptions();
  options.address = "::1";
  TestServer server(RequestPipeline({}, {}), options);
  const uint16_t port = server.server().port();
  EXPECT_EQ(exchange({asio::ip::address_v6::loopback(), port}, requestText("GET", "/x")).result_int(), 404);
  EXPECT_TRUE(refusesConnections({asio::ip::address_v4::loopback(), port}));
}

TEST(HttpServer, AtTheConnectionLimitFurtherPeersWaitUntilOneCloses) {
  auto options = testing::testOptions();
  options.maxConnections = 1;
  RouteTable table(kServiceRouteOrder);
  std::atomic<int> handled{0};
  table.add("GET", "/count",
            [&](Request&, Response& response) { response.setBody(std::to_string(++handled)); });
  TestServer server(testing::pipelineOf(std::move(table)), options);
  auto first = std::make_unique<TestClient>(server.endpoint());
  first->send(requestText("GET", "/count"));
  EXPECT_EQ(first->read().body(), "1");
  // Connected through the backlog, but not accepted while the first one is open.
  TestClient waiting(server.endpoint());
  waiting.send(requestText("GET", "/count"));
  first->send(requestText("GET", "/count"));
  EXPECT_EQ(first->read().body(), "2");
  first.reset();
  EXPECT_EQ(waiting.read().body(), "3");
}

}  // namespace
}  // namespace quorvane::platform::http
