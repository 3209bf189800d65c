// The one re-send a request may get: after 429 or 503, after the wait "Retry-After" asks for, and after an
// unanswered idempotent request; never for a capture whose connection broke.
#include "ClientTestSupport.hpp"
#include "platform/client/HttpClient.hpp"
#include "support/RdSimulator.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace quorvane::platform::client {
namespace {

using namespace std::chrono_literals;
using testsupport::Behaviour;
using testsupport::RdSimulator;
using testsupport::RecordedRequest;
using testsupport::Reply;
using testsupport::ReplyAction;

ClientOptions withRetryWait(std::chrono::milliseconds bound) {
  ClientOptions options = testOptions();
  options.maxRetryWait = bound;
  return options;
}

TEST(ResendAfterStatus, OneSecondRetryAfterGetsExactlyOneResendOfTheSameRequest) {
  RdSimulator simulator;
  const std::uint16_t port = simulator.listenHttp(Behaviour::unavailableFirst(1, "1", Behaviour::ready()));
  const ClientRequest capture{
      "CAPTURE", httpUrl(port, "/rd/capture"), {{"Content-Type", "text/xml"}}, "<P/>"};
  const ClientReply reply = send(testOptions(), capture);
  EXPECT_EQ(reply.status, 200);
  const std::vector<RecordedRequest> requests = simulator.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].method, requests[0].method);
  EXPECT_EQ(requests[1].target, requests[0].target);
  EXPECT_EQ(requests[1].headers, requests[0].headers);
  EXPECT_EQ(requests[1].body, "<P/>");
}

struct StatusCase {
  const char* name;
  unsigned firstStatus;
  std::size_t unavailable;  // how many replies in a row carry firstStatus
  int expectedStatus;
  std::size_t expectedRequests;
};

void PrintTo(const StatusCase& row, std::ostream* out) { *out << row.name; }

class ResendStatus : public testing::TestWithParam<StatusCase> {};

TEST_P(ResendStatus, IsMadeOnceAndItsReplyReturnedWhateverItIs) {
  const StatusCase& row = GetParam();
  RdSimulator simulator;
  const std::uint16_t port = simulator.listenHttp(
      Behaviour::unavailableFirst(row.unavailable, std::nullopt, Behaviour::ready(), row.firstStatus));
  const ClientReply reply = send(withRetryWait(20ms), {"RDSERVICE", httpUrl(port)});
  EXPECT_EQ(reply.status, row.expectedStatus);
  EXPECT_EQ(simulator.requests().size(), row.expectedRequests);
}

INSTANTIATE_TEST_SUITE_P(Statuses, ResendStatus,
                         testing::Values(StatusCase{"ServiceUnavailableOnce", 503, 1, 200, 2},
                                         StatusCase{"ServiceUnavailableTwice", 503, 2, 503, 2},
                                         StatusCase{"TooManyRequestsOnce", 429, 1, 200, 2},
                                         StatusCase{"InternalErrorIsNotResent", 500, 1, 500, 1},
                                         StatusCase{"BadGatewayIsNotResent", 502, 1, 502, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ResendAfterStatus, WaitIsBoundedByTheClientsLongestRetryWait) {
  RdSimulator simulator;
  const std::uint16_t port =
      simulator.listenHttp(Behaviour::unavailableFirst(1, "86400", Behaviour::ready()));
  EXPECT_EQ(send(withRetryWait(20ms), {"RDSERVICE", httpUrl(port)}).status, 200);
  EXPECT_EQ(simulator.requests().size(), 2u);
}

TEST(ResendAfterStatus, EachRequestARedirectLeadsToGetsItsOwnResend) {
  RdSimulator simulator;
  const std::uint16_t second =
      simulator.listenHttp(Behaviour::unavailableFirst(1, std::nullopt, Behaviour::ready()));
  const std::uint16_t first = simulator.listenHttp(
      Behaviour::unavailableFirst(1, std::nullopt, Behaviour::redirect(302, httpUrl(second))));
  EXPECT_EQ(send(withRetryWait(20ms), {"RDSERVICE", httpUrl(first)}).status, 200);
  EXPECT_EQ(simulator.requests().size(), 4u);
}

TEST(ResendAfterStatus, CarriesTheCookiesTheUnavailableReplySet) {
  RdSimulator simulator;
  Reply unavailable;
  unavailable.status = 503;
  unavailable.headers.push_back({"Set-Cookie", "queue=7"});
  auto seen = std::make_shared<std::atomic<int>>(0);
  const std::uint16_t port = simulator.listenHttp(
      {[=](const RecordedRequest&) { return seen->fetch_add(1) == 0 ? unavailable : Reply::discovery(); }});
  send(withRetryWait(20ms), {"RDSERVICE", httpUrl(port)});
  const std::vector<RecordedRequest> requests = simulator.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].header("Cookie"), "queue=7");
}

// The first request gets `action`; the ones after it an ordinary reply.
Behaviour firstGets(ReplyAction action) {
  auto seen = std::make_shared<std::atomic<int>>(0);
  return {[=](const RecordedRequest&) {
    Reply reply = Reply::capture();
    if (seen->fetch_add(1) == 0) reply.action = action;
    return reply;
  }};
}

struct FailureCase {
  const char* name;
  const char* method;
  ReplyAction action;
  std::size_t expectedRequests;
  bool succeeds;
};

void PrintTo(const FailureCase& row, std::ostream* out) { *out << row.name; }

class ResendAfterFailure : public testing::TestWithParam<FailureCase> {};

TEST_P(ResendAfterFailure, HappensOnlyForAnUnansweredIdempotentRequest) {
  const FailureCase& row = GetParam();
  RdSimulator simulator;
  const std::uint16_t port = simulator.listenHttp(firstGets(row.action));
  const ClientRequest request{row.method, httpUrl(port, "/rd/capture"), {}, "<PidOptions/>"};
  if (row.succeeds) {
    EXPECT_EQ(send(testOptions(), request).status, 200);
  } else {
    EXPECT_THROW(send(testOptions(), request), ClientError);
  }
  EXPECT_EQ(simulator.requests().size(), row.expectedRequests);
}

INSTANTIATE_TEST_SUITE_P(
    Failures, ResendAfterFailure,
    testing::Values(FailureCase{"CaptureReset", "CAPTURE", ReplyAction::Reset, 1, false},
                    FailureCase{"CaptureClosed", "CAPTURE", ReplyAction::Close, 1, false},
                    FailureCase{"CaptureResetMidReply", "CAPTURE", ReplyAction::ResetMidReply, 1, false},
                    FailureCase{"DiscoveryReset", "RDSERVICE", ReplyAction::Reset, 1, false},
                    FailureCase{"GetReset", "GET", ReplyAction::Reset, 2, true},
                    FailureCase{"GetClosed", "GET", ReplyAction::Close, 2, true},
                    FailureCase{"PutReset", "PUT", ReplyAction::Reset, 2, true},
                    FailureCase{"GetResetMidReply", "GET", ReplyAction::ResetMidReply, 1, false},
                    FailureCase{"GetClosedMidReply", "GET", ReplyAction::CloseMidReply, 1, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ResendAfterFailure, IsMadeOnlyOnce) {
  RdSimulator simulator;
  const std::uint16_t port = simulator.listenHttp(Behaviour::withAction(ReplyAction::Reset));
  EXPECT_THROW(send("GET", httpUrl(port)), ClientError);
  EXPECT_EQ(simulator.requests().size(), 2u);
}

TEST(ResendAfterFailure, NeverFollowsATimeout) {
  RdSimulator simulator;
  const std::uint16_t port = simulator.listenHttp(Behaviour::withAction(ReplyAction::Hold));
  ClientOptions options = testOptions();
  options.readTimeout = 100ms;
  EXPECT_THROW(send(options, {"GET", httpUrl(port)}), ClientError);
  EXPECT_EQ(simulator.requests().size(), 1u);
}

const auto kNow = std::chrono::system_clock::from_time_t(784111777);  // Sun, 06 Nov 1994 08:49:37 GMT

struct DelayCase {
  const char* name;
  std::optional<const char*> retryAfter;
  std::chrono::milliseconds expected;
};

void PrintTo(const DelayCase& row, std::ostream* out) { *out << row.name; }

class RetryAfter : public testing::TestWithParam<DelayCase> {};

TEST_P(RetryAfter, GivesTheWaitBeforeTheResend) {
  http::Headers headers;
  // Only the first field counts, whatever the case of its name.
  if (GetParam().retryAfter) headers = {{"retry-after", *GetParam().retryAfter}, {"Retry-After", "9"}};
  EXPECT_EQ(resendDelay(headers, kNow, 3min), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Values, RetryAfter,
    testing::Values(DelayCase{"Absent", std::nullopt, 1s}, DelayCase{"Seconds", "2", 2s},
                    DelayCase{"SecondsWithBlanks", " 5 ", 5s}, DelayCase{"Zero", "0", 1s},
                    DelayCase{"Negative", "-3", 1s}, DelayCase{"Fraction", "1.5", 1s},
                    DelayCase{"Empty", "", 1s}, DelayCase{"Word", "soon", 1s},
                    DelayCase{"AboveTheBound", "7200", 3min},
                    DelayCase{"Huge", "99999999999999999999999", 3min},
                    DelayCase{"ImfDate", "Sun, 06 Nov 1994 08:49:47 GMT", 10s},
                    DelayCase{"Rfc850Date", "Sunday, 06-Nov-94 08:49:40 GMT", 3s},
                    DelayCase{"AsctimeDate", "Sun Nov  6 08:49:39 1994", 2s},
                    DelayCase{"DateNow", "Sun, 06 Nov 1994 08:49:37 GMT", 1s},
                    DelayCase{"DatePast", "Sun, 06 Nov 1994 08:00:00 GMT", 1s},
                    DelayCase{"DateWithTrailingText", "Sun, 06 Nov 1994 08:49:47 GMT x", 1s}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RetryAfter, WaitNeverExceedsTheBound) {
  EXPECT_EQ(resendDelay({}, kNow, 50ms), 50ms);
  EXPECT_EQ(resendDelay({{"Retry-After", "2"}}, kNow, 1500ms), 1500ms);
}

}  // namespace
}  // namespace quorvane::platform::client
