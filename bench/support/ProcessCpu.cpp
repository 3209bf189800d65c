// utime and stime are the 14th and 15th fields, counted in clock ticks; the command name in the 2nd may hold
// blanks, so the fields are counted from its closing parenthesis.
#include "support/ProcessCpu.hpp"

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <unistd.h>

namespace quorvane::bench {

std::optional<double> cpuMillisecondsOf(pid_t pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
  const std::string stat{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  const std::size_t nameEnd = stat.rfind(')');
  if (nameEnd == std::string::npos) return std::nullopt;
  std::istringstream fields(stat.substr(nameEnd + 1));
  std::string field;
  // After the name: state (3rd) to cstime; utime is the 12th of these, stime the 13th.
  for (int i = 0; i < 11; ++i) fields >> field;
  long utime = 0;
  long stime = 0;
  if (!(fields >> utime >> stime)) return std::nullopt;
  return static_cast<double>(utime + stime) * 1000 / static_cast<double>(sysconf(_SC_CLK_TCK));
}

}  // namespace quorvane::bench
