// posix_spawn with pipes for stdout and stderr, each drained by a thread of its own so the child never
// blocks.
#include "support/ProcessRunner.hpp"

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace quorvane::testsupport {

static constexpr int kPollMillis = 50;
static constexpr auto kReapInterval = std::chrono::milliseconds(5);

[[noreturn]] static void failWith(const std::string& what, int error) {
  throw std::runtime_error(what + ": " + std::strerror(error));
}

// The parent's environment with the overrides applied, as "NAME=value" texts.
static std::vector<std::string> environmentFor(const ProcessOptions& options) {
  std::map<std::string, std::string> merged;
  for (char** entry = environ; *entry; ++entry) {
    std::string text(*entry);
    auto equals = text.find('=');
    if (equals != std::string::npos) merged[text.substr(0, equals)] = text.substr(equals + 1);
  }
  for (const auto& [name, value] : options.environment) merged[name] = value;
  std::vector<std::string> texts;
  for (const auto& [name, value] : merged) texts.push_back(name + "=" + value);
  return texts;
}

static std::vector<char*> pointersTo(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

struct Pipe {
  int read = -1;
  int write = -1;
};

static Pipe makePipe() {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) failWith("pipe2", errno);
  return {fds[0], fds[1]};
}

class ProcessRunner::State {
 public:
  explicit State(const ProcessOptions& options) {
    Pipe out = makePipe();
    Pipe err = makePipe();
    int spawned = spawn(options, out.write, err.write);
    close(out.write);
    close(err.write);
    if (spawned != 0) {
      close(out.read);
      close(err.read);
      failWith("posix_spawn " + options.program, spawned);
    }
    readers_.emplace_back([this, fd = out.read] { drain(fd, 0); });
    readers_.emplace_back([this, fd = err.read] { drain(fd, 1); });
  }

  ~State() {
    if (!reaped()) {
      kill(pid_, SIGKILL);
      int status = 0;
      waitpid(pid_, &status, 0);
    }
    stopReading_ = true;
    for (std::thread& reader : readers_) reader.join();
  }

  pid_t pid() const { return pid_; }

  std::string output(int stream) const {
    std::lock_guard lock(mutex_);
    return buffers_[stream];
  }

  std::optional<std::string> waitForLine(std::string_view text, std::chrono::milliseconds timeout,
                                         int stream) const {
    std::unique_lock lock(mutex_);
    std::optional<std::string> line;
    arrived_.wait_for(lock, timeout, [&] {
      line = findLine(buffers_[stream], text);
      return line.has_value() || closed_[stream];
    });
    return line;
  }

  void signal(int sig) {
    std::lock_guard lock(mutex_);
    if (!exit_) kill(pid_, sig);
  }

  std::optional<ExitStatus> waitForExit(std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true) {
      if (auto status = tryReap()) return status;
      if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
      std::this_thread::sleep_for(kReapInterval);
    }
  }

 private:
  int spawn(const ProcessOptions& options, int out, int err) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err, STDERR_FILENO);
    if (!options.workingDirectory.empty()) {
      posix_spawn_file_actions_addchdir_np(&actions, options.workingDirectory.c_str());
    }
    std::vector<std::string> argTexts{options.program};
    argTexts.insert(argTexts.end(), options.args.begin(), options.args.end());
    std::vector<std::string> envTexts = environmentFor(options);
    std::vector<char*> argv = pointersTo(argTexts);
    std::vector<char*> envp = pointersTo(envTexts);
    int result = posix_spawnp(&pid_, options.program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return result;
  }

  // Polls with a short time-out so a grandchild that keeps the pipe open cannot keep the reader forever.
  void drain(int fd, int stream) {
    char chunk[4096];
    while (!stopReading_) {
      pollfd entry{fd, POLLIN, 0};
      int ready = poll(&entry, 1, kPollMillis);
      if (ready < 0 && errno == EINTR) continue;
      if (ready <= 0) continue;
      ssize_t count = read(fd, chunk, sizeof chunk);
      if (count < 0 && errno == EINTR) continue;
      if (count <= 0) break;
      append(stream, std::string_view(chunk, static_cast<std::size_t>(count)));
    }
    close(fd);
    std::lock_guard lock(mutex_);
    closed_[stream] = true;
    arrived_.notify_all();
  }

  void append(int stream, std::string_view bytes) {
    std::lock_guard lock(mutex_);
    buffers_[stream] += bytes;
    arrived_.notify_all();
  }

  static std::optional<std::string> findLine(const std::string& buffer, std::string_view text) {
    std::size_t start = 0;
    for (std::size_t end = buffer.find('\n'); end != std::string::npos; end = buffer.find('\n', start)) {
      std::string_view line(buffer.data() + start, end - start);
      if (line.find(text) != std::string_view::npos) return std::string(line);
      start = end + 1;
    }
    return std::nullopt;
  }

  bool reaped() {
    std::lock_guard lock(mutex_);
    return exit_.has_value();
  }

  std::optional<ExitStatus> tryReap() {
    std::lock_guard lock(mutex_);
    if (exit_) return exit_;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) != pid_) return std::nullopt;
    if (WIFSIGNALED(status)) exit_ = ExitStatus{true, WTERMSIG(status)};
    if (WIFEXITED(status)) exit_ = ExitStatus{false, WEXITSTATUS(status)};
    return exit_;
  }

  pid_t pid_ = -1;
  mutable std::mutex mutex_;
  mutable std::condition_variable arrived_;
  std::string buffers_[2];
  bool closed_[2] = {false, false};
  std::optional<ExitStatus> exit_;
  std::atomic<bool> stopReading_ = false;
  std::vector<std::thread> readers_;
};

static int indexOf(OutputStream stream) { return stream == OutputStream::Stdout ? 0 : 1; }

ProcessRunner::ProcessRunner(ProcessOptions options) : state_(std::make_unique<State>(options)) {}

ProcessRunner::~ProcessRunner() = default;

pid_t ProcessRunner::pid() const { return state_->pid(); }

std::string ProcessRunner::output(OutputStream stream) const { return state_->output(indexOf(stream)); }

std::optional<std::string> ProcessRunner::waitForLine(std::string_view text,
                                                      std::chrono::milliseconds timeout,
                                                      OutputStream stream) const {
  return state_->waitForLine(text, timeout, indexOf(stream));
}

void ProcessRunner::signal(int sig) { state_->signal(sig); }

std::optional<ExitStatus> ProcessRunner::waitForExit(std::chrono::milliseconds timeout) {
  return state_->waitForExit(timeout);
}

}  // namespace quorvane::testsupport
