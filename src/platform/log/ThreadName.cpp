// Per-thread names kept beside the operating system's own, shorter, copy.
#include "platform/log/ThreadName.hpp"

#include <atomic>
#include <pthread.h>
#include <unistd.h>

namespace quorvane::platform::log {
namespace {

// Linux holds 16 bytes including the terminating NUL and refuses longer names outright.
constexpr size_t kOsNameLimit = 15;

std::atomic<unsigned> unnamedThreads{0};
thread_local std::string currentName;

}  // namespace

void setThreadName(std::string name) {
  // The entry thread's OS name is the process name that ps, top, pgrep and service managers match, so it
  // stays the program's. Elsewhere the OS copy is only a debugging aid, so a refusal there must not keep the
  // log from showing the name.
  if (gettid() != getpid()) pthread_setname_np(pthread_self(), name.substr(0, kOsNameLimit).c_str());
  currentName = std::move(name);
}

const std::string& threadName() {
  if (currentName.empty()) currentName = "thread-" + std::to_string(++unnamedThreads);
  return currentName;
}

}  // namespace quorvane::platform::log
