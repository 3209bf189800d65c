#include "platform/http/WorkerPool.hpp"

#include "Eventually.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <latch>
#include <set>
#include <thread>

namespace quorvane::platform::http {
namespace {

std::size_t threadsNamed(const std::string& prefix) {
  std::size_t count = 0;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    std::getline(comm, name);
    if (name.starts_with(prefix)) ++count;
  }
  return count;
}

TEST(WorkerPool, GrowsToItsMaximumWhenAllAreBusyThenQueues) {
  WorkerPool pool("wp-grow-", 1, 3, std::chrono::seconds(60));
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<int> running{0};
  std::atomic<int> finished{0};
  std::latch threeRunning(3);
  for (int i = 0; i < 5; ++i) {
    pool.submit([&] {
      ++running;
      threeRunning.count_down();
      released.wait();
      ++finished;
    });
  }
  threeRunning.wait();
  EXPECT_EQ(running, 3);
  EXPECT_EQ(threadsNamed("wp-grow-"), 3u);
  release.set_value();
  EXPECT_TRUE(testing::eventually([&] { return finished == 5; }));
  EXPECT_EQ(running, 5);
}

TEST(WorkerPool, WorkersBeyondTheKeptOnesEndAfterTheIdleTimeout) {
  WorkerPool pool("wp-idle-", 1, 4, std::chrono::milliseconds(50));
  std::latch allStarted(4);
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  for (int i = 0; i < 4; ++i) {
    pool.submit([&] {
      allStarted.count_down();
      released.wait();
    });
  }
  allStarted.wait();
  release.set_value();
  EXPECT_TRUE(testing::eventually([] { return threadsNamed("wp-idle-") == 1; }));
  // The kept worker still takes work.
  std::promise<void> ran;
  pool.submit([&] { ran.set_value(); });
  EXPECT_EQ(ran.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
}

// Runs `job` on the pool and waits for it to end.
void runAndWait(WorkerPool& pool, std::function<void()> job) {
  std::promise<void> done;
  pool.submit([&] {
    job();
    done.set_value();
  });
  ASSERT_EQ(done.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
}

// Makes all of the pool's `workers` busy at once, then lets them go back to waiting.
void busyAllAtOnce(WorkerPool& pool, int workers) {
  std::latch allStarted(workers);
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  for (int i = 0; i < workers; ++i) {
    pool.submit([&allStarted, released] {
      allStarted.count_down();
      released.wait();
    });
  }
  allStarted.wait();
  release.set_value();
}

TEST(WorkerPool, TheWorkerIdleForTheShortestTimeTakesTheNextJob) {
  WorkerPool pool("wp-warm-", 4, 4, std::chrono::seconds(60));
  busyAllAtOnce(pool, 4);
  std::set<std::thread::id> ran;
  for (std::uint64_t i = 1; i <= 20; ++i) {
    // Back on the idle list before the next job comes.
    ASSERT_TRUE(testing::eventually([&] { return pool.stats().completed == 3 + i; }));
    runAndWait(pool, [&] { ran.insert(std::this_thread::get_id()); });
  }
  EXPECT_EQ(ran.size(), 1u);
}

TEST(WorkerPool, SurplusWorkersRetireUnderASteadyTrickleOfJobs) {
  WorkerPool pool("wp-trickle-", 1, 4, std::chrono::milliseconds(100));
  busyAllAtOnce(pool, 4);
  // One job every 20 ms would keep every worker alive if they took turns.
  EXPECT_TRUE(testing::eventually([&] {
    runAndWait(pool, [] { std::this_thread::sleep_for(std::chrono::milliseconds(20)); });
    return threadsNamed("wp-trickle-") == 1;
  }));
}

// Holds a pool's worker in a job until released, and tells when the job has ended.
struct HeldJob {
  std::shared_ptr<std::promise<void>> release = std::make_shared<std::promise<void>>();
  std::shared_future<void> released = release->get_future().share();
  std::shared_ptr<std::promise<void>> finished = std::make_shared<std::promise<void>>();
  std::future<void> finishedFuture = finished->get_future();
  std::shared_ptr<std::latch> started = std::make_shared<std::latch>(1);

  void submitTo(WorkerPool& pool) {
    pool.submit([released = released, finished = finished, started = started] {
      started->count_down();
      released.wait();
      finished->set_value();
    });
    started->wait();
  }
  bool finishesAfterRelease() {
    release->set_value();
    return finishedFuture.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
  }
};

TEST(WorkerPool, StopEndsIdleWorkersAndLeavesABusyOneToFinishAlone) {
  HeldJob job;
  {
    WorkerPool pool("wp-stop-", 2, 2, std::chrono::seconds(60));
    job.submitTo(pool);
    pool.stop();
    // A thread just joined can stay listed by the kernel for a moment.
    EXPECT_TRUE(testing::eventually([] { return threadsNamed("wp-stop-") == 1; }));
  }
  EXPECT_TRUE(job.finishesAfterRelease());
}

TEST(WorkerPool, JobStillQueuedAtTheStopNeverRuns) {
  HeldJob job;
  {
    // One worker only, so the second job cannot be taken before the stop.
    WorkerPool pool("wp-queued-", 1, 1, std::chrono::seconds(60));
    job.submitTo(pool);
    pool.submit([] { ADD_FAILURE() << "a job queued at the stop must not run"; });
    pool.stop();
  }
  EXPECT_TRUE(job.finishesAfterRelease());
}

}  // namespace
}  // namespace quorvane::platform::http
