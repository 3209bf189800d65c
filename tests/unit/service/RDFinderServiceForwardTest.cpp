// Forwarding a capture to a simulated RD service on a real loopback port.
#include "FinderFixture.hpp"
#include "platform/uri/UriSyntaxError.hpp"
#include "support/FreeLoopbackPort.hpp"
#include "support/RdDocuments.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace quorvane::service::impl {
namespace {

using testsupport::Behaviour;
using testsupport::RdSimulator;
using testsupport::Reply;
using testsupport::ReplyAction;
using Text = std::optional<std::string>;

const std::string kPidOptions =
    "<PidOptions ver=\"1.0\"><Opts fCount=\"1\" fType=\"2\" timeout=\"20000\" env=\"P\"/>"
    "<CustOpts><Param name=\"n\" value=\"Jos\xC3\xA9 \xE2\x82\xAC\"/></CustOpts></PidOptions>";

void expectFailure(const model::ForwardResult& result) {
  EXPECT_EQ(result.getStatus(), 500);
  EXPECT_EQ(result.getErrorCode(), 500);
  EXPECT_EQ(result.getErrroInfo(), Text("RD CAPTURE failed"));
  EXPECT_EQ(result.getBody(), "RD CAPTURE failed: ");
}

struct Captured {
  model::ForwardResult result;
  std::vector<testsupport::RecordedRequest> requests;
};

Captured captureOnce(const Reply& captureReply, const std::string& contentType = "application/xml") {
  RdSimulator simulator;
  const std::uint16_t port = simulator.listenHttp(Behaviour::rdService(Reply::discovery(), captureReply));
  const std::string path = "http://127.0.0.1:" + std::to_string(port) + "/rd/capture";
  model::ForwardResult result = makeFinder(port, port).forwardCapture(path, kPidOptions, contentType);
  return {std::move(result), simulator.requests()};
}

Reply withStatus(Reply reply, unsigned status) {
  reply.status = status;
  return reply;
}

TEST(RDFinderServiceForward, ReadableRespGivesTheReplyResult) {
  struct Case {
    const char* name;
    Reply reply;
    int status;
    int errorCode;
    Text errInfo;
  };
  const Case cases[] = {
      {"success", Reply::capture("0", "Capture Success"), 200, 0, "Capture Success"},
      {"device error under status 500", withStatus(Reply::capture("710", "Capture timed out"), 500), 500, 710,
       "Capture timed out"},
      {"no errInfo", Reply::capture("-1", std::nullopt), 200, -1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Captured captured = captureOnce(c.reply);
    EXPECT_EQ(captured.result.getStatus(), c.status);
    EXPECT_EQ(captured.result.getErrorCode(), c.errorCode);
    EXPECT_EQ(captured.result.getErrroInfo(), c.errInfo);
    EXPECT_EQ(captured.result.getBody(), c.reply.body);
  }
}

TEST(RDFinderServiceForward, ReplyBytesAreDecodedAsUtf8WhateverTheyDeclare) {
  Reply reply = Reply::xml(
      "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><PidData><Resp errCode=\"0\" "
      "errInfo=\"caf\xC3\xA9\"/><Data>\xFF</Data></PidData>");
  reply.headers = {{"Content-Type", "text/xml; charset=ISO-8859-1"}};
  const Captured captured = captureOnce(reply);
  EXPECT_EQ(captured.result.getErrroInfo(), Text("caf\xC3\xA9"));
  EXPECT_EQ(captured.result.getBody(),
            "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><PidData><Resp errCode=\"0\" "
            "errInfo=\"caf\xC3\xA9\"/><Data>\xEF\xBF\xBD</Data></PidData>");
}

TEST(RDFinderServiceForward, CaptureGoesOutOnceAsTextXmlWithTheBodyInUtf8) {
  for (const std::string contentType : {"application/xml", "", "application/json; charset=ISO-8859-1"}) {
    SCOPED_TRACE(contentType);
    const Captured captured = captureOnce(Reply::capture(), contentType);
    ASSERT_EQ(captured.requests.size(), 1u);
    const auto& request = captured.requests.front();
    EXPECT_EQ(request.method, "CAPTURE");
    EXPECT_EQ(request.target, "/rd/capture");
    EXPECT_EQ(request.headerCount("Content-Type"), 1u);
    EXPECT_EQ(request.header("Content-Type"), "text/xml");
    EXPECT_EQ(request.header("Content-Length"), std::to_string(kPidOptions.size()));
    EXPECT_FALSE(request.header("Transfer-Encoding").has_value());
    EXPECT_EQ(request.body, kPidOptions);
  }
}

TEST(RDFinderServiceForward, RepliesWithoutAReadableRespAndBrokenTransfersGiveTheFailureResult) {
  Reply bodyless;
  const std::pair<const char*, Reply> cases[] = {
      {"empty body", bodyless},
      {"html page", Reply::xml("<html><body>Service Unavailable</body></html>", 200)},
      {"no Resp element", Reply::xml("<PidData><Data/></PidData>")},
      {"errCode with a fraction", Reply::capture("0.5")},
      {"errCode out of range", Reply::capture("2147483648")},
      {"entity bomb before Resp", Reply::xml(testsupport::billionLaughsDoctype("PidData") +
                                             "<PidData>&lol9;<Resp errCode=\"0\"/></PidData>")},
  };
  for (const auto& [name, reply] : cases) {
    SCOPED_TRACE(name);
    expectFailure(captureOnce(reply).result);
  }
}

TEST(RDFinderServiceForward, ConnectionBrokenDuringTheCaptureIsNotSentAgain) {
  for (const ReplyAction action : {ReplyAction::Reset, ReplyAction::ResetMidReply, ReplyAction::Close}) {
    SCOPED_TRACE(static_cast<int>(action));
    Reply reply = Reply::capture();
    reply.action = action;
    const Captured captured = captureOnce(reply);
    expectFailure(captured.result);
    EXPECT_EQ(captured.requests.size(), 1u);
  }
}

TEST(RDFinderServiceForward, HttpsCaptureUrlAcceptsASelfSignedCertificate) {
  RdSimulator simulator;
  const std::uint16_t port = simulator.listenHttps(Behaviour::ready(), selfSigned());
  const auto result = makeFinder(port, port)
                          .forwardCapture("https://127.0.0.1:" + std::to_string(port) + "/rd/capture",
                                          kPidOptions, "application/xml");
  EXPECT_EQ(result.getStatus(), 200);
  EXPECT_EQ(result.getErrorCode(), 0);
  ASSERT_EQ(simulator.requests().size(), 1u);
  EXPECT_TRUE(simulator.requests().front().tls);
}

TEST(RDFinderServiceForward, UrlsThatParseButLeadNowhereGiveTheFailureResult) {
  const std::uint16_t closed = testsupport::freeLoopbackPort();
  const std::string cases[] = {
      "http://127.0.0.1:" + std::to_string(closed) + "/rd/capture",
      "rd/capture",
      "ftp://127.0.0.1/rd/capture",
      "http://my_host/rd/capture",
      "",
  };
  for (const std::string& path : cases) {
    SCOPED_TRACE(path);
    expectFailure(makeFinder(closed, closed).forwardCapture(path, kPidOptions, "application/xml"));
  }
}

TEST(RDFinderServiceForward, CaptureUrlThatFormsNoUriIsReportedAndNothingIsSent) {
  RdSimulator simulator;
  const std::uint16_t port = simulator.listenHttp(Behaviour::ready());
  const std::string path = "http://127.0.0.1:" + std::to_string(port) + "/rd capture";
  try {
    makeFinder(port, port).forwardCapture(path, kPidOptions, "application/xml");
    ADD_FAILURE() << "no syntax error";
  } catch (const platform::uri::UriSyntaxError& e) {
    EXPECT_EQ(std::string(e.what()),
              "Illegal character in path at index " + std::to_string(path.find(' ')) + ": " + path);
  }
  EXPECT_EQ(simulator.connectionCount(port), 0u);
}

}  // namespace
}  // namespace quorvane::service::impl
