// The threads that run request handling: a kept number, more when all are busy, then a queue.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace quorvane::platform::http {

class WorkerPool {
 public:
  using Job = std::function<void()>;

  // Starts `keptWorkers` threads named `namePrefix` + 1, + 2, ...; numbers are not reused. A thread beyond
  // the kept ones ends after `idleTimeout` without work.
  WorkerPool(std::string namePrefix, std::size_t keptWorkers, std::size_t maxWorkers,
             std::chrono::milliseconds idleTimeout);
  // Stops the pool.
  ~WorkerPool();

  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // Runs `job` on an idle worker, on a new one while fewer than `maxWorkers` exist, else when one frees up.
  // After stop, jobs are dropped.
  void submit(Job job);

  struct Stats {
    std::size_t threads = 0;
    std::size_t busy = 0;
    std::size_t queued = 0;
    std::uint64_t completed = 0;
  };
  // A consistent reading of the pool, taken under its lock; for meters, not for the request path.
  Stats stats() const;

  // Drops the queued jobs and ends the idle workers. A worker still in a job (a handler may block for
  // minutes) is left to finish it alone, since waiting could hold up the exit of the process; what it
  // touches afterwards is kept alive by the job and the pool's shared state.
  void stop();

 private:
  struct State;

  std::shared_ptr<State> state_;
};

}  // namespace quorvane::platform::http
