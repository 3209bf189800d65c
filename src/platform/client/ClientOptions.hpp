// How a client judges TLS peers and how long it waits; the defaults are the service's 3-minute limits.
#pragma once

#include <chrono>

namespace quorvane::platform::client {

enum class TlsTrust {
  TrustAll,  // any chain and any host name; only the certificate limits on algorithms and key sizes apply
  Standard,  // the platform's default trust store and the standard host-name check as well
};

inline constexpr std::chrono::milliseconds kConnectTimeout = std::chrono::minutes(3);
// Bounds each wait for data (the TLS handshake, each read of the reply) and each write, not the whole
// request.
inline constexpr std::chrono::milliseconds kReadTimeout = std::chrono::minutes(3);
// The longest wait before a re-send that a "Retry-After" header can ask for.
inline constexpr std::chrono::milliseconds kMaxRetryWait = std::chrono::minutes(3);

struct ClientOptions {
  TlsTrust trust = TlsTrust::Standard;
  std::chrono::milliseconds connectTimeout = kConnectTimeout;
  std::chrono::milliseconds readTimeout = kReadTimeout;
  std::chrono::milliseconds maxRetryWait = kMaxRetryWait;
};

}  // namespace quorvane::platform::client
