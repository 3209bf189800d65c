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

IoThreads::IoThreads(std::size_t count) {
  for (std::size_t i = 0; i < std::max<std::size_t>(count, 1); ++i)
    threads_.push_back(std::make_unique<IoThread>());
}

IoThreads::~IoThreads() { stop(); }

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
