// The listener thread only accepts; each accepted socket is made on the context of the next worker in turn,
// so all of a connection's reads, writes and events stay on that worker's thread. The checker reaches the
// connections through their workers as well, which is what lets no connection state take a lock.
#include "platform/websocket/WebSocketServer.hpp"

#include "platform/log/CauseChain.hpp"
#include "platform/log/Logger.hpp"
#include "platform/log/ThreadName.hpp"

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>

#include <algorithm>
#include <cstdlib>
#include <sched.h>
#include <stdexcept>
#include <thread>
#include <unistd.h>
#include <unordered_set>
#include <vector>

namespace quorvane::platform::websocket {
namespace {

namespace asio = boost::asio;
using asio::ip::tcp;
using boost::system::error_code;
using Clock = std::chrono::steady_clock;

const log::Logger serverLog("quorvane.platform.websocket.WebSocketServer");

constexpr int kReceiveBuffer = 16384;
constexpr int kBacklog = 50;
// An accept that fails (out of descriptors, say) is tried again after this pause rather than in a busy loop.
constexpr std::chrono::milliseconds kAcceptPause{100};

std::string threadId() { return std::to_string(static_cast<long>(gettid())); }

// The processors this process may run on now, which a CPU affinity mask can make fewer than the machine's.
unsigned availableProcessors() {
  cpu_set_t allowed;
  if (sched_getaffinity(0, sizeof allowed, &allowed) == 0)
    return static_cast<unsigned>(std::max(1, CPU_COUNT(&allowed)));
  return std::max(1u, std::thread::hardware_concurrency());
}

// Tests run several programs at once and shorten the checks; neither is a setting of the service.
void applyTestOverrides(WebSocketServerOptions& options) {
  if (const char* port = std::getenv("TALVESSA_TEST_WEBSOCKET_PORT"); port && *port) {
    options.port = static_cast<std::uint16_t>(std::strtol(port, nullptr, 10));
  }
  if (const char* interval = std::getenv("TALVESSA_TEST_WEBSOCKET_CHECK_MS")) {
    options.checkInterval = std::chrono::milliseconds(std::strtol(interval, nullptr, 10));
  }
}

void check(const error_code& ec, const std::string& what) {
  if (ec) throw std::runtime_error(what + ": " + ec.message());
}

std::string goingAwayReason(std::exception_ptr failure) {
  std::string reason = "Got error on server side: " + log::failureTypeName(failure);
  if (const std::exception_ptr cause = log::causeOf(failure))
    reason += " caused by " + log::failureTypeName(cause);
  return reason;
}

}  // namespace

class WebSocketServer::Worker : public ConnectionOwner {
 public:
  explicit Worker(WebSocketServer& server) : server_(server), guard_(asio::make_work_guard(context_)) {}

  asio::io_context& context() { return context_; }

  void start() {
    std::thread([this] {
      log::setThreadName("WebSocketWorker-" + threadId());
      run();
    }).detach();
  }

  // Lets the thread end once its connections have.
  void release() {
    asio::post(context_, [this] { guard_.reset(); });
  }

  // A snapshot, since a drop takes the connection out of the set.
  void check(Clock::time_point limit) {
    asio::post(context_, [this, limit] {
      const std::vector<std::shared_ptr<WebSocketConnection>> snapshot(open_.begin(), open_.end());
      for (const auto& conn : snapshot) conn->checkAlive(limit);
    });
  }

  void goAway(const std::string& reason) {
    asio::post(context_, [this, reason] {
      const std::vector<std::shared_ptr<WebSocketConnection>> snapshot(open_.begin(), open_.end());
      for (const auto& conn : snapshot) conn->goAway(reason);
    });
  }

  const ConnectionLimits& limits() const override { return server_.options_.limits; }

  bool admits(const OpeningRequest& request) const override { return server_.admitsOrigin(request.origin); }

  void opened(const std::shared_ptr<WebSocketConnection>& conn, const OpeningRequest& request) override {
    open_.insert(conn);
    server_.onOpen(*conn, request);
  }

  void received(const std::shared_ptr<WebSocketConnection>& conn, std::string message) override {
    server_.onMessage(conn, std::move(message));
  }

  void failed(WebSocketConnection& conn, std::exception_ptr failure) override {
    serverLog.error("Connection failed on " + log::threadName(), failure);
    server_.onError(&conn, failure);
  }

  void closed(const std::shared_ptr<WebSocketConnection>& conn, int code, const std::string& reason,
              bool remote) override {
    open_.erase(conn);
    server_.onClose(*conn, code, reason, remote);
  }

 private:
  // A fault that escapes a handler is a fault of one connection's work; the worker goes on with the rest.
  void run() {
    for (;;) {
      try {
        context_.run();
        return;
      } catch (...) {
        serverLog.error("Fault on " + log::threadName(), std::current_exception());
      }
    }
  }

  WebSocketServer& server_;
  asio::io_context context_{1};
  asio::executor_work_guard<asio::io_context::executor_type> guard_;
  std::unordered_set<std::shared_ptr<WebSocketConnection>> open_;
};

class WebSocketServer::Listener {
 public:
  explicit Listener(WebSocketServer& server) : server_(server) {
    const unsigned count = server.options_.workers != 0 ? server.options_.workers : availableProcessors();
    for (unsigned i = 0; i < count; ++i) workers_.push_back(std::make_unique<Worker>(server));
  }

  // The body of the listener thread.
  void run() {
    log::setThreadName("WebSocketSelector-" + threadId());
    try {
      open();
    } catch (...) {
      serverLog.error("Shutdown due to fatal error", std::current_exception());
      server_.onError(nullptr, std::current_exception());
      return;
    }
    startChecker();
    for (const auto& worker : workers_) worker->start();
    server_.onStart();
    accept();
    try {
      context_.run();
    } catch (...) {
      giveUp(std::current_exception());
    }
  }

 private:
  void open() {
    error_code ec;
    const asio::ip::address address = asio::ip::make_address(server_.options_.address, ec);
    check(ec, "Invalid listening address " + server_.options_.address);
    const tcp::endpoint endpoint(address, server_.options_.port);
    const std::string where = endpoint.address().to_string() + ":" + std::to_string(endpoint.port());
    acceptor_.open(endpoint.protocol(), ec);
    check(ec, "Could not open a socket for " + where);
    acceptor_.set_option(asio::socket_base::receive_buffer_size(kReceiveBuffer), ec);
#ifndef _WIN32
    // On POSIX this only lets a restarted service bind while its closed connections linger; it never lets
    // two listeners share the port. On Windows it would, so it stays off there.
    acceptor_.set_option(asio::socket_base::reuse_address(true), ec);
#endif
    acceptor_.bind(endpoint, ec);
    check(ec, "Could not bind " + where);
    acceptor_.listen(kBacklog, ec);
    check(ec, "Could not listen on " + where);
  }

  void startChecker() {
    const std::chrono::milliseconds interval = server_.options_.checkInterval;
    std::thread([this, interval] {
      log::setThreadName("connectionLostChecker-1");
      Clock::time_point next = Clock::now() + interval;
      while (!stopped_.load()) {
        std::this_thread::sleep_until(next);
        next += interval;
        if (stopped_.load()) return;
        try {
          const Clock::time_point limit = Clock::now() - interval * 3 / 2;
          for (const auto& worker : workers_) worker->check(limit);
        } catch (...) {
          // A failed run changes nothing; the next one goes ahead on time.
        }
      }
    }).detach();
  }

  void accept() {
    Worker& worker = *workers_[assigned_ % workers_.size()];
    acceptor_.async_accept(worker.context(), [this, &worker](error_code ec, tcp::socket socket) {
      onAccept(ec, std::move(socket), worker);
    });
  }

  void onAccept(error_code ec, tcp::socket socket, Worker& worker) {
    if (ec == asio::error::operation_aborted) return;
    if (ec) {
      pause_.expires_after(kAcceptPause);
      pause_.async_wait([this](error_code) { accept(); });
      return;
    }
    ++assigned_;
    error_code ignored;
    // Every reply is one message, so nothing is gained by delaying it.
    socket.set_option(tcp::no_delay(true), ignored);
    socket.set_option(asio::socket_base::keep_alive(true), ignored);
    auto conn = std::make_shared<WebSocketConnection>(std::move(socket), worker);
    asio::post(worker.context(), [conn] { conn->start(); });
    accept();
  }

  void giveUp(std::exception_ptr failure) {
    serverLog.error("Shutdown due to fatal error", failure);
    server_.onError(nullptr, failure);
    stopped_ = true;
    const std::string reason = goingAwayReason(failure);
    for (const auto& worker : workers_) {
      worker->goAway(reason);
      worker->release();
    }
    error_code ec;
    acceptor_.close(ec);
    if (ec) server_.onError(nullptr, std::make_exception_ptr(std::runtime_error(ec.message())));
  }

  WebSocketServer& server_;
  asio::io_context context_{1};
  tcp::acceptor acceptor_{context_};
  asio::steady_timer pause_{context_};
  std::vector<std::unique_ptr<Worker>> workers_;
  std::size_t assigned_ = 0;
  std::atomic<bool> stopped_{false};
};

WebSocketServer::WebSocketServer(WebSocketServerOptions options) : options_(std::move(options)) {
  applyTestOverrides(options_);
  listener_ = std::make_shared<Listener>(*this);
}

WebSocketServer::~WebSocketServer() = default;

void WebSocketServer::start() {
  if (started_.exchange(true)) throw std::logic_error("The WebSocket server can only be started once");
  std::thread([listener = listener_] { listener->run(); }).detach();
}

void WebSocketServer::onOpen(WebSocketConnection&, const OpeningRequest&) {}
void WebSocketServer::onClose(WebSocketConnection&, int, const std::string&, bool) {}
void WebSocketServer::onError(WebSocketConnection*, std::exception_ptr) {}
void WebSocketServer::onStart() {}
bool WebSocketServer::admitsOrigin(const std::optional<std::string>&) const { return true; }

}  // namespace quorvane::platform::websocket
