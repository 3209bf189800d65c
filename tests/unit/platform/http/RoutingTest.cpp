#include "Recorder.hpp"
#include "TestClient.hpp"
#include "TestServer.hpp"
#include "platform/http/ErrorAnswer.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <stdexcept>

namespace quorvane::platform::http {
namespace {
using testing::exchange;
using testing::requestText;
using testing::TestServer;

Handler answering(std::string body) {
  return [body](Request&, Response& response) { response.setBody(body); };
}

StaticFiles staticFilesOf(std::map<std::string, std::string, std::less<>> files) {
  return StaticFiles([files = std::move(files)](std::string_view path) -> std::optional<std::string_view> {
    const auto found = files.find(path);
    if (found == files.end()) return std::nullopt;
    return std::string_view(found->second);
  });
}

// Management, service and static routes that all claim "/shared", plus a welcome page.
RequestPipeline layeredPipeline(PipelineHooks hooks = {}) {
  RouteTable service(kServiceRouteOrder);
  service.add("GET", "/shared", answering("service"));
  service.add("GET", "/service", answering("service only"));
  service.add("POST", "/service", answering("posted"));
  service.add("GET", "/", answering("service root"));
  RouteTable management(kManagementRouteOrder);
  management.add("GET", "/shared", answering("management"));
  std::vector<RouteTable> tables;
  // Given out of order on purpose: the order value decides, not the position.
  tables.push_back(std::move(service));
  tables.push_back(std::move(management));
  hooks.staticFiles = staticFilesOf(
      {{"static/index.html", "<p>welcome</p>"}, {"static/shared", "static"}, {"static/app.js", "run()"}});
  return RequestPipeline({}, std::move(tables), std::move(hooks));
}

RequestPipeline welcomePipeline(PipelineHooks hooks = {}) {
  hooks.staticFiles = staticFilesOf({{"static/index.html", "<p>welcome</p>"}});
  return RequestPipeline({}, {}, std::move(hooks));
}

TEST(Routing, TablesAreAskedInOrderValueBeforeTheWelcomePageAndStaticFiles) {
  TestServer server(layeredPipeline());
  EXPECT_EQ(exchange(server.endpoint(), requestText("GET", "/shared")).body(), "management");
  EXPECT_EQ(exchange(server.endpoint(), requestText("GET", "/")).body(), "service root");
  const auto file = exchange(server.endpoint(), requestText("GET", "/app.js"));
  EXPECT_EQ(file.body(), "run()");
  EXPECT_EQ(file["Content-Type"], "text/javascript");
}

TEST(Routing, PathWithoutTheMethodAnswers405ListingEveryMethodThePathAnswers) {
  RouteTable odd(kServiceRouteOrder);
  odd.add("PATCH", "/odd", answering("patched"));
  odd.add("DELETE", "/odd", answering("deleted"));
  odd.add("POST", "/odd", answering("posted"));
  odd.add("HEAD", "/head", answering("head only"));
  std::vector<RouteTable> tables;
  tables.push_back(std::move(odd));
  TestServer oddServer(RequestPipeline({}, std::move(tables), {}));
  TestServer server(layeredPipeline());
  struct Case {
    TestServer& server;
    const char* method;
    const char* path;
    const char* allow;
  };
  const Case cases[] = {
      // HEAD is answered wherever GET is, and listed right after it, for routes as for static files.
      {server, "DELETE", "/service", "GET, HEAD, POST"},
      // The table that knows the path decides; a later table with the method is not asked.
      {server, "POST", "/shared", "GET, HEAD"},
      {server, "PUT", "/app.js", "GET, HEAD"},
      // Methods outside the standard order come last, as routed.
      {oddServer, "GET", "/odd", "POST, DELETE, PATCH"},
      {oddServer, "GET", "/head", "HEAD"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.method) + " " + c.path);
    const auto answer = exchange(c.server.endpoint(), requestText(c.method, c.path));
    EXPECT_EQ(answer.result_int(), 405);
    EXPECT_EQ(answer["Allow"], c.allow);
  }
}

TEST(Routing, HeadIsServedByTheGetRouteWithItsLengthButNoBody) {
  TestServer server(layeredPipeline());
  testing::TestClient client(server.endpoint());
  client.send(requestText("HEAD", "/service"));
  const auto head = client.read(true);
  EXPECT_EQ(head.result_int(), 200);
  EXPECT_EQ(head["Content-Length"], "12");
  // Had the body been sent, it would stand in front of the next answer.
  client.send(requestText("GET", "/service"));
  EXPECT_EQ(client.read().body(), "service only");
}

TEST(Routing, NoRouteAndNoFileAnswers404EvenForOtherMethods) {
  TestServer server(layeredPipeline());
  EXPECT_EQ(exchange(server.endpoint(), requestText("GET", "/missing")).result_int(), 404);
  EXPECT_EQ(exchange(server.endpoint(), requestText("POST", "/missing")).result_int(), 404);
}

TEST(Routing, WelcomePageAnswersOnlyRequestsThatAcceptHtml) {
  TestServer server(welcomePipeline());
  struct Case {
    const char* accept;
    int status;
  };
  const Case cases[] = {
      {nullptr, 200},
      {"text/html", 200},
      {"*/*", 200},
      {"text/*;q=0.5", 200},
      {"application/json, TEXT/HTML;q=0.1", 200},
      {"not a media type", 200},
      {"application/json", 406},
      {"text/html;q=0, application/json", 406},
  };
  for (const Case& c : cases) {
    const std::string fields = c.accept ? std::string("Accept: ") + c.accept + "\r\n" : "";
    const auto answer = exchange(server.endpoint(), requestText("GET", "/", fields));
    EXPECT_EQ(answer.result_int(), c.status) << (c.accept ? c.accept : "no Accept");
    EXPECT_EQ(answer.body(), c.status == 200 ? "<p>welcome</p>" : "") << (c.accept ? c.accept : "no Accept");
  }
}

TEST(Routing, WithoutAWelcomeFileTheRootIsAMissingStaticFile) {
  PipelineHooks hooks;
  hooks.staticFiles = staticFilesOf({});
  TestServer server(RequestPipeline({}, {}, std::move(hooks)));
  EXPECT_EQ(exchange(server.endpoint(), requestText("GET", "/")).result_int(), 404);
}

TEST(Routing, HandlerFailuresEndInTheErrorAnswerWith500) {
  RouteTable table(kServiceRouteOrder);
  table.add("GET", "/throws", [](Request&, Response& response) {
    response.setHeader("X-Set-Before", "kept");
    response.setBody("half-written");
    throw std::runtime_error("boom");
  });
  table.add("GET", "/throws-other", [](Request&, Response&) { throw 42; });
  table.add("GET", "/bad-status", [](Request&, Response& response) { response.setStatus(100); });
  TestServer server(testing::pipelineOf(std::move(table)));
  const auto thrown = exchange(server.endpoint(), requestText("GET", "/throws"));
  EXPECT_EQ(thrown.result_int(), 500);
  EXPECT_EQ(thrown["X-Set-Before"], "kept");
  EXPECT_EQ(thrown.body(), "");
  EXPECT_EQ(exchange(server.endpoint(), requestText("GET", "/throws-other")).result_int(), 500);
  // A 1xx status as the final answer would leave the client waiting for another.
  EXPECT_EQ(exchange(server.endpoint(), requestText("GET", "/bad-status")).result_int(), 500);
}

TEST(Routing, ErrorAnswerHookRunsAsAForwardWithTheStatus) {
  RouteTable table(kServiceRouteOrder);
  table.add("GET", "/throws", [](Request&, Response&) { throw std::runtime_error("boom"); });
  table.add("GET", "/post-only-elsewhere", answering("x"));
  PipelineHooks hooks;
  hooks.errorAnswer = [](const Request& request, Response& response, int status) {
    response.setHeader("Content-Type", "text/plain");
    response.setBody(std::to_string(status) + " " + request.path() +
                     (request.isInternalForward() ? " forward" : " direct"));
  };
  TestServer server(testing::pipelineOf(std::move(table), std::move(hooks)));
  struct Case {
    std::string method;
    std::string target;
    int status;
    std::string body;
  };
  const Case cases[] = {
      {"GET", "/throws", 500, "500 /throws forward"},
      {"GET", "/nowhere", 404, "404 /nowhere forward"},
      {"PUT", "/post-only-elsewhere", 405, "405 /post-only-elsewhere forward"},
      {"GET", "/error", 500, "500 /error direct"},
      {"POST", "/error", 500, "500 /error direct"},
  };
  for (const Case& c : cases) {
    const auto answer = exchange(server.endpoint(), requestText(c.method, c.target));
    EXPECT_EQ(answer.result_int(), c.status) << c.method << " " << c.target;
    EXPECT_EQ(answer.body(), c.body) << c.method << " " << c.target;
  }
}

TEST(Routing, FailingErrorAnswerFallsBackToThePlainStatus) {
  PipelineHooks hooks;
  hooks.errorAnswer = [](const Request&, Response& response, int) {
    response.setBody("partial");
    throw std::runtime_error("error page broken");
  };
  TestServer server(testing::pipelineOf(RouteTable(kServiceRouteOrder), std::move(hooks)));
  const auto answer = exchange(server.endpoint(), requestText("GET", "/nowhere"));
  EXPECT_EQ(answer.result_int(), 404);
  EXPECT_EQ(answer.body(), "");
}

TEST(Routing, RouteCheckRunsBeforeHandlersAndFilesAndMayAnswerItself) {
  testing::Recorder handled;
  RouteTable table(kServiceRouteOrder);
  table.add("GET", "/guarded", [&](Request&, Response& response) {
    handled.add("/guarded");
    response.setBody("reached");
  });
  table.add("GET", "/only-get", answering("x"));
  PipelineHooks hooks;
  hooks.routeCheck = [](const Request& request, Response& response) {
    if (!request.header("X-Refuse")) return true;
    response.setStatus(403);
    response.setBody("Invalid CORS request");
    return false;
  };
  hooks.staticFiles = staticFilesOf({{"static/app.js", "run()"}});
  std::vector<RouteTable> tables;
  tables.push_back(std::move(table));
  TestServer server(RequestPipeline({}, std::move(tables), std::move(hooks)));
  for (const char* target : {"/guarded", "/app.js", "/missing"}) {
    const auto refused = exchange(server.endpoint(), requestText("GET", target, "X-Refuse: yes\r\n"));
    EXPECT_EQ(refused.result_int(), 403) << target;
    EXPECT_EQ(refused.body(), "Invalid CORS request") << target;
  }
  EXPECT_TRUE(handled.entries().empty());
  // A method the path lacks takes no route, but its error answer is guarded like any other page.
  EXPECT_EQ(exchange(server.endpoint(), requestText("PUT", "/only-get", "X-Refuse: yes\r\n")).result_int(),
            403);
  EXPECT_EQ(exchange(server.endpoint(), requestText("GET", "/guarded")).body(), "reached");
}

TEST(Routing, RouteCheckIsAskedOnceEvenWhenTheRequestEndsInTheErrorAnswer) {
  RouteTable table(kServiceRouteOrder);
  table.add("GET", "/fails", [](Request&, Response&) { throw std::runtime_error("boom"); });
  table.add("GET", "/only-get", answering("x"));
  int asked = 0;
  PipelineHooks hooks;
  hooks.routeCheck = [&](const Request&, Response&) {
    ++asked;
    return true;
  };
  hooks.staticFiles = staticFilesOf({});
  std::vector<RouteTable> tables;
  tables.push_back(std::move(table));
  const RequestPipeline pipeline({}, std::move(tables), std::move(hooks));
  const std::pair<std::string, int> cases[] = {
      {"GET /fails", 500}, {"PUT /only-get", 405}, {"GET /missing", 404}, {"GET /error", 500}};
  for (const auto& [line, status] : cases) {
    SCOPED_TRACE(line);
    asked = 0;
    const std::string method = line.substr(0, line.find(' '));
    const std::string path = line.substr(line.find(' ') + 1);
    Request request(method, path, path, "", {}, "");
    EXPECT_EQ(pipeline.handle(request).status(), status);
    EXPECT_EQ(asked, 1);
  }
}

TEST(Routing, OnlyARequestThatCanReachAHandlerNotDeclaredInstantMayBlock) {
  RouteTable service(kServiceRouteOrder);
  service.add("POST", "/capture", answering("captured"));
  service.add("GET", "/slow", answering("slow"));
  service.addInstant("GET", "/health", answering("OK"));
  service.addInstant("GET", "/shadowed", answering("service"));
  RouteTable management(kManagementRouteOrder);
  management.add("GET", "/shadowed", answering("management"));
  std::vector<RouteTable> tables;
  tables.push_back(std::move(service));
  tables.push_back(std::move(management));
  const RequestPipeline pipeline({}, std::move(tables));
  struct Case {
    std::string method;
    std::string path;
    bool mayBlock;
  };
  const std::vector<Case> cases = {
      {"POST", "/capture", true}, {"GET", "/capture", false},  {"OPTIONS", "/capture", false},
      {"GET", "/slow", true},     {"HEAD", "/slow", true},     {"GET", "/health", false},
      {"HEAD", "/health", false}, {"POST", "/health", false},  {"GET", "/shadowed", true},
      {"GET", "/error", false},   {"POST", "/missing", false}, {"GET", "/", false},
  };
  for (const Case& c : cases) {
    Request request(c.method, c.path, c.path, "", {}, "");
    EXPECT_EQ(pipeline.mayBlock(request), c.mayBlock) << c.method << " " << c.path;
  }
}

TEST(RouteTable, RefusesASecondRouteForTheSameMethodAndPath) {
  RouteTable table(kServiceRouteOrder);
  table.add("GET", "/a", answering("1"));
  table.add("POST", "/a", answering("2"));
  EXPECT_THROW(table.add("GET", "/a", answering("3")), std::invalid_argument);
  EXPECT_THROW(table.addInstant("POST", "/a", answering("4")), std::invalid_argument);
}

}  // namespace
}  // namespace quorvane::platform::http

namespace quorvane::platform::http {
namespace {

struct Observed {
  int status;
  std::optional<std::string> pattern;
  std::optional<std::string> failure;
};

TEST(Routing, LeavesTheRoutePatternAndAnyHandlerFailureForTheObserver) {
  std::vector<Observed> observed;
  PipelineHooks hooks;
  hooks.observer = [&](const Request& request, const Response& response, std::chrono::nanoseconds) {
    const auto copy = [](std::string_view text) {
      return text.empty() ? std::nullopt : std::optional<std::string>(text);
    };
    observed.push_back(
        {response.status(), copy(request.routing().pattern), copy(request.routing().failureType)});
  };
  hooks.staticFiles = staticFilesOf({{"static/index.html", "<p>welcome</p>"}, {"static/app.js", "run()"}});
  RouteTable routes(kServiceRouteOrder);
  routes.add("GET", "/meters/{name}", answering("meter"));
  routes.add("GET", "/fails", [](Request&, Response&) { throw std::out_of_range("no such thing"); });
  routes.add("GET", "/refuses", [](Request&, Response&) { throw ErrorStatus(400); });
  std::vector<RouteTable> tables;
  tables.push_back(std::move(routes));
  const RequestPipeline pipeline({}, std::move(tables), std::move(hooks));

  const std::pair<std::string, Observed> cases[] = {
      {"/meters/disk.free", {200, "/meters/{name}", std::nullopt}},
      {"/fails", {500, "/fails", "out_of_range"}},
      {"/refuses", {400, "/refuses", std::nullopt}},
      {"/app.js", {200, "/**", std::nullopt}},
      {"/", {200, "/", std::nullopt}},
      {"/missing", {404, std::nullopt, std::nullopt}},
  };
  for (const auto& [path, expected] : cases) {
    SCOPED_TRACE(path);
    observed.clear();
    Request request("GET", path, path, "", {}, "");
    EXPECT_EQ(pipeline.handle(request).status(), expected.status);
    ASSERT_EQ(observed.size(), 1u);
    EXPECT_EQ(observed[0].status, expected.status);
    EXPECT_EQ(observed[0].pattern, expected.pattern);
    EXPECT_EQ(observed[0].failure, expected.failure);
  }
}

TEST(Routing, ATableThatIsNotCheckedSkipsTheRouteCheck) {
  PipelineHooks hooks;
  hooks.routeCheck = [](const Request&, Response& response) {
    response.setStatus(403);
    return false;
  };
  RouteTable unchecked(kManagementRouteOrder, false);
  unchecked.add("GET", "/open", answering("open"));
  RouteTable checked(kServiceRouteOrder);
  checked.add("GET", "/closed", answering("closed"));
  std::vector<RouteTable> tables;
  tables.push_back(std::move(unchecked));
  tables.push_back(std::move(checked));
  const RequestPipeline pipeline({}, std::move(tables), std::move(hooks));
  Request open("GET", "/open", "/open", "", {}, "");
  EXPECT_EQ(pipeline.handle(open).body(), "open");
  Request closed("GET", "/closed", "/closed", "", {}, "");
  EXPECT_EQ(pipeline.handle(closed).status(), 403);
}

}  // namespace
}  // namespace quorvane::platform::http
