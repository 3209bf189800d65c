// Number text of the management answers: exact, locale-free, always valid JSON.
#include "platform/management/JsonText.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace quorvane::platform::management {
namespace {

// Checks that jsonNumber gives finite doubles their shortest text, keeping ".0" on whole numbers
// such as 3 but not on exponent forms such as 1e+21. NaN and the infinities become quoted strings,
// as JSON has no number for them.
TEST(JsonText, NumbersAreShortestFloatingPointTextAndNonNumbersAreStrings) {
  const std::pair<double, std::string> cases[] = {
      {0, "0.0"},
      {3, "3.0"},
      {-2, "-2.0"},
      {0.015, "0.015"},
      {8.7812e-05, "8.7812e-05"},
      {1767000000.125, "1767000000.125"},
      {1e21, "1e+21"},
      {std::numeric_limits<double>::quiet_NaN(), "\"NaN\""},
      {std::numeric_limits<double>::infinity(), "\"Infinity\""},
      {-std::numeric_limits<double>::infinity(), "\"-Infinity\""},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(jsonNumber(value), text) << text;
}

}  // namespace
}  // namespace quorvane::platform::management
