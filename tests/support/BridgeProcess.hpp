// The built program as a process for integration tests: started in an empty working directory of its own,
// awaited until it serves or ends, and ended by its pid.
#pragma once

#include "support/ProcessRunner.hpp"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quorvane::testsupport {

struct BridgeOptions {
  std::vector<std::string> args{};
  std::vector<std::pair<std::string, std::string>> environment{};
  // Files to write into the working directory before the start, by relative path.
  std::vector<std::pair<std::string, std::string>> files{};
  // Limits on open files to start the program under (soft, then hard), instead of this process's.
  std::optional<long> softOpenFileLimit{};
  std::optional<long> hardOpenFileLimit{};
};

class BridgeProcess {
 public:
  // Starts build/talvessa with `options.args` and waits (bounded) until it logged its started line or ended.
  explicit BridgeProcess(BridgeOptions options = {});
  ~BridgeProcess();

  // True when the started line appeared.
  bool started() const { return started_; }
  ProcessRunner& process() { return *process_; }
  std::string output() const { return process_->output(); }
  const std::filesystem::path& workingDirectory() const { return directory_; }

  // The exit status after `signal` (sent unless 0) and a bounded wait.
  std::optional<ExitStatus> stop(int signal, std::chrono::milliseconds timeout = std::chrono::seconds(40));

 private:
  std::filesystem::path directory_;
  std::unique_ptr<ProcessRunner> process_;
  bool started_ = false;
};

// Lines of `text` that hold `needle`, in order.
std::vector<std::string> linesWith(const std::string& text, const std::string& needle);

}  // namespace quorvane::testsupport
