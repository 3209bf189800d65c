// What one request owns across its redirects and re-send: the cookies, and the I/O context and TLS context
// once a TLS connection needs them; plain HTTP needs neither.
#pragma once

#include "platform/client/CookieStore.hpp"
#include "platform/client/HttpClient.hpp"
#include "platform/client/ReplyMemory.hpp"
#include "platform/client/Target.hpp"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ssl/context.hpp>

#include <optional>

namespace quorvane::platform::client {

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

}  // namespace quorvane::platform::client
