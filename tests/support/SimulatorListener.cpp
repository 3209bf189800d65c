// Accepting stays on the simulator's threads; the test thread only binds and posts the first accept.
#include "support/SimulatorListener.hpp"

#include <boost/asio/post.hpp>

#include <algorithm>

namespace quorvane::testsupport {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

SimulatorListener::SimulatorListener(asio::io_context& io, std::uint16_t port, Behaviour behaviour,
                                     std::shared_ptr<asio::ssl::context> tls, RequestLog& log)
    : acceptor_(io, {asio::ip::make_address_v4("127.0.0.1"), port}),
      behaviour_(std::make_shared<const Behaviour>(std::move(behaviour))),
      tls_(std::move(tls)),
      log_(log),
      port_(acceptor_.local_endpoint().port()) {}

std::uint16_t SimulatorListener::port() const { return port_; }

void SimulatorListener::start() {
  asio::post(acceptor_.get_executor(), [self = shared_from_this()] { self->doAccept(); });
}

void SimulatorListener::abort() {
  boost::system::error_code ignored;
  acceptor_.close(ignored);
  for (const auto& weak : connections_) {
    if (auto connection = weak.lock()) connection->abort();
  }
}

void SimulatorListener::doAccept() {
  acceptor_.async_accept([self = shared_from_this()](boost::system::error_code ec, tcp::socket socket) {
    self->onAccept(ec, std::move(socket));
  });
}

void SimulatorListener::onAccept(boost::system::error_code ec, tcp::socket socket) {
  if (ec == asio::error::operation_aborted) return;
  if (ec) return doAccept();
  // Small replies must not wait for the peer's delayed ACK.
  socket.set_option(tcp::no_delay(true), ec);
  ConnectionSetup setup{&log_, behaviour_, port_, log_.connectionAccepted(port_)};
  auto connection = tls_ ? makeTlsConnection(std::move(socket), tls_, std::move(setup))
                         : makePlainConnection(std::move(socket), std::move(setup));
  remember(connection);
  connection->start();
  doAccept();
}

void SimulatorListener::remember(const std::shared_ptr<SimulatorConnection>& connection) {
  std::erase_if(connections_, [](const auto& weak) { return weak.expired(); });
  connections_.push_back(connection);
}

}  // namespace quorvane::testsupport
