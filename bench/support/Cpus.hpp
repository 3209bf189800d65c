// The processors this process may run on, and their list in the form taskset takes.
#pragma once

#include <string>
#include <vector>

namespace quorvane::bench {

std::vector<int> allowedCpus();

// "0,1" for {0, 1}.
std::string cpuList(const std::vector<int>& cpus);

}  // namespace quorvane::bench
