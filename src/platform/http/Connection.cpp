// The read-dispatch-write cycle of a connection, its limits and time-outs, and how it closes.
#include "platform/http/Connection.hpp"

#include "platform/http/Listener.hpp"
#include "platform/http/WireAnswer.hpp"
#include "platform/log/Logger.hpp"
#include "platform/text/Ascii.hpp"

#include <boost/asio/dispatch.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/rfc7230.hpp>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

namespace quorvane::platform::http {
namespace beast = boost::beast;
namespace beasthttp = boost::beast::http;
namespace {

constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";

const log::Logger& logger() {
  static const log::Logger instance("quorvane.platform.http.Connection");
  return instance;
}

// Syntax errors of the request, as opposed to limits, an early end of the stream or a failing socket.
bool isMalformed(beast::error_code ec) {
  if (ec.category() != beasthttp::make_error_code(beasthttp::error::bad_method).category()) return false;
  switch (static_cast<beasthttp::error>(ec.value())) {
    case beasthttp::error::bad_line_ending:
    case beasthttp::error::bad_method:
    case beasthttp::error::bad_target:
    case beasthttp::error::bad_version:
    case beasthttp::error::bad_field:
    case beasthttp::error::bad_value:
    case beasthttp::error::bad_content_length:
    case beasthttp::error::bad_transfer_encoding:
    case beasthttp::error::bad_chunk:
    case beasthttp::error::bad_chunk_extension:
    case beasthttp::error::bad_obs_fold:
    case beasthttp::error::multiple_content_length:
      return true;
    default:
      return false;
  }
}

// HTTP/1.x; anything else, an HTTP/2 connection preface among them, is not a request this server takes.
bool isHttp1(unsigned version) { return version >= 10 && version <= 19; }

// The transfer codings of every Transfer-Encoding field, in order, empty list elements left out.
std::vector<std::string_view> transferCodings(const beasthttp::fields& fields) {
  std::vector<std::string_view> codings;
  const auto [first, last] = fields.equal_range(beasthttp::field::transfer_encoding);
  for (auto field = first; field != last; ++field) {
    for (const auto& element : beasthttp::token_list(field->value())) codings.push_back(element);
  }
  return codings;
}

// The refusal a request's transfer codings earn, or 0. A request whose final coding is not chunked, or that
// is chunked twice, cannot be framed, nor can an HTTP/1.0 request that names any (RFC 9112 sections 6.1 and
// 6.3); chunked is the only coding this server decodes, so any other before it is not implemented.
int transferCodingRefusal(const beasthttp::request_parser<beasthttp::string_body>& parser) {
  const std::vector<std::string_view> codings = transferCodings(parser.get());
  if (parser.get().count(beasthttp::field::transfer_encoding) == 0) return 0;
  if (parser.get().version() < 11 || !parser.chunked() || codings.empty()) return 400;
  for (std::size_t i = 0; i + 1 < codings.size(); ++i) {
    if (text::equalsIgnoreCase(codings[i], "chunked")) return 400;
  }
  return codings.size() == 1 ? 0 : 501;
}

// The fields of the header section, told apart from trailer fields by where they live: a trailer field is
// inserted beside any head field of its name, not after the head's fields.
// The fields of the head, sorted, so that the trailer fields a chunked body adds can be told apart. The
// library keeps fields of one name together, so a trailer may stand among them: position does not tell.
std::vector<const void*> fieldsOf(const beasthttp::fields& fields) {
  std::vector<const void*> seen;
  for (const auto& field : fields) seen.push_back(&field);
  std::sort(seen.begin(), seen.end());
  return seen;
}

bool isHeadField(const std::vector<const void*>& head, const void* field) {
  return std::binary_search(head.begin(), head.end(), field);
}

// The wire bytes of the trailer fields, once the body is read.
std::size_t trailerBytes(const beasthttp::fields& fields, const std::vector<const void*>& head) {
  std::size_t bytes = 0;
  for (const auto& field : fields) {
    if (!isHeadField(head, &field)) bytes += field.name_string().size() + 2 + field.value().size() + 2;
  }
  return bytes;
}

// RFC 9110 section 6.5.1: trailer fields are not merged into the header section, so what the handlers see
// of the request is its head alone.
void dropTrailerFields(beasthttp::fields& fields, const std::vector<const void*>& head) {
  for (auto field = fields.begin(); field != fields.end();) {
    field = isHeadField(head, &*field) ? std::next(field) : fields.erase(field);
  }
}

bool expectsContinue(const beasthttp::request_parser<beasthttp::string_body>& parser) {
  const auto& header = parser.get();
  const auto expect = header.find(beasthttp::field::expect);
  return header.version() >= 11 && expect != header.end() &&
         text::equalsIgnoreCase(expect->value(), "100-continue") && !parser.is_done();
}

}  // namespace

template <class Step, class... Bound>
auto Connection::guarded(Step step, Bound... bound) {
  return [self = shared_from_this(), step, bound...](auto&&... args) {
    try {
      ((*self).*step)(bound..., std::forward<decltype(args)>(args)...);
    } catch (...) {
      self->abandon(std::current_exception());
    }
  };
}

// The buffer holds only what the parser cannot take yet: a head, a chunk line or a trailer section. Bounded
// by the head's bound, it stops a peer that would send one of them without end.
Connection::Connection(Socket socket, SharedState& shared, std::shared_ptr<Listener> listener,
                       IoTenancy tenancy)
    : socket_(std::move(socket)),
      deadlineTimer_(socket_.get_executor()),
      buffer_(shared.options.maxRequestHeaderBytes),
      shared_(shared),
      listener_(std::move(listener)),
      tenancy_(std::move(tenancy)),
      onChunkHeader_([this](std::uint64_t size, std::string_view extension, beast::error_code& ec) {
        holdChunk(size, ec);
        countChunkExtension(extension, ec);
      }),
      answerWait_(socket_.get_executor()) {}

// The thread's count goes before the slot: a slot given back at the limit wakes the acceptor, which then
// weighs the threads.
Connection::~Connection() {
  finishRequest();
  tenancy_.end();
  listener_->connectionClosed();
}

void Connection::start() {
  boost::asio::dispatch(socket_.get_executor(), guarded(&Connection::doReadHeader));
}

void Connection::expireAfter(std::chrono::steady_clock::duration timeout) {
  deadline_ = std::chrono::steady_clock::now() + timeout;
  if (!deadlineArmed_) armDeadline();
}

void Connection::expireNever() { deadline_ = std::chrono::steady_clock::time_point::max(); }

// The wait holds the connection only weakly: a connection that nothing else holds is done, and its timer
// goes with it.
void Connection::armDeadline() {
  deadlineArmed_ = true;
  deadlineTimer_.expires_at(deadline_);
  deadlineTimer_.async_wait([weak = weak_from_this()](beast::error_code) {
    if (const auto self = weak.lock()) self->onDeadline();
  });
}

void Connection::onDeadline() {
  deadlineArmed_ = false;
  if (deadline_ == std::chrono::steady_clock::time_point::max()) return;
  if (std::chrono::steady_clock::now() < deadline_) return armDeadline();
  timedOut_ = true;
  beast::error_code ignored;
  socket_.close(ignored);
}

void Connection::doReadHeader() {
  overHeldBound_ = false;
  parser_.emplace();
  parser_->header_limit(static_cast<std::uint32_t>(shared_.options.maxRequestHeaderBytes));
  parser_->body_limit(shared_.options.maxRequestBodyBytes);
  parser_->on_chunk_header(onChunkHeader_);
  expireAfter(shared_.options.idleTimeout);
  beasthttp::async_read_header(socket_, buffer_, *parser_, guarded(&Connection::onReadHeader));
}

void Connection::onReadHeader(beast::error_code ec, std::size_t bytes) {
  // The peer closed between requests, or left the connection idle: nothing to answer.
  if (timedOut_ || ec == beasthttp::error::end_of_stream) return;
  if (ec == beasthttp::error::header_limit || ec == beasthttp::error::buffer_overflow) {
    return answerAndClose(431);
  }
  if (ec == beasthttp::error::body_limit) return answerAndClose(413);
  if (isMalformed(ec)) return answerAndClose(400);
  if (ec) return fail(ec, "read");
  if (!isHttp1(parser_->get().version())) return answerAndClose(400);
  if (const int refusal = transferCodingRefusal(*parser_)) return answerAndClose(refusal);
  // The parser makes room for a body of announced length at once.
  const auto length = parser_->content_length();
  if (length && !held_.tryHold(*length)) return answerAndClose(503);
  framingBytes_ = bytes;
  // Only a chunked body can bring trailer fields; a request without one costs no list of its head.
  headFields_.reset();
  if (parser_->chunked()) headFields_ = fieldsOf(parser_->get());
  // RFC 9110 section 10.1.1: the client may wait for this before it sends the body.
  if (expectsContinue(*parser_)) return doContinue();
  doReadBody();
}

void Connection::doContinue() {
  expireAfter(shared_.options.idleTimeout);
  boost::asio::async_write(socket_, boost::asio::buffer(kContinue), guarded(&Connection::onContinue));
}

void Connection::onContinue(beast::error_code ec, std::size_t) {
  if (timedOut_) return;
  if (ec) return fail(ec, "write");
  doReadBody();
}

void Connection::doReadBody() {
  if (parser_->is_done()) return onRequest();
  expireAfter(shared_.options.idleTimeout);
  beasthttp::async_read(socket_, buffer_, *parser_, guarded(&Connection::onReadBody));
}

void Connection::onReadBody(beast::error_code ec, std::size_t) {
  if (timedOut_) return;
  if (overHeldBound_) return answerAndClose(503);
  if (ec == beasthttp::error::header_limit || ec == beasthttp::error::buffer_overflow) {
    return answerAndClose(431);
  }
  if (ec == beasthttp::error::body_limit) return answerAndClose(413);
  if (isMalformed(ec)) return answerAndClose(400);
  if (ec) return fail(ec, "read");
  if (framingExceedsTheHeadBound()) return answerAndClose(431);
  onRequest();
}

void Connection::holdChunk(std::uint64_t size, beast::error_code& ec) {
  // A chunk past the body's bound is the parser's to refuse.
  if (ec || size > shared_.options.maxRequestBodyBytes || held_.tryHold(size)) return;
  overHeldBound_ = true;
  ec = beasthttp::error::body_limit;
}

void Connection::countChunkExtension(std::string_view extension, beast::error_code& ec) {
  if (ec) return;
  framingBytes_ += extension.size();
  if (framingBytes_ > shared_.options.maxRequestHeaderBytes) ec = beasthttp::error::header_limit;
}

bool Connection::framingExceedsTheHeadBound() const {
  if (!headFields_) return false;
  return framingBytes_ + trailerBytes(parser_->get(), *headFields_) > shared_.options.maxRequestHeaderBytes;
}

void Connection::onRequest() {
  WireRequest message = parser_->release();
  if (headFields_) dropTrailerFields(message, *headFields_);
  requestKeepAlive_ = message.keep_alive();
  http10Client_ = message.version() == 10;
  if (shared_.shuttingDown) return answerAndClose(503);
  std::optional<Request> request = toRequest(std::move(message));
  if (!request) return answerAndClose(400);
  dispatch(std::move(*request));
}

void Connection::dispatch(Request request) {
  requestActive_ = true;
  ++shared_.activeRequests;
  if (!shared_.pipeline->mayBlock(request)) {
    return onAnswered(shared_.pipeline->handle(request));
  }
  // A handler may take minutes; the time-out bounds only the peer's reads and writes.
  expireNever();
  // The answer's road back from the worker. The pending wait holds this connection, and keeps its I/O
  // context from running out of work, until the answer is back (onAnswered cancels it) or the server
  // stops. The job owns the request and a share of the pipeline, which outlive the server if need be, but
  // only a weak reference to the connection. Its answer is moved into a task that the poller gate posts onto
  // this connection's I/O thread: once the server has stopped, its I/O contexts are gone and the gate drops
  // the task; a connection closed meanwhile drops the answer when the task runs.
  answerWait_.expires_at(Timer::time_point::max());
  answerWait_.async_wait([self = shared_from_this()](beast::error_code) {});
  shared_.workers->submit([pipeline = shared_.pipeline, gate = shared_.gate, weak = weak_from_this(),
                           ioThread = boost::asio::any_io_executor(socket_.get_executor()),
                           request = std::move(request)]() mutable {
    // The pipeline answers every failure of a handler; this only keeps the connection from waiting for
    // ever should something still escape it.
    std::optional<Response> response;
    std::exception_ptr failure;
    try {
      response = pipeline->handle(request);
    } catch (...) {
      failure = std::current_exception();
    }
    gate->post(ioThread, [weak, response = std::move(response), failure]() mutable {
      if (const auto self = weak.lock())
        self->guarded(&Connection::onWorkerDone, failure)(std::move(response));
    });
  });
}

void Connection::onWorkerDone(std::exception_ptr failure, std::optional<Response> response) {
  if (failure) return abandon(failure);
  onAnswered(std::move(*response));
}

void Connection::onAnswered(Response response) {
  answerWait_.cancel();
  answerHeld_ = response.takeHeld();
  ++requestsAnswered_;
  const bool keepAlive =
      requestKeepAlive_ && requestsAnswered_ < shared_.options.maxKeepAliveRequests && !shared_.shuttingDown;
  WireAnswer answer = toWireAnswer(std::move(response), keepAlive, http10Client_);
  if (answer.head.size() > shared_.options.maxResponseHeaderBytes) {
    logger().error("The answer's header of " + std::to_string(answer.head.size()) +
                   " bytes exceeds the limit; status 500 is sent instead");
    answer = plainWireAnswer(500, keepAlive, http10Client_);
  }
  doWrite(std::move(answer), !keepAlive);
}

void Connection::doWrite(WireAnswer answer, bool close) {
  answer_ = std::move(answer);
  expireAfter(shared_.options.idleTimeout);
  const std::array<boost::asio::const_buffer, 2> wire{boost::asio::buffer(answer_.head),
                                                      boost::asio::buffer(answer_.body)};
  boost::asio::async_write(socket_, wire, guarded(&Connection::onWrite, close));
}

void Connection::onWrite(bool close, beast::error_code ec, std::size_t) {
  // A large answer would otherwise stay allocated for as long as the connection is kept alive.
  answer_ = {};
  held_ = {};
  answerHeld_.reset();
  finishRequest();
  if (timedOut_) return;
  if (ec) return fail(ec, "write");
  if (!close) return doReadHeader();
  // Closing with unread bytes in the receive buffer would reset the connection and could destroy the
  // answer on its way; so send the end of stream and read what the peer still sends, up to a bound.
  socket_.shutdown(Socket::shutdown_send, ec);
  doDrain();
}

void Connection::answerAndClose(int status) { doWrite(plainWireAnswer(status, false, http10Client_), true); }

void Connection::doDrain() {
  expireAfter(shared_.options.idleTimeout);
  socket_.async_read_some(boost::asio::buffer(drainBuffer_), guarded(&Connection::onDrain));
}

void Connection::onDrain(beast::error_code ec, std::size_t bytes) {
  drained_ += bytes;
  // The end of the peer's stream is the normal way out; any failure or too much input ends the wait too.
  if (ec || drained_ > shared_.options.maxRequestBodyBytes) return;
  doDrain();
}

void Connection::finishRequest() {
  if (!requestActive_) return;
  requestActive_ = false;
  --shared_.activeRequests;
}

void Connection::fail(beast::error_code ec, const char* what) {
  logger().log(log::Level::Debug, std::string(what) + ": " + ec.message());
}

void Connection::abandon(std::exception_ptr failure) {
  logger().error("Handling a connection failed; it is closed", failure);
  answerWait_.cancel();
  beast::error_code ignored;
  socket_.close(ignored);
}

}  // namespace quorvane::platform::http
