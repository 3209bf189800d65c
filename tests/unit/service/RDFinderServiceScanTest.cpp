// The discovery scan against simulated RD services on real loopback ports.
#include "FinderFixture.hpp"
#include "platform/uri/UriSyntaxError.hpp"
#include "support/FreeLoopbackPort.hpp"
#include "support/RdDocuments.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace quorvane::service::impl {
namespace {

using testsupport::Behaviour;
using testsupport::RdSimulator;
using testsupport::Reply;

std::string portText(std::uint16_t port) { return std::to_string(port); }

void expectNotFound(const model::RdServiceInfo& info) {
  EXPECT_FALSE(info.isReady());
  EXPECT_EQ(info.getMessage(), "Scan completed with no device found.");
  EXPECT_FALSE(info.getCapturePath().has_value());
  EXPECT_FALSE(info.getDevicePath().has_value());
  EXPECT_FALSE(info.getBaseUrl().has_value());
}

void expectReadyAt(const model::RdServiceInfo& info, const std::string& base, std::uint16_t port) {
  EXPECT_TRUE(info.isReady());
  EXPECT_EQ(info.getMessage(), "Device is ready!");
  EXPECT_EQ(info.getBaseUrl(), base);
  EXPECT_EQ(info.getDevicePath(), base + ":" + portText(port) + "/rd/info");
  EXPECT_EQ(info.getCapturePath(), base + ":" + portText(port) + "/rd/capture");
}

// Every port of the run answers plain HTTP, so the HTTPS attempt shows as a connection that never became a
// request, and the HTTP attempt as a request on the next connection.
TEST(RDFinderServiceScan, TriesHttpsThenHttpOnEachPortInRisingOrderWithinItsBounds) {
  struct Bound {
    const char* name;
    int maxOffset;
    int portsTried;
  };
  const Bound bounds[] = {
      {"built-in width of 21 ports", 20, 21},
      {"range wider than 22 ports", 24, 22},
      {"initial port above max port", -1, 0},
  };
  for (const Bound& bound : bounds) {
    SCOPED_TRACE(bound.name);
    PortRun run = listenOnConsecutivePorts(25, [](RdSimulator& simulator, std::uint16_t port, int) {
      simulator.listenHttp(port, Behaviour::notReady());
    });
    expectNotFound(makeFinder(run.first, run.first + bound.maxOffset).scanRdServices());

    const auto requests = run.simulator->requests();
    ASSERT_EQ(requests.size(), static_cast<std::size_t>(bound.portsTried));
    for (int i = 0; i < bound.portsTried; ++i) {
      SCOPED_TRACE(i);
      const auto& request = requests[i];
      EXPECT_EQ(request.port, run.first + i);
      EXPECT_EQ(request.connection, static_cast<std::size_t>(2 * i + 2));
      EXPECT_EQ(request.method, "RDSERVICE");
      EXPECT_EQ(request.target, "/");
      EXPECT_EQ(request.headerCount("Content-Type"), 1u);
      EXPECT_EQ(request.header("Content-Type"), "text/xml");
      EXPECT_EQ(request.header("Content-Length"), "0");
      EXPECT_EQ(request.body, "");
    }
    for (int i = 0; i < 25; ++i) {
      EXPECT_EQ(run.simulator->connectionCount(run.first + i), i < bound.portsTried ? 2u : 0u) << i;
    }
  }
}

TEST(RDFinderServiceScan, NothingListeningGivesTheNotFoundResult) {
  const std::uint16_t port = testsupport::freeLoopbackPort();
  expectNotFound(makeFinder(port, port).scanRdServices());
}

// Ports past 65535 form URIs that no client can reach; counting on past the top of the 32-bit range must
// still end after 22 ports.
TEST(RDFinderServiceScan, RangeAtTheTopOfThe32BitTypeStaysBounded) {
  const std::int32_t top = std::numeric_limits<std::int32_t>::max();
  expectNotFound(makeFinder(top - 1, top).scanRdServices());
}

TEST(RDFinderServiceScan, FirstReadyAnswerEndsTheScan) {
  struct Case {
    const char* name;
    std::function<void(RdSimulator&, std::uint16_t)> listen;
    const char* base;
    std::size_t connections;
  };
  Reply readyWithError = Reply::discovery("READY");
  readyWithError.status = 500;
  const Case cases[] = {
      {"ready over plain HTTP only, found by the second attempt",
       [](RdSimulator& s, std::uint16_t port) { s.listenHttp(port, Behaviour::ready()); }, kUnsecureBase, 2},
      {"ready over HTTPS with a self-signed certificate, found by the first attempt",
       [](RdSimulator& s, std::uint16_t port) { s.listenHttps(port, Behaviour::ready(), selfSigned()); },
       kSecureBase, 1},
      {"ready document under status 500",
       [&](RdSimulator& s, std::uint16_t port) { s.listenHttp(port, Behaviour::always(readyWithError)); },
       kUnsecureBase, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PortRun run = listenOnConsecutivePorts(2, [&](RdSimulator& simulator, std::uint16_t port, int index) {
      if (index == 0) c.listen(simulator, port);
      if (index == 1) simulator.listenHttp(port, Behaviour::ready());
    });
    expectReadyAt(makeFinder(run.first, run.first + 1).scanRdServices(), c.base, run.first);
    EXPECT_EQ(run.simulator->connectionCount(run.first), c.connections);
    EXPECT_EQ(run.simulator->connectionCount(run.first + 1), 0u);
  }
}

Reply discoveryWith(const std::vector<testsupport::RdInterface>& interfaces, std::string_view doctype = {}) {
  return Reply::xml(testsupport::rdServiceDocument("READY", interfaces, doctype));
}

TEST(RDFinderServiceScan, PortsWithoutAReadyServiceArePassedOver) {
  Reply bodyless;
  bodyless.status = 200;
  const std::pair<const char*, Behaviour> cases[] = {
      {"not ready", Behaviour::notReady()},
      {"ready without capture", Behaviour::always(discoveryWith({{"DEVICEINFO", "/rd/info"}}))},
      {"ready without device info", Behaviour::always(discoveryWith({{"CAPTURE", "/rd/capture"}}))},
      {"bodyless reply", Behaviour::always(bodyless)},
      {"not XML", Behaviour::status(200, "RD service OK")},
      {"error page", Behaviour::status(404, "<html><body>Not Found</body></html>")},
      {"entity bomb in the content",
       Behaviour::always(Reply::xml(testsupport::billionLaughsDoctype("RDService") +
                                    "<RDService status=\"READY\">&lol9;<Interface id=\"DEVICEINFO\" "
                                    "path=\"/rd/info\"/><Interface id=\"CAPTURE\" path=\"/rd/capture\"/>"
                                    "</RDService>"))},
      {"entity bomb in an attribute",
       Behaviour::always(discoveryWith({{"DEVICEINFO", "&lol9;"}, {"CAPTURE", "/rd/capture"}},
                                       testsupport::billionLaughsDoctype("RDService")))},
      {"closed on accept", Behaviour::closeOnAccept()},
      {"reset before the reply", Behaviour::withAction(testsupport::ReplyAction::Reset)},
      {"reset in the middle of the reply", Behaviour::withAction(testsupport::ReplyAction::ResetMidReply)},
      {"accepted and never answered", Behaviour::holdOnAccept()},
  };
  for (const auto& [name, behaviour] : cases) {
    SCOPED_TRACE(name);
    PortRun run = listenOnConsecutivePorts(2, [&](RdSimulator& simulator, std::uint16_t port, int index) {
      simulator.listenHttp(port, index == 0 ? behaviour : Behaviour::ready());
    });
    const auto info =
        makeFinder(run.first, run.first + 1, kSecureBase, kUnsecureBase, std::chrono::milliseconds(300))
            .scanRdServices();
    expectReadyAt(info, kUnsecureBase, run.first + 1);
    EXPECT_EQ(run.simulator->connectionCount(run.first), 2u);
  }
}

TEST(RDFinderServiceScan, HttpsInCapitalsGetsTheStandardCertificateChecks) {
  PortRun run = listenOnConsecutivePorts(1, [](RdSimulator& simulator, std::uint16_t port, int) {
    simulator.listenHttps(port, Behaviour::ready(), selfSigned());
  });
  expectNotFound(makeFinder(run.first, run.first, "HTTPS://127.0.0.1").scanRdServices());
  // Both attempts reached the service: the first was refused for its certificate, not left unsent.
  EXPECT_EQ(run.simulator->connectionCount(run.first), 2u);
  EXPECT_TRUE(run.simulator->requests().empty());
}

TEST(RDFinderServiceScan, BaseUrlThatFormsNoUriEndsTheScanWithTheSyntaxError) {
  struct Case {
    const char* name;
    std::string secureBase;
    std::string unsecureBase;
    Behaviour onPort;
    std::string message;  // with "PORT" for the port
    std::size_t requestsBefore;
  };
  const Case cases[] = {
      {"empty secure base", "", kUnsecureBase, Behaviour::ready(), "Expected scheme name at index 0: :PORT",
       0},
      {"blank in the secure base", "https://1 27.0.0.1", kUnsecureBase, Behaviour::ready(),
       "Illegal character in authority at index 8: https://1 27.0.0.1:PORT", 0},
      {"empty plain base after a not-ready HTTPS attempt", kSecureBase, "", Behaviour::notReady(),
       "Expected scheme name at index 0: :PORT", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PortRun run = listenOnConsecutivePorts(1, [&](RdSimulator& simulator, std::uint16_t port, int) {
      simulator.listenHttps(port, c.onPort, selfSigned());
    });
    std::string expected = c.message;
    expected.replace(expected.find("PORT"), 4, portText(run.first));
    try {
      makeFinder(run.first, run.first + 5, c.secureBase, c.unsecureBase).scanRdServices();
      ADD_FAILURE() << "no syntax error";
    } catch (const platform::uri::UriSyntaxError& e) {
      EXPECT_EQ(std::string(e.what()), expected);
    }
    EXPECT_EQ(run.simulator->requests().size(), c.requestsBefore);
    EXPECT_EQ(run.simulator->connectionCount(run.first), c.requestsBefore);
  }
}

TEST(RDFinderServiceScan, ReadyHttpsAttemptIsReturnedBeforeAnEmptyPlainBaseIsFormed) {
  PortRun run = listenOnConsecutivePorts(1, [](RdSimulator& simulator, std::uint16_t port, int) {
    simulator.listenHttps(port, Behaviour::ready(), selfSigned());
  });
  expectReadyAt(makeFinder(run.first, run.first + 5, kSecureBase, "").scanRdServices(), kSecureBase,
                run.first);
}

}  // namespace
}  // namespace quorvane::service::impl
