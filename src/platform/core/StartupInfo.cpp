#include "platform/core/StartupInfo.hpp"

#include "platform/log/LineBreak.hpp"

#include <filesystem>
#include <pwd.h>
#include <system_error>
#include <unistd.h>

namespace quorvane::platform::core {
namespace {

std::string compiler() {
#if defined(__clang__)
  return "Clang " __clang_version__;
#elif defined(__GNUC__)
  return "GCC " __VERSION__;
#else
  return "an unknown compiler";
#endif
}

std::string executable() {
  std::error_code ignored;
  const std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", ignored);
  return path.empty() ? std::string("?") : path.string();
}

std::string user() {
  const passwd* entry = getpwuid(geteuid());
  return entry ? std::string(entry->pw_name) : std::to_string(geteuid());
}

std::string workingDirectory() {
  std::error_code ignored;
  return std::filesystem::current_path(ignored).string();
}

}  // namespace

std::string startupBanner() {
  const std::string nl(log::kLineBreak);
  return nl + "  _____     _" + nl + " |_   _|_ _| |_ _____ ___ ___ __ _" + nl +
         "   | |/ _` | \\ V / -_|_-<(_-</ _` |" + nl + "   |_|\\__,_|_|\\_/\\___/__//__/\\__,_|" + nl + nl +
         " :: Talvessa ::  local fingerprint capture bridge (v1.0.0)" + nl + nl;
}

std::string startingLine(const std::string& className) {
  return "Starting " + className + " using " + compiler() + " with PID " + std::to_string(getpid()) + " (" +
         executable() + " started by " + user() + " in " + workingDirectory() + ")";
}

}  // namespace quorvane::platform::core
