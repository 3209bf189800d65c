// The I/O threads: connections are dealt out over them, each one holds the connection limits on its own,
// the limit on open connections counts them all, and a handler that may block never runs on one.
#include "Eventually.hpp"
#include "TestClient.hpp"
#include "TestServer.hpp"
#include "platform/log/ThreadName.hpp"
#include "support/FreeLoopbackPort.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace quorvane::platform::http {
namespace {
using ::testing::MatchesRegex;
using testing::requestText;
using testing::TestClient;
using testing::TestServer;

constexpr std::size_t kIoThreads = 3;

// Each answers with the name of the thread it ran on: /io is declared instant, /worker may block.
RouteTable whereTable() {
  RouteTable table(kServiceRouteOrder);
  table.addInstant("GET", "/io", [](Request&, Response& response) { response.setBody(log::threadName()); });
  table.add("GET", "/worker", [](Request&, Response& response) { response.setBody(log::threadName()); });
  return table;
}

ServerOptions threadedOptions() {
  ServerOptions options = testing::testOptions();
  options.ioThreads = kIoThreads;
  return options;
}

std::string ask(TestClient& client, const std::string& target) {
  client.send(requestText("GET", target));
  return client.read().body();
}

using Clients = std::vector<std::unique_ptr<TestClient>>;

// `count` connections, opened one after the other, with the name of the I/O thread that serves each.
Clients connect(TestServer& server, std::size_t count, std::vector<std::string>& ioThreadNames) {
  Clients clients;
  for (std::size_t i = 0; i < count; ++i) {
    clients.push_back(std::make_unique<TestClient>(server.endpoint()));
    ioThreadNames.push_back(ask(*clients.back(), "/io"));
  }
  return clients;
}

TEST(IoThreads, ConnectionsAreDealtOutInTurnAndBlockingHandlersRunOnWorkers) {
  ServerOptions options = threadedOptions();
  options.port = testsupport::freeLoopbackPort();
  TestServer server(testing::pipelineOf(whereTable()), options);
  std::vector<std::string> names;
  Clients clients = connect(server, 2 * kIoThreads, names);

  const std::string prefix = "http-nio-" + std::to_string(options.port);
  EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), kIoThreads);
  for (std::size_t i = 0; i < names.size(); ++i) {
    EXPECT_THAT(names[i], MatchesRegex(prefix + "-Poller-[1-3]"));
    EXPECT_EQ(names[i], names[i % kIoThreads]) << "connection " << i;
    EXPECT_THAT(ask(*clients[i], "/worker"), MatchesRegex(prefix + "-exec-[0-9]+")) << "connection " << i;
  }
}

TEST(IoThreads, ANewConnectionGoesToTheThreadWithTheFewest) {
  TestServer server(testing::pipelineOf(whereTable()), threadedOptions());
  std::vector<std::string> names;
  Clients clients = connect(server, 2 * kIoThreads, names);
  // Two connections of the second thread end; dealing in turn would give the next one to the first.
  clients[1].reset();
  clients[1 + kIoThreads].reset();
  ASSERT_TRUE(testing::eventually([&] { return server.server().openConnections() == 2 * kIoThreads - 2; }));
  Clients later = connect(server, 2, names);
  EXPECT_EQ(names[2 * kIoThreads], names[1]);
  EXPECT_EQ(names[2 * kIoThreads + 1], names[1]);
}

TEST(IoThreads, AOneThreadServerNamesItsPollerWithoutANumber) {
  ServerOptions options = threadedOptions();
  options.ioThreads = 1;
  options.port = testsupport::freeLoopbackPort();
  TestServer server(testing::pipelineOf(whereTable()), options);
  TestClient client(server.endpoint());
  EXPECT_EQ(ask(client, "/io"), "http-nio-" + std::to_string(options.port) + "-Poller");
}

TEST(IoThreads, EveryIoThreadClosesAKeptAliveConnectionAfterItsHundredthAnswer) {
  TestServer server(testing::pipelineOf(whereTable()), threadedOptions());
  std::vector<std::string> names;
  Clients clients = connect(server, kIoThreads, names);
  ASSERT_EQ(std::set<std::string>(names.begin(), names.end()).size(), kIoThreads);
  // The first answer of each was the one to /io; the connections take their turns.
  for (int answer = 2; answer <= 100; ++answer) {
    for (std::size_t i = 0; i < clients.size(); ++i) {
      clients[i]->send(requestText("GET", answer % 2 == 0 ? "/io" : "/worker"));
      ASSERT_EQ(clients[i]->read()["Connection"], answer < 100 ? "" : "close")
          << "answer " << answer << " on " << names[i];
    }
  }
  for (std::size_t i = 0; i < clients.size(); ++i) EXPECT_TRUE(clients[i]->closedByServer()) << names[i];
}

TEST(IoThreads, EveryIoThreadTimesOutItsIdleConnections) {
  ServerOptions options = threadedOptions();
  options.idleTimeout = std::chrono::milliseconds(200);
  TestServer server(testing::pipelineOf(whereTable()), options);
  std::vector<std::string> names;
  Clients idle = connect(server, kIoThreads, names);
  ASSERT_EQ(std::set<std::string>(names.begin(), names.end()).size(), kIoThreads);
  for (std::size_t i = 0; i < idle.size(); ++i) EXPECT_TRUE(idle[i]->closedByServer()) << names[i];
  // Those that never sent a byte, one on each thread again.
  Clients silent;
  for (std::size_t i = 0; i < kIoThreads; ++i)
    silent.push_back(std::make_unique<TestClient>(server.endpoint()));
  for (std::size_t i = 0; i < silent.size(); ++i) EXPECT_TRUE(silent[i]->closedByServer()) << "silent " << i;
}

TEST(IoThreads, TheConnectionLimitCountsTheConnectionsOfAllIoThreads) {
  ServerOptions options = threadedOptions();
  // More than one connection per thread, so no thread's own share could explain the wait.
  options.maxConnections = kIoThreads + 2;
  RouteTable table(kServiceRouteOrder);
  std::atomic<int> handled{0};
  table.add("GET", "/count",
            [&](Request&, Response& response) { response.setBody(std::to_string(++handled)); });
  TestServer server(testing::pipelineOf(std::move(table)), options);
  Clients open;
  for (std::size_t i = 0; i < options.maxConnections; ++i) {
    open.push_back(std::make_unique<TestClient>(server.endpoint()));
    EXPECT_EQ(ask(*open.back(), "/count"), std::to_string(i + 1));
  }
  // Connected through the backlog, but not accepted while all the others are open.
  TestClient waiting(server.endpoint());
  waiting.send(requestText("GET", "/count"));
  for (std::size_t i = 0; i < open.size(); ++i) {
    EXPECT_EQ(ask(*open[i], "/count"), std::to_string(options.maxConnections + i + 1));
  }
  open.back().reset();
  EXPECT_EQ(waiting.read().body(), std::to_string(2 * options.maxConnections + 1));
}

}  // namespace
}  // namespace quorvane::platform::http
