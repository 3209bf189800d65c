// The request timers under concurrent recording, their bounds, and closing.
#include "platform/management/RequestTimers.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

namespace quorvane::platform::management {
namespace {

using std::chrono::milliseconds;
using testing::HasSubstr;

// Records requests in RequestTimers and checks the readings taken from it afterwards, looking
// measurements up by name. The tests cover lossless counting from several threads, one reading per
// tag combination, the two limits on growth, and recordings after close(). Tags are read by
// position in places, which relies on their sorted order: exception, method, outcome, status, uri.
double statistic(const MeterReading& reading, const std::string& name) {
  for (const Measurement& m : reading.measurements) {
    if (m.statistic == name) return m.value;
  }
  // ADD_FAILURE marks the test failed without returning, which the ASSERT macros cannot do in a
  // function that returns a value. The -1 then matches no expected count or time.
  ADD_FAILURE() << "no " << name;
  return -1;
}

TEST(RequestTimers, ThreadsRecordingTheSameTagsAddUpWithoutLoss) {
  RequestTimers timers;
  constexpr int kThreads = 8;
  constexpr int kPerThread = 5000;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // t is captured by value, because the loop changes it while the threads are already running.
    threads.emplace_back([&timers, t] {
      for (int i = 0; i < kPerThread; ++i) {
        timers.record({"GET", "/bridge/health", 200, "none"}, milliseconds(1));
        // One slower request per thread, from 100 to 107 ms, gives a known maximum that racing
        // updates must not lose.
        if (i == 0) timers.record({"GET", "/bridge/health", 200, "none"}, milliseconds(100 + t));
      }
    });
  }
  // Joining first makes the readings below final.
  for (std::thread& thread : threads) thread.join();

  const std::vector<MeterReading> readings = timers.readings();
  ASSERT_EQ(readings.size(), 1u);
  EXPECT_EQ(readings[0].name, "http.server.requests");
  EXPECT_EQ(readings[0].baseUnit, "seconds");
  EXPECT_EQ(readings[0].tags, (Tags{{"exception", "none"},
                                    {"method", "GET"},
                                    {"outcome", "SUCCESS"},
                                    {"status", "200"},
                                    {"uri", "/bridge/health"}}));
  // 8 threads with 5001 recordings each make 40008.
  EXPECT_EQ(statistic(readings[0], "COUNT"), kThreads * (kPerThread + 1));
  // The short requests add up to 40 s. The slow ones take 800 ms plus 0 + 1 + ... + 7 = 28 ms, so
  // the total is 40.828 s.
  const double expectedTotal = kThreads * kPerThread * 0.001 + (100 * kThreads + 28) * 0.001;
  // Compared with a tolerance, since a sum of thousands of durations in seconds may carry
  // rounding.
  EXPECT_NEAR(statistic(readings[0], "TOTAL_TIME"), expectedTotal, 1e-6);
  EXPECT_DOUBLE_EQ(statistic(readings[0], "MAX"), 0.107);
}

TEST(RequestTimers, EachTagCombinationIsATimerOfItsOwnWithTheOutcomeOfItsStatus) {
  RequestTimers timers;
  const std::pair<int, std::string> outcomes[] = {{101, "INFORMATIONAL"}, {204, "SUCCESS"},
                                                  {302, "REDIRECTION"},   {404, "CLIENT_ERROR"},
                                                  {503, "SERVER_ERROR"},  {999, "UNKNOWN"}};
  for (const auto& [status, outcome] : outcomes)
    timers.record({"GET", "/x", status, "none"}, milliseconds(1));
  // These two share a method or a status with the table but differ in another tag, so each needs a
  // timer of its own.
  timers.record({"POST", "/x", 204, "none"}, milliseconds(1));
  timers.record({"GET", "/x", 500, "runtime_error"}, milliseconds(1));

  const std::vector<MeterReading> readings = timers.readings();
  EXPECT_EQ(readings.size(), std::size(outcomes) + 2);
  for (const auto& [status, outcome] : outcomes) {
    const auto found = std::find_if(readings.begin(), readings.end(), [&](const MeterReading& r) {
      // Status alone would be ambiguous: 204 was recorded for GET and for POST.
      return r.tags[1].second == "GET" && r.tags[3].second == std::to_string(status) &&
             r.tags[0].second == "none";
    });
    ASSERT_NE(found, readings.end()) << status;
    EXPECT_EQ(found->tags[2].second, outcome) << status;
    EXPECT_EQ(statistic(*found, "COUNT"), 1);
  }
}

TEST(RequestTimers, AtMostAHundredUriValuesAreRecordedAndTheLimitIsLoggedOnce) {
  RequestTimers timers;
  testing::internal::CaptureStdout();
  // Pages 0 to 99 use up the hundred places, and pages 100 to 149 are turned away.
  for (int i = 0; i < 150; ++i)
    timers.record({"GET", "/page/" + std::to_string(i), 200, "none"}, milliseconds(1));
  // Values seen before the limit keep being recorded, also under new tags.
  timers.record({"POST", "/page/7", 200, "none"}, milliseconds(1));
  // Refused again after the limit was reported, and must not add a second log line.
  timers.record({"GET", "/page/120", 200, "none"}, milliseconds(1));
  const std::string output = testing::internal::GetCapturedStdout();

  const std::vector<MeterReading> readings = timers.readings();
  // One reading for each of the hundred pages, plus the POST to "/page/7".
  EXPECT_EQ(readings.size(), RequestTimers::kMaxUriValues + 1);
  std::vector<std::string> uris;
  for (const MeterReading& reading : readings) uris.push_back(reading.tags[4].second);
  EXPECT_EQ(std::count(uris.begin(), uris.end(), "/page/7"), 2);
  EXPECT_EQ(std::count(uris.begin(), uris.end(), "/page/100"), 0);
  EXPECT_EQ(std::count(uris.begin(), uris.end(), "/page/120"), 0);
  const auto lines = std::count(output.begin(), output.end(), '\n');
  EXPECT_EQ(lines, 1) << output;
  EXPECT_THAT(output, HasSubstr(" WARN "));
  EXPECT_THAT(output, HasSubstr("maximum of 100 distinct 'uri' values for 'http.server.requests'"));
}

TEST(RequestTimers, ManyMethodsCannotGrowTheTimersWithoutBound) {
  RequestTimers timers;
  for (std::size_t i = 0; i < RequestTimers::kMaxTimers + 50; ++i) {
    // The uri stays the same, so the limit on uri values never applies and the bound on timers
    // alone has to drop the last 50.
    timers.record({"M" + std::to_string(i), "/x", 405, "none"}, milliseconds(1));
  }
  EXPECT_EQ(timers.readings().size(), RequestTimers::kMaxTimers);
}

TEST(RequestTimers, NothingIsRecordedOnceClosedAndWhatWasStaysReadable) {
  RequestTimers timers;
  timers.record({"GET", "/x", 200, "none"}, milliseconds(2));
  timers.close();
  // The first tries a timer that exists, the second would need a new one. Neither may change the
  // readings.
  timers.record({"GET", "/x", 200, "none"}, milliseconds(2));
  timers.record({"GET", "/y", 200, "none"}, milliseconds(2));
  const std::vector<MeterReading> readings = timers.readings();
  ASSERT_EQ(readings.size(), 1u);
  EXPECT_EQ(statistic(readings[0], "COUNT"), 1);
}

}  // namespace
}  // namespace quorvane::platform::management
