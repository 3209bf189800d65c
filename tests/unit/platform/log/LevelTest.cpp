// Level names as the settings give them.
#include "platform/log/Level.hpp"

#include <gtest/gtest.h>

namespace quorvane::platform::log {
namespace {

TEST(Level, ParsesTheSixNamesInAnyCaseAndNothingElse) {
  const std::pair<std::string_view, std::optional<Level>> cases[] = {
      {"TRACE", Level::Trace}, {"debug", Level::Debug}, {"Info", Level::Info},     {"wArN", Level::Warn},
      {"ERROR", Level::Error}, {"off", Level::Off},     {"WARNING", std::nullopt}, {"INF", std::nullopt},
      {"", std::nullopt},      {" INFO", std::nullopt}, {"FATAL", std::nullopt},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(parseLevel(text), expected) << '"' << text << '"';
}

}  // namespace
}  // namespace quorvane::platform::log
