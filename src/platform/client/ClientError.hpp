// The failure of an outbound request: no connection, no answer in time, a broken transfer, a TLS refusal, a
// malformed or oversized reply, or a redirect that cannot be followed.
#pragma once

#include <stdexcept>

namespace quorvane::platform::client {

class ClientError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The connection ended before a single byte of the reply came back, the one I/O failure after which an
// idempotent request may be sent again.
class UnansweredRequest : public ClientError {
 public:
  using ClientError::ClientError;
};

}  // namespace quorvane::platform::client
