// The capture route of the running program against a simulated RD service: what the page gets back and
// what reaches the RD service.
#include "WebBridge.hpp"
#include "support/FreeLoopbackPort.hpp"
#include "support/RdDocuments.hpp"
#include "support/RdSimulator.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>

namespace quorvane::testsupport {
namespace {
using ::testing::HasSubstr;
using ::testing::Not;

constexpr const char* kNoDeviceBody =
    "<error>RD CAPTURE failed: Scan completed with no device found.</error>";
constexpr const char* kPidOptions = "<PidOptions ver=\"1.0\"><Opts env=\"P\" /></PidOptions>";

HttpExchange capture(std::string body = kPidOptions,
                     HeaderList headers = {{"Content-Type", "application/xml"}}) {
  return {
      .method = "POST", .target = "/bridge/capture", .headers = std::move(headers), .body = std::move(body)};
}

std::optional<RecordedRequest> forwarded(const RdSimulator& simulator) {
  for (const RecordedRequest& request : simulator.requests()) {
    if (request.method == "CAPTURE") return request;
  }
  return std::nullopt;
}

void expectGenericFailure(const HttpAnswer& answer) {
  EXPECT_EQ(answer.status, 500);
  EXPECT_EQ(answer.header("Content-Type"), "application/json");
  EXPECT_THAT(withoutTimestamp(answer.body),
              R"({"timestamp":"T","status":500,"error":"Internal Server Error","path":"/bridge/capture"})");
}

TEST(Capture, WithoutAReadyServiceAnswersTheNoDeviceText) {
  RdSimulator simulator;
  const WebBridge bridge = startWebBridge(simulator.listenHttp(Behaviour::notReady()));
  ASSERT_TRUE(bridge.process->started()) << bridge.process->output();
  const HttpAnswer answer = bridge.send(capture());
  EXPECT_EQ(answer.status, 500);
  EXPECT_EQ(answer.header("Content-Type"), "application/xml");
  EXPECT_EQ(answer.body, kNoDeviceBody);
  EXPECT_FALSE(forwarded(simulator));
}

struct ReplyCase {
  const char* name;
  Reply capture;
  int status;
  std::string body;
};

TEST(Capture, AnswersTheRdServiceReplyUnderItsStatus) {
  const std::string errorReply = pidDataDocument("710", "Device not ready");
  Reply notFound = Reply::capture("0");
  notFound.status = 404;
  Reply broken = Reply::capture();
  broken.action = ReplyAction::Reset;
  const ReplyCase cases[] = {
      {"success", Reply::capture(), 200, pidDataDocument("0", "Capture Success")},
      {"RD service error inside a 200", Reply::xml(errorReply), 200, errorReply},
      {"standard error status", notFound, 404, pidDataDocument("0", "Capture Success")},
      {"connection reset", broken, 500, "RD CAPTURE failed: "},
  };
  for (const ReplyCase& c : cases) {
    SCOPED_TRACE(c.name);
    RdSimulator simulator;
    const WebBridge bridge =
        startWebBridge(simulator.listenHttp(Behaviour::rdService(Reply::discovery(), c.capture)));
    ASSERT_TRUE(bridge.process->started()) << bridge.process->output();
    const HttpAnswer answer = bridge.send(capture());
    EXPECT_EQ(answer.status, c.status);
    EXPECT_EQ(answer.header("Content-Type"), "application/xml");
    EXPECT_EQ(answer.body, c.body);
    ASSERT_TRUE(forwarded(simulator));
    EXPECT_EQ(forwarded(simulator)->body, kPidOptions);
  }
}

TEST(Capture, NonStandardStatusOrUnusableCaptureAddressEndsInTheGenericError) {
  Reply unknownStatus = Reply::capture();
  unknownStatus.status = 299;
  RdSimulator simulator;
  const WebBridge statusBridge =
      startWebBridge(simulator.listenHttp(Behaviour::rdService(Reply::discovery(), unknownStatus)));
  ASSERT_TRUE(statusBridge.process->started()) << statusBridge.process->output();
  const HttpAnswer answer = statusBridge.send(capture());
  expectGenericFailure(answer);
  EXPECT_THAT(answer.body, Not(HasSubstr("PidData")));

  RdSimulator badAddress;
  const std::vector<RdInterface> interfaces = {{"DEVICEINFO", "/rd/info"}, {"CAPTURE", "/rd/cap ture"}};
  const WebBridge addressBridge = startWebBridge(
      badAddress.listenHttp(Behaviour::rdService(Reply::discovery("READY", interfaces), Reply::capture())));
  ASSERT_TRUE(addressBridge.process->started()) << addressBridge.process->output();
  expectGenericFailure(addressBridge.send(capture()));
  EXPECT_FALSE(forwarded(badAddress));
  // The operator learns what failed; the page does not.
  EXPECT_TRUE(addressBridge.process->process().waitForLine("Illegal character", std::chrono::seconds(10)));
}

TEST(Capture, BaseUrlThatFormsNoUriEndsInTheGenericError) {
  const WebBridge bridge =
      startWebBridge(freeLoopbackPort(), {}, {"--bridge.rd-service.base-url.secure=ht tps://x"});
  ASSERT_TRUE(bridge.process->started()) << bridge.process->output();
  expectGenericFailure(bridge.send(capture()));
}

TEST(Capture, BodyIsReadAsUtf8WhateverTheRequestDeclaresAndAnsweredAsXmlWhateverItAccepts) {
  RdSimulator simulator;
  const WebBridge bridge = startWebBridge(simulator.listenHttp(Behaviour::ready()));
  ASSERT_TRUE(bridge.process->started()) << bridge.process->output();
  const HttpAnswer answer = bridge.send(
      capture("<PidOptions env=\"\xE9t\xE9\" wadh=\"\xC3\xA9\"/>",
              {{"Content-Type", "text/plain; charset=ISO-8859-1"}, {"Accept", "application/json"}}));
  EXPECT_EQ(answer.status, 200);
  EXPECT_EQ(answer.header("Content-Type"), "application/xml");
  ASSERT_TRUE(forwarded(simulator));
  EXPECT_EQ(forwarded(simulator)->body, "<PidOptions env=\"\xEF\xBF\xBDt\xEF\xBF\xBD\" wadh=\"\xC3\xA9\"/>");
}

TEST(Capture, EmptyBodyWithoutContentTypeIsStillScannedAndForwarded) {
  RdSimulator simulator;
  const WebBridge bridge = startWebBridge(simulator.listenHttp(Behaviour::ready()));
  ASSERT_TRUE(bridge.process->started()) << bridge.process->output();
  const HttpAnswer answer = bridge.send(capture("", {}));
  EXPECT_EQ(answer.status, 200);
  ASSERT_TRUE(forwarded(simulator));
  EXPECT_EQ(forwarded(simulator)->body, "");
}

TEST(Capture, BodyOverTwoMegabytesIsRefusedWithoutAScan) {
  RdSimulator simulator;
  const WebBridge bridge = startWebBridge(simulator.listenHttp(Behaviour::ready()));
  ASSERT_TRUE(bridge.process->started()) << bridge.process->output();
  const std::size_t limit = 2 * 1024 * 1024;
  EXPECT_EQ(bridge.send(capture(std::string(limit + 1, 'x'))).status, 413);
  EXPECT_TRUE(simulator.requests().empty());
  EXPECT_EQ(bridge.send(capture(std::string(limit, 'x'))).status, 200);
  ASSERT_TRUE(forwarded(simulator));
  EXPECT_EQ(forwarded(simulator)->body.size(), limit);
}

}  // namespace
}  // namespace quorvane::testsupport
