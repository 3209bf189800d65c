// The console line layout, byte for byte, with a fixed clock, zone, process and thread.
#include "platform/log/LineLayout.hpp"

#include <gtest/gtest.h>

#include <functional>

namespace quorvane::platform::log {
namespace {

using namespace std::chrono;

constexpr int kIndia = 5 * 3600 + 30 * 60;
constexpr int kPacific = -8 * 3600;

// 2026-12-21 12:33:28.123 UTC, which is 18:03:28.123 in India.
const system_clock::time_point kInstant = sys_days{2026y / 12 / 21} + 12h + 33min + 28s + 123ms;

LogRecord startedRecord() {
  return {kInstant,
          kIndia,
          Level::Info,
          4321,
          "Talvessa",
          "main",
          "quorvane.app.TalvessaApplication",
          "Started TalvessaApplication in 0.05 seconds (process running for 0.061)",
          ""};
}

const std::string kStartedLine =
    "2026-12-21T18:03:28.123+05:30  INFO 4321 --- [Talvessa] [           main] "
    "quorvane.app.TalvessaApplication         : Started TalvessaApplication in 0.05 seconds (process "
    "running for 0.061)\n";

struct LineCase {
  const char* name;
  std::function<void(LogRecord&)> change;
  std::string expected;
};

TEST(LineLayout, WholeLines) {
  const LineCase cases[] = {
      {"started line", [](LogRecord&) {}, kStartedLine},
      {"no application name", [](LogRecord& r) { r.applicationName = ""; },
       "2026-12-21T18:03:28.123+05:30  INFO 4321 --- [           main] "
       "quorvane.app.TalvessaApplication         : Started TalvessaApplication in 0.05 seconds (process "
       "running for 0.061)\n"},
      {"error on a worker, name abbreviated",
       [](LogRecord& r) {
         r.utcOffsetSeconds = kPacific;
         r.level = Level::Error;
         r.threadName = "http-nio-7777-exec-10";
         r.loggerName = "quorvane.platform.http.connection.ConnectionManager";
         r.message = "Connector failed";
       },
       "2026-12-21T04:33:28.123-08:00 ERROR 4321 --- [Talvessa] [io-7777-exec-10] "
       "q.p.http.connection.ConnectionManager    : Connector failed\n"},
      {"name still too long after abbreviation",
       [](LogRecord& r) {
         r.utcOffsetSeconds = 0;
         r.level = Level::Warn;
         r.threadName = "container-0";
         r.loggerName = "quorvane.platform.http.connection.ConnectionManagerWithVeryLongName";
         r.message = "Stopping";
       },
       "2026-12-21T12:33:28.123Z  WARN 4321 --- [Talvessa] [    container-0] "
       "q.p.h.c.ConnectionManagerWithVeryLongName : Stopping\n"},
      {"cause chain on the following lines",
       [](LogRecord& r) {
         r.causeChain = "std::runtime_error: bind failed\nCaused by: std::system_error: Address in use\n";
       },
       kStartedLine + "std::runtime_error: bind failed\nCaused by: std::system_error: Address in use\n"},
      {"message with its own line breaks kept as written", [](LogRecord& r) { r.message = "\n\n***"; },
       "2026-12-21T18:03:28.123+05:30  INFO 4321 --- [Talvessa] [           main] "
       "quorvane.app.TalvessaApplication         : \n\n***\n"},
  };
  for (const LineCase& c : cases) {
    LogRecord record = startedRecord();
    c.change(record);
    EXPECT_EQ(formatLine(record), c.expected) << c.name;
  }
}

TEST(LineLayout, LevelsAreRightAlignedInFiveColumns) {
  const std::pair<Level, std::string> cases[] = {
      {Level::Trace, "TRACE"}, {Level::Debug, "DEBUG"}, {Level::Info, " INFO"},
      {Level::Warn, " WARN"},  {Level::Error, "ERROR"},
  };
  for (const auto& [level, expected] : cases) {
    LogRecord record = startedRecord();
    record.level = level;
    EXPECT_EQ(formatLine(record).substr(29, 7), " " + expected + " ") << expected;
  }
}

TEST(LineLayout, ThreadNamesKeepTheirLastFifteenCharactersRightAligned) {
  const std::pair<std::string, std::string> cases[] = {
      {"main", "           main"},
      {"pool-1-thread-5", "pool-1-thread-5"},
      {"http-nio-7777-exec-10", "io-7777-exec-10"},
      {"connectionLostChecker-1", "onLostChecker-1"},
  };
  for (const auto& [thread, expected] : cases) {
    LogRecord record = startedRecord();
    record.threadName = thread;
    const std::string line = formatLine(record);
    EXPECT_NE(line.find("[Talvessa] [" + expected + "] quorvane.app."), std::string::npos) << line;
  }
}

TEST(LineLayout, LoggerNamesShortenLeadingSegmentsUntilTheyFit) {
  const std::pair<std::string, std::string> cases[] = {
      {"quorvane.app.TalvessaApplication", "quorvane.app.TalvessaApplication"},
      {"quorvane.platform.http.ConnectionFilter", "quorvane.platform.http.ConnectionFilter"},
      {"quorvane.platform.http.ConnectionFilters", "q.platform.http.ConnectionFilters"},
      {"quorvane.platform.http.connection.ConnectionManager", "q.p.http.connection.ConnectionManager"},
      {"quorvane.platform.http.connection.ConnectionManagerWithVeryLongName",
       "q.p.h.c.ConnectionManagerWithVeryLongName"},
      {"quorvane.ThisLoggerNameIsLongerThanThirtyNineCharacters",
       "q.ThisLoggerNameIsLongerThanThirtyNineCharacters"},
      {"ThisLoggerNameIsLongerThanThirtyNineCharacters", "ThisLoggerNameIsLongerThanThirtyNineCharacters"},
      {".quorvane.platform.http.connection.ConnectionManager", ".q.p.http.connection.ConnectionManager"},
  };
  for (const auto& [name, expected] : cases) EXPECT_EQ(abbreviateLoggerName(name, 39), expected) << name;
}

TEST(LineLayout, TimestampsInTheLocalZoneWithMillisecondsAndOffset) {
  const system_clock::time_point newYearsEve = sys_days{2026y / 12 / 31} + 23h + 7ms;
  const system_clock::time_point newYearsDay = sys_days{2027y / 1 / 1} + 3h + 50ms;
  const struct {
    system_clock::time_point time;
    int offset;
    std::string expected;
  } cases[] = {
      {kInstant, kIndia, "2026-12-21T18:03:28.123+05:30"},
      {kInstant, kPacific, "2026-12-21T04:33:28.123-08:00"},
      {kInstant, 0, "2026-12-21T12:33:28.123Z"},
      {kInstant, -(9 * 3600 + 30 * 60), "2026-12-21T03:03:28.123-09:30"},
      {kInstant + 999999ns, 0, "2026-12-21T12:33:28.123Z"},
      {newYearsEve, kIndia, "2027-01-01T04:30:00.007+05:30"},
      {newYearsDay, kPacific, "2026-12-31T19:00:00.050-08:00"},
  };
  for (const auto& c : cases) EXPECT_EQ(formatTimestamp(c.time, c.offset), c.expected);
}

}  // namespace
}  // namespace quorvane::platform::log
