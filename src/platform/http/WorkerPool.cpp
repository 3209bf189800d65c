// A growing thread pool; the one place in the server where threads share state behind a lock.
#include "platform/http/WorkerPool.hpp"

#include "platform/log/Logger.hpp"
#include "platform/log/ThreadName.hpp"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>
#include <vector>

namespace quorvane::platform::http {

struct WorkerPool::State {
  // Shared with its own thread, which uses it after the pool has let go of it (a worker that outlives the
  // stop, or one that ends on its own).
  struct Worker {
    std::thread thread;
    std::condition_variable wakeUp;
    // A job handed to this worker while it waited.
    std::optional<Job> handed;
    bool busy = false;
  };

  std::string namePrefix;
  std::size_t keptWorkers;
  std::size_t maxWorkers;
  std::chrono::milliseconds idleTimeout;

  std::mutex mutex;
  // Only jobs that found no idle worker wait here; an idle worker is handed its job directly.
  std::deque<Job> queue;
  std::unordered_map<std::thread::id, std::shared_ptr<Worker>> workers;
  // The waiting workers, the one idle for the shortest time last. It takes the next job: its caches and
  // memory are still warm, and those idle the longest are the ones whose idle time-out can run out.
  std::vector<Worker*> idle;
  std::uint64_t completed = 0;
  unsigned nextNumber = 1;
  bool stopping = false;

  // Called with the lock held; the new thread waits for the lock before it looks for work.
  void startWorker(const std::shared_ptr<State>& self) {
    auto worker = std::make_shared<Worker>();
    worker->thread = std::thread([self, worker, name = namePrefix + std::to_string(nextNumber++)] {
      log::setThreadName(name);
      work(self, *worker);
    });
    workers.emplace(worker->thread.get_id(), std::move(worker));
  }

  // Waits, lock held, to be handed a job or for the stop. False when the caller, a worker beyond the kept
  // ones, has stayed idle for the whole idle time-out and should end.
  bool awaitWork(std::unique_lock<std::mutex>& lock, Worker& worker) {
    idle.push_back(&worker);
    const auto woken = [&] { return worker.handed.has_value() || stopping; };
    bool timedOut = false;
    if (workers.size() > keptWorkers) {
      timedOut = !worker.wakeUp.wait_for(lock, idleTimeout, woken);
    } else {
      worker.wakeUp.wait(lock, woken);
    }
    if (!worker.handed) std::erase(idle, &worker);
    return !(timedOut && !stopping && workers.size() > keptWorkers);
  }

  static void work(const std::shared_ptr<State>& state, Worker& worker);

  // A worker that ends on its own cannot be joined by anyone, so it lets go of its own handle.
  void release(std::thread::id id) {
    const auto found = workers.find(id);
    if (found == workers.end()) return;
    found->second->thread.detach();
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
  if (state_->idle.empty()) {
    state_->queue.push_back(std::move(job));
    if (state_->workers.size() < state_->maxWorkers) state_->startWorker(state_);
    return;
  }
  State::Worker* worker = state_->idle.back();
  state_->idle.pop_back();
  worker->handed = std::move(job);
  // Unlocked, so that the woken worker does not block at once on the lock still held here.
  lock.unlock();
  worker->wakeUp.notify_one();
}

WorkerPool::Stats WorkerPool::stats() const {
  std::lock_guard lock(state_->mutex);
  const auto busy = std::count_if(state_->workers.begin(), state_->workers.end(),
                                  [](const auto& entry) { return entry.second->busy; });
  return {state_->workers.size(), static_cast<std::size_t>(busy), state_->queue.size(), state_->completed};
}

void WorkerPool::stop() {
  std::vector<std::thread> idleThreads;
  std::vector<std::shared_ptr<State::Worker>> waking;
  std::deque<Job> dropped;
  {
    std::lock_guard lock(state_->mutex);
    if (state_->stopping) return;
    state_->stopping = true;
    dropped.swap(state_->queue);
    for (auto& [id, worker] : state_->workers) {
      if (worker->busy) {
        worker->thread.detach();
      } else {
        idleThreads.push_back(std::move(worker->thread));
      }
      waking.push_back(worker);
    }
    state_->workers.clear();
    state_->idle.clear();
  }
  for (const auto& worker : waking) worker->wakeUp.notify_one();
  for (std::thread& thread : idleThreads) thread.join();
}

// A handed job comes first: the worker was taken off the idle list for it.
void WorkerPool::State::work(const std::shared_ptr<State>& state, Worker& worker) {
  const log::Logger logger("quorvane.platform.http.WorkerPool");
  std::unique_lock lock(state->mutex);
  while (!state->stopping) {
    Job job;
    if (worker.handed) {
      job = std::move(*worker.handed);
      worker.handed.reset();
    } else if (!state->queue.empty()) {
      job = std::move(state->queue.front());
      state->queue.pop_front();
    } else {
      if (!state->awaitWork(lock, worker)) return state->release(std::this_thread::get_id());
      continue;
    }
    worker.busy = true;
    lock.unlock();
    try {
      job();
    } catch (...) {
      logger.error("A worker job failed", std::current_exception());
    }
    job = nullptr;
    lock.lock();
    ++state->completed;
    worker.busy = false;
  }
}

}  // namespace quorvane::platform::http
