// Start-up and answer comparison shared by the web-layer tests.
#include "WebBridge.hpp"

#include "support/FreeLoopbackPort.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace quorvane::testsupport {

WebBridge startWebBridge(std::uint16_t rdPort, const std::vector<std::string>& origins,
                         const std::vector<std::string>& extraArgs,
                         std::vector<std::pair<std::string, std::string>> environment) {
  WebBridge bridge;
  bridge.port = freeLoopbackPort();
  std::vector<std::string> args = {"--server.port=" + std::to_string(bridge.port),
                                   "--bridge.rd-service.initialport=" + std::to_string(rdPort),
                                   "--bridge.rd-service.maxport=" + std::to_string(rdPort)};
  for (std::size_t i = 0; i < origins.size(); ++i) {
    args.push_back("--bridge.allowed-origins[" + std::to_string(i) + "]=" + origins[i]);
  }
  args.insert(args.end(), extraArgs.begin(), extraArgs.end());
  bridge.process = std::make_unique<BridgeProcess>(
      BridgeOptions{.args = std::move(args), .environment = std::move(environment)});
  return bridge;
}

RdSimulator* SharedWebBridge::simulator_ = nullptr;
WebBridge* SharedWebBridge::bridge_ = nullptr;

void SharedWebBridge::SetUpTestSuite() {
  simulator_ = new RdSimulator();
  bridge_ = new WebBridge(startWebBridge(simulator_->listenHttp(Behaviour::ready())));
}

void SharedWebBridge::TearDownTestSuite() {
  delete bridge_;
  bridge_ = nullptr;
  delete simulator_;
  simulator_ = nullptr;
}

void SharedWebBridge::SetUp() { ASSERT_TRUE(bridge_->process->started()) << bridge_->process->output(); }

std::string demonstrationPage() {
  std::ifstream file(std::string(TALVESSA_SOURCE_DIR) + "/resources/static/index.html", std::ios::binary);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

HeaderList headersWithoutDate(const HttpAnswer& answer) {
  HeaderList kept;
  int dates = 0;
  for (const auto& field : answer.headers) {
    if (field.first == "Date") {
      ++dates;
      continue;
    }
    kept.push_back(field);
  }
  EXPECT_EQ(dates, 1);
  return kept;
}

std::string withoutTimestamp(const std::string& body) {
  static constexpr std::string_view kStart = "\"timestamp\":\"";
  const std::size_t start = body.find(kStart);
  if (start == std::string::npos) {
    ADD_FAILURE() << "no timestamp in " << body;
    return body;
  }
  const std::size_t valueStart = start + kStart.size();
  const std::size_t valueEnd = body.find('"', valueStart);
  EXPECT_THAT(body.substr(valueStart, valueEnd - valueStart),
              ::testing::MatchesRegex(
                  "[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}\\.[0-9]{3}[+-][0-9]{2}:[0-9]{2}"));
  return body.substr(0, valueStart) + "T" + body.substr(valueEnd);
}

}  // namespace quorvane::testsupport
