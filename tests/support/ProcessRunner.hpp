// A child process for integration tests and benchmarks: its output captured, its lifetime bounded.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace quorvane::testsupport {

// Every field has an initialiser, so designated initialisers may leave any of them out without a warning.
struct ProcessOptions {
  std::string program{};
  std::vector<std::string> args{};
  // Added to (or replacing entries of) this process's environment.
  std::vector<std::pair<std::string, std::string>> environment{};
  // Empty: this process's working directory.
  std::string workingDirectory{};
};

struct ExitStatus {
  // True when a signal ended the process; code is then the signal number, otherwise the exit code.
  bool signalled = false;
  int code = 0;
};

enum class OutputStream { Stdout, Stderr };

class ProcessRunner {
 public:
  // Starts the program; throws std::runtime_error when it cannot be spawned.
  explicit ProcessRunner(ProcessOptions options);
  // Kills the child (by its pid) if it still runs, reaps it and joins the readers.
  ~ProcessRunner();
  ProcessRunner(const ProcessRunner&) = delete;
  ProcessRunner& operator=(const ProcessRunner&) = delete;

  pid_t pid() const;
  // Everything the child wrote to that stream so far.
  std::string output(OutputStream stream = OutputStream::Stdout) const;
  // The first complete line of that stream containing text, waiting at most timeout for it.
  std::optional<std::string> waitForLine(std::string_view text, std::chrono::milliseconds timeout,
                                         OutputStream stream = OutputStream::Stdout) const;
  // Sends sig to the child if it has not been reaped yet.
  void signal(int sig);
  // The exit status once the child has ended; absent when timeout passes first.
  std::optional<ExitStatus> waitForExit(std::chrono::milliseconds timeout);

 private:
  class State;
  std::unique_ptr<State> state_;
};

}  // namespace quorvane::testsupport
