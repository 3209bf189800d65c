// One TCP connection of a client, over TLS for an https target, that carries one request and its reply.
#pragma once

#include "platform/client/HttpClient.hpp"
#include "platform/client/ReplyMemory.hpp"
#include "platform/client/SocketIo.hpp"
#include "platform/client/Target.hpp"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/ssl/stream.hpp>
#include <boost/beast/core/tcp_stream.hpp>

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace quorvane::platform::client {

// Every wait is bounded: connecting by the connect time-out, the handshake, each write and each read by the
// read time-out. The socket closes with the object. Failures throw ClientError. A plain connection stays a
// bare socket, read and written with poll(); only a TLS one is handed to an I/O context.
class Connection {
 public:
  explicit Connection(const ClientOptions& options);

  void connect(const Target& target);
  // The handshake runs on `io` to its end, certificate checks included, before anything else is sent.
  void handshake(boost::asio::io_context& io, boost::asio::ssl::context& context, const Target& target);
  // Sends the head and body, then reads the whole reply into room that `memory` grants; `bodiless` for the
  // reply to a HEAD.
  ClientReply exchange(std::string_view head, std::string_view body, bool bodiless, ReplyMemory& memory);

 private:
  void write(std::string_view head, std::string_view body);
  Completion writeTls(const std::array<boost::asio::const_buffer, 2>& buffers);
  Completion readSome(boost::asio::mutable_buffer buffer);
  std::string tlsFailure(const boost::system::error_code& error);

  boost::asio::io_context* io_ = nullptr;  // only once TLS runs
  const ClientOptions& options_;
  std::string peer_;  // "host:port", for failure texts
  // The connected socket, until a TLS handshake hands it to `tcp_`.
  OwnedSocket socket_;
  std::optional<boost::beast::tcp_stream> tcp_;
  std::optional<boost::asio::ssl::stream<boost::beast::tcp_stream&>> tls_;
};

}  // namespace quorvane::platform::client
