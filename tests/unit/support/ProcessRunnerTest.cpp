// The runner's waits and exit reports, and the simulator program that integration tests and benchmarks start.
#include "support/ProcessRunner.hpp"

#include "WireClient.hpp"
#include "support/FreeLoopbackPort.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>

namespace quorvane::testsupport {
namespace {

using namespace std::chrono_literals;

constexpr auto kWait = 10s;

TEST(ProcessRunner, PassesArgumentsEnvironmentAndDirectoryAndReportsTheExitCode) {
  std::string directory = std::filesystem::temp_directory_path().string();
  ProcessRunner child(
      {.program = "/bin/sh",
       .args = {"-c", "echo \"$1\"; echo \"$PROBE\"; pwd; echo oops >&2; exit 3", "sh", "one arg"},
       .environment = {{"PROBE", "from the test"}},
       .workingDirectory = directory});

  std::optional<ExitStatus> status = child.waitForExit(kWait);

  ASSERT_TRUE(status);
  EXPECT_FALSE(status->signalled);
  EXPECT_EQ(status->code, 3);
  ASSERT_TRUE(child.waitForLine(directory, kWait));
  EXPECT_EQ(child.output(), "one arg\nfrom the test\n" + directory + "\n");
  EXPECT_EQ(child.waitForLine("oops", kWait, OutputStream::Stderr), "oops");
}

TEST(ProcessRunner, ReportsTheSignalThatEndedTheChildAndBoundsEveryWait) {
  ProcessRunner child({.program = "/bin/sh", .args = {"-c", "echo started; exec sleep 60"}});
  ASSERT_EQ(child.waitForLine("started", kWait), "started");

  EXPECT_EQ(child.waitForLine("never printed", 100ms), std::nullopt);
  EXPECT_EQ(child.waitForExit(100ms), std::nullopt);
  child.signal(SIGTERM);
  std::optional<ExitStatus> status = child.waitForExit(kWait);

  ASSERT_TRUE(status);
  EXPECT_TRUE(status->signalled);
  EXPECT_EQ(status->code, SIGTERM);
}

TEST(ProcessRunner, DestructorEndsAChildThatStillRuns) {
  pid_t pid = 0;
  {
    ProcessRunner child({.program = "/bin/sh", .args = {"-c", "echo started; exec sleep 60"}});
    ASSERT_TRUE(child.waitForLine("started", kWait));
    pid = child.pid();
  }
  EXPECT_EQ(kill(pid, 0), -1) << "the child must be gone and reaped";
}

TEST(ProcessRunner, FailsToStartAProgramThatDoesNotExist) {
  EXPECT_THROW(ProcessRunner({.program = "/nonexistent/program"}), std::runtime_error);
}

std::uint16_t portOf(const std::optional<std::string>& line) {
  if (!line) return 0;
  return static_cast<std::uint16_t>(std::stoul(line->substr(line->rfind(':') + 1)));
}

TEST(RdSimulatorProgram, ListensAnswersPrintsEachRequestAndExitsZeroOnTerm) {
  std::uint16_t plain = freeLoopbackPort();
  std::uint16_t failing = freeLoopbackPort();
  ProcessRunner program({.program = std::string(TALVESSA_BUILD_DIR) + "/rd_simulator",
                         .args = {"--http", std::to_string(plain), "--https", "0:notready", "--http",
                                  std::to_string(failing) + ":status=500"}});
  ASSERT_TRUE(program.waitForLine("listening http 127.0.0.1:" + std::to_string(plain), kWait));
  std::uint16_t secure = portOf(program.waitForLine("listening https 127.0.0.1:", kWait));
  ASSERT_NE(secure, 0);
  ASSERT_TRUE(program.waitForLine("listening http 127.0.0.1:" + std::to_string(failing), kWait));

  PlainClient client(plain);
  client.send(requestText("CAPTURE", "/rd/capture", "a\xef\xbf\xbd b\\"));
  WireResponse capture = client.readReply();
  WireResponse discovery = tlsExchange(secure, requestText("RDSERVICE", "/"));
  PlainClient failingClient(failing);
  failingClient.send(requestText("RDSERVICE", "/"));
  WireResponse failed = failingClient.readReply();

  EXPECT_NE(capture.body().find("errCode=\"0\""), std::string::npos);
  EXPECT_NE(discovery.body().find("NOTREADY"), std::string::npos);
  EXPECT_EQ(failed.result_int(), 500);
  EXPECT_NE(failed.body().find("\"READY\""), std::string::npos);
  EXPECT_EQ(program.waitForLine("request http ", kWait),
            "request http " + std::to_string(plain) + " CAPTURE /rd/capture a\\xef\\xbf\\xbd b\\x5c");
  EXPECT_TRUE(program.waitForLine("request https " + std::to_string(secure) + " RDSERVICE / ", kWait));
  program.signal(SIGTERM);
  std::optional<ExitStatus> status = program.waitForExit(kWait);
  ASSERT_TRUE(status);
  EXPECT_FALSE(status->signalled);
  EXPECT_EQ(status->code, 0);
}

}  // namespace
}  // namespace quorvane::testsupport
