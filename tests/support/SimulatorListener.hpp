// One listening port of the simulator: accepts connections and hands each to a new SimulatorConnection.
#pragma once

#include "support/Behaviour.hpp"
#include "support/RequestLog.hpp"
#include "support/SimulatorConnection.hpp"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>

#include <cstdint>
#include <memory>
#include <vector>

namespace quorvane::testsupport {

class SimulatorListener : public std::enable_shared_from_this<SimulatorListener> {
 public:
  // Binds 127.0.0.1:port at once, so the caller learns of a busy port; tls is null for plain HTTP.
  SimulatorListener(boost::asio::io_context& io, std::uint16_t port, Behaviour behaviour,
                    std::shared_ptr<boost::asio::ssl::context> tls, RequestLog& log);

  std::uint16_t port() const;
  void start();
  // Closes the acceptor and every connection still open; only for when no simulator thread runs any more.
  void abort();

 private:
  void doAccept();
  void onAccept(boost::system::error_code ec, boost::asio::ip::tcp::socket socket);
  void remember(const std::shared_ptr<SimulatorConnection>& connection);

  boost::asio::ip::tcp::acceptor acceptor_;
  std::shared_ptr<const Behaviour> behaviour_;
  std::shared_ptr<boost::asio::ssl::context> tls_;
  RequestLog& log_;
  std::uint16_t port_;
  // Touched only by the one accept chain, and by abort once the threads are joined.
  std::vector<std::weak_ptr<SimulatorConnection>> connections_;
};

}  // namespace quorvane::testsupport
