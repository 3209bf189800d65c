// One accepted connection of the simulated RD service, plain or TLS, answering as its port's behaviour says.
#pragma once

#include "support/Behaviour.hpp"
#include "support/RequestLog.hpp"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace quorvane::testsupport {

struct ConnectionSetup {
  RequestLog* log = nullptr;
  std::shared_ptr<const Behaviour> behaviour;
  std::uint16_t port = 0;
  std::size_t id = 0;
};

class SimulatorConnection {
 public:
  virtual ~SimulatorConnection() = default;
  virtual void start() = 0;
  // Closes the socket at once; only for when no simulator thread runs any more.
  virtual void abort() = 0;
};

std::shared_ptr<SimulatorConnection> makePlainConnection(boost::asio::ip::tcp::socket socket,
                                                         ConnectionSetup setup);
std::shared_ptr<SimulatorConnection> makeTlsConnection(boost::asio::ip::tcp::socket socket,
                                                       std::shared_ptr<boost::asio::ssl::context> tls,
                                                       ConnectionSetup setup);

}  // namespace quorvane::testsupport
