// Reads VmRSS and VmHWM, in kB, from the kernel's status text of a process.
#include "support/ProcessMemory.hpp"

#include <fstream>
#include <sstream>
#include <string>

namespace quorvane::bench {

std::optional<ProcessMemory> memoryOf(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  ProcessMemory memory;
  bool resident = false;
  bool peak = false;
  for (std::string line; std::getline(status, line);) {
    std::istringstream fields(line);
    std::string name;
    fields >> name;
    if (name == "VmRSS:") resident = static_cast<bool>(fields >> memory.residentKb);
    if (name == "VmHWM:") peak = static_cast<bool>(fields >> memory.peakResidentKb);
  }
  if (!resident || !peak) return std::nullopt;
  return memory;
}

}  // namespace quorvane::bench
