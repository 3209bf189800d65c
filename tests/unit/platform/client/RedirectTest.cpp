// Redirects as the RD service sees them: what each status sends to the new location, how far a chain may go,
// and the locations that end the request.
#include "ClientTestSupport.hpp"
#include "support/RdSimulator.hpp"

#include <gtest/gtest.h>

namespace quorvane::platform::client {
namespace {

using testsupport::Behaviour;
using testsupport::RdSimulator;
using testsupport::RecordedRequest;
using testsupport::Reply;

Reply redirectTo(unsigned status, std::string location) {
  Reply reply;
  reply.status = status;
  reply.headers.push_back({"Location", std::move(location)});
  return reply;
}

struct RedirectCase {
  const char* name;
  unsigned status;
  const char* method;
  const char* expectedMethod;
  bool bodyKept;
};

void PrintTo(const RedirectCase& row, std::ostream* out) { *out << row.name; }

class RedirectKind : public testing::TestWithParam<RedirectCase> {};

TEST_P(RedirectKind, SendsTheMethodAndBodyItCallsForToTheOtherPort) {
  const RedirectCase& row = GetParam();
  RdSimulator simulator;
  const std::uint16_t second = simulator.listenHttp(Behaviour::status(200));
  const std::uint16_t first =
      simulator.listenHttp(Behaviour::redirect(row.status, httpUrl(second, "/rd/next")));
  const std::string body = row.method == std::string("HEAD") ? "" : "<PidOptions/>";

  const ClientReply reply =
      send(testOptions(), {row.method, httpUrl(first), {{"Content-Type", "text/xml"}}, body});

  EXPECT_EQ(reply.status, 200);
  const std::vector<RecordedRequest> requests = simulator.requests();
  ASSERT_EQ(requests.size(), 2u);
  const RecordedRequest& redirected = requests[1];
  EXPECT_EQ(redirected.port, second);
  EXPECT_EQ(redirected.target, "/rd/next");
  EXPECT_EQ(redirected.method, row.expectedMethod);
  EXPECT_EQ(redirected.body, row.bodyKept ? body : "");
  EXPECT_EQ(redirected.header("Content-Length"), std::to_string(redirected.body.size()));
  EXPECT_EQ(redirected.headerCount("Content-Type"), row.bodyKept ? 1u : 0u);
  EXPECT_EQ(redirected.header("Host"), "127.0.0.1:" + std::to_string(second));
}

INSTANTIATE_TEST_SUITE_P(
    Statuses, RedirectKind,
    testing::Values(RedirectCase{"MovedKeepsCapture", 301, "CAPTURE", "CAPTURE", true},
                    RedirectCase{"FoundKeepsDiscovery", 302, "RDSERVICE", "RDSERVICE", true},
                    RedirectCase{"FoundKeepsCapture", 302, "CAPTURE", "CAPTURE", true},
                    RedirectCase{"FoundTurnsPostIntoGet", 302, "POST", "GET", false},
                    RedirectCase{"SeeOtherTurnsCaptureIntoGet", 303, "CAPTURE", "GET", false},
                    RedirectCase{"SeeOtherKeepsHead", 303, "HEAD", "HEAD", true},
                    RedirectCase{"TemporaryKeepsCapture", 307, "CAPTURE", "CAPTURE", true},
                    RedirectCase{"PermanentKeepsCapture", 308, "CAPTURE", "CAPTURE", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Redirect, LocationResolvesAgainstTheRequestUri) {
  RdSimulator simulator;
  const std::uint16_t port = simulator.listenHttp({[](const RecordedRequest& request) {
    return request.target == "/rd/info" ? redirectTo(302, "../other/next?x=1") : Reply::discovery();
  }});
  EXPECT_EQ(send("RDSERVICE", httpUrl(port, "/rd/info")).status, 200);
  const std::vector<RecordedRequest> requests = simulator.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].target, "/other/next?x=1");
}

TEST(Redirect, WithoutLocationIsTheFinalReply) {
  RdSimulator simulator;
  const std::uint16_t port = simulator.listenHttp(Behaviour::status(302, "moved"));
  const ClientReply reply = send("RDSERVICE", httpUrl(port));
  EXPECT_EQ(reply.status, 302);
  EXPECT_EQ(reply.body, "moved");
  EXPECT_EQ(simulator.requests().size(), 1u);
}

TEST(Redirect, CookiesSetOnTheWayGoBackOnTheNextRequest) {
  RdSimulator simulator;
  const std::uint16_t second = simulator.listenHttp(Behaviour::ready());
  Reply found = redirectTo(302, httpUrl(second, "/"));
  found.headers.push_back({"Set-Cookie", "session=abc; Path=/; HttpOnly"});
  found.headers.push_back({"Set-Cookie", "lang=en"});
  const std::uint16_t first = simulator.listenHttp(Behaviour::always(found));
  send("RDSERVICE", httpUrl(first));
  const std::vector<RecordedRequest> requests = simulator.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].headerCount("Cookie"), 0u);
  EXPECT_EQ(requests[1].header("Cookie"), "session=abc; lang=en");
}

// Each request of /hop/N redirects to /hop/N+1, up to N == length.
Behaviour chainOf(int length) {
  return {[length](const RecordedRequest& request) {
    const int hop = std::stoi(request.target.substr(std::string("/hop/").size()));
    return hop < length ? redirectTo(302, "/hop/" + std::to_string(hop + 1)) : Reply::discovery();
  }};
}

TEST(RedirectChain, OfFiftyIsFollowedToItsEnd) {
  RdSimulator simulator;
  const std::uint16_t port = simulator.listenHttp(chainOf(50));
  EXPECT_EQ(send("RDSERVICE", httpUrl(port, "/hop/0")).status, 200);
  EXPECT_EQ(simulator.requests().size(), 51u);
}

TEST(RedirectChain, FailsAtTheFiftyFirstRedirect) {
  RdSimulator simulator;
  const std::uint16_t port = simulator.listenHttp(chainOf(51));
  EXPECT_THROW(send("RDSERVICE", httpUrl(port, "/hop/0")), ClientError);
  EXPECT_EQ(simulator.requests().size(), 51u);
}

TEST(RedirectChain, ThatComesBackToAnEarlierLocationFails) {
  RdSimulator simulator;
  const std::uint16_t port = simulator.listenHttp(
      {[](const RecordedRequest& request) { return redirectTo(307, request.target == "/a" ? "/b" : "/a"); }});
  EXPECT_THROW(send("CAPTURE", httpUrl(port, "/a"), "<PidOptions/>"), ClientError);
  // /a, then /b and /a as redirects; the redirect back to /b is the circular one.
  EXPECT_EQ(simulator.requests().size(), 3u);
}

TEST(RedirectChain, ToItselfFails) {
  RdSimulator simulator;
  const std::uint16_t port = simulator.listenHttp(Behaviour::redirect(302, "/self"));
  EXPECT_THROW(send("RDSERVICE", httpUrl(port, "/self")), ClientError);
  EXPECT_EQ(simulator.requests().size(), 2u);
}

class UnusableLocation : public testing::TestWithParam<const char*> {};

TEST_P(UnusableLocation, FailsTheRequest) {
  RdSimulator simulator;
  const std::uint16_t port = simulator.listenHttp(Behaviour::redirect(302, GetParam()));
  EXPECT_THROW(send("RDSERVICE", httpUrl(port)), ClientError);
  EXPECT_EQ(simulator.requests().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Locations, UnusableLocation,
                         testing::Values("http:///rd", "http://:8080/rd", "http://user@/rd",
                                         "ftp://127.0.0.1/rd", "mailto:rd@example.org",
                                         "http://127.0.0.1/r d", "http://[::1/rd"));

}  // namespace
}  // namespace quorvane::platform::client
