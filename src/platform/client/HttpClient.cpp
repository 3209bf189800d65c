// Redirects are followed outside the re-send rule, so every request a redirect leads to gets its own
// re-send; decoding comes last, for the one reply the caller reads.
#include "platform/client/HttpClient.hpp"

#include "platform/client/ClientError.hpp"
#include "platform/client/ContentDecoding.hpp"
#include "platform/client/RedirectTrail.hpp"
#include "platform/client/RequestSession.hpp"
#include "platform/client/ResendRule.hpp"
#include "platform/uri/Uri.hpp"

#include <chrono>
#include <thread>

namespace quorvane::platform::client {

HttpClient::HttpClient(ClientOptions options)
    : options_(options), session_(std::make_unique<RequestSession>(options_)) {}

HttpClient::~HttpClient() = default;

ClientReply HttpClient::execute(const ClientRequest& request) {
  Hop hop{request, makeTarget(uri::parseUri(request.uri))};
  RedirectTrail trail;
  // Every reply of the request, on each hop and decoded, is read within this one share.
  ReplyMemory memory;
  for (;;) {
    ClientReply reply = sendWithResend(hop, memory);
    std::optional<Hop> next = trail.follow(hop, reply);
    if (!next) {
      decodeContent(reply, memory);
      return reply;
    }
    hop = std::move(*next);
  }
}

// Nothing when the request went unanswered and may go again; RDSERVICE and CAPTURE are not idempotent, so a
// capture is never sent twice because of a broken connection.
std::optional<ClientReply> HttpClient::sendFirst(const Hop& hop, ReplyMemory& memory) {
  try {
    return session_->send(hop.request, hop.target, memory);
  } catch (const UnansweredRequest&) {
    if (!isIdempotent(hop.request.method)) throw;
    return std::nullopt;
  }
}

ClientReply HttpClient::sendWithResend(const Hop& hop, ReplyMemory& memory) {
  std::optional<ClientReply> first = sendFirst(hop, memory);
  if (first && !isResendStatus(first->status)) return std::move(*first);
  if (first) {
    std::this_thread::sleep_for(
        resendDelay(first->headers, std::chrono::system_clock::now(), options_.maxRetryWait));
  }
  return session_->send(hop.request, hop.target, memory);
}

}  // namespace quorvane::platform::client
