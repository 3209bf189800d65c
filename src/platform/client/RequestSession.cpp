// The head is built before connecting, so a request the client cannot send never opens a connection.
#include "platform/client/RequestSession.hpp"

#include "platform/client/Connection.hpp"
#include "platform/client/RequestHead.hpp"
#include "platform/client/TlsContext.hpp"

#include <string>

namespace quorvane::platform::client {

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

}  // namespace quorvane::platform::client
