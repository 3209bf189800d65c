// The failure of a URI reference check: why, where and in what text.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>

namespace quorvane::platform::uri {

// what() reads "<reason> at index <index>: <input>", or "<reason>: <input>" when the index is unknown.
class UriSyntaxError : public std::runtime_error {
 public:
  // `index` is the zero-based byte offset of the offending character in `input`, -1 when unknown.
  UriSyntaxError(std::string input, std::string reason, std::ptrdiff_t index = -1);

  const std::string& reason() const noexcept { return reason_; }
  std::ptrdiff_t index() const noexcept { return index_; }
  const std::string& input() const noexcept { return input_; }

 private:
  std::string input_;
  std::string reason_;
  std::ptrdiff_t index_;
};

}  // namespace quorvane::platform::uri
