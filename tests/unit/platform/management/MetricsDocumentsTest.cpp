// The metrics answers over a registry of known meters: names, tag filters, sums, maxima, available tags.
#include "platform/management/MetricsDocuments.hpp"

#include <gtest/gtest.h>

#include <chrono>

namespace quorvane::platform::management {
namespace {

using Kind = FunctionMeter::Kind;
using Filters = std::vector<std::pair<std::string, std::string>>;

// Fills a registry with function meters and recorded requests, then compares the JSON built from
// it with exact text. SetUp runs before each fixture test on a new registry, so the expected sums
// depend on these recordings alone. The tag filter parser is tested apart from the fixture, as it
// needs no registry.
class MetricsDocuments : public testing::Test {
 protected:
  void SetUp() override {
    // Two meters share the name "log.events" and differ in their level tag, so an unfiltered
    // answer has to add 2 and 5 to 7.
    registry_.add(
        {"log.events", {{"level", "warn"}}, "The log lines", "events", Kind::Counter, [] { return 2.0; }});
    registry_.add(
        {"log.events", {{"level", "info"}}, "The log lines", "events", Kind::Counter, [] { return 5.0; }});
    registry_.add({"system.cpu.count", {}, "", "", Kind::Gauge, [] { return 4.0; }});
    RequestTimers& timers = registry_.requestTimers();
    using std::chrono::milliseconds;
    // For "/bridge/health" this makes three requests of 4, 2 and 9 ms: a count of 3, a total of
    // 0.015 s and a maximum of 0.009 s. The "/bridge/version" request must stay out of those sums
    // once the uri filter applies.
    timers.record({"GET", "/bridge/health", 200, "none"}, milliseconds(4));
    timers.record({"GET", "/bridge/health", 200, "none"}, milliseconds(2));
    timers.record({"POST", "/bridge/health", 405, "none"}, milliseconds(9));
    timers.record({"GET", "/bridge/version", 200, "none"}, milliseconds(1));
  }

  MeterRegistry registry_;
};

TEST_F(MetricsDocuments, NamesAreListedOnceEachInOrder) {
  // "log.events" was added twice yet is listed once, and the names come out sorted rather than in
  // the order of adding.
  EXPECT_EQ(meterNamesDocument(registry_),
            R"({"names":["http.server.requests","log.events","system.cpu.count"]})");
  // The request meter has no name in the list until a request has been recorded.
  EXPECT_EQ(meterNamesDocument(MeterRegistry()), R"({"names":[]})");
}

// An empty document stands for a filter or name that matches no meter, as opposed to a meter with
// empty fields.
struct DocumentCase {
  const char* name;
  Filters filters;
  std::optional<std::string> document;
};

TEST_F(MetricsDocuments, MetersOfANameAreSummedOverTheFilteredOnesWithTheRestOfTheirTags) {
  // A meter counts when it carries every filter pair, so asking for level "warn" and "info"
  // together finds nothing. Tags fixed by a filter disappear from availableTags: adding method GET
  // leaves exception, outcome and status, and narrows their values to those of the two GET
  // requests.
  const DocumentCase cases[] = {
      {"log.events",
       {},
       R"({"name":"log.events","description":"The log lines","baseUnit":"events",)"
       R"("measurements":[{"statistic":"COUNT","value":7.0}],)"
       R"("availableTags":[{"tag":"level","values":["info","warn"]}]})"},
      {"log.events",
       {{"level", "warn"}},
       R"({"name":"log.events","description":"The log lines","baseUnit":"events",)"
       R"("measurements":[{"statistic":"COUNT","value":2.0}],"availableTags":[]})"},
      // No description and no unit: both left out.
      {"system.cpu.count",
       {},
       R"({"name":"system.cpu.count","measurements":[{"statistic":"VALUE","value":4.0}],"availableTags":[]})"},
      // Sums of count and total time, the largest of the maxima.
      {"http.server.requests",
       {{"uri", "/bridge/health"}},
       R"({"name":"http.server.requests","baseUnit":"seconds","measurements":[{"statistic":"COUNT","value":3.0},)"
       R"({"statistic":"TOTAL_TIME","value":0.015},{"statistic":"MAX","value":0.009}],)"
       R"("availableTags":[{"tag":"exception","values":["none"]},{"tag":"method","values":["GET","POST"]},)"
       R"({"tag":"outcome","values":["CLIENT_ERROR","SUCCESS"]},{"tag":"status","values":["200","405"]}]})"},
      {"http.server.requests",
       {{"uri", "/bridge/health"}, {"method", "GET"}},
       R"({"name":"http.server.requests","baseUnit":"seconds","measurements":[{"statistic":"COUNT","value":2.0},)"
       R"({"statistic":"TOTAL_TIME","value":0.006},{"statistic":"MAX","value":0.004}],)"
       R"("availableTags":[{"tag":"exception","values":["none"]},{"tag":"outcome","values":["SUCCESS"]},)"
       R"({"tag":"status","values":["200"]}]})"},
      {"http.server.requests", {{"uri", "/nowhere"}}, std::nullopt},
      {"log.events", {{"level", "warn"}, {"level", "info"}}, std::nullopt},
      {"no.such.meter", {}, std::nullopt},
  };
  for (const DocumentCase& c : cases) {
    // The name alone would not tell the cases apart, since several share it, so the filters are
    // printed too.
    SCOPED_TRACE(c.name + testing::PrintToString(c.filters));
    EXPECT_EQ(meterDocument(registry_, c.name, c.filters), c.document);
  }
}

TEST(MetricsTagFilter, SplitsAtTheFirstColonAndRefusesAValueWithoutOne) {
  using Split = std::optional<std::pair<std::string, std::string>>;
  const std::pair<std::string, Split> cases[] = {
      {"uri:/bridge/health", std::pair{"uri", "/bridge/health"}},
      {"uri:http://x:1/a", std::pair{"uri", "http://x:1/a"}},
      {"status:", std::pair{"status", ""}},
      {":GET", std::pair{"", "GET"}},
      {"method", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [text, split] : cases) EXPECT_EQ(parseTagFilter(text), split) << text;
}

}  // namespace
}  // namespace quorvane::platform::management
