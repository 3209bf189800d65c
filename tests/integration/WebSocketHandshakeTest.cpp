// The opening handshake of the running program's WebSocket listener, byte for byte: which requests open a
// connection, the 101 answer and its header order, the 404 refusal, and the addresses it listens on.
#include "WebSocketBridge.hpp"
#include "support/FreeLoopbackPort.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace quorvane::testsupport {
namespace {

using ::testing::MatchesRegex;

constexpr const char* kRefusal =
    "HTTP/1.1 404 WebSocket Upgrade Failure\r\nContent-Type: text/html\r\nServer: "
    "Talvessa-WebSocket/1.0.0\r\n"
    "Content-Length: 77\r\n\r\n<html><head></head><body><h1>404 WebSocket Upgrade Failure</h1></body></html>";
constexpr const char* kAdmittedOrigin = "https://portal.example";

const std::vector<std::string> kValid = {
    "Host: 127.0.0.1", "Upgrade: websocket", "Connection: Upgrade",
    "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==", "Sec-WebSocket-Version: 13"};

class WebSocketHandshake : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    bridge = new WebSocketBridge(startWebSocketBridge(freeLoopbackPort(), {}, {kAdmittedOrigin}));
    ASSERT_TRUE(bridge->process->started()) << bridge->process->output();
  }
  static void TearDownTestSuite() {
    delete bridge;
    bridge = nullptr;
  }

  // The answer's head, and for a refusal its body too.
  static std::string answerTo(const std::string& request) {
    RawSocket socket = rawConnection(bridge->port);
    socket.send(request);
    std::string answer = socket.readUntil("\r\n\r\n", kWait);
    if (answer.starts_with("HTTP/1.1 404")) answer += socket.readUntil("</html>", kWait);
    return answer;
  }

  static WebSocketBridge* bridge;
};

WebSocketBridge* WebSocketHandshake::bridge = nullptr;

TEST_F(WebSocketHandshake, SwitchingAnswerHasTheStatusTextAndFiveHeaderLinesInOrder) {
  const std::string answer =
      answerTo(openingRequest({"Host: 127.0.0.1:1", "Upgrade: websocket", "Connection: keep-alive, Upgrade",
                               "Sec-WebSocket-Key:   dGhlIHNhbXBsZSBub25jZQ==  ", "Sec-WebSocket-Version: 13",
                               "Sec-WebSocket-Protocol: chat, superchat",
                               "Sec-WebSocket-Extensions: permessage-deflate; client_max_window_bits"}));
  // The accept value is the one RFC 6455 gives for this key, taken without its blanks.
  EXPECT_THAT(answer, MatchesRegex("HTTP/1\\.1 101 Web Socket Protocol Handshake\r\n"
                                   "Connection: keep-alive, Upgrade\r\n"
                                   "Date: (Mon|Tue|Wed|Thu|Fri|Sat|Sun), [0-9]{2} "
                                   "(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) [0-9]{4} "
                                   "[0-9]{2}:[0-9]{2}:[0-9]{2} GMT\r\n"
                                   "Sec-WebSocket-Accept: s3pPLMBiTxaQ9kYGzzhZRbK\\+xOo=\r\n"
                                   "Server: Talvessa-WebSocket/1\\.0\\.0\r\n"
                                   "Upgrade: websocket\r\n\r\n"));
}

TEST_F(WebSocketHandshake, OpensOnAnyPathWithoutLookingAtHostUpgradeOrConnection) {
  struct Case {
    const char* name;
    std::string request;
  };
  const Case cases[] = {
      {"path and query", openingRequest(kValid, "GET /any/path?and=query HTTP/1.1")},
      {"method and version in other letter case", openingRequest(kValid, "get / http/1.1")},
      {"only version and key", openingRequest({"sec-websocket-key: x", "SEC-WEBSOCKET-VERSION:13"})},
      {"an admitted origin", openingRequest({"Origin: https://PORTAL.example/", kValid[3], kValid[4]})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(answerTo(c.request).starts_with("HTTP/1.1 101 Web Socket Protocol Handshake\r\n"));
  }
}

TEST_F(WebSocketHandshake, RequestsThatCannotOpenGetTheRefusalWithItsSeventySevenByteBody) {
  struct Case {
    const char* name;
    std::string request;
  };
  const Case cases[] = {
      {"version 8", openingRequest({kValid[3], "Sec-WebSocket-Version: 8"})},
      {"version given twice", openingRequest({kValid[3], kValid[4], kValid[4]})},
      {"no key", openingRequest({kValid[0], kValid[1], kValid[2], kValid[4]})},
      {"an empty key", openingRequest({"Sec-WebSocket-Key:   ", kValid[4]})},
      {"POST", openingRequest(kValid, "POST / HTTP/1.1")},
      {"HTTP/1.0", openingRequest(kValid, "GET / HTTP/1.0")},
      {"a request line of two parts", openingRequest(kValid, "GET HTTP/1.1")},
      {"a header line without a colon", openingRequest({kValid[3], kValid[4], "Broken"})},
      {"a plain GET", openingRequest({"Host: 127.0.0.1"})},
      {"an origin not admitted", openingRequest({"Origin: https://elsewhere.example", kValid[3], kValid[4]})},
      {"the null origin", openingRequest({"Origin: null", kValid[3], kValid[4]})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(answerTo(c.request), kRefusal);
  }
  EXPECT_EQ(bridge->process->process().output(OutputStream::Stderr), "");
  EXPECT_TRUE(linesWith(bridge->process->output(), "WebSocket").empty()) << bridge->process->output();
}

TEST_F(WebSocketHandshake, OpeningRequestOverEightKilobytesIsClosedWithoutAnAnswer) {
  RawSocket socket = rawConnection(bridge->port);
  socket.send("GET / HTTP/1.1\r\nX-Padding: " + std::string(9000, 'a'));
  EXPECT_EQ(socket.readUntilClosed(kWait), "");
}

TEST_F(WebSocketHandshake, ListensOnTheIpv4LoopbackAddressOnly) {
  rawConnection(bridge->port);
  EXPECT_FALSE(RawSocket::connect("127.0.0.2", bridge->port));
  EXPECT_FALSE(RawSocket::connect("::1", bridge->port));
}

}  // namespace
}  // namespace quorvane::testsupport
