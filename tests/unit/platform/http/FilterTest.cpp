#include "platform/http/Filter.hpp"

#include "Recorder.hpp"
#include "TestClient.hpp"
#include "TestServer.hpp"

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

// Records its name when it sees the request.
class RecordingFilter : public Filter {
 public:
  RecordingFilter(std::string name, int order, Recorder& recorder)
      : name_(std::move(name)), order_(order), recorder_(recorder) {}

  int order() const override { return order_; }
  void doFilter(Request& request, Response& response, FilterChain& chain) override {
    recorder_.add(name_);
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
      std::make_shared<RecordingFilter>("early", -20, recorder),
      std::make_shared<RecordingFilter>("second of highest", kHighestPrecedence, recorder),
      std::make_shared<RecordingFilter>("middle", -5, recorder),
  };
  PipelineHooks hooks;
  hooks.errorAnswer = [&](const Request&, Response& response, int status) {
    recorder.add("error answer " + std::to_string(status));
    response.setStatus(status);
  };
  std::vector<RouteTable> tables;
  tables.push_back(std::move(table));
  TestServer server(RequestPipeline(std::move(filters), std::move(tables), std::move(hooks)));

  EXPECT_EQ(exchange(server.endpoint(), requestText("GET", "/throws")).result_int(), 500);
  EXPECT_THAT(recorder.entries(), ElementsAre("first of highest", "second of highest", "early", "middle",
                                              "late", "error answer 500"));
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
