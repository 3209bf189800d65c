// One accepted HTTP connection: reads requests one after the other, hands each that may block to a worker,
// handles the others itself, and writes the answer. Runs on the I/O thread it was given to.
#pragma once

#include "platform/http/BeastMessages.hpp"
#include "platform/http/HeldBytes.hpp"
#include "platform/http/IoThreads.hpp"
#include "platform/http/SharedState.hpp"
#include "platform/http/WireAnswer.hpp"

#include <boost/asio/basic_stream_socket.hpp>
#include <boost/asio/basic_waitable_timer.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/error.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/parser.hpp>

#include <array>
#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvane::platform::http {

class Listener;

class Connection : public std::enable_shared_from_this<Connection> {
 public:
  // Bound to the one I/O context it runs on, so no step goes through a type-erased executor.
  using Executor = boost::asio::io_context::executor_type;
  using Socket = boost::asio::basic_stream_socket<boost::asio::ip::tcp, Executor>;

  // `socket` belongs to the context of the connection's I/O thread.
  Connection(Socket socket, SharedState& shared, std::shared_ptr<Listener> listener, IoTenancy tenancy);
  // Gives the connection's slot back to the listener.
  ~Connection();

  void start();

 private:
  // Every wait for the peer ends by the deadline, else the socket is closed under it; a handler that finds
  // `timedOut_` set ends the connection without a word.
  void expireAfter(std::chrono::steady_clock::duration timeout);
  void expireNever();
  void armDeadline();
  void onDeadline();
  void doReadHeader();
  void onReadHeader(boost::beast::error_code ec, std::size_t bytes);
  void doContinue();
  void onContinue(boost::beast::error_code ec, std::size_t bytes);
  void doReadBody();
  void onReadBody(boost::beast::error_code ec, std::size_t bytes);
  void onRequest();
  void dispatch(Request request);
  // Back on the poller thread with the worker's answer, or with what escaped the pipeline.
  void onWorkerDone(std::exception_ptr failure, std::optional<Response> response);
  void onAnswered(Response response);
  void doWrite(WireAnswer answer, bool close);
  void onWrite(bool close, boost::beast::error_code ec, std::size_t bytes);
  void answerAndClose(int status);
  void doDrain();
  void onDrain(boost::beast::error_code ec, std::size_t bytes);
  void finishRequest();
  void fail(boost::beast::error_code ec, const char* what);
  // Wraps a completion step so that nothing it throws leaves the poller thread.
  template <class Step, class... Bound>
  auto guarded(Step step, Bound... bound);
  // Logs a failure that escaped a step and closes the connection.
  void abandon(std::exception_ptr failure);
  // Charges a chunk to the held bytes before the parser takes it in.
  void holdChunk(std::uint64_t size, boost::beast::error_code& ec);
  void countChunkExtension(std::string_view extension, boost::beast::error_code& ec);
  // Once the body is read: whether the trailer fields took the framing past the head's bound.
  bool framingExceedsTheHeadBound() const;

  using Timer =
      boost::asio::basic_waitable_timer<std::chrono::steady_clock,
                                        boost::asio::wait_traits<std::chrono::steady_clock>, Executor>;

  Socket socket_;
  // One timer serves every deadline: it is moved on lazily, waking at the earliest deadline set and waiting
  // again while a later one stands, so a request costs no timer operation.
  Timer deadlineTimer_;
  std::chrono::steady_clock::time_point deadline_ = std::chrono::steady_clock::time_point::max();
  bool deadlineArmed_ = false;
  bool timedOut_ = false;
  boost::beast::flat_buffer buffer_;
  SharedState& shared_;
  std::shared_ptr<Listener> listener_;
  IoTenancy tenancy_;
  std::optional<boost::beast::http::request_parser<boost::beast::http::string_body>> parser_;
  // The parser keeps only a reference to it, so it lives as long as the connection.
  std::function<void(std::uint64_t, std::string_view, boost::beast::error_code&)> onChunkHeader_;
  // The request's framing beside its body: the head, then every chunk extension and trailer field, all
  // under the head's bound.
  std::size_t framingBytes_ = 0;
  // The head's fields while a chunked body is read; none for a body of fixed length.
  std::optional<std::vector<const void*>> headFields_;
  WireAnswer answer_;
  // The request's body from the moment it is read, and the answer's as its handler left it, until the answer
  // is written.
  HeldBytes held_;
  std::shared_ptr<HeldBytes> answerHeld_;
  bool overHeldBound_ = false;
  // Never expires; its pending wait keeps the connection alive in its I/O context while a worker
  // holds the request, so that stopping the server frees it.
  Timer answerWait_;
  std::array<char, 4096> drainBuffer_{};
  std::size_t drained_ = 0;
  unsigned requestsAnswered_ = 0;
  bool requestKeepAlive_ = false;
  bool http10Client_ = false;
  bool requestActive_ = false;
};

}  // namespace quorvane::platform::http
