// Frames on an open connection of the running program: control frames, the close codes it sends for
// frames it refuses, dropped binary messages, and the lost-connection check with a short interval.
#include "WebSocketBridge.hpp"
#include "support/FreeLoopbackPort.hpp"
#include "support/WebSocketClient.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

namespace quorvane::testsupport {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

constexpr int kText = 1;
constexpr int kBinary = 2;
constexpr int kContinuation = 0;
constexpr int kClose = 8;
constexpr int kPing = 9;
constexpr int kPong = 10;
constexpr const char* kRequest = R"({"pidXml":"x"})";

int closeCodeOf(const Frame& frame) {
  if (frame.payload.size() < 2) return 0;
  return (static_cast<unsigned char>(frame.payload[0]) << 8) | static_cast<unsigned char>(frame.payload[1]);
}

std::string closePayload(int code, std::string_view reason) {
  return std::string{static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)} + std::string(reason);
}

class WebSocketFrames : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    bridge = new WebSocketBridge(startWebSocketBridge(freeLoopbackPort()));
    ASSERT_TRUE(bridge->process->started()) << bridge->process->output();
  }
  static void TearDownTestSuite() {
    delete bridge;
    bridge = nullptr;
  }

  // The frames the server sent until it closed the TCP connection; its close frame is answered, as a page
  // does.
  static std::vector<Frame> framesUntilClosed(RawSocket& socket) {
    std::string bytes;
    const auto deadline = std::chrono::steady_clock::now() + kWait;
    while (!closes(parseFrames(bytes)) && std::chrono::steady_clock::now() < deadline) {
      bytes += socket.readUntil("\x88", std::chrono::milliseconds(200));
    }
    socket.send(clientFrame(kClose, ""));
    const std::optional<std::string> rest = socket.readUntilClosed(kWait);
    EXPECT_TRUE(rest) << "the connection stayed open";
    return parseFrames(bytes + rest.value_or(""));
  }

  static bool closes(const std::vector<Frame>& frames) {
    return std::any_of(frames.begin(), frames.end(), [](const Frame& f) { return f.opcode == kClose; });
  }

  static WebSocketBridge* bridge;
};

WebSocketBridge* WebSocketFrames::bridge = nullptr;

TEST_F(WebSocketFrames, PingIsAnsweredWithItsPayloadAndAPageCloseIsEchoedWithItsCode) {
  RawSocket socket = openedRawConnection(bridge->port);
  socket.send(clientFrame(kPing, "are you there"));
  const std::vector<Frame> pong = parseFrames(socket.readUntil("are you there", kWait));
  ASSERT_EQ(pong.size(), 1u);
  EXPECT_EQ(pong[0].opcode, kPong);
  EXPECT_EQ(pong[0].payload, "are you there");

  socket.send(clientFrame(kClose, closePayload(4000, "done")));
  const std::vector<Frame> closing = framesUntilClosed(socket);
  ASSERT_EQ(closing.size(), 1u);
  EXPECT_EQ(closing[0].opcode, kClose);
  EXPECT_EQ(closeCodeOf(closing[0]), 4000);
}

TEST_F(WebSocketFrames, RefusedFramesCloseTheConnectionWithTheirCode) {
  struct Case {
    const char* name;
    std::string frames;
    int code;
  };
  const Case cases[] = {
      {"text that is not UTF-8", clientFrame(kText, "{\"pidXml\":\"\xC3\x28\"}"), 1007},
      {"an unmasked frame", clientFrame(kText, kRequest, false), 1002},
      {"an opcode RFC 6455 does not define", clientFrame(3, "x"), 1002},
      {"a reserved bit set", std::string(1, '\xC1') + clientFrame(kText, "x").substr(1), 1002},
      {"a control frame over 125 bytes", clientFrame(kPing, std::string(126, 'p')), 1002},
      {"a continuation with no message begun", clientFrame(kContinuation, "x"), 1002},
      {"a new message inside an unfinished one",
       clientFrame(kText, "{", true, false) + clientFrame(kText, "}"), 1002},
      {"a message over one megabyte", clientFrame(kText, std::string(1024 * 1024 + 1, ' ')), 1009},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RawSocket socket = openedRawConnection(bridge->port);
    socket.send(c.frames);
    const std::vector<Frame> frames = framesUntilClosed(socket);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].opcode, kClose);
    EXPECT_EQ(closeCodeOf(frames[0]), c.code);
  }
  // One line on standard error for each refused frame, and one error line on the console.
  const std::string errors = bridge->process->process().output(OutputStream::Stderr);
  EXPECT_EQ(linesWith(errors, "WS error: ").size(), std::size(cases)) << errors;
  EXPECT_EQ(linesWith(errors, "").size(), std::size(cases)) << errors;
  EXPECT_EQ(linesWith(bridge->process->output(), " ERROR ").size(), std::size(cases));
}

TEST_F(WebSocketFrames, BinaryMessageIsDroppedAndALaterFragmentedTextIsAnswered) {
  RawSocket socket = openedRawConnection(bridge->port);
  socket.send(clientFrame(kBinary, kRequest));
  EXPECT_TRUE(socket.staysSilent(std::chrono::milliseconds(300)));
  socket.send(clientFrame(kText, "{\"pid", true, false) + clientFrame(kContinuation, "Xml\":5}"));
  const std::vector<Frame> reply = parseFrames(socket.readUntil("\"}", kWait));
  ASSERT_EQ(reply.size(), 1u);
  EXPECT_TRUE(reply[0].fin);
  EXPECT_EQ(reply[0].opcode, kText);
  EXPECT_THAT(reply[0].payload, HasSubstr("Invalid request format"));
}

TEST(WebSocketLostConnections, ClientThatAnswersNoPingIsDroppedWithoutACloseFrameAndOneThatDoesStays) {
  const WebSocketBridge bridge =
      startWebSocketBridge(freeLoopbackPort(), {{"TALVESSA_TEST_WEBSOCKET_CHECK_MS", "200"}});
  ASSERT_TRUE(bridge.process->started()) << bridge.process->output();
  WebSocketClient answering(bridge.port);
  // The answering client reads (and so answers pings) while the silent one waits to be dropped.
  WebSocketEvent meanwhile;
  std::thread reader([&] { meanwhile = answering.next(std::chrono::seconds(3)); });
  RawSocket silent = openedRawConnection(bridge.port);
  const std::optional<std::string> bytes = silent.readUntilClosed(kWait);
  reader.join();
  ASSERT_TRUE(bytes) << "the silent connection was not dropped";
  const std::vector<Frame> frames = parseFrames(*bytes);
  EXPECT_FALSE(frames.empty());
  for (const Frame& frame : frames) EXPECT_EQ(frame.opcode, kPing);
  EXPECT_EQ(meanwhile.kind, WebSocketEvent::Kind::Silent);
  answering.sendText("{}");
  EXPECT_THAT(answering.next(kWait).text, StartsWith(R"({"status":500)"));
}

}  // namespace
}  // namespace quorvane::testsupport
