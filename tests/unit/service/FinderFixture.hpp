// What the finder's tests share: finders with short client waits, and simulators on runs of loopback ports.
#pragma once

#include "service/impl/RDFinderServiceImpl.hpp"
#include "support/Certificates.hpp"
#include "support/RdSimulator.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace quorvane::service::impl {

inline constexpr const char* kSecureBase = "https://127.0.0.1";
inline constexpr const char* kUnsecureBase = "http://127.0.0.1";

// A finder set up as the component registry does it, with waits short enough for tests.
RDFinderServiceImpl makeFinder(std::int32_t initialPort, std::int32_t maxPort,
                               std::string secureBase = kSecureBase, std::string unsecureBase = kUnsecureBase,
                               std::chrono::milliseconds readTimeout = std::chrono::seconds(10));

// A self-signed certificate for 127.0.0.1, made once for the whole test program.
const testsupport::Certificate& selfSigned();

struct PortRun {
  std::unique_ptr<testsupport::RdSimulator> simulator;
  std::uint16_t first = 0;
};

// A simulator on `count` consecutive free loopback ports; `listen` opens the listener of each (port, index).
PortRun listenOnConsecutivePorts(
    int count, const std::function<void(testsupport::RdSimulator&, std::uint16_t, int)>& listen);

}  // namespace quorvane::service::impl
