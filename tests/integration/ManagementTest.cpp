// The management endpoints of the running program: every request kind under /actuator, the links, the
// content types, cross-origin requests, health going down, request meters and exposure.
#include "WebBridge.hpp"
#include "support/FreeLoopbackPort.hpp"
#include "support/RdSimulator.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <regex>

namespace quorvane::testsupport {
namespace {

using ::testing::HasSubstr;
using ::testing::IsSupersetOf;

constexpr const char* kV3 = "application/vnd.talvessa.management.v3+json";
constexpr const char* kV2 = "application/vnd.talvessa.management.v2+json";

HttpAnswer request(const WebBridge& bridge, std::string target,
                   std::optional<std::string> accept = std::nullopt, std::string method = "GET",
                   HeaderList headers = {}) {
  HttpExchange exchange{
      .method = std::move(method), .target = std::move(target), .headers = std::move(headers)};
  if (accept) exchange.headers.emplace_back("Accept", *accept);
  return bridge.send(exchange);
}

// The value of `statistic` in a meter description.
double statisticValue(const std::string& body, const std::string& statistic) {
  const std::regex pattern("\\{\"statistic\":\"" + statistic + "\",\"value\":([-0-9.eE+]+)\\}");
  std::smatch match;
  if (!std::regex_search(body, match, pattern)) {
    ADD_FAILURE() << "no " << statistic << " in " << body;
    return -1;
  }
  return std::stod(match[1]);
}

// The names of {"names":[...]}, in their order.
std::vector<std::string> meterNames(const std::string& body) {
  std::vector<std::string> names;
  const std::regex quoted("\"([^\"]+)\"");
  const std::string list = body.substr(body.find('['));
  for (auto it = std::sregex_iterator(list.begin(), list.end(), quoted); it != std::sregex_iterator(); ++it) {
    names.push_back((*it)[1]);
  }
  return names;
}

class Management : public SharedWebBridge {
 protected:
  static std::string origin() { return "http://127.0.0.1:" + std::to_string(bridge_->port); }
};

struct RequestCase {
  std::string method;
  std::string target;
  int status;
  // Exact, where given; the generic error answer's JSON is compared without its time stamp.
  std::optional<std::string> body;
  std::optional<std::string> contentType;
};

TEST_F(Management, EachKindOfRequestGetsItsAnswer) {
  const RequestCase cases[] = {
      {"GET", "/actuator/health", 200, R"({"status":"UP"})", kV3},
      {"GET", "/actuator/health/", 200, R"({"status":"UP"})", kV3},
      {"HEAD", "/actuator/health", 200, "", kV3},
      {"GET", "/actuator/health/ping", 404, "", std::nullopt},
      {"GET", "/actuator/health/diskSpace", 404, "", std::nullopt},
      {"GET", "/actuator/health/ping/deeper", 404, "", std::nullopt},
      {"GET", "/actuator/info", 200, "{}", kV3},
      {"GET", "/actuator/metrics/no.such.meter", 404, "", std::nullopt},
      {"GET", "/actuator/metrics/process.uptime?tag=no:such", 404, "", std::nullopt},
      {"GET", "/actuator/metrics/process.uptime?tag=nocolon", 400,
       R"({"timestamp":"T","status":400,"error":"Bad Request","path":"/actuator/metrics/process.uptime"})",
       "application/json"},
      {"GET", "/actuator/metrics/http.server.requests?tag=method:GET&tag=uri", 400,
       R"({"timestamp":"T","status":400,"error":"Bad Request","path":"/actuator/metrics/http.server.requests"})",
       "application/json"},
      // Paths the management routes do not take fall through to the static files.
      {"GET", "/actuator/metrics/", 404,
       R"({"timestamp":"T","status":404,"error":"Not Found","path":"/actuator/metrics/"})",
       "application/json"},
      {"GET", "/actuator/prometheus", 404,
       R"({"timestamp":"T","status":404,"error":"Not Found","path":"/actuator/prometheus"})",
       "application/json"},
  };
  for (const RequestCase& c : cases) {
    SCOPED_TRACE(c.method + " " + c.target);
    const HttpAnswer answer = request(*bridge_, c.target, std::nullopt, c.method);
    EXPECT_EQ(answer.status, c.status);
    EXPECT_EQ(answer.header("Content-Type"), c.contentType);
    if (!c.body) continue;
    EXPECT_EQ(c.contentType == "application/json" ? withoutTimestamp(answer.body) : answer.body, *c.body);
  }
}

TEST_F(Management, OtherMethodsGet405ThroughTheGenericErrorAnswerWithAllow) {
  for (const std::string method : {"POST", "PUT", "DELETE", "PATCH"}) {
    for (const std::string target :
         {"/actuator", "/actuator/health", "/actuator/health/ping", "/actuator/info", "/actuator/metrics",
          "/actuator/metrics/process.uptime"}) {
      SCOPED_TRACE(method + " " + target);
      const HttpAnswer answer = request(*bridge_, target, "*/*", method);
      EXPECT_EQ(answer.status, 405);
      EXPECT_EQ(answer.header("Allow"), "GET, HEAD");
      EXPECT_EQ(withoutTimestamp(answer.body),
                R"({"timestamp":"T","status":405,"error":"Method Not Allowed","path":")" + target + "\"}");
      EXPECT_EQ(answer.header("Access-Control-Allow-Origin"), "*");
    }
  }
}

TEST_F(Management, LinksDocumentNamesEveryOperationWithExactHrefsWithOrWithoutATrailingSlash) {
  const std::string base = origin() + "/actuator";
  const std::string expected =
      R"({"_links":{"self":{"href":")" + base + R"(","templated":false},)" + R"("health":{"href":")" + base +
      R"(/health","templated":false},)" + R"("health-path":{"href":")" + base +
      R"(/health/{*path}","templated":true},)" + R"("info":{"href":")" + base +
      R"(/info","templated":false},)" + R"("metrics":{"href":")" + base + R"(/metrics","templated":false},)" +
      R"("metrics-requiredMetricName":{"href":")" + base +
      R"(/metrics/{requiredMetricName}","templated":true}}})";
  for (const std::string target : {"/actuator", "/actuator/", "/actuator?x=1"}) {
    const HttpAnswer answer = request(*bridge_, target);
    EXPECT_EQ(answer.status, 200) << target;
    EXPECT_EQ(answer.header("Content-Type"), kV3) << target;
    EXPECT_EQ(answer.body, expected) << target;
  }
  const HttpAnswer named = request(*bridge_, "/actuator/", std::nullopt, "GET", {{"Host", "localhost:7777"}});
  EXPECT_THAT(named.body, HasSubstr(R"("self":{"href":"http://localhost:7777/actuator","templated":false})"));
}

struct TypeCase {
  std::optional<std::string> accept;
  int status;
  std::optional<std::string> contentType;
};

TEST_F(Management, AnswersComeInTheManagementTypeVersion2OrPlainJsonAnd406Otherwise) {
  const TypeCase cases[] = {
      {std::nullopt, 200, kV3},
      {"*/*", 200, kV3},
      {kV3, 200, kV3},
      {kV2, 200, kV2},
      {"application/json", 200, "application/json"},
      {"text/html;q=0.9, application/json", 200, "application/json"},
      // Refused through the generic error answer, in the form the client takes.
      {"text/html", 406, "text/html;charset=UTF-8"},
      {"text/plain", 406, std::nullopt},
  };
  for (const std::string target : {"/actuator", "/actuator/health", "/actuator/info", "/actuator/metrics",
                                   "/actuator/metrics/process.uptime", "/actuator/health/ping"}) {
    for (const TypeCase& c : cases) {
      SCOPED_TRACE(target + " " + c.accept.value_or("no Accept"));
      const HttpAnswer answer = request(*bridge_, target, c.accept);
      const bool emptyNotFound = target == "/actuator/health/ping" && c.status == 200;
      EXPECT_EQ(answer.status, emptyNotFound ? 404 : c.status);
      EXPECT_EQ(answer.header("Content-Type"), emptyNotFound ? std::nullopt : c.contentType);
      if (c.status == 406 && c.contentType) {
        EXPECT_THAT(answer.body, HasSubstr("Not Acceptable (status 406)"));
      }
    }
  }
}

TEST_F(Management, CrossOriginRequestFromAnOriginNotAdmittedIsAnsweredWithoutAllowOrigin) {
  const HeaderList foreign = {{"Origin", "https://elsewhere.example"}};
  const HttpAnswer health = request(*bridge_, "/actuator/health", std::nullopt, "GET", foreign);
  EXPECT_EQ(health.status, 200);
  EXPECT_EQ(health.body, R"({"status":"UP"})");
  EXPECT_EQ(health.header("Access-Control-Allow-Origin"), std::nullopt);
  // The cross-origin filter's headers are there all the same.
  EXPECT_EQ(health.headerValues("Vary"), std::vector<std::string>{"Origin"});
  EXPECT_EQ(health.header("Access-Control-Allow-Private-Network"), "true");
  EXPECT_EQ(request(*bridge_, "/actuator/metrics", std::nullopt, "GET", foreign).status, 200);
  // Beside it, the service's own route refuses the same request.
  EXPECT_EQ(request(*bridge_, "/bridge/health", std::nullopt, "GET", foreign).status, 403);
}

TEST_F(Management, MetricsListsEveryMeterNameOnceInOrder) {
  request(*bridge_, "/bridge/health");
  const HttpAnswer answer = request(*bridge_, "/actuator/metrics");
  ASSERT_EQ(answer.status, 200);
  const std::vector<std::string> names = meterNames(answer.body);
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
  EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end());
  EXPECT_THAT(
      names, IsSupersetOf({"http.server.requests", "process.uptime", "process.start.time", "system.cpu.count",
                           "system.cpu.usage", "process.cpu.usage", "process.files.open", "process.files.max",
                           "disk.free", "disk.total", "process.memory.resident", "process.threads",
                           "log.events", "http.server.connections.active", "executor.pool.size",
                           "executor.completed", "application.started.time", "application.ready.time"}));
  for (const std::string& name : names) {
    EXPECT_EQ(name.find("jvm"), std::string::npos) << name;
    const HttpAnswer meter = request(*bridge_, "/actuator/metrics/" + name);
    EXPECT_EQ(meter.status, 200) << name;
    EXPECT_THAT(meter.body, HasSubstr(R"({"name":")" + name + "\"")) << name;
  }
  const HttpAnswer disk = request(*bridge_, "/actuator/metrics/disk.free");
  EXPECT_GT(statisticValue(disk.body, "VALUE"), 0);
  EXPECT_THAT(disk.body, HasSubstr(R"({"tag":"path","values":[")" +
                                   bridge_->process->workingDirectory().string() + "\"]}"));
  EXPECT_GE(statisticValue(request(*bridge_, "/actuator/metrics/system.cpu.count").body, "VALUE"), 1);
  EXPECT_GE(statisticValue(request(*bridge_, "/actuator/metrics/process.threads").body, "VALUE"), 4);
  EXPECT_GE(
      statisticValue(request(*bridge_, "/actuator/metrics/http.server.connections.active").body, "VALUE"), 1);
}

TEST(ManagementMeters, RequestsAreTimedByMethodRouteAndStatus) {
  RdSimulator simulator;
  const WebBridge bridge = startWebBridge(simulator.listenHttp(Behaviour::ready()));
  ASSERT_TRUE(bridge.process->started()) << bridge.process->output();
  for (int i = 0; i < 3; ++i) EXPECT_EQ(request(bridge, "/bridge/health").status, 200);
  EXPECT_EQ(request(bridge, "/bridge/health", std::nullopt, "POST").status, 405);
  EXPECT_EQ(request(bridge, "/no/such/page").status, 404);
  EXPECT_EQ(request(bridge, "/index.html").status, 200);

  const HttpAnswer narrowed =
      request(bridge, "/actuator/metrics/http.server.requests?tag=method:GET&tag=uri:/bridge/health");
  ASSERT_EQ(narrowed.status, 200) << narrowed.body;
  EXPECT_EQ(statisticValue(narrowed.body, "COUNT"), 3);
  const double total = statisticValue(narrowed.body, "TOTAL_TIME");
  const double max = statisticValue(narrowed.body, "MAX");
  EXPECT_GT(max, 0);
  EXPECT_GE(total, max);
  EXPECT_THAT(narrowed.body, HasSubstr(R"("name":"http.server.requests","baseUnit":"seconds")"));
  EXPECT_THAT(narrowed.body,
              HasSubstr(R"("availableTags":[{"tag":"exception","values":["none"]},)"
                        R"({"tag":"outcome","values":["SUCCESS"]},{"tag":"status","values":["200"]}])"));

  const HttpAnswer route =
      request(bridge, "/actuator/metrics/http.server.requests?tag=uri:%2Fbridge%2Fhealth");
  EXPECT_EQ(statisticValue(route.body, "COUNT"), 4);
  EXPECT_THAT(route.body, HasSubstr(R"({"tag":"method","values":["GET","POST"]})"));
  EXPECT_THAT(route.body, HasSubstr(R"({"tag":"status","values":["200","405"]})"));

  const HttpAnswer all = request(bridge, "/actuator/metrics/http.server.requests");
  // The metrics requests before this one are timed under their route pattern too.
  EXPECT_THAT(all.body, HasSubstr(R"({"tag":"uri","values":["/**","/actuator/metrics/{requiredMetricName}",)"
                                  R"("/bridge/health","NOT_FOUND"]})"));
  EXPECT_THAT(all.body, HasSubstr(R"({"tag":"outcome","values":["CLIENT_ERROR","SUCCESS"]})"));
  EXPECT_EQ(request(bridge, "/actuator/metrics/http.server.requests?tag=uri:NOT_FOUND&tag=status:404").status,
            200);
}

TEST(ManagementHealth, FreeSpaceBelowTheThresholdTurnsHealthDownWithAWarning) {
  RdSimulator simulator;
  const std::uint16_t port = freeLoopbackPort();
  const std::string threshold = "1000000000000000000";
  BridgeProcess bridge({.args = {"--server.port=" + std::to_string(port),
                                 "--bridge.rd-service.initialport=" +
                                     std::to_string(simulator.listenHttp(Behaviour::ready()))},
                        .environment = {{"TALVESSA_TEST_DISK_SPACE_THRESHOLD_BYTES", threshold}}});
  ASSERT_TRUE(bridge.started()) << bridge.output();

  const HttpAnswer health = exchange(port, {.target = "/actuator/health"});
  EXPECT_EQ(health.status, 503);
  EXPECT_EQ(health.body, R"({"status":"DOWN"})");
  EXPECT_EQ(health.header("Content-Type"), kV3);
  // Nothing else changes.
  EXPECT_EQ(exchange(port, {.target = "/bridge/health"}).body, "OK");

  // The line is written before the answer, but reaches the test through a pipe of its own.
  ASSERT_TRUE(bridge.process().waitForLine("Free disk space", std::chrono::seconds(10))) << bridge.output();
  const std::vector<std::string> warnings = linesWith(bridge.output(), "Free disk space");
  ASSERT_EQ(warnings.size(), 1u) << bridge.output();
  const std::regex line(".* WARN .* : Free disk space at path '" + bridge.workingDirectory().string() +
                        "' below threshold\\. Available: [0-9]+ bytes \\(threshold: " + threshold +
                        "B\\)\r?");
  EXPECT_TRUE(std::regex_match(warnings.front(), line)) << warnings.front();
}

TEST(ManagementExposure, OnlyTheNamedEndpointsAreServedAndCounted) {
  RdSimulator simulator;
  const WebBridge bridge = startWebBridge(simulator.listenHttp(Behaviour::ready()), {},
                                          {"--management.endpoints.web.exposure.include=health,nothing"});
  ASSERT_TRUE(bridge.process->started()) << bridge.process->output();
  const std::string out = bridge.process->output();
  EXPECT_EQ(linesWith(out, "Exposing 1 endpoint beneath base path '/actuator'").size(), 1u) << out;
  EXPECT_EQ(request(bridge, "/actuator/health").status, 200);
  EXPECT_EQ(request(bridge, "/actuator/info").status, 404);
  EXPECT_EQ(request(bridge, "/actuator/metrics").status, 404);
  const std::string links = request(bridge, "/actuator").body;
  EXPECT_THAT(links, HasSubstr("\"health-path\""));
  EXPECT_THAT(links, Not(HasSubstr("metrics")));
  EXPECT_THAT(links, Not(HasSubstr("info")));
}

}  // namespace
}  // namespace quorvane::testsupport
