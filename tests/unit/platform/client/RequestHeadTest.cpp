// The request as the RD service receives it: request line, the caller's fields, the completed ones in their
// order, and requests the client must refuse to send.
#include "ClientTestSupport.hpp"
#include "platform/client/Target.hpp"
#include "platform/uri/UriSyntaxError.hpp"
#include "support/RdSimulator.hpp"

#include <gtest/gtest.h>

namespace quorvane::platform::client {
namespace {

using testsupport::Behaviour;
using testsupport::HeaderField;
using testsupport::RdSimulator;
using testsupport::RecordedRequest;

class RequestOnTheWire : public testing::Test {
 protected:
  RecordedRequest sent(ClientRequest request) {
    send(testOptions(), std::move(request));
    const auto requests = simulator_.requests();
    if (requests.size() != 1) throw std::runtime_error("expected one request");
    return requests.front();
  }

  RdSimulator simulator_;
  const std::uint16_t port_ = simulator_.listenHttp(Behaviour::ready());
};

TEST_F(RequestOnTheWire, DiscoveryCarriesTheCallersFieldsThenTheCompletedOnesInOrder) {
  const RecordedRequest request = sent({"RDSERVICE", httpUrl(port_), {{"Content-Type", "text/xml"}}, {}});
  EXPECT_EQ(request.method, "RDSERVICE");
  EXPECT_EQ(request.target, "/");
  EXPECT_EQ(request.version, 11u);
  const std::vector<HeaderField> expected{{"Content-Type", "text/xml"},
                                          {"Accept-Encoding", "gzip, x-gzip, deflate"},
                                          {"Host", "127.0.0.1:" + std::to_string(port_)},
                                          {"Content-Length", "0"},
                                          {"Connection", "keep-alive"},
                                          {"User-Agent", "Talvessa-HttpClient/1.0"}};
  EXPECT_EQ(request.headers, expected);
  EXPECT_EQ(request.headerCount("Expect"), 0u);
  EXPECT_EQ(request.headerCount("Upgrade"), 0u);
}

TEST_F(RequestOnTheWire, CaptureKeepsPathQueryAndCountsBodyBytes) {
  const std::string body = "<PidOptions env=\"caf\xc3\xa9\"/>";
  const RecordedRequest request = sent({"CAPTURE", httpUrl(port_, "/rd/capture?x=1"), {}, body});
  EXPECT_EQ(request.method, "CAPTURE");
  EXPECT_EQ(request.target, "/rd/capture?x=1");
  EXPECT_EQ(request.body, body);
  EXPECT_EQ(request.header("Content-Length"), std::to_string(body.size()));
  EXPECT_EQ(request.headerCount("Transfer-Encoding"), 0u);
}

TEST_F(RequestOnTheWire, FieldsTheCallerSetAreNotAddedAgain) {
  const RecordedRequest request =
      sent({"GET",
            httpUrl(port_, "/x"),
            {{"user-agent", "Probe/2"}, {"Connection", "close"}, {"Host", "rd.local"}},
            {}});
  EXPECT_EQ(request.headerCount("User-Agent"), 1u);
  EXPECT_EQ(request.header("User-Agent"), "Probe/2");
  EXPECT_EQ(request.header("Connection"), "close");
  EXPECT_EQ(request.header("Host"), "rd.local");
}

TEST_F(RequestOnTheWire, MethodIsSentAsWritten) { EXPECT_EQ(sent({"get", httpUrl(port_)}).method, "get"); }

TEST_F(RequestOnTheWire, HostHeaderLeavesOutTheUserInfo) {
  const RecordedRequest request = sent({"GET", "http://user@127.0.0.1:" + std::to_string(port_) + "/"});
  EXPECT_EQ(request.header("Host"), "127.0.0.1:" + std::to_string(port_));
}

TEST(RequestHead, HostFieldIsTheUrisHostAndPortAsWritten) {
  const std::pair<const char*, const char*> cases[] = {
      {"http://[::1]:11100/rd", "Host: [::1]:11100\r\n"},
      {"https://127.0.0.1", "Host: 127.0.0.1\r\n"},
      {"http://user:pw@rd.local:80/", "Host: rd.local:80\r\n"}};
  for (const auto& [uri, field] : cases) {
    const Target target = makeTarget(uri::parseUri(uri));
    EXPECT_NE(requestHead({"RDSERVICE", uri}, target, "").find(field), std::string::npos) << uri;
  }
  EXPECT_EQ(makeTarget(uri::parseUri("http://[::1]:11100/rd")).host, "::1");
}

struct RefusedCase {
  const char* name;
  ClientRequest request;
};

void PrintTo(const RefusedCase& row, std::ostream* out) { *out << row.name; }

class RefusedRequest : public testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedRequest, FailsWithoutOpeningAConnection) {
  RdSimulator simulator;
  const std::uint16_t port = simulator.listenHttp(Behaviour::ready());
  ClientRequest request = GetParam().request;
  if (request.uri.empty()) request.uri = httpUrl(port);
  EXPECT_THROW(send(testOptions(), request), ClientError);
  EXPECT_EQ(simulator.connectionCount(port), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Requests, RefusedRequest,
    testing::Values(RefusedCase{"MethodWithBlank", {"RD SERVICE", ""}}, RefusedCase{"EmptyMethod", {"", ""}},
                    RefusedCase{"HeaderValueWithLineBreak", {"GET", "", {{"X-Note", "a\r\nX-Injected: 1"}}}},
                    RefusedCase{"HeaderNameWithColon", {"GET", "", {{"X:Note", "a"}}}},
                    RefusedCase{"ContentLengthNotTheBodys",
                                {"CAPTURE", "", {{"Content-Length", "2"}}, "abc"}},
                    RefusedCase{"ChunkedBody", {"CAPTURE", "", {{"Transfer-Encoding", "chunked"}}, "abc"}},
                    RefusedCase{"OtherScheme", {"GET", "ftp://127.0.0.1/"}},
                    RefusedCase{"RelativeUri", {"GET", "/rd/capture"}},
                    RefusedCase{"NoHost", {"GET", "http:///rd"}},
                    RefusedCase{"PortZero", {"GET", "http://127.0.0.1:0/"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RequestUri, ThatIsNoUriReferenceFailsWithTheSyntaxError) {
  EXPECT_THROW(send("CAPTURE", "http://127.0.0.1:11100/rd capture"), uri::UriSyntaxError);
  EXPECT_THROW(send("RDSERVICE", ":11100"), uri::UriSyntaxError);
}

}  // namespace
}  // namespace quorvane::platform::client
