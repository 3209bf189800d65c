// POSIX form of the console events: SIGINT is the interrupt; SIGTERM and SIGHUP (the terminal going away,
// as a console window closing) are the termination request. On Windows a console control handler maps
// Ctrl+C, console close, log-off and system shutdown the same way and swallows Ctrl+Break.
#include "platform/core/ShutdownSignals.hpp"

#include "platform/log/ThreadName.hpp"

#include <cstdio>
#include <cstdlib>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#else
#include <csignal>
#include <pthread.h>
#endif

namespace quorvane::platform::core {
namespace {

constexpr int kInterrupt = 2;
constexpr int kTermination = 15;

[[noreturn]] void shutDownAndExit(const std::function<void()>& shutdown, int signal) {
  shutdown();
  std::fflush(stdout);
  std::fflush(stderr);
  // The WebSocket side and its capture pool are never stopped; they end with the process, so no
  // static destructor may run under their feet.
  std::_Exit(exitStatusFor(signal));
}

#ifdef _WIN32
std::function<void()> pendingShutdown;

BOOL WINAPI onConsoleEvent(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
      shutDownAndExit(pendingShutdown, kInterrupt);
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      shutDownAndExit(pendingShutdown, kTermination);
    case CTRL_BREAK_EVENT:
      return TRUE;
    default:
      return FALSE;
  }
}
#else
sigset_t shutdownSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGHUP);
  return set;
}
#endif

}  // namespace

int exitStatusFor(int signal) { return 128 + (signal == kInterrupt ? kInterrupt : kTermination); }

#ifdef _WIN32
void blockShutdownSignals() {}

void watchShutdownSignals(std::function<void()> shutdown) {
  pendingShutdown = std::move(shutdown);
  SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}
#else
void blockShutdownSignals() {
  const sigset_t set = shutdownSignals();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

void watchShutdownSignals(std::function<void()> shutdown) {
  std::thread([shutdown = std::move(shutdown)] {
    log::setThreadName("SignalWatcher");
    const sigset_t set = shutdownSignals();
    int received = 0;
    while (sigwait(&set, &received) != 0) {
    }
    shutDownAndExit(shutdown, received == SIGINT ? kInterrupt : kTermination);
  }).detach();
}
#endif

}  // namespace quorvane::platform::core
