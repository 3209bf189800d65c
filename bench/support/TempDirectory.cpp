// mkdtemp makes the directory under a name nobody else holds; removal ignores what is already gone.
#include "support/TempDirectory.hpp"

#include <cstdlib>
#include <stdexcept>

namespace quorvane::bench {

static std::filesystem::path makeDirectory(const std::string& prefix) {
  std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary directory");
  return pattern;
}

TempDirectory::TempDirectory(const std::string& prefix) : path_(makeDirectory(prefix)) {}

TempDirectory::~TempDirectory() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace quorvane::bench
