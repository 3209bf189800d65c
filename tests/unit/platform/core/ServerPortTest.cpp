#include "platform/core/ServerPort.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace quorvane::platform::core {
namespace {

settings::Settings withArgs(std::vector<std::string> args) {
  settings::Sources sources;
  sources.args = std::move(args);
  sources.workingDirectory = "/nonexistent-talvessa-dir";
  return settings::Settings::load(sources);
}

TEST(ServerPort, AbsentKeyGives8080AndHexadecimalIsAccepted) {
  EXPECT_EQ(serverPort(withArgs({})), 8080);
  EXPECT_EQ(serverPort(withArgs({"--server.port=0x1E61"})), 7777);
}

TEST(ServerPort, ValueThatIsNoPortGetsAReportNamingItsOrigin) {
  for (const std::string value : {"7x7", "70000", "-1", ""}) {
    try {
      serverPort(withArgs({"--server.port=" + value}));
      ADD_FAILURE() << value;
    } catch (const InvalidServerPort& failure) {
      EXPECT_THAT(failure.report().description, testing::HasSubstr("    Value: \"" + value + "\""));
      EXPECT_THAT(failure.report().description,
                  testing::HasSubstr("    Origin: command line argument '--server.port=" + value + "'"));
      EXPECT_THAT(failure.report().description,
                  testing::Not(testing::HasSubstr("Reason: Failed to convert")));
    }
  }
}

}  // namespace
}  // namespace quorvane::platform::core
