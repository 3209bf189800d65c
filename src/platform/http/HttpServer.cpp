// Lifecycle of the server: binding, thread start, graceful shutdown and stop.
#include "platform/http/HttpServer.hpp"

#include "platform/http/Listener.hpp"
#include "platform/log/ThreadName.hpp"

#include <boost/asio/error.hpp>
#include <boost/asio/post.hpp>
#include <boost/system/system_error.hpp>

#include <chrono>
#include <string>
#include <thread>

namespace quorvane::platform::http {
namespace asio = boost::asio;

PortInUseError::PortInUseError(std::uint16_t port)
    : std::runtime_error("Port " + std::to_string(port) + " is already in use"), port_(port) {}

HttpServer::HttpServer(ServerOptions options) {
  shared_.options = std::move(options);
  acceptContext_.emplace();
  const std::size_t ioThreads = shared_.options.ioThreads;
  ioThreads_.emplace(ioThreads > 0 ? ioThreads : processorsAvailable());
}

HttpServer::~HttpServer() { stop(); }

void HttpServer::initialize() {
  logger_.info("HTTP server initialized with port " + std::to_string(shared_.options.port) + " (http)");
  logger_.info("Starting HTTP engine");
  holder_ = std::thread([released = holderRelease_.get_future()] {
    log::setThreadName("container-0");
    released.wait();
  });
}

void HttpServer::start(RequestPipeline pipeline) {
  shared_.pipeline = std::make_shared<const RequestPipeline>(std::move(pipeline));
  listener_ = std::make_shared<Listener>(*acceptContext_, *ioThreads_, shared_);
  try {
    listener_->open();
  } catch (const boost::system::system_error& e) {
    failStart(std::current_exception(), e.code() == asio::error::address_in_use);
  } catch (...) {
    failStart(std::current_exception(), false);
  }
  startThreads();
  started_ = true;
  logger_.info("HTTP server started on port " + std::to_string(port()) + " (http) with context path '/'");
}

void HttpServer::failStart(std::exception_ptr failure, bool portInUse) {
  logger_.error("The HTTP connector on port " + std::to_string(shared_.options.port) + " failed to start",
                failure);
  listener_.reset();
  if (!portInUse) std::rethrow_exception(failure);
  try {
    std::rethrow_exception(failure);
  } catch (...) {
    std::throw_with_nested(PortInUseError(shared_.options.port));
  }
}

void HttpServer::startThreads() {
  const std::string prefix = "http-nio-" + std::to_string(port());
  shared_.workers =
      std::make_unique<WorkerPool>(prefix + "-exec-", shared_.options.keptWorkers, shared_.options.maxWorkers,
                                   shared_.options.workerIdleTimeout);
  shared_.gate = std::make_shared<PollerGate>();
  ioThreads_->start(prefix + "-Poller", logger_);
  acceptWork_.emplace(acceptContext_->get_executor());
  asio::post(*acceptContext_, [listener = listener_] { listener->run(); });
  acceptorThread_ = std::thread([this, name = prefix + "-Acceptor"] {
    log::setThreadName(name);
    runGuarded(*acceptContext_, logger_);
  });
}

void HttpServer::shutdownGracefully() {
  logger_.info("Commencing graceful shutdown. Waiting for active requests to complete");
  shared_.shuttingDown = true;
  closeListener();
  if (awaitActiveRequests()) return logger_.info("Graceful shutdown complete");
  logger_.warn("Shutdown phase ended with 1 component still running after the time-out of " +
               std::to_string(shared_.options.gracePeriod.count()) + " ms: [httpServerGracefulShutdown]");
  logger_.info("Graceful shutdown aborted with one or more requests still active");
}

// Polling keeps the request path free of any shutdown bookkeeping.
bool HttpServer::awaitActiveRequests() const {
  const auto deadline = std::chrono::steady_clock::now() + shared_.options.gracePeriod;
  while (shared_.activeRequests > 0) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(shared_.options.shutdownPollInterval);
  }
  return true;
}

void HttpServer::closeListener() {
  if (!started_) return;
  std::promise<void> closed;
  asio::post(*acceptContext_, [this, &closed] {
    listener_->close();
    closed.set_value();
  });
  closed.get_future().wait();
}

void HttpServer::stop() {
  if (stopped_) return;
  stopped_ = true;
  acceptWork_.reset();
  acceptContext_->stop();
  if (acceptorThread_.joinable()) acceptorThread_.join();
  if (shared_.gate) shared_.gate->close();
  ioThreads_->stop();
  if (shared_.workers) shared_.workers->stop();
  // Frees every connection, closing its socket; a close at the limit hands a wake-up to the listener's
  // context, which is stopped and frees it, and then the listener, as it goes.
  ioThreads_.reset();
  listener_.reset();
  acceptContext_.reset();
  holderRelease_.set_value();
  if (holder_.joinable()) holder_.join();
}

std::size_t HttpServer::openConnections() const {
  return shared_.openConnections.load(std::memory_order_relaxed);
}

std::uint64_t HttpServer::acceptedConnections() const {
  return shared_.acceptedConnections.load(std::memory_order_relaxed);
}

// The pool is made in start before any thread that serves requests, so a request that reads it sees it.
WorkerPool::Stats HttpServer::workerStats() const {
  return shared_.workers ? shared_.workers->stats() : WorkerPool::Stats{};
}

std::uint16_t HttpServer::port() const { return listener_ ? listener_->port() : shared_.options.port; }

}  // namespace quorvane::platform::http
