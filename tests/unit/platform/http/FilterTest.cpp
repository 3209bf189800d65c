#include "Recorder.hpp"
#include "TestClient.hpp"
#include "TestServer.hpp"
#include "platform/http/FilterChain.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>

namespace quorvane::platform::http {
namespace {
using ::testing::ElementsAre;
using testing::exchange;
using testing::Recorder;
using testing::requestText;
using testing::TestServer;

// Records its name and the encoding the request has when the filter sees it.
class RecordingFilter : public Filter {
 public:
  RecordingFilter(std::string name, int order, Recorder& recorder)
      : name_(std::move(name)), order_(order), recorder_(recorder) {}

  int order() const override { return order_; }
  void doFilter(Request& request, Response& response, FilterChain& chain) override {
    recorder_.add(name_ + " sees " +
                  (request.characterEncoding().empty() ? "none" : request.characterEncoding()));
    chain.doFilter(request, response);
  }

 private:
  std::string name_;
  int order_;
  Recorder& recorder_;
};

class AnsweringFilter : public Filter {
 public:
  int order() const override { return 0; }
  void doFilter(Request& request, Response& response, FilterChain& chain) override {
    if (request.method() != "OPTIONS") return chain.doFilter(request, response);
    response.setHeader("Access-Control-Allow-Origin", "https://portal.example");
  }
};

TEST(Filters, RunInOrderValueThenRegistrationOrderOncePerRequest) {
  Recorder recorder;
  RouteTable table(kServiceRouteOrder);
  table.add("GET", "/throws", [&](Request&, Response&) { throw std::runtime_error("boom"); });
  std::vector<std::shared_ptr<Filter>> filters = {
      std::make_shared<RecordingFilter>("late", 10, recorder),
      std::make_shared<RecordingFilter>("first of highest", kHighestPrecedence, recorder),
      std::make_shared<RecordingFilter>("form content", kFormContentOrder, recorder),
      std::make_shared<RecordingFilter>("second of highest", kHighestPrecedence, recorder),
      std::make_shared<RecordingFilter>("request context", kRequestContextOrder, recorder),
  };
  PipelineHooks hooks;
  hooks.errorAnswer = [&](const Request&, Response& response, int status) {
    recorder.add("error answer " + std::to_string(status));
    response.setStatus(status);
  };
  std::vector<RouteTable> tables;
  tables.push_back(std::move(table));
  TestServer server(RequestPipeline(std::move(filters), std::move(tables), std::move(hooks)));

  const std::string latin1 = "Content-Type: text/plain; charset=ISO-8859-1\r\n";
  EXPECT_EQ(exchange(server.endpoint(), requestText("GET", "/throws", latin1)).result_int(), 500);
  // The given filters of highest precedence run before the platform's encoding filter; the rest after it.
  EXPECT_THAT(recorder.entries(),
              ElementsAre("first of highest sees ISO-8859-1", "second of highest sees ISO-8859-1",
                          "form content sees UTF-8", "request context sees UTF-8", "late sees UTF-8",
                          "error answer 500"));
}

TEST(Filters, AFilterThatAnswersEndsTheRequestBeforeRouting) {
  TestServer server(RequestPipeline({std::make_shared<AnsweringFilter>()}, {}));
  const auto answer = exchange(server.endpoint(), requestText("OPTIONS", "/nowhere"));
  EXPECT_EQ(answer.result_int(), 200);
  EXPECT_EQ(answer["Access-Control-Allow-Origin"], "https://portal.example");
}

TEST(Filters, AFailingFilterEndsInTheErrorAnswerWith500) {
  class Throwing : public Filter {
   public:
    int order() const override { return 0; }
    void doFilter(Request&, Response& response, FilterChain&) override {
      response.setHeader("Vary", "Origin");
      throw std::logic_error("filter bug");
    }
  };
  TestServer server(RequestPipeline({std::make_shared<Throwing>()}, {}));
  const auto answer = exchange(server.endpoint(), requestText("GET", "/x"));
  EXPECT_EQ(answer.result_int(), 500);
  EXPECT_EQ(answer["Vary"], "Origin");
}

TEST(Filters, BodyTextIsReadAsUtf8WhateverCharsetTheRequestDeclares) {
  Recorder bodies;
  RouteTable table(kServiceRouteOrder);
  table.add("POST", "/text", [&](Request& request, Response&) { bodies.add(request.bodyText()); });
  TestServer server(testing::pipelineOf(std::move(table)));
  const std::string utf8Body = "caf\xC3\xA9 \xFF";
  for (const char* contentType :
       {"text/xml; charset=ISO-8859-1", "text/xml", "text/xml;charset=\"windows-1252\""}) {
    const std::string fields = std::string("Content-Type: ") + contentType + "\r\n";
    EXPECT_EQ(exchange(server.endpoint(), requestText("POST", "/text", fields, utf8Body)).result_int(), 200);
  }
  const std::string expected = "caf\xC3\xA9 \xEF\xBF\xBD";
  EXPECT_THAT(bodies.entries(), ElementsAre(expected, expected, expected));
}

TEST(Filters, ObserverSeesEachRequestOnceWithItsFinalAnswer) {
  Recorder observed;
  PipelineHooks hooks;
  hooks.observer = [&](const Request& request, const Response& response, std::chrono::nanoseconds elapsed) {
    observed.add(request.method() + " " + request.path() + " " + std::to_string(response.status()) +
                 (elapsed.count() >= 0 ? "" : " negative time"));
  };
  RouteTable table(kServiceRouteOrder);
  table.add("GET", "/ok", [](Request&, Response&) {});
  table.add("GET", "/throws", [](Request&, Response&) { throw std::runtime_error("boom"); });
  TestServer server(testing::pipelineOf(std::move(table), std::move(hooks)));
  exchange(server.endpoint(), requestText("GET", "/ok"));
  exchange(server.endpoint(), requestText("GET", "/throws"));
  exchange(server.endpoint(), requestText("GET", "/missing"));
  EXPECT_THAT(observed.entries(), ElementsAre("GET /ok 200", "GET /throws 500", "GET /missing 404"));
}

}  // namespace
}  // namespace quorvane::platform::http
