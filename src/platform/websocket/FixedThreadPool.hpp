// A fixed pool of threads taking jobs first in, first out; a thread is made for each job handed over until
// the pool is full, and the threads then live as long as the process.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>

namespace quorvane::platform::websocket {

class FixedThreadPool {
 public:
  using Job = std::function<void()>;

  // Threads are named "pool-" + the pool's number + "-thread-" + the thread's number, both counted from 1;
  // pools are numbered in the order the process makes them.
  explicit FixedThreadPool(std::size_t threads);
  ~FixedThreadPool();
  FixedThreadPool(const FixedThreadPool&) = delete;
  FixedThreadPool& operator=(const FixedThreadPool&) = delete;

  // Hands `job` over and returns at once. Throws when the job cannot be taken (the queue is full, or a
  // thread cannot be made). A failure thrown by a job is dropped and the thread goes on with the next one.
  void submit(Job job);

 private:
  class State;
  std::shared_ptr<State> state_;
};

}  // namespace quorvane::platform::websocket
