#include "Eventually.hpp"
#include "Recorder.hpp"
#include "TestClient.hpp"
#include "TestServer.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <thread>

namespace quorvane::platform::http {
namespace {
using testing::exchange;
using testing::Recorder;
using testing::requestText;
using testing::TestClient;
using testing::TestServer;

RequestPipeline echoPipeline() {
  RouteTable table(kServiceRouteOrder);
  table.add("GET", "/echo", [](Request&, Response& response) { response.setBody("echo"); });
  table.add("POST", "/echo", [](Request& request, Response& response) { response.setBody(request.body()); });
  table.add("GET", "/big-header",
            [](Request&, Response& response) { response.setHeader("X-Big", std::string(9000, 'x')); });
  return testing::pipelineOf(std::move(table));
}

TEST(Connection, MalformedRequestsAre400AndClose) {
  TestServer server(echoPipeline());
  const std::string cases[] = {
      "PRI * HTTP/2.0\r\n\r\nSM\r\n\r\n",
      "GET /echo HTTP/3.0\r\nHost: x\r\n\r\n",
      "GET /echo\r\n\r\n",
      "G(T /echo HTTP/1.1\r\nHost: x\r\n\r\n",
      "GET /echo HTTP/1.1\r\nHost: x\r\nBad Field: y\r\n\r\n",
      "GET /echo HTTP/1.1\r\n\r\n",
      "GET /echo HTTP/1.1\r\nHost: a\r\nHost: b\r\n\r\n",
      "GET echo HTTP/1.1\r\nHost: x\r\n\r\n",
      "GET /ec%zzho HTTP/1.1\r\nHost: x\r\n\r\n",
      "GET /echo% HTTP/1.1\r\nHost: x\r\n\r\n",
      "POST /echo HTTP/1.1\r\nHost: x\r\nContent-Length: 2\r\nContent-Length: 3\r\n\r\nab",
      "POST /echo HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n",
  };
  for (const std::string& request : cases) {
    TestClient client(server.endpoint());
    client.send(request);
    const auto answer = client.read();
    EXPECT_EQ(answer.result_int(), 400) << request;
    EXPECT_EQ(answer["Connection"], "close") << request;
    EXPECT_TRUE(client.closedByServer()) << request;
  }
}

TEST(Connection, PathsArePercentDecodedAsUtf8) {
  Recorder paths;
  const std::string fffd = "\xEF\xBF\xBD";
  PipelineHooks hooks;
  hooks.errorAnswer = [&](const Request& request, Response& response, int status) {
    paths.add(request.path() + "|" + request.query());
    response.setStatus(status);
  };
  hooks.staticFiles = StaticFiles([](std::string_view) { return std::optional<std::string_view>(); });
  TestServer server(RequestPipeline({}, {}, std::move(hooks)));
  for (const char* target : {"/caf%C3%A9?q=%C3%A9", "/a%FFb", "/%e2%82%ac", "/a+b%20c",
                             "http://localhost:1/x/y?z", "HTTP://h", "/%C3"}) {
    EXPECT_EQ(exchange(server.endpoint(), requestText("GET", target)).result_int(), 404) << target;
  }
  EXPECT_THAT(paths.entries(),
              ::testing::ElementsAre("/caf\xC3\xA9|q=%C3%A9", "/a" + fffd + "b|", "/\xE2\x82\xAC|", "/a+b c|",
                                     "/x/y|z", "/|", "/" + fffd + "|"));
}

TEST(Connection, RequestHeaderOverTheLimitIs431AndClose) {
  TestServer server(echoPipeline());
  TestClient within(server.endpoint());
  within.send(requestText("GET", "/echo", "X-Pad: " + std::string(7000, 'p') + "\r\n"));
  EXPECT_EQ(within.read().result_int(), 200);

  TestClient client(server.endpoint());
  client.send(requestText("GET", "/echo", "X-Pad: " + std::string(9000, 'p') + "\r\n"));
  const auto answer = client.read();
  EXPECT_EQ(answer.result_int(), 431);
  EXPECT_TRUE(client.closedByServer());
}

TEST(Connection, BodyOverTheLimitIs413AndClose) {
  auto options = testing::testOptions();
  options.maxRequestBodyBytes = 1000;
  TestServer server(echoPipeline(), options);
  EXPECT_EQ(exchange(server.endpoint(), requestText("POST", "/echo", "", std::string(1000, 'b'))).body(),
            std::string(1000, 'b'));
  const std::string chunked = "POST /echo HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n3e9\r\n" +
                              std::string(1001, 'b') + "\r\n0\r\n\r\n";
  for (const std::string& request : {requestText("POST", "/echo", "", std::string(1001, 'b')), chunked}) {
    TestClient client(server.endpoint());
    client.send(request);
    EXPECT_EQ(client.read().result_int(), 413);
    EXPECT_TRUE(client.closedByServer());
  }
}

TEST(Connection, ExpectContinueGetsTheInterimAnswerBeforeTheBodyIsSent) {
  TestServer server(echoPipeline());
  TestClient client(server.endpoint());
  client.send("POST /echo HTTP/1.1\r\nHost: x\r\nExpect: 100-continue\r\nContent-Length: 4\r\n\r\n");
  EXPECT_EQ(client.read().result_int(), 100);
  client.send("body");
  EXPECT_EQ(client.read().body(), "body");
}

TEST(Connection, KeepAliveFollowsTheRequestsVersionAndConnectionField) {
  TestServer server(echoPipeline());
  struct Case {
    const char* request;
    const char* connectionField;
    bool staysOpen;
  };
  const Case cases[] = {
      {"GET /echo HTTP/1.1\r\nHost: x\r\n\r\n", "", true},
      {"GET /echo HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n", "close", false},
      {"GET /echo HTTP/1.0\r\n\r\n", "close", false},
      {"GET /echo HTTP/1.0\r\nConnection: keep-alive\r\n\r\n", "keep-alive", true},
  };
  for (const Case& c : cases) {
    TestClient client(server.endpoint());
    client.send(c.request);
    const auto answer = client.read();
    EXPECT_EQ(answer.version(), 11) << c.request;
    EXPECT_EQ(answer.body(), "echo") << c.request;
    EXPECT_EQ(answer["Connection"], c.connectionField) << c.request;
    if (!c.staysOpen) {
      EXPECT_TRUE(client.closedByServer()) << c.request;
      continue;
    }
    client.send(c.request);
    EXPECT_EQ(client.read().body(), "echo") << c.request;
  }
}

TEST(Connection, HundredthAnswerOnAKeptAliveConnectionClosesIt) {
  TestServer server(echoPipeline());
  TestClient client(server.endpoint());
  for (int i = 1; i < 100; ++i) {
    client.send(requestText("GET", "/echo"));
    const auto answer = client.read();
    ASSERT_EQ(answer["Connection"], "") << "answer " << i;
  }
  // Pipelined behind the last allowed one: it must neither be answered nor reset the 100th answer.
  client.send(requestText("GET", "/echo") + requestText("GET", "/echo"));
  const auto last = client.read();
  EXPECT_EQ(last.body(), "echo");
  EXPECT_EQ(last["Connection"], "close");
  EXPECT_TRUE(client.closedByServer());
}

TEST(Connection, IdleConnectionIsClosedAfterTheIdleTimeout) {
  auto options = testing::testOptions();
  options.idleTimeout = std::chrono::milliseconds(200);
  TestServer server(echoPipeline(), options);
  TestClient silent(server.endpoint());
  EXPECT_TRUE(silent.closedByServer());

  TestClient keptAlive(server.endpoint());
  keptAlive.send(requestText("GET", "/echo"));
  EXPECT_EQ(keptAlive.read().body(), "echo");
  EXPECT_TRUE(keptAlive.closedByServer());

  TestClient halfSent(server.endpoint());
  halfSent.send("GET /echo HTTP/1.1\r\nHost");
  EXPECT_TRUE(halfSent.closedByServer());
}

TEST(Connection, EachRequestMovesTheIdleTimeoutOn) {
  auto options = testing::testOptions();
  options.idleTimeout = std::chrono::milliseconds(300);
  TestServer server(echoPipeline(), options);
  TestClient busy(server.endpoint());
  // Past several time-outs in all, never one between two requests.
  for (int i = 0; i < 8; ++i) {
    busy.send(requestText("GET", "/echo"));
    ASSERT_EQ(busy.read().body(), "echo") << "request " << i;
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
  }
  EXPECT_TRUE(busy.closedByServer());
}

// The deadline stands still while a worker holds the request, and runs again from the answer on: a handler
// that outlasts the idle time-out is still answered, its connection still times out afterwards, and an
// answer the peer never reads is given up.
TEST(Connection, TheIdleTimeoutSparesTheHandlerAndBoundsWhatFollows) {
  auto options = testing::testOptions();
  options.idleTimeout = std::chrono::milliseconds(200);
  RouteTable table(kServiceRouteOrder);
  table.add("GET", "/slow", [](Request&, Response& response) {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    response.setBody("slow");
  });
  table.add("GET", "/huge",
            [](Request&, Response& response) { response.setBody(std::string(64 << 20, 'x')); });
  TestServer server(testing::pipelineOf(std::move(table)), options);
  TestClient waiting(server.endpoint());
  waiting.send(requestText("GET", "/slow"));
  EXPECT_EQ(waiting.read().body(), "slow");
  EXPECT_TRUE(waiting.closedByServer());

  TestClient notReading(server.endpoint());
  notReading.send(requestText("GET", "/huge"));
  EXPECT_TRUE(testing::eventually([&] { return server.server().openConnections() == 0; }));
}

TEST(Connection, ResponseHeaderOverTheLimitIsReplacedBy500) {
  TestServer server(echoPipeline());
  TestClient client(server.endpoint());
  client.send(requestText("GET", "/big-header"));
  const auto answer = client.read();
  EXPECT_EQ(answer.result_int(), 500);
  EXPECT_EQ(answer.count("X-Big"), 0u);
  client.send(requestText("GET", "/echo"));
  EXPECT_EQ(client.read().body(), "echo");
}

TEST(Connection, AnswersAreFramedByTheServer) {
  RouteTable table(kServiceRouteOrder);
  table.add("GET", "/lies", [](Request&, Response& response) {
    response.setHeader("Content-Length", "1");
    response.setHeader("Connection", "close");
    response.setBody("four");
  });
  table.add("GET", "/empty", [](Request&, Response& response) {
    response.setStatus(204);
    response.setBody("x");
  });
  TestServer server(testing::pipelineOf(std::move(table)));
  TestClient client(server.endpoint());
  client.send(requestText("GET", "/lies"));
  const auto answer = client.read();
  EXPECT_EQ(answer.body(), "four");
  EXPECT_FALSE(answer["Date"].empty());
  client.send(requestText("GET", "/empty"));
  const auto empty = client.read();
  EXPECT_EQ(empty.result_int(), 204);
  EXPECT_EQ(empty.count("Content-Length"), 0u);
  client.send(requestText("GET", "/lies"));
  EXPECT_EQ(client.read().body(), "four");
}

// The server runs in this process, so its end of a connection is the one socket here whose peer is the
// client's end.
int serverSideSocket(const TestClient& client) {
  const auto clientEnd = client.localEndpoint();
  for (int fd = 0; fd < 4096; ++fd) {
    sockaddr_in peer{};
    socklen_t length = sizeof peer;
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) != 0 || peer.sin_family != AF_INET)
      continue;
    if (ntohs(peer.sin_port) == clientEnd.port()) return fd;
  }
  return -1;
}

TEST(Connection, AcceptedSocketsHaveNagleOff) {
  TestServer server(echoPipeline());
  TestClient client(server.endpoint());
  client.send(requestText("GET", "/echo"));
  client.read();
  const int fd = serverSideSocket(client);
  ASSERT_NE(fd, -1);
  int noDelay = 0;
  socklen_t length = sizeof noDelay;
  ASSERT_EQ(getsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &noDelay, &length), 0);
  EXPECT_NE(noDelay, 0);
}

}  // namespace
}  // namespace quorvane::platform::http
