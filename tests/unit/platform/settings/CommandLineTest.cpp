// The "-D" arguments and the "--" options of the command line.
#include "platform/settings/CommandLine.hpp"

#include "platform/settings/SettingsErrors.hpp"

#include <gtest/gtest.h>

namespace quorvane::platform::settings {
namespace {

using Args = std::vector<std::string>;

TEST(TakeSystemProperties, RemovesEveryDashDWithEqualsAndKeepsTheRestInOrder) {
  const auto [remaining, properties] = takeSystemProperties(
      {"-Dserver.port=6060", "--a=1", "-Dnoequals", "plain", "--", "-Dx=a=b", "-Dserver.port=7"});
  EXPECT_EQ(remaining, (Args{"--a=1", "-Dnoequals", "plain", "--"}));
  EXPECT_EQ(properties, (SystemProperties{{"server.port", "7"}, {"x", "a=b"}}));
}

TEST(TakeSystemProperties, EmptyValueIsKept) {
  const auto [remaining, properties] = takeSystemProperties({"-Dk="});
  EXPECT_TRUE(remaining.empty());
  EXPECT_EQ(properties, (SystemProperties{{"k", ""}}));
}

TEST(ParseCommandLine, SplitsOptionsAtTheFirstEqualsAndStopsAtDoubleDash) {
  struct Case {
    Args args;
    std::map<std::string, std::string> options;
    Args ordinary;
  };
  const Case cases[] = {
      {{"--server.port=8088"}, {{"server.port", "8088"}}, {}},
      {{"--a=x=y", "--b="}, {{"a", "x=y"}, {"b", ""}}, {}},
      {{"--flag"}, {{"flag", ""}}, {}},
      {{"--server.port=1", "--server.port=2"}, {{"server.port", "1,2"}}, {}},
      {{"--a", "--a=1"}, {{"a", ",1"}}, {}},
      {{"--", "--server.port=1"}, {}, {"--server.port=1"}},
      {{"--a=1", "--", "--", "--=x"}, {{"a", "1"}}, {"--", "--=x"}},
      {{"plain", "-x", "-Dnoequals", "---k=v"}, {{"-k", "v"}}, {"plain", "-x", "-Dnoequals"}},
      {{"--bridge.allowed-origins[0]=https://a.example"},
       {{"bridge.allowed-origins[0]", "https://a.example"}},
       {}},
  };
  for (const Case& c : cases) {
    const CommandLine parsed = parseCommandLine(c.args);
    std::map<std::string, std::string> options;
    for (const auto& [key, option] : parsed.options) options[key] = option.value;
    EXPECT_EQ(options, c.options) << ::testing::PrintToString(c.args);
    EXPECT_EQ(parsed.ordinaryArguments, c.ordinary) << ::testing::PrintToString(c.args);
  }
}

TEST(ParseCommandLine, KeepsTheArgumentsOfEachKeyForTheOrigin) {
  const CommandLine parsed = parseCommandLine({"--p=1", "--q", "--p=2"});
  EXPECT_EQ(parsed.options.at("p").arguments, (Args{"--p=1", "--p=2"}));
  EXPECT_EQ(parsed.options.at("q").arguments, (Args{"--q"}));
}

TEST(ParseCommandLine, EmptyKeyIsInvalidArgumentSyntaxWithTheWholeArgument) {
  for (const std::string argument : {"--=8088", "--="}) {
    try {
      parseCommandLine({"--a=1", argument});
      ADD_FAILURE() << argument;
    } catch (const InvalidArgumentSyntax& e) {
      EXPECT_STREQ(e.what(), ("Invalid argument syntax: " + argument).c_str());
    }
  }
}

}  // namespace
}  // namespace quorvane::platform::settings
