// One io_context on two threads serves every port; stopping joins the threads first, so closing the
// connections afterwards races with nothing.
#include "support/RdSimulator.hpp"

#include "support/SimulatorListener.hpp"
#include "support/TlsChoices.hpp"

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ssl/context.hpp>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>

#include <mutex>
#include <stdexcept>
#include <string_view>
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

// TLS 1.3 signs only with RSA-PSS (which needs at least 528 key bits) and ECDSA on P-256, P-384 and P-521.
static bool signsTls13(EVP_PKEY* key) {
  int type = EVP_PKEY_get_base_id(key);
  if (type == EVP_PKEY_RSA) return EVP_PKEY_get_bits(key) >= 528;
  if (type != EVP_PKEY_EC) return false;
  char curve[64] = "";
  if (!EVP_PKEY_get_utf8_string_param(key, OSSL_PKEY_PARAM_GROUP_NAME, curve, sizeof curve, nullptr))
    return false;
  std::string_view name(curve);
  return name == "prime256v1" || name == "secp384r1" || name == "secp521r1";
}

// The server side accepts every key and digest, and falls back to TLS 1.2 for keys TLS 1.3 cannot sign with,
// so that a handshake fails only where the client refuses the certificate.
static std::shared_ptr<asio::ssl::context> serverContext(const Certificate& certificate) {
  auto context = std::make_shared<asio::ssl::context>(asio::ssl::context::tls_server);
  SSL_CTX* native = context->native_handle();
  offerEverything(native);
  // DSA certificates can only be served with DHE-DSS suites, which are outside DEFAULT and need DH
  // parameters.
  SSL_CTX_set_dh_auto(native, 1);
  context->use_certificate_chain(asio::buffer(certificate.certPem));
  context->use_private_key(asio::buffer(certificate.keyPem), asio::ssl::context::pem);
  if (!signsTls13(SSL_CTX_get0_privatekey(native))) SSL_CTX_set_max_proto_version(native, TLS1_2_VERSION);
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
