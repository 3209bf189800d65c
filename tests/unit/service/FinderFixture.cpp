// Runs of free ports are found by trying: another program may take a port between the check and the bind.
#include "FinderFixture.hpp"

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

// Below the ephemeral range the system hands out (from 32768 by default), so the client ends of the many
// connections that tests running at the same time make cannot take a port of the run.
static std::uint16_t runStart(int count) {
  static std::mt19937 random{std::random_device{}()};
  return static_cast<std::uint16_t>(std::uniform_int_distribution<int>(20000, 32767 - count)(random));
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
