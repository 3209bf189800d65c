// One accepted HTTP connection: reads requests one after the other, hands each that may block to a worker,
// handles the others itself, and writes the answer. Runs on the I/O thread it was given to.
#pragma once

#include "platform/http/BeastMessages.hpp"
#include "platform/http/SharedState.hpp"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/error.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/parser.hpp>

#include <array>
#include <memory>
#include <optional>
#include <string>

namespace quorvane::platform::http {

class Listener;

class Connection : public std::enable_shared_from_this<Connection> {
 public:
  // `socket` belongs to the context of the connection's I/O thread.
  Connection(boost::asio::ip::tcp::socket socket, SharedState& shared, std::shared_ptr<Listener> listener);
  // Gives the connection's slot back to the listener.
  ~Connection();

  void start();

 private:
  void doReadHeader();
  void onReadHeader(boost::beast::error_code ec, std::size_t bytes);
  void doContinue();
  void onContinue(boost::beast::error_code ec, std::size_t bytes);
  void doReadBody();
  void onReadBody(boost::beast::error_code ec, std::size_t bytes);
  void onRequest();
  void dispatch(Request request);
  void onAnswered(Response response);
  void doWrite(WireResponse message, bool close);
  void onWrite(bool close, boost::beast::error_code ec, std::size_t bytes);
  void answerAndClose(int status);
  void doDrain();
  void onDrain(boost::beast::error_code ec, std::size_t bytes);
  void finishRequest();
  void fail(boost::beast::error_code ec, const char* what);

  boost::beast::tcp_stream stream_;
  boost::beast::flat_buffer buffer_;
  SharedState& shared_;
  std::shared_ptr<Listener> listener_;
  std::optional<boost::beast::http::request_parser<boost::beast::http::string_body>> parser_;
  WireResponse answer_;
  std::string answerHead_;
  // Never expires; its pending wait keeps the connection alive in its I/O context while a worker
  // holds the request, so that stopping the server frees it.
  boost::asio::steady_timer answerWait_;
  std::array<char, 4096> drainBuffer_{};
  std::size_t drained_ = 0;
  unsigned requestsAnswered_ = 0;
  bool requestKeepAlive_ = false;
  bool http10Client_ = false;
  bool requestActive_ = false;
};

}  // namespace quorvane::platform::http
