// wrk runs under taskset as a child process; its rate and failure counts are read from its report.
#include "support/Wrk.hpp"

#include "support/ProcessRunner.hpp"

#include <regex>
#include <stdexcept>

namespace quorvane::bench {

namespace support = quorvane::testsupport;

// wrk ends by itself after its duration; this is only the bound on a wrk that hangs.
static constexpr auto kGrace = std::chrono::seconds(30);

static long sumOfMatches(const std::string& output, const std::regex& pattern) {
  long sum = 0;
  for (auto match = std::sregex_iterator(output.begin(), output.end(), pattern);
       match != std::sregex_iterator(); ++match) {
    sum += std::stol((*match)[1]);
  }
  return sum;
}

// wrk prints a latency with its unit: "us", "ms" or "s".
static double milliseconds(const std::string& value, const std::string& unit) {
  const double number = std::stod(value);
  if (unit == "us") return number / 1000;
  if (unit == "s") return number * 1000;
  return number;
}

[[noreturn]] static void fail(const std::string& what, const support::ProcessRunner& wrk) {
  throw std::runtime_error("wrk " + what + ": " + wrk.output() + wrk.output(support::OutputStream::Stderr));
}

WrkResult runWrk(std::uint16_t port, const std::string& path, const std::string& cpus, const WrkLoad& load) {
  support::ProcessRunner wrk(
      {.program = "taskset",
       .args = {"-c", cpus, "/usr/bin/wrk", "--latency", "-t" + std::to_string(load.threads),
                "-c" + std::to_string(load.connections), "-d" + std::to_string(load.seconds) + "s",
                "http://127.0.0.1:" + std::to_string(port) + path}});
  const auto status = wrk.waitForExit(std::chrono::seconds(load.seconds) + kGrace);
  if (!status) fail("did not end in time", wrk);
  if (status->signalled || status->code != 0) fail("ended with status " + std::to_string(status->code), wrk);
  const std::string output = wrk.output();
  std::smatch rate;
  if (!std::regex_search(output, rate, std::regex(R"(Requests/sec:\s+([0-9.]+))")))
    fail("printed no rate", wrk);
  std::smatch p99;
  if (!std::regex_search(output, p99, std::regex(R"(\n\s*99%\s+([0-9.]+)(us|ms|s)\b)")))
    fail("printed no latency distribution", wrk);
  WrkResult result;
  result.requestsPerSecond = std::stod(rate[1]);
  result.p99Milliseconds = milliseconds(p99[1], p99[2]);
  result.failures = sumOfMatches(output, std::regex(R"(Non-2xx or 3xx responses:\s+(\d+))")) +
                    sumOfMatches(output, std::regex(R"((?:connect|read|write|timeout) (\d+))"));
  return result;
}

}  // namespace quorvane::bench
