// Builds the error's message from its parts.
#include "platform/uri/UriSyntaxError.hpp"

#include <utility>

namespace quorvane::platform::uri {
namespace {

std::string messageOf(const std::string& input, const std::string& reason, std::ptrdiff_t index) {
  if (index < 0) return reason + ": " + input;
  return reason + " at index " + std::to_string(index) + ": " + input;
}

}  // namespace

UriSyntaxError::UriSyntaxError(std::string input, std::string reason, std::ptrdiff_t index)
    : std::runtime_error(messageOf(input, reason, index)),
      input_(std::move(input)),
      reason_(std::move(reason)),
      index_(index < 0 ? -1 : index) {}

}  // namespace quorvane::platform::uri
