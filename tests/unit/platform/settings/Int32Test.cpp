// Whole-number settings read as 32-bit signed.
#include "platform/settings/Int32.hpp"

#include "platform/settings/SettingsErrors.hpp"

#include <gtest/gtest.h>

namespace quorvane::platform::settings {
namespace {

TEST(ParseInt32, AcceptsDecimalAndHexadecimalFormsWithBlanksAnywhere) {
  const std::pair<std::string_view, int32_t> cases[] = {
      {"11100", 11100},
      {"111 00", 11100},
      {" 1\t11\n00 ", 11100},
      {"0x2B5C", 11100},
      {"0X2b5c", 11100},
      {"#2B5C", 11100},
      {"-0x10", -16},
      {"-#10", -16},
      {"+42", 42},
      {"-42", -42},
      {"010", 10},
      {"0", 0},
      {"2147483647", 2147483647},
      {"-2147483648", INT32_MIN},
      {"0x7FFFFFFF", INT32_MAX},
      {"-0x80000000", INT32_MIN},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(parseInt32(text), expected) << '"' << text << '"';
}

TEST(ParseInt32, RejectsWhatIsNoneOfTheFormsOrDoesNotFit) {
  const std::string_view cases[] = {
      "11100a",
      "",
      "   ",
      "1.5",
      "2147483648",
      "-2147483649",
      "0x80000000",
      "-0x80000001",
      "0x",
      "#",
      "-",
      "+",
      "+0x10",
      "0x-5",
      "--1",
      "+-1",
      "1e3",
      "0xG",
      "99999999999999999999",
      "abc",
  };
  for (const std::string_view text : cases) {
    EXPECT_THROW(parseInt32(text), ConversionError) << '"' << text << '"';
  }
}

TEST(ParseInt32, FailureNamesTheValueAsGivenAndTheType) {
  try {
    parseInt32("11100a");
    FAIL();
  } catch (const ConversionError& e) {
    const std::string message = e.what();
    EXPECT_EQ(message.rfind("Failed to convert value \"11100a\" to type 'int32'", 0), 0u) << message;
    EXPECT_EQ(e.value(), "11100a");
    EXPECT_EQ(e.type(), "int32");
    EXPECT_FALSE(e.reason().empty());
    EXPECT_NE(message.find(e.reason()), std::string::npos);
  }
  try {
    parseInt32("2147483648");
    FAIL();
  } catch (const ConversionError& e) {
    EXPECT_NE(std::string(e.what()).find("\"2147483648\""), std::string::npos);
    EXPECT_NE(e.reason().find("32-bit"), std::string::npos) << e.reason();
  }
}

}  // namespace
}  // namespace quorvane::platform::settings
