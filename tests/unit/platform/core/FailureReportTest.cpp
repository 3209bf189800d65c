#include "platform/core/FailureReport.hpp"

#include <gtest/gtest.h>

namespace quorvane::platform::core {
namespace {

TEST(FailureReport, BusyPortReportFramesDescriptionAndAction) {
  EXPECT_EQ(
      formatFailureReport(portInUseReport(7777)),
      "\n\n***************************\n"
      "APPLICATION FAILED TO START\n"
      "***************************\n\n"
      "Description:\n\n"
      "HTTP connector configured to listen on port 7777 failed to start. The port may already be in use or "
      "the "
      "connector may be misconfigured.\n\n"
      "Action:\n\n"
      "Verify the connector's configuration, identify and stop any process that's listening on port 7777, or "
      "configure this application to listen on another port.\n");
}

TEST(FailureReport, InvalidPortReportNamesPropertyValueOriginAndReason) {
  const std::string text = formatFailureReport(
      invalidPortReport("server.port", "abc", "command line argument '--server.port=abc'", "bad"));
  EXPECT_NE(text.find("Description:\n\nFailed to bind properties under 'server.port' to int32:\n\n"
                      "    Property: server.port\n    Value: \"abc\"\n"
                      "    Origin: command line argument '--server.port=abc'\n    Reason: bad\n\n"
                      "Action:\n\nUpdate your application's configuration\n"),
            std::string::npos)
      << text;
}

TEST(FailureReport, ReportWithoutActionEndsAfterDescription) {
  const std::string text = formatFailureReport({"Something broke.", ""});
  EXPECT_EQ(text.substr(text.size() - 18), "\nSomething broke.\n");
}

}  // namespace
}  // namespace quorvane::platform::core
