// The program started for web-layer tests: on a free port, scanning one RD service port, admitting given
// origins; with the page it serves and a way to compare whole answers.
#pragma once

#include "support/BridgeProcess.hpp"
#include "support/LoopbackHttp.hpp"
#include "support/RdSimulator.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace quorvane::testsupport {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

struct WebBridge {
  std::uint16_t port = 0;
  std::unique_ptr<BridgeProcess> process;

  HttpAnswer send(HttpExchange request) const { return exchange(port, request); }
};

// `origins` replace the built-in allowed-origin list when not empty; `extraArgs` go last; `environment` is
// added to the program's.
WebBridge startWebBridge(std::uint16_t rdPort, const std::vector<std::string>& origins = {},
                         const std::vector<std::string>& extraArgs = {},
                         std::vector<std::pair<std::string, std::string>> environment = {});

// A suite's one program, scanning one simulated ready RD service, started before its first test and ended
// after its last.
class SharedWebBridge : public ::testing::Test {
 protected:
  static void SetUpTestSuite();
  static void TearDownTestSuite();
  void SetUp() override;

  static RdSimulator* simulator_;
  static WebBridge* bridge_;
};

// The demonstration page as built into the program.
std::string demonstrationPage();

// The answer's header lines without "Date", which must be there exactly once.
HeaderList headersWithoutDate(const HttpAnswer& answer);

// `body` with the value of a JSON "timestamp" member replaced by "T", once its form has been checked.
std::string withoutTimestamp(const std::string& body);

}  // namespace quorvane::testsupport
