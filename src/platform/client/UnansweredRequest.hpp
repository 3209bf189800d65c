// The connection ended before a single byte of the reply came back, the one I/O failure after which an
// idempotent request may be sent again.
#pragma once

#include "platform/client/ClientError.hpp"

namespace quorvane::platform::client {

class UnansweredRequest : public ClientError {
 public:
  using ClientError::ClientError;
};

}  // namespace quorvane::platform::client
