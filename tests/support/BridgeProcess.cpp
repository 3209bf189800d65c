#include "support/BridgeProcess.hpp"

#include "support/FreeLoopbackPort.hpp"

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace quorvane::testsupport {
namespace {

constexpr const char* kWebSocketPortVariable = "TALVESSA_TEST_WEBSOCKET_PORT";

// The WebSocket port the program will listen on, added to `environment` when the test named none.
std::uint16_t webSocketPortIn(std::vector<std::pair<std::string, std::string>>& environment) {
  for (const auto& [name, value] : environment) {
    if (name == kWebSocketPortVariable)
      return static_cast<std::uint16_t>(value.empty() ? 0 : std::stoi(value));
  }
  const std::uint16_t port = freeLoopbackPort();
  environment.emplace_back(kWebSocketPortVariable, std::to_string(port));
  return port;
}

std::filesystem::path makeDirectory() {
  std::string pattern = (std::filesystem::temp_directory_path() / "talvessa-it-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a working directory");
  return pattern;
}

// The program itself (behind its launcher, if any), or a shell that sets the limits and then becomes it,
// keeping the pid.
ProcessOptions programOptions(BridgeOptions& options, const std::filesystem::path& directory) {
  std::vector<std::string> command = std::move(options.launcher);
  command.push_back(TALVESSA_BINARY);
  command.insert(command.end(), options.args.begin(), options.args.end());
  ProcessOptions process{.program = command.front(),
                         .args = {command.begin() + 1, command.end()},
                         .environment = std::move(options.environment),
                         .workingDirectory = directory.string()};
  if (!options.softOpenFileLimit && !options.hardOpenFileLimit) return process;
  std::string script;
  if (options.softOpenFileLimit)
    script += "ulimit -S -n " + std::to_string(*options.softOpenFileLimit) + " && ";
  if (options.hardOpenFileLimit)
    script += "ulimit -H -n " + std::to_string(*options.hardOpenFileLimit) + " && ";
  script += "exec \"$0\" \"$@\"";
  process.args.insert(process.args.begin(), {"-c", script, process.program});
  process.program = "/bin/sh";
  return process;
}

}  // namespace

BridgeProcess::BridgeProcess(BridgeOptions options) : directory_(makeDirectory()) {
  for (const auto& [path, content] : options.files) {
    const std::filesystem::path file = directory_ / path;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << content;
  }
  webSocketPort_ = webSocketPortIn(options.environment);
  process_ = std::make_unique<ProcessRunner>(programOptions(options, directory_));
  // A start that fails ends the process, so wait for either the started line or the exit.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    if (process_->waitForLine("Started TalvessaApplication", std::chrono::milliseconds(20))) {
      started_ = true;
      return;
    }
    if (process_->output().find("Application run failed") != std::string::npos ||
        process_->output().find("APPLICATION FAILED TO START") != std::string::npos) {
      return;
    }
  }
}

BridgeProcess::~BridgeProcess() {
  process_.reset();
  std::error_code ignored;
  std::filesystem::remove_all(directory_, ignored);
}

std::optional<ExitStatus> BridgeProcess::stop(int signal, std::chrono::milliseconds timeout) {
  if (signal != 0) process_->signal(signal);
  return process_->waitForExit(timeout);
}

std::vector<std::string> linesWith(const std::string& text, const std::string& needle) {
  std::vector<std::string> found;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (line.find(needle) != std::string::npos) found.push_back(line);
  }
  return found;
}

}  // namespace quorvane::testsupport
