// Loggers as the rest of the service uses them: levels from the setup, whole lines on standard output.
#include "platform/log/Logger.hpp"

#include "platform/log/LogSetup.hpp"
#include "platform/log/ThreadName.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <unistd.h>
#include <vector>

namespace quorvane::platform::log {
namespace {

class LoggerTest : public ::testing::Test {
 protected:
  void TearDown() override { configure({}); }

  static std::string captured(const std::function<void()>& logging) {
    ::testing::internal::CaptureStdout();
    logging();
    return ::testing::internal::GetCapturedStdout();
  }

  static std::vector<std::string> lines(const std::string& output) {
    std::vector<std::string> result;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);) result.push_back(line);
    return result;
  }
};

TEST_F(LoggerTest, LongestConfiguredNamespaceDecidesTheLevel) {
  using Levels = std::vector<std::pair<std::string, Level>>;
  const struct {
    const char* name;
    Levels levels;
    std::string logger;
    Level level;
    bool shown;
  } cases[] = {
      {"root is INFO", {}, "quorvane.app.Main", Level::Debug, false},
      {"INFO shown at root", {}, "quorvane.app.Main", Level::Info, true},
      {"namespace set to DEBUG",
       {{"quorvane.http", Level::Debug}},
       "quorvane.http.Server",
       Level::Debug,
       true},
      {"namespace is a whole segment",
       {{"quorvane.http", Level::Debug}},
       "quorvane.https.Server",
       Level::Debug,
       false},
      {"logger's own name",
       {{"quorvane.http.Server", Level::Debug}},
       "quorvane.http.Server",
       Level::Debug,
       true},
      {"namespace at ERROR hides WARN",
       {{"quorvane.core", Level::Error}},
       "quorvane.core.Start",
       Level::Warn,
       false},
      {"longer namespace wins whatever the order",
       {{"quorvane.http", Level::Debug}, {"quorvane", Level::Error}},
       "quorvane.http.Server",
       Level::Debug,
       true},
      {"shorter namespace still applies beside it",
       {{"quorvane.http", Level::Debug}, {"quorvane", Level::Error}},
       "quorvane.core.Start",
       Level::Warn,
       false},
      {"later entry for the same namespace wins",
       {{"quorvane", Level::Debug}, {"quorvane", Level::Error}},
       "quorvane.core.Start",
       Level::Warn,
       false},
      {"root set lower", {{"root", Level::Debug}}, "quorvane.app.Main", Level::Debug, true},
      {"root set higher", {{"root", Level::Warn}}, "quorvane.app.Main", Level::Info, false},
      {"namespace above a lower root",
       {{"root", Level::Debug}, {"quorvane", Level::Info}},
       "quorvane.app.Main",
       Level::Debug,
       false},
      {"OFF hides ERROR", {{"quorvane", Level::Off}}, "quorvane.app.Main", Level::Error, false},
      {"OFF is never a line's level", {{"root", Level::Trace}}, "quorvane.app.Main", Level::Off, false},
  };
  for (const auto& c : cases) {
    configure({"Talvessa", c.levels});
    EXPECT_EQ(Logger(c.logger).enabled(c.level), c.shown) << c.name;
  }
}

TEST_F(LoggerTest, SuppressedLinesWriteNothing) {
  configure({"Talvessa", {{"quorvane.http", Level::Debug}, {"quorvane.core", Level::Error}}});
  const std::string output = captured([] {
    Logger("quorvane.app.Main").log(Level::Debug, "app debug");
    Logger("quorvane.http.Server").log(Level::Debug, "http debug");
    Logger("quorvane.core.Start").warn("core warn");
    Logger("quorvane.core.Start").error("core error");
  });
  const std::vector<std::string> written = lines(output);
  ASSERT_EQ(written.size(), 2u) << output;
  EXPECT_TRUE(written[0].ends_with(" : http debug")) << written[0];
  EXPECT_TRUE(written[1].ends_with(" : core error")) << written[1];
}

TEST_F(LoggerTest, LineCarriesLocalOffsetProcessApplicationAndWholeThreadName) {
  const char* savedZone = std::getenv("TZ");
  const std::string zone = savedZone ? savedZone : "";
  setenv("TZ", "XST-5:30", 1);
  tzset();
  configure({"Talvessa", {}});
  std::string output;
  std::thread([&] {
    setThreadName("connectionLostChecker-1");
    output = captured([] { Logger("quorvane.app.TalvessaApplication").info("hello"); });
  }).join();
  savedZone ? setenv("TZ", zone.c_str(), 1) : unsetenv("TZ");
  tzset();

  ASSERT_GT(output.size(), 29u) << output;
  EXPECT_EQ(output.substr(23, 6), "+05:30") << output;
  EXPECT_EQ(output.substr(29), "  INFO " + std::to_string(getpid()) +
                                   " --- [Talvessa] [onLostChecker-1] quorvane.app.TalvessaApplication    "
                                   "     : hello\n");
}

TEST_F(LoggerTest, ErrorWithCauseWritesTheChainAfterTheLine) {
  std::exception_ptr failure;
  try {
    try {
      throw std::invalid_argument("bad port");
    } catch (...) {
      std::throw_with_nested(std::runtime_error("start-up failed"));
    }
  } catch (...) {
    failure = std::current_exception();
  }
  const std::string output =
      captured([&] { Logger("quorvane.core.Start").error("Application failed", failure); });
  EXPECT_TRUE(
      output.ends_with(" : Application failed\n"
                       "std::runtime_error: start-up failed\n"
                       "Caused by: std::invalid_argument: bad port\n"))
      << output;
}

TEST_F(LoggerTest, LinesFromManyThreadsNeverInterleave) {
  constexpr int kThreads = 4;
  constexpr int kLinesEach = 100;
  // Longer than the standard output buffer, so a line written in pieces would show it.
  constexpr size_t kMessageSize = 10000;
  const std::string output = captured([] {
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([t] {
        const Logger logger("quorvane.http.Worker");
        const std::string message(kMessageSize, static_cast<char>('a' + t));
        for (int i = 0; i < kLinesEach; ++i) logger.info(message);
      });
    }
    for (std::thread& thread : threads) thread.join();
  });
  const std::vector<std::string> written = lines(output);
  ASSERT_EQ(written.size(), static_cast<size_t>(kThreads * kLinesEach));
  for (const std::string& line : written) {
    const size_t separator = line.find(" : ");
    ASSERT_NE(separator, std::string::npos);
    const std::string message = line.substr(separator + 3);
    ASSERT_EQ(message.size(), kMessageSize);
    ASSERT_EQ(message.find_first_not_of(message.front()), std::string::npos);
  }
}

}  // namespace
}  // namespace quorvane::platform::log
