// Redirects are followed outside the re-send rule, so every request a redirect leads to gets its own
// re-send; decoding comes last, for the one reply the caller reads.
#include "platform/client/HttpClient.hpp"

#include "platform/client/ClientError.hpp"
#include "platform/client/Connection.hpp"
#include "platform/client/ContentDecoding.hpp"
#include "platform/client/CookieStore.hpp"
#include "platform/client/RedirectTrail.hpp"
#include "platform/client/ResendRule.hpp"
#include "platform/client/Target.hpp"
#include "platform/client/TlsContext.hpp"
#include "platform/uri/Uri.hpp"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ssl/context.hpp>

#include <chrono>
#include <optional>
#include <string>
#include <thread>

namespace quorvane::platform::client {

// What one request owns across its redirects and re-send: the cookies, and the I/O context and TLS context
// once a TLS connection needs them; plain HTTP needs neither.
class RequestSession {
 public:
  explicit RequestSession(const ClientOptions& options);

  // Sends once over a new connection, closed again before this returns, and reads the whole reply into room
  // that `memory` grants; its body is as received. Throws UnansweredRequest or ClientError.
  ClientReply send(const ClientRequest& request, const Target& target, ReplyMemory& memory);

 private:
  boost::asio::io_context& ioContext();
  boost::asio::ssl::context& tlsContext();

  ClientOptions options_;
  std::optional<boost::asio::io_context> io_;
  // Made only after a TCP connection to an https target stands, so a refused port costs no TLS set-up and
  // no trust store load.
  std::optional<boost::asio::ssl::context> tls_;
  CookieStore cookies_;
};

// The head is built before connecting, so a request the client cannot send never opens a connection.
RequestSession::RequestSession(const ClientOptions& options) : options_(options) {}

boost::asio::io_context& RequestSession::ioContext() {
  if (!io_) io_.emplace(1);
  return *io_;
}

boost::asio::ssl::context& RequestSession::tlsContext() {
  if (!tls_) tls_.emplace(makeTlsContext(options_.trust));
  return *tls_;
}

ClientReply RequestSession::send(const ClientRequest& request, const Target& target, ReplyMemory& memory) {
  const std::string head = requestHead(request, target, cookies_.cookieHeader(target.host));
  Connection connection(options_);
  connection.connect(target);
  if (target.tls) connection.handshake(ioContext(), tlsContext(), target);
  ClientReply reply = connection.exchange(head, request.body, request.method == "HEAD", memory);
  cookies_.take(target.host, reply.headers);
  return reply;
}

HttpClient::HttpClient(ClientOptions options)
    : options_(options), session_(std::make_unique<RequestSession>(options_)) {}

HttpClient::~HttpClient() = default;

ClientReply HttpClient::execute(ClientRequest request) {
  Target target = makeTarget(uri::parseUri(request.uri));
  Hop hop{std::move(request), std::move(target)};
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
