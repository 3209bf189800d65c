// The affinity mask, not the machine's processor count: a process pinned to a few processors would only
// crowd them with more threads.
#include "platform/http/IoThreads.hpp"

#include "platform/log/ThreadName.hpp"

#include <algorithm>
#include <exception>
#include <sched.h>

namespace quorvane::platform::http {

// Asio lets an exception of a handler leave run(); run() may then be called again and goes on where it was.
void runGuarded(boost::asio::io_context& context, const log::Logger& logger) {
  for (;;) {
    try {
      context.run();
      return;
    } catch (...) {
      logger.error("A handler on an I/O thread failed", std::current_exception());
    }
  }
}

std::size_t processorsAvailable() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  return std::max(1, CPU_COUNT(&set));
}

IoTenancy::IoTenancy(std::atomic<std::size_t>& connections) : connections_(&connections) {
  connections_->fetch_add(1, std::memory_order_relaxed);
}

void IoTenancy::end() {
  if (connections_) connections_->fetch_sub(1, std::memory_order_relaxed);
  connections_ = nullptr;
}

IoThreads::IoThreads(std::size_t count) {
  for (std::size_t i = 0; i < std::max<std::size_t>(count, 1); ++i)
    threads_.push_back(std::make_unique<IoThread>());
}

IoThreads::~IoThreads() { stop(); }

std::size_t IoThreads::leastLoaded() const {
  std::size_t chosen = next_;
  std::size_t fewest = threads_[chosen]->connections.load(std::memory_order_relaxed);
  for (std::size_t step = 1; step < threads_.size() && fewest > 0; ++step) {
    const std::size_t thread = (next_ + step) % threads_.size();
    const std::size_t connections = threads_[thread]->connections.load(std::memory_order_relaxed);
    if (connections < fewest) {
      chosen = thread;
      fewest = connections;
    }
  }
  return chosen;
}

IoTenancy IoThreads::admit(std::size_t thread) {
  next_ = (thread + 1) % threads_.size();
  return IoTenancy(threads_[thread]->connections);
}

void IoThreads::start(const std::string& baseName, const log::Logger& logger) {
  for (std::size_t i = 0; i < threads_.size(); ++i) {
    IoThread& io = *threads_[i];
    io.work.emplace(io.context.get_executor());
    std::string name = threads_.size() == 1 ? baseName : baseName + "-" + std::to_string(i + 1);
    io.thread = std::thread([&io, &logger, name = std::move(name)] {
      log::setThreadName(name);
      runGuarded(io.context, logger);
    });
  }
}

void IoThreads::stop() {
  for (const auto& io : threads_) {
    io->work.reset();
    io->context.stop();
  }
  for (const auto& io : threads_) {
    if (io->thread.joinable()) io->thread.join();
  }
}

}  // namespace quorvane::platform::http
