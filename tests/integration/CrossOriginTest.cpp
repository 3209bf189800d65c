// The cross-origin policy of the running program as browsers meet it: every kind of "Origin" (and a
// rebound "Host") against a preflight, the bridge routes, a page and a path with no route.
#include "WebBridge.hpp"
#include "support/RdDocuments.hpp"
#include "support/RdSimulator.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

namespace quorvane::testsupport {
namespace {

const std::vector<std::string> kAllowed = {"https://portal.example.org", "https://portal-test.example.org"};
constexpr const char* kRequestedHeaders = "content-type,X-Trace-Id";
constexpr const char* kDefaultAllowedHeaders =
    "Origin, Content-Type, Accept, Authorization, X-Requested-With";
constexpr const char* kPidOptions = "<PidOptions ver=\"1.0\"><Opts fCount=\"1\" env=\"P\" /></PidOptions>";

enum class Grant { Any, Echo, None };
enum class Outcome { Pass, CorsRefused, HostRefused };

struct Row {
  std::string name;
  std::optional<std::string> origin;
  // Replaces "127.0.0.1:<port>".
  std::optional<std::string> host;
  Grant grant;
  Outcome outcome;
};

struct Column {
  std::string name;
  std::string method;
  std::string target;
};

struct Expected {
  int status;
  std::string body;
  HeaderList headers;
};

bool hasOrigin(const Row& row) { return row.origin && !row.origin->empty(); }

HeaderList filterHeaders(const Row& row, const std::string& allowedHeaders) {
  HeaderList headers;
  if (row.grant == Grant::Any) headers.emplace_back("Access-Control-Allow-Origin", "*");
  if (row.grant == Grant::Echo) headers.emplace_back("Access-Control-Allow-Origin", *row.origin);
  if (hasOrigin(row)) headers.emplace_back("Vary", "Origin");
  headers.insert(headers.end(), {{"Access-Control-Allow-Methods", "GET, POST, PUT, DELETE, OPTIONS"},
                                 {"Access-Control-Allow-Headers", allowedHeaders},
                                 {"Access-Control-Expose-Headers", "Content-Length, Content-Type, Date"},
                                 {"Access-Control-Allow-Credentials", "true"},
                                 {"Access-Control-Max-Age", "3600"},
                                 {"Access-Control-Allow-Private-Network", "true"}});
  return headers;
}

// The route check's "Vary" lines; the wire keeps the lines of one name together, so they follow the
// filter's "Vary: Origin" when there is one.
HeaderList withRouteCheckVary(HeaderList headers) {
  const HeaderList added = {{"Vary", "Access-Control-Request-Method"},
                            {"Vary", "Access-Control-Request-Headers"}};
  const auto filterVary = std::find(headers.begin(), headers.end(), HeaderList::value_type("Vary", "Origin"));
  if (filterVary != headers.end()) {
    headers.insert(filterVary + 1, added.begin(), added.end());
    return headers;
  }
  headers.emplace_back("Vary", "Origin");
  headers.insert(headers.end(), added.begin(), added.end());
  return headers;
}

// The server's framing, after the handler's fields; the test client asks to close after each answer.
HeaderList framed(HeaderList headers, std::size_t length) {
  headers.emplace_back("Content-Length", std::to_string(length));
  headers.emplace_back("Connection", "close");
  return headers;
}

Expected answer(int status, std::string body, HeaderList headers, const std::string& contentType) {
  headers.emplace_back("Content-Type", contentType);
  headers = framed(std::move(headers), body.size());
  return {status, std::move(body), std::move(headers)};
}

class CrossOrigin : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    simulator_ = new RdSimulator();
    const std::uint16_t rdPort = simulator_->listenHttp(Behaviour::ready());
    bridge_ = new WebBridge(startWebBridge(rdPort, kAllowed));
  }
  static void TearDownTestSuite() {
    delete bridge_;
    delete simulator_;
  }

  static HttpExchange requestFor(const Row& row, const Column& column) {
    HttpExchange request{.method = column.method, .target = column.target};
    if (row.origin) request.headers.emplace_back("Origin", *row.origin);
    if (row.host) request.headers.emplace_back("Host", *row.host);
    if (column.method == "OPTIONS") {
      request.headers.insert(request.headers.end(), {{"Access-Control-Request-Method", "POST"},
                                                     {"Access-Control-Request-Headers", kRequestedHeaders},
                                                     {"Access-Control-Request-Private-Network", "true"}});
    }
    if (column.method == "POST") {
      request.headers.emplace_back("Content-Type", "application/xml");
      request.body = kPidOptions;
    }
    return request;
  }

  static Expected expectedFor(const Row& row, const Column& column) {
    if (column.method == "OPTIONS") {
      return {200, "", framed(filterHeaders(row, kRequestedHeaders), 0)};
    }
    HeaderList headers = filterHeaders(row, kDefaultAllowedHeaders);
    if (row.outcome == Outcome::HostRefused) return answer(403, "Invalid Host header", headers, "text/plain");
    headers = withRouteCheckVary(std::move(headers));
    if (row.outcome == Outcome::CorsRefused)
      return answer(403, "Invalid CORS request", headers, "text/plain");
    if (column.target == "/bridge/health") return answer(200, "OK", headers, "text/plain;charset=UTF-8");
    if (column.target == "/bridge/capture") {
      return answer(200, pidDataDocument("0", "Capture Success"), headers, "application/xml");
    }
    if (column.target == "/index")
      return answer(200, demonstrationPage(), headers, "text/html;charset=UTF-8");
    return answer(404,
                  R"({"timestamp":"T","status":404,"error":"Not Found","path":")" + column.target + "\"}",
                  headers, "application/json");
  }

  static RdSimulator* simulator_;
  static WebBridge* bridge_;
};

RdSimulator* CrossOrigin::simulator_ = nullptr;
WebBridge* CrossOrigin::bridge_ = nullptr;

TEST_F(CrossOrigin, EveryOriginAgainstEveryKindOfRequest) {
  ASSERT_TRUE(bridge_->process->started()) << bridge_->process->output();
  const std::string own = std::to_string(bridge_->port);
  const Row rows[] = {
      {"no Origin", std::nullopt, std::nullopt, Grant::Any, Outcome::Pass},
      {"empty Origin", "", std::nullopt, Grant::Any, Outcome::Pass},
      {"admitted in other case with a trailing slash", "https://Portal-Test.EXAMPLE.org/", std::nullopt,
       Grant::Echo, Outcome::Pass},
      {"not admitted", "https://elsewhere.example.com", std::nullopt, Grant::None, Outcome::CorsRefused},
      {"null (a page from a file)", "null", std::nullopt, Grant::None, Outcome::CorsRefused},
      {"not a URI", "http://exa mple.org", std::nullopt, Grant::None, Outcome::CorsRefused},
      {"same origin by Host", "http://localhost:" + own, "localhost:" + own, Grant::None, Outcome::Pass},
      {"rebound host name", "http://rebound.example.net:" + own, "rebound.example.net:" + own, Grant::None,
       Outcome::HostRefused},
  };
  const Column columns[] = {
      {"preflight on a path with no route", "OPTIONS", "/no/such/path"},
      {"bridge GET", "GET", "/bridge/health"},
      {"bridge POST", "POST", "/bridge/capture"},
      {"page", "GET", "/index"},
      {"path with no route", "GET", "/no/such/path"},
  };
  for (const Row& row : rows) {
    for (const Column& column : columns) {
      SCOPED_TRACE(row.name + " / " + column.name);
      const std::size_t rdRequestsBefore = simulator_->requests().size();
      const HttpAnswer got = bridge_->send(requestFor(row, column));
      Expected expected = expectedFor(row, column);
      EXPECT_EQ(got.status, expected.status);
      EXPECT_EQ(got.status == 404 ? withoutTimestamp(got.body) : got.body, expected.body);
      // The time stamp's length is the one thing of the body not known beforehand.
      if (got.status == 404)
        expected.headers[expected.headers.size() - 2].second = std::to_string(got.body.size());
      EXPECT_EQ(headersWithoutDate(got), expected.headers);
      const bool captured = column.method == "POST" && row.outcome == Outcome::Pass;
      EXPECT_EQ(simulator_->requests().size() > rdRequestsBefore, captured);
    }
  }
}

TEST_F(CrossOrigin, PreflightIsEndedByTheFilterInAnyLetterCaseAndWhateverItAsksFor) {
  ASSERT_TRUE(bridge_->process->started()) << bridge_->process->output();
  const auto preflight = [](std::string method, HeaderList extra) {
    HttpExchange request{.method = std::move(method), .target = "/bridge/capture"};
    request.headers = {{"Origin", "https://portal.example.org"}};
    request.headers.insert(request.headers.end(), extra.begin(), extra.end());
    return bridge_->send(request);
  };
  const HttpAnswer plain = preflight("OPTIONS", {});
  EXPECT_EQ(plain.status, 200);
  EXPECT_EQ(plain.header("Access-Control-Allow-Headers"), kDefaultAllowedHeaders);
  EXPECT_EQ(plain.header("Access-Control-Allow-Origin"), "https://portal.example.org");

  const HttpAnswer lower = preflight("options", {});
  EXPECT_EQ(lower.status, 200);
  EXPECT_EQ(headersWithoutDate(lower), headersWithoutDate(plain));

  // A list header sent on two lines is one list.
  const HttpAnswer twoLines = preflight("OPTIONS", {{"Access-Control-Request-Headers", "content-type"},
                                                    {"Access-Control-Request-Headers", "x-id"}});
  EXPECT_EQ(twoLines.header("Access-Control-Allow-Headers"), "content-type, x-id");

  const HttpAnswer emptyHeaderList = preflight("OPTIONS", {{"Access-Control-Request-Headers", ""}});
  EXPECT_EQ(headersWithoutDate(emptyHeaderList), headersWithoutDate(plain));
  const HttpAnswer privateNetwork =
      preflight("OPTIONS", {{"Access-Control-Request-Private-Network", "true"}});
  EXPECT_EQ(headersWithoutDate(privateNetwork), headersWithoutDate(plain));
}

TEST_F(CrossOrigin, FailedRequestOfAnAdmittedOriginKeepsTheGrantOnItsErrorAnswer) {
  ASSERT_TRUE(bridge_->process->started()) << bridge_->process->output();
  HttpExchange request{.method = "PUT", .target = "/bridge/capture"};
  request.headers = {{"Origin", "https://portal.example.org"}};
  const HttpAnswer got = bridge_->send(request);
  EXPECT_EQ(got.status, 405);
  EXPECT_EQ(got.header("Access-Control-Allow-Origin"), "https://portal.example.org");
  EXPECT_EQ(got.header("Allow"), "POST");

  request.headers = {{"Origin", "https://elsewhere.example.com"}};
  const HttpAnswer refused = bridge_->send(request);
  EXPECT_EQ(refused.status, 403);
  EXPECT_EQ(refused.body, "Invalid CORS request");
}

}  // namespace
}  // namespace quorvane::testsupport
