// The HTTP/1.1 server: its lifecycle as the application core drives it, and the threads it runs.
#pragma once

#include "platform/http/IoThreads.hpp"
#include "platform/http/RequestPipeline.hpp"
#include "platform/http/SharedState.hpp"
#include "platform/log/Logger.hpp"

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

#include <cstdint>
#include <future>
#include <memory>
#include <optional>
#include <stdexcept>
#include <thread>

namespace quorvane::platform::http {

class Listener;

// Thrown by HttpServer::start with the bind failure nested.
class PortInUseError : public std::runtime_error {
 public:
  explicit PortInUseError(std::uint16_t port);

  std::uint16_t port() const { return port_; }

 private:
  std::uint16_t port_;
};

// Threads: "http-nio-<port>-Acceptor" accepts and deals the connections out in turn to the I/O threads,
// one per processor, "http-nio-<port>-Poller-<n>" (without the number when there is one); a connection's
// I/O thread reads, writes and times it out, and handles its requests whose handlers never block; workers
// "http-nio-<port>-exec-<n>" run the pipeline of every other complete request to its end, and hand the
// answer back to the connection's I/O thread; "container-0" holds the server while it runs. Answers are
// HTTP/1.1 and never compressed.
//
// Call in this order, from one thread: initialize, start, (shutdownGracefully,) stop.
class HttpServer {
 public:
  explicit HttpServer(ServerOptions options);
  // Stops the server if that has not happened.
  ~HttpServer();

  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // Logs the initialisation and starts the holder thread; binds nothing yet.
  void initialize();
  // Binds and starts accepting, every request then passing through `pipeline`, which is built once the
  // components its routes come from exist, after initialize. Throws PortInUseError (the bind failure nested)
  // when another socket holds the port, and the bind failure itself for any other reason; both after logging
  // that the connector failed to start. The server then serves nothing, and stop is still to be called.
  void start(RequestPipeline pipeline);
  // Closes the listening sockets at once and waits, up to the grace period, until no request is still
  // being handled; requests arriving meanwhile on open connections are answered 503. Does not stop.
  void shutdownGracefully();
  // Ends the threads and closes every connection. A worker still in a handler is abandoned, not awaited.
  void stop();

  // Readings for meters; any thread, at any time. Before start there are no workers, so all are zero.
  std::size_t openConnections() const;
  std::uint64_t acceptedConnections() const;
  WorkerPool::Stats workerStats() const;
  std::size_t keptWorkers() const { return shared_.options.keptWorkers; }
  std::size_t maxWorkers() const { return shared_.options.maxWorkers; }

  // The bound port once started (the chosen one when the options say 0), else the configured one.
  std::uint16_t port() const;

 private:
  using WorkGuard = boost::asio::executor_work_guard<boost::asio::io_context::executor_type>;

  void closeListener();
  // True once no request is active; false when the grace period passed first.
  bool awaitActiveRequests() const;
  void startThreads();
  [[noreturn]] void failStart(std::exception_ptr failure, bool portInUse);

  SharedState shared_;
  log::Logger logger_{"quorvane.platform.http.HttpServer"};
  std::promise<void> holderRelease_;
  std::thread holder_;
  // Declared in this order so that connections, freed with the I/O threads' contexts, find the listener
  // and its context still there.
  std::optional<boost::asio::io_context> acceptContext_;
  std::optional<IoThreads> ioThreads_;
  std::optional<WorkGuard> acceptWork_;
  std::shared_ptr<Listener> listener_;
  std::thread acceptorThread_;
  bool started_ = false;
  bool stopped_ = false;
};

}  // namespace quorvane::platform::http
