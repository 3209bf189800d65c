// Start-up and answer comparison shared by the web-layer tests.
#include "WebBridge.hpp"

#include "support/FreeLoopbackPort.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>

namespace quorvane::testsupport {

WebBridge startWebBridge(std::uint16_t rdPort, const std::vector<std::string>& origins,
                         const std::vector<std::string>& extraArgs) {
  WebBridge bridge;
  bridge.port = freeLoopbackPort();
  std::vector<std::string> args = {"--server.port=" + std::to_string(bridge.port),
                                   "--bridge.rd-service.initialport=" + std::to_string(rdPort),
                                   "--bridge.rd-service.maxport=" + std::to_string(rdPort)};
  for (std::size_t i = 0; i < origins.size(); ++i) {
    args.push_back("--bridge.allowed-origins[" + std::to_string(i) + "]=" + origins[i]);
  }
  args.insert(args.end(), extraArgs.begin(), extraArgs.end());
  bridge.process = std::make_unique<BridgeProcess>(BridgeOptions{.args = std::move(args)});
  return bridge;
}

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
  static const std::regex timestamp(R"("timestamp":"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}[+-]\d\d:\d\d")");
  EXPECT_TRUE(std::regex_search(body, timestamp)) << body;
  return std::regex_replace(body, timestamp, R"("timestamp":"T")");
}

}  // namespace quorvane::testsupport
