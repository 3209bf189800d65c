// The outbound HTTP client, its options, the request it is given, the reply it returns and the failures it
// throws: one object per request, which it sends with its redirects and at most one re-send, on the calling
// thread, over connections that it closes before it returns.
#pragma once

#include "platform/client/ReplyMemory.hpp"
#include "platform/http/Headers.hpp"

#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace quorvane::platform::client {

// The failure of an outbound request: no connection, no answer in time, a broken transfer, a TLS refusal, a
// malformed or oversized reply, or a redirect that cannot be followed.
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

// The wait the reply's first "Retry-After" asks for, as delta-seconds or as an HTTP-date from `now`; 1 second
// when it is absent, unreadable or not positive; never more than `bound`.
std::chrono::milliseconds resendDelay(const http::Headers& replyHeaders,
                                      std::chrono::system_clock::time_point now,
                                      std::chrono::milliseconds bound);

struct ClientOptions {
  TlsTrust trust = TlsTrust::Standard;
  std::chrono::milliseconds connectTimeout = kConnectTimeout;
  std::chrono::milliseconds readTimeout = kReadTimeout;
  std::chrono::milliseconds maxRetryWait = kMaxRetryWait;
};

// What a caller asks a client to send.
struct ClientRequest {
  std::string method;          // sent exactly as written, e.g. "RDSERVICE"
  std::string uri;             // an absolute http or https URI
  http::Headers headers = {};  // sent first, in this order; the client adds only what is missing
  std::string body = {};       // always sent with "Content-Length", never chunked
};

// The final reply of a request, after its redirects and re-send, with the body read whole.
struct ClientReply {
  int status = 0;
  http::Headers headers;  // as received, except the coding fields of a body the client decoded
  std::string body;       // with the known "Content-Encoding" codings undone
};

class RequestSession;
struct Hop;

// Nothing is shared with other clients: each owns its connections, its TLS context (made only when a TLS
// connection is) and its cookies, so clients may run on any threads at once.
class HttpClient {
 public:
  explicit HttpClient(ClientOptions options);
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // Sends the request and returns the final reply with its body read whole and decoded. Follows up to 50
  // redirects; re-sends once after a 429 or 503 reply, after the wait its "Retry-After" asks for, and once
  // at once when an idempotent request got no answer at all. Throws uri::UriSyntaxError when the request's
  // URI is no URI reference, and ClientError for every other failure.
  ClientReply execute(ClientRequest request);

 private:
  ClientReply sendWithResend(const Hop& hop, ReplyMemory& memory);
  std::optional<ClientReply> sendFirst(const Hop& hop, ReplyMemory& memory);

  ClientOptions options_;
  std::unique_ptr<RequestSession> session_;
};

}  // namespace quorvane::platform::client
