#include "platform/core/StartupTiming.hpp"

#include "platform/core/ShutdownSignals.hpp"

#include <gtest/gtest.h>

namespace quorvane::platform::core {
namespace {

TEST(StartupTiming, SecondsKeepOneDigitAndDropTrailingZeros) {
  const std::pair<long long, const char*> cases[] = {{1500, "1.5"},   {2000, "2.0"}, {1234, "1.234"},
                                                     {50, "0.05"},    {5, "0.005"},  {0, "0.0"},
                                                     {61010, "61.01"}};
  for (const auto& [ms, expected] : cases)
    EXPECT_EQ(formatSeconds(std::chrono::milliseconds(ms)), expected) << ms;
}

TEST(ShutdownSignals, InterruptGives130AndEveryTerminationForm143) {
  EXPECT_EQ(exitStatusFor(2), 130);
  EXPECT_EQ(exitStatusFor(15), 143);
  EXPECT_EQ(exitStatusFor(1), 143);
}

}  // namespace
}  // namespace quorvane::platform::core
