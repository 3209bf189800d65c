// The threads share the queue's state, not the pool object, so they may outlive it safely.
#include "platform/websocket/FixedThreadPool.hpp"

#include "platform/log/ThreadName.hpp"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <limits>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

namespace quorvane::platform::websocket {
namespace {

constexpr std::size_t kQueueBound = std::numeric_limits<std::int32_t>::max();

std::atomic<unsigned> poolsMade{0};

}  // namespace

class FixedThreadPool::State {
 public:
  State(std::size_t threads) : size_(threads), number_(++poolsMade) {}

  void submit(Job job) {
    std::unique_lock lock(mutex_);
    if (threads_ < size_) {
      // The new thread starts with this job, whether or not another thread is idle.
      const std::size_t thread = ++threads_;
      try {
        startThread(thread, std::move(job));
      } catch (...) {
        --threads_;
        throw;
      }
      return;
    }
    if (jobs_.size() >= kQueueBound) throw std::length_error("The capture queue is full");
    jobs_.push_back(std::move(job));
    lock.unlock();
    ready_.notify_one();
  }

  static void run(const std::shared_ptr<State>& state, std::size_t thread, Job first) {
    log::setThreadName("pool-" + std::to_string(state->number_) + "-thread-" + std::to_string(thread));
    runOne(first);
    for (;;) runOne(state->take());
  }

  std::weak_ptr<State> self;

 private:
  void startThread(std::size_t thread, Job first) {
    std::thread([state = self.lock(), thread, first = std::move(first)]() mutable {
      run(state, thread, std::move(first));
    }).detach();
  }

  Job take() {
    std::unique_lock lock(mutex_);
    ready_.wait(lock, [this] { return !jobs_.empty(); });
    Job job = std::move(jobs_.front());
    jobs_.pop_front();
    return job;
  }

  static void runOne(const Job& job) {
    try {
      job();
    } catch (...) {
      // A job answers its own failures; one that escapes (memory ran out) ends only that job.
    }
  }

  const std::size_t size_;
  const unsigned number_;
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<Job> jobs_;
  std::size_t threads_ = 0;
};

FixedThreadPool::FixedThreadPool(std::size_t threads) : state_(std::make_shared<State>(threads)) {
  state_->self = state_;
}

FixedThreadPool::~FixedThreadPool() = default;

void FixedThreadPool::submit(Job job) { state_->submit(std::move(job)); }

}  // namespace quorvane::platform::websocket
