// Thread names as the log shows them and as the operating system keeps them.
#include "platform/log/ThreadName.hpp"

#include <gtest/gtest.h>

#include <pthread.h>
#include <thread>

namespace quorvane::platform::log {
namespace {

std::string osThreadName() {
  char name[16] = {};
  pthread_getname_np(pthread_self(), name, sizeof name);
  return name;
}

TEST(ThreadName, LogKeepsTheWholeNameWhileTheSystemGetsItsFirstFifteenBytes) {
  std::thread([] {
    setThreadName("http-nio-7777-exec-10");
    EXPECT_EQ(threadName(), "http-nio-7777-exec-10");
    EXPECT_EQ(osThreadName(), "http-nio-7777-e");
  }).join();
}

TEST(ThreadName, UnnamedThreadsGetDistinctStableDefaults) {
  std::string first, second;
  std::thread([&] {
    first = threadName();
    EXPECT_EQ(threadName(), first);
  }).join();
  std::thread([&] { second = threadName(); }).join();
  EXPECT_TRUE(first.starts_with("thread-")) << first;
  EXPECT_TRUE(second.starts_with("thread-")) << second;
  EXPECT_NE(first, second);
}

}  // namespace
}  // namespace quorvane::platform::log
