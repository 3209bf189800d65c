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
  // A test that names no TALVESSA_TEST_WEBSOCKET_PORT here gets a free one, so programs of parallel tests
  // never compete for the WebSocket port; naming it with the empty value keeps the built-in port.
  std::vector<std::pair<std::string, std::string>> environment{};
  // Files to write into the working directory before the start, by relative path.
  std::vector<std::pair<std::string, std::string>> files{};
  // A program and its first arguments that become the bridge by exec, given the bridge's path and arguments
  // after them; empty starts the bridge directly.
  std::vector<std::string> launcher{};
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
  // 0 when the program listens on its built-in WebSocket port.
  std::uint16_t webSocketPort() const { return webSocketPort_; }

  // The exit status after `signal` (sent unless 0) and a bounded wait.
  std::optional<ExitStatus> stop(int signal, std::chrono::milliseconds timeout = std::chrono::seconds(40));

 private:
  std::filesystem::path directory_;
  std::unique_ptr<ProcessRunner> process_;
  bool started_ = false;
  std::uint16_t webSocketPort_ = 0;
};

// Lines of `text` that hold `needle`, in order.
std::vector<std::string> linesWith(const std::string& text, const std::string& needle);

}  // namespace quorvane::testsupport
