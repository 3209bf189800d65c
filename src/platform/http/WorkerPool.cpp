// A growing thread pool; the one place in the server where threads share state behind a lock.
#include "platform/http/WorkerPool.hpp"

#include "platform/log/Logger.hpp"
#include "platform/log/ThreadName.hpp"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

namespace quorvane::platform::http {

struct WorkerPool::State {
  struct Worker {
    std::thread thread;
    bool busy = false;
  };

  std::string namePrefix;
  std::size_t keptWorkers;
  std::size_t maxWorkers;
  std::chrono::milliseconds idleTimeout;

  std::mutex mutex;
  std::condition_variable wakeUp;
  std::deque<Job> queue;
  std::unordered_map<std::thread::id, Worker> workers;
  std::size_t idle = 0;
  std::uint64_t completed = 0;
  unsigned nextNumber = 1;
  bool stopping = false;

  // Called with the lock held; the new thread waits for the lock before it looks for work.
  void startWorker(const std::shared_ptr<State>& self) {
    std::thread thread([self, name = namePrefix + std::to_string(nextNumber++)] {
      log::setThreadName(name);
      WorkerPool::work(self);
    });
    const std::thread::id id = thread.get_id();
    workers.emplace(id, Worker{std::move(thread)});
  }

  // Waits, lock held, for a job or the stop. False when the caller, a worker beyond the kept ones, has
  // stayed idle for the whole idle time-out and should end.
  bool awaitWork(std::unique_lock<std::mutex>& lock) {
    ++idle;
    bool timedOut = false;
    if (workers.size() > keptWorkers) {
      timedOut = wakeUp.wait_for(lock, idleTimeout) == std::cv_status::timeout;
    } else {
      wakeUp.wait(lock);
    }
    --idle;
    return !(timedOut && queue.empty() && !stopping && workers.size() > keptWorkers);
  }

  // A worker that ends on its own cannot be joined by anyone, so it lets go of its own handle.
  void release(std::thread::id id) {
    const auto found = workers.find(id);
    if (found == workers.end()) return;
    found->second.thread.detach();
    workers.erase(found);
  }
};

WorkerPool::WorkerPool(std::string namePrefix, std::size_t keptWorkers, std::size_t maxWorkers,
                       std::chrono::milliseconds idleTimeout)
    : state_(std::make_shared<State>()) {
  state_->namePrefix = std::move(namePrefix);
  state_->keptWorkers = keptWorkers;
  state_->maxWorkers = std::max(maxWorkers, keptWorkers);
  state_->idleTimeout = idleTimeout;
  std::lock_guard lock(state_->mutex);
  for (std::size_t i = 0; i < keptWorkers; ++i) state_->startWorker(state_);
}

WorkerPool::~WorkerPool() { stop(); }

void WorkerPool::submit(Job job) {
  std::unique_lock lock(state_->mutex);
  if (state_->stopping) return;
  state_->queue.push_back(std::move(job));
  // Each idle worker takes one queued job; jobs beyond them need a new worker.
  if (state_->queue.size() > state_->idle && state_->workers.size() < state_->maxWorkers) {
    state_->startWorker(state_);
  }
  // Unlocked, so that the woken worker does not block at once on the lock still held here.
  lock.unlock();
  state_->wakeUp.notify_one();
}

WorkerPool::Stats WorkerPool::stats() const {
  std::lock_guard lock(state_->mutex);
  const auto busy = std::count_if(state_->workers.begin(), state_->workers.end(),
                                  [](const auto& entry) { return entry.second.busy; });
  return {state_->workers.size(), static_cast<std::size_t>(busy), state_->queue.size(), state_->completed};
}

void WorkerPool::stop() {
  std::vector<std::thread> idleThreads;
  std::deque<Job> dropped;
  {
    std::lock_guard lock(state_->mutex);
    if (state_->stopping) return;
    state_->stopping = true;
    dropped.swap(state_->queue);
    for (auto& [id, worker] : state_->workers) {
      if (worker.busy) {
        worker.thread.detach();
      } else {
        idleThreads.push_back(std::move(worker.thread));
      }
    }
    state_->workers.clear();
  }
  state_->wakeUp.notify_all();
  for (std::thread& thread : idleThreads) thread.join();
}

void WorkerPool::work(const std::shared_ptr<State>& state) {
  const log::Logger logger("quorvane.platform.http.WorkerPool");
  const std::thread::id self = std::this_thread::get_id();
  std::unique_lock lock(state->mutex);
  while (!state->stopping) {
    if (state->queue.empty()) {
      if (!state->awaitWork(lock)) return state->release(self);
      continue;
    }
    Job job = std::move(state->queue.front());
    state->queue.pop_front();
    state->workers.at(self).busy = true;
    lock.unlock();
    try {
      job();
    } catch (...) {
      logger.error("A worker job failed", std::current_exception());
    }
    job = nullptr;
    lock.lock();
    ++state->completed;
    if (const auto found = state->workers.find(self); found != state->workers.end())
      found->second.busy = false;
  }
}

}  // namespace quorvane::platform::http
