// A request as the simulated RD service received it, kept so tests can check what the bridge sent.
#pragma once

#include "support/HeaderField.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvane::testsupport {

struct RecordedRequest {
  std::uint16_t port = 0;
  bool tls = false;
  // Numbers the accepted connections of one simulator from 1 on, so tests can tell reuse from new
  // connections.
  std::size_t connection = 0;
  std::string method;
  std::string target;
  unsigned version = 11;
  // In wire order, names in the case the client wrote them.
  std::vector<HeaderField> headers;
  std::string body;

  // Value of the first header of that name, compared without regard to case.
  std::optional<std::string> header(std::string_view name) const;
  // How many header lines carry that name, compared without regard to case.
  std::size_t headerCount(std::string_view name) const;
};

}  // namespace quorvane::testsupport
