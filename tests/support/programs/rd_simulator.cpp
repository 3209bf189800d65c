// The simulated RD service as a process, for benchmarks and browser tests that need it outside their own
// address space. Usage: rd_simulator [--http PORT[:PRESET]]... [--https PORT[:PRESET]]... PORT 0 picks a free
// port; PRESET is ready (the default), notready, delay=MS or status=N (ready documents with status N). Prints
// "listening http 127.0.0.1:PORT" per listener, then "request PROTO PORT METHOD TARGET BODY" per request with
// the body's bytes escaped; exits 0 on SIGTERM or SIGINT.
#include "support/RdSimulator.hpp"

#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace ts = quorvane::testsupport;

namespace {

struct ListenerArgument {
  bool tls = false;
  std::uint16_t port = 0;
  std::string preset = "ready";
};

std::mutex outputMutex;

void printLine(const std::string& line) {
  std::lock_guard lock(outputMutex);
  std::cout << line << std::endl;
}

// Printable ASCII stays as it is; everything else, and the backslash, becomes \xHH, so a test can see exactly
// which bytes arrived (U+FFFD shows as \xef\xbf\xbd).
std::string escaped(const std::string& bytes) {
  std::string text;
  for (unsigned char byte : bytes) {
    if (byte >= 0x20 && byte < 0x7f && byte != '\\') {
      text += static_cast<char>(byte);
      continue;
    }
    char hex[5];
    std::snprintf(hex, sizeof hex, "\\x%02x", byte);
    text += hex;
  }
  return text;
}

unsigned long numberAfter(const std::string& preset, const std::string& prefix) {
  std::size_t used = 0;
  std::string digits = preset.substr(prefix.size());
  unsigned long value = std::stoul(digits, &used);
  if (used != digits.size()) throw std::invalid_argument("not a number: " + preset);
  return value;
}

ts::Behaviour presetBehaviour(const std::string& preset) {
  if (preset == "ready") return ts::Behaviour::ready();
  if (preset == "notready") return ts::Behaviour::notReady();
  if (preset.starts_with("delay=")) {
    return ts::Behaviour::delayed(std::chrono::milliseconds(numberAfter(preset, "delay=")));
  }
  if (preset.starts_with("status=")) {
    auto status = static_cast<unsigned>(numberAfter(preset, "status="));
    ts::Reply discovery = ts::Reply::discovery();
    ts::Reply capture = ts::Reply::capture();
    discovery.status = status;
    capture.status = status;
    return ts::Behaviour::rdService(discovery, capture);
  }
  throw std::invalid_argument("unknown preset: " + preset);
}

ts::Behaviour printing(ts::Behaviour behaviour) {
  ts::Handler inner = std::move(behaviour.handler);
  behaviour.handler = [inner = std::move(inner)](const ts::RecordedRequest& request) {
    printLine("request " + std::string(request.tls ? "https" : "http") + " " + std::to_string(request.port) +
              " " + request.method + " " + request.target + " " + escaped(request.body));
    return inner(request);
  };
  return behaviour;
}

ListenerArgument parseListener(const std::string& option, const std::string& value) {
  ListenerArgument argument;
  argument.tls = option == "--https";
  std::size_t colon = value.find(':');
  argument.port = static_cast<std::uint16_t>(std::stoul(value.substr(0, colon)));
  if (colon != std::string::npos) argument.preset = value.substr(colon + 1);
  return argument;
}

std::vector<ListenerArgument> parseArguments(int argc, char** argv) {
  std::vector<ListenerArgument> listeners;
  for (int i = 1; i < argc; i += 2) {
    std::string option = argv[i];
    if ((option != "--http" && option != "--https") || i + 1 >= argc) {
      throw std::invalid_argument("usage: rd_simulator [--http PORT[:PRESET]]... [--https PORT[:PRESET]]...");
    }
    listeners.push_back(parseListener(option, argv[i + 1]));
  }
  return listeners;
}

// Blocked before the simulator's threads start, so they inherit the mask and only sigwait sees the signals.
sigset_t terminationSignals() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  return signals;
}

}  // namespace

int main(int argc, char** argv) {
  sigset_t signals = terminationSignals();
  try {
    std::vector<ListenerArgument> listeners = parseArguments(argc, argv);
    std::optional<ts::Certificate> certificate;
    ts::RdSimulator simulator;
    for (const ListenerArgument& listener : listeners) {
      ts::Behaviour behaviour = printing(presetBehaviour(listener.preset));
      if (listener.tls && !certificate) certificate = ts::makeCertificate();
      std::uint16_t port = listener.tls ? simulator.listenHttps(listener.port, behaviour, *certificate)
                                        : simulator.listenHttp(listener.port, behaviour);
      printLine("listening " + std::string(listener.tls ? "https" : "http") +
                " 127.0.0.1:" + std::to_string(port));
    }
    int received = 0;
    sigwait(&signals, &received);
    simulator.stop();
    return 0;
  } catch (const std::exception& error) {
    std::cerr << "rd_simulator: " << error.what() << std::endl;
    return 2;
  }
}
