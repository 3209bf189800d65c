// One io_context on two threads serves every port; stopping joins the threads first, so closing the
// connections afterwards races with nothing.
#include "support/RdSimulator.hpp"

#include "support/SimulatorListener.hpp"

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ssl/context.hpp>
#include <openssl/ssl.h>

#include <mutex>
#include <stdexcept>
#include <thread>

namespace quorvane::testsupport {

namespace asio = boost::asio;

static constexpr int kThreads = 2;

class RdSimulator::State {
 public:
  State() : work_(asio::make_work_guard(io_)) {
    for (int i = 0; i < kThreads; ++i) threads_.emplace_back([this] { io_.run(); });
  }

  std::uint16_t listen(std::uint16_t port, Behaviour behaviour, std::shared_ptr<asio::ssl::context> tls) {
    std::lock_guard lock(mutex_);
    if (stopped_) throw std::logic_error("RdSimulator already stopped");
    auto listener =
        std::make_shared<SimulatorListener>(io_, port, std::move(behaviour), std::move(tls), log_);
    listeners_.push_back(listener);
    listener->start();
    return listener->port();
  }

  void stop() {
    std::lock_guard lock(mutex_);
    if (stopped_) return;
    stopped_ = true;
    io_.stop();
    for (std::thread& thread : threads_) thread.join();
    for (const auto& listener : listeners_) listener->abort();
  }

  RequestLog& log() { return log_; }

 private:
  // Declared first so it is destroyed last, after everything that holds handlers or sockets on it.
  asio::io_context io_;
  asio::executor_work_guard<asio::io_context::executor_type> work_;
  std::vector<std::thread> threads_;
  RequestLog log_;
  std::mutex mutex_;
  bool stopped_ = false;
  std::vector<std::shared_ptr<SimulatorListener>> listeners_;
};

// The server side accepts every key and digest, so that refusing weak certificates is left to the client.
static std::shared_ptr<asio::ssl::context> serverContext(const Certificate& certificate) {
  auto context = std::make_shared<asio::ssl::context>(asio::ssl::context::tls_server);
  SSL_CTX_set_security_level(context->native_handle(), 0);
  SSL_CTX_set_cipher_list(context->native_handle(), "DEFAULT:@SECLEVEL=0");
  context->use_certificate_chain(asio::buffer(certificate.certPem));
  context->use_private_key(asio::buffer(certificate.keyPem), asio::ssl::context::pem);
  return context;
}

RdSimulator::RdSimulator() : state_(std::make_unique<State>()) {}

RdSimulator::~RdSimulator() { stop(); }

std::uint16_t RdSimulator::listenHttp(Behaviour behaviour) { return listenHttp(0, std::move(behaviour)); }

std::uint16_t RdSimulator::listenHttp(std::uint16_t port, Behaviour behaviour) {
  return state_->listen(port, std::move(behaviour), nullptr);
}

std::uint16_t RdSimulator::listenHttps(Behaviour behaviour, const Certificate& certificate) {
  return listenHttps(0, std::move(behaviour), certificate);
}

std::uint16_t RdSimulator::listenHttps(std::uint16_t port, Behaviour behaviour,
                                       const Certificate& certificate) {
  return state_->listen(port, std::move(behaviour), serverContext(certificate));
}

void RdSimulator::stop() { state_->stop(); }

std::vector<RecordedRequest> RdSimulator::requests() const { return state_->log().requests(); }

bool RdSimulator::waitForRequests(std::size_t count, std::chrono::milliseconds timeout) const {
  return state_->log().waitFor(count, timeout);
}

std::size_t RdSimulator::connectionCount(std::uint16_t port) const {
  return state_->log().connectionCount(port);
}

}  // namespace quorvane::testsupport
