// The start-up road as the operator sees it: the lines of a normal start and the reports of failed ones.
#include "support/BridgeProcess.hpp"
#include "support/FreeLoopbackPort.hpp"

#include <boost/asio/ip/tcp.hpp>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <regex>

namespace quorvane::testsupport {
namespace {

using testing::HasSubstr;
using testing::Not;

std::string port(std::uint16_t number) { return std::to_string(number); }

// Position of the first line holding `needle`, or npos.
size_t lineOf(const std::string& output, const std::string& needle) { return output.find(needle); }

TEST(Startup, LogsTheStartLinesInOrderAndLayout) {
  const std::uint16_t http = freeLoopbackPort();
  BridgeProcess bridge({.args = {"--server.port=" + port(http)}});
  ASSERT_TRUE(bridge.started()) << bridge.output();
  const std::string out = bridge.output();

  const std::vector<std::string> inOrder = {
      ":: Talvessa ::",
      "Starting TalvessaApplication using GCC ",
      "No active profile set, falling back to 1 default profile: \"default\"",
      "HTTP server initialized with port " + port(http) + " (http)",
      "Root web application context: initialization completed in ",
      "Adding welcome page: built-in resource [static/index.html]",
      "Exposing 3 endpoints beneath base path '/actuator'",
      "HTTP server started on port " + port(http) + " (http) with context path '/'",
      "Started TalvessaApplication in ",
  };
  size_t previous = 0;
  for (const std::string& line : inOrder) {
    const size_t at = lineOf(out, line);
    ASSERT_NE(at, std::string::npos) << line << "\n" << out;
    EXPECT_GE(at, previous) << line;
    previous = at;
  }

  const std::string pid = std::to_string(bridge.process().pid());
  const std::regex starting(
      "\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}(Z|[+-]\\d\\d:\\d\\d)  INFO " + pid +
      " --- \\[Talvessa\\] \\[           main\\] quorvane\\.app\\.TalvessaApplication         : "
      "Starting TalvessaApplication using GCC [^ ]+ with PID " +
      pid + " \\(.*/talvessa started by [^ ]+ in " + bridge.workingDirectory().string() + "\\)");
  ASSERT_EQ(linesWith(out, "Starting TalvessaApplication").size(), 1u);
  EXPECT_TRUE(std::regex_match(linesWith(out, "Starting TalvessaApplication").front(), starting))
      << linesWith(out, "Starting TalvessaApplication").front();
  const std::regex started(
      ".* : Started TalvessaApplication in \\d+\\.\\d+ seconds \\(process running for \\d+\\.\\d+\\)");
  EXPECT_TRUE(std::regex_match(linesWith(out, "Started TalvessaApplication").front(), started));

  // The entry thread is "main" in the log only: ps, pgrep and service managers match the process name.
  std::ifstream comm("/proc/" + pid + "/comm");
  std::string processName;
  std::getline(comm, processName);
  EXPECT_EQ(processName, "talvessa");
}

TEST(Startup, ProcessRunningTimeCountsFromWhenTheProcessBegan) {
  // The shell waits, then becomes the bridge by exec: the same process, begun before the program was loaded.
  BridgeProcess bridge({.args = {"--server.port=" + port(freeLoopbackPort())},
                        .launcher = {"/bin/sh", "-c", "sleep 0.5; exec \"$0\" \"$@\""}});
  ASSERT_TRUE(bridge.started()) << bridge.output();
  const std::regex started(
      ".* : Started TalvessaApplication in ([0-9.]+) seconds \\(process running for ([0-9.]+)\\)");
  std::smatch figures;
  const std::string line = linesWith(bridge.output(), "Started TalvessaApplication").front();
  ASSERT_TRUE(std::regex_search(line, figures, started)) << line;
  EXPECT_GE(std::stod(figures[2]), 0.5) << line;
  EXPECT_LT(std::stod(figures[1]), std::stod(figures[2])) << line;
}

struct FailedStart {
  const char* name;
  std::vector<std::string> args;
  std::vector<std::string> expected;
  std::vector<std::string> absent;
};

TEST(Startup, FailuresAreReportedOnceAndEndWithStatusOne) {
  const FailedStart cases[] = {
      {"empty option key",
       {"--=7777"},
       {"Application run failed\n", "Invalid argument syntax: --=7777"},
       {"WARN", "Starting TalvessaApplication"}},
      {"malformed server.port",
       {"--server.port=77x7"},
       {"WARN", "cancelling start-up", "APPLICATION FAILED TO START",
        "Failed to bind properties under 'server.port'", "    Property: server.port\n",
        "    Value: \"77x7\"\n", "    Origin: command line argument '--server.port=77x7'\n",
        "    Reason: ", "Action:\n\nUpdate your application's configuration\n"},
       {"Application run failed"}},
      {"server.port given twice", {"--server.port=1", "--server.port=2"}, {"    Value: \"1,2\"\n"}, {}},
      {"unresolvable placeholder in a finder setting",
       {"--server.port=0", "--bridge.rd-service.maxport=${no.such.key}"},
       {"WARN", "cancelling start-up", "Application run failed\n", "RDFinderServiceImpl",
        "Could not resolve placeholder 'no.such.key' in value \"${no.such.key}\""},
       {"APPLICATION FAILED TO START", "Started TalvessaApplication"}},
      {"finder number that does not convert",
       {"--server.port=0", "--bridge.rd-service.initialport=11100a"},
       {"Application run failed\n", "11100a", "int32"},
       {"Started TalvessaApplication"}},
  };
  for (const FailedStart& c : cases) {
    BridgeProcess bridge({.args = c.args});
    const std::optional<ExitStatus> status = bridge.stop(0, std::chrono::seconds(20));
    ASSERT_TRUE(status) << c.name;
    EXPECT_FALSE(status->signalled) << c.name;
    EXPECT_EQ(status->code, 1) << c.name;
    const std::string out = bridge.output();
    for (const std::string& text : c.expected) EXPECT_THAT(out, HasSubstr(text)) << c.name;
    for (const std::string& text : c.absent) EXPECT_THAT(out, Not(HasSubstr(text))) << c.name;
  }
}

TEST(Startup, BusyPortGivesTheConnectorReport) {
  boost::asio::io_context context;
  boost::asio::ip::tcp::acceptor holder(context, {boost::asio::ip::make_address("127.0.0.1"), 0});
  const std::uint16_t busy = holder.local_endpoint().port();

  BridgeProcess bridge({.args = {"--server.port=" + port(busy)}});
  const std::optional<ExitStatus> status = bridge.stop(0, std::chrono::seconds(20));
  ASSERT_TRUE(status);
  EXPECT_EQ(status->code, 1);
  const std::string out = bridge.output();
  EXPECT_THAT(out, HasSubstr("ERROR"));
  EXPECT_THAT(out, HasSubstr("WARN"));
  EXPECT_THAT(
      out, HasSubstr(
               "\n\n***************************\nAPPLICATION FAILED TO START\n***************************\n\n"
               "Description:\n\nHTTP connector configured to listen on port " +
               port(busy) + " failed to start."));
  EXPECT_THAT(
      out, HasSubstr("Action:\n\nVerify the connector's configuration, identify and stop any process that's "
                     "listening on port " +
                     port(busy) + ", or configure this application to listen on another port.\n"));
  EXPECT_THAT(out, Not(HasSubstr("Started TalvessaApplication")));
}

}  // namespace
}  // namespace quorvane::testsupport
