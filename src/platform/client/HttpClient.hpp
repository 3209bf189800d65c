// The outbound HTTP client: one object per request, which it sends with its redirects and at most one
// re-send, on the calling thread, over connections that it closes before it returns.
#pragma once

#include "platform/client/ClientError.hpp"
#include "platform/client/ClientOptions.hpp"
#include "platform/client/ClientReply.hpp"
#include "platform/client/ClientRequest.hpp"
#include "platform/client/ReplyMemory.hpp"

#include <memory>
#include <optional>

namespace quorvane::platform::client {

class RequestSession;
struct Hop;

// Nothing is shared with other clients: each owns its I/O context, its connections, its TLS context (made
// only when a TLS connection is) and its cookies, so clients may run on any threads at once.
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
