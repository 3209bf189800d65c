// Runs of free ports are found by trying: another program may take a port between the check and the bind.
// They are looked for below the range the system hands out for bind(0) and connect(): on a busy machine the
// sockets of that range, and the TIME_WAIT ones they leave, break nearly every run of consecutive ports.
#include "FinderFixture.hpp"

#include "support/FreeLoopbackPort.hpp"

#include <algorithm>
#include <random>
#include <stdexcept>

namespace quorvane::service::impl {

RDFinderServiceImpl makeFinder(std::int32_t initialPort, std::int32_t maxPort, std::string secureBase,
                               std::string unsecureBase, std::chrono::milliseconds readTimeout) {
  platform::client::ClientOptions timings;
  timings.connectTimeout = std::chrono::seconds(10);
  timings.readTimeout = readTimeout;
  timings.maxRetryWait = std::chrono::seconds(2);
  RDFinderServiceImpl finder(timings);
  finder.setRdUnsecureBaseURL(std::move(unsecureBase));
  finder.setInitialPortNumber(initialPort);
  finder.setMaxPortNumber(maxPort);
  finder.setRdSecureBaseURL(std::move(secureBase));
  finder.setMaxIteration(20);
  return finder;
}

const testsupport::Certificate& selfSigned() {
  static const testsupport::Certificate certificate = testsupport::makeCertificate();
  return certificate;
}

static std::uint16_t runStart(int count) {
  static std::mt19937 random(std::random_device{}());
  constexpr int kLowest = 10000;
  std::uniform_int_distribution<int> pick(kLowest,
                                          std::max(kLowest, testsupport::firstEphemeralPort() - count));
  return static_cast<std::uint16_t>(pick(random));
}

PortRun listenOnConsecutivePorts(
    int count, const std::function<void(testsupport::RdSimulator&, std::uint16_t, int)>& listen) {
  for (int tries = 0; tries < 50; ++tries) {
    const std::uint16_t first = runStart(count);
    PortRun run{std::make_unique<testsupport::RdSimulator>(), first};
    try {
      for (int i = 0; i < count; ++i) listen(*run.simulator, static_cast<std::uint16_t>(first + i), i);
      return run;
    } catch (const std::exception&) {
      // Some port of the run was taken; try another run.
    }
  }
  throw std::runtime_error("no run of free loopback ports");
}

}  // namespace quorvane::service::impl
