// Reads are made one at a time, each with its own deadline, so a slow reply that keeps coming is not cut
// off: the time-out bounds each wait for data, not the reply as a whole.
#include "platform/client/ReplyReader.hpp"

#include "platform/client/HttpClient.hpp"

#include <boost/asio/error.hpp>
#include <boost/asio/ssl/error.hpp>
#include <boost/beast/core/error.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>

#include <cstring>
#include <iterator>
#include <string_view>

namespace quorvane::platform::client {

namespace http = boost::beast::http;
namespace asio = boost::asio;
using Parser = http::response_parser<http::string_body>;

constexpr std::size_t kReadSize = 16 * 1024;
// "HTTP/1.1 200" CRLF
constexpr std::size_t kBareStatusLineBytes = 14;

// A TLS peer that closes without close_notify ends the stream like a plain close; whether the reply was
// complete is the parser's call.
static bool isEndOfStream(const boost::system::error_code& error) {
  return error == asio::error::eof || error == asio::ssl::error::stream_truncated;
}

static bool isReset(const boost::system::error_code& error) {
  return error == asio::error::connection_reset || error == asio::error::connection_aborted;
}

static bool isDigit(char c) { return c >= '0' && c <= '9'; }

// RFC 9112 section 4 asks for the blank even before an empty reason phrase; small embedded servers leave it
// out.
static bool isBareStatusLine(std::string_view line) {
  return line.size() == kBareStatusLineBytes && line.starts_with("HTTP/1.") && isDigit(line[7]) &&
         line[8] == ' ' && isDigit(line[9]) && isDigit(line[10]) && isDigit(line[11]) &&
         line.ends_with("\r\n");
}

// Puts the missing blank into a bare status line at the start of `buffer`, so the parser, strict about
// everything else in the head, reads it.
static void addMissingReasonBlank(boost::beast::flat_buffer& buffer) {
  const std::string_view held(static_cast<const char*>(buffer.data().data()), buffer.size());
  if (!isBareStatusLine(held.substr(0, kBareStatusLineBytes)) || held.size() == buffer.max_size()) return;
  std::string bytes(held);
  bytes.insert(kBareStatusLineBytes - 2, 1, ' ');
  buffer.clear();
  std::memcpy(buffer.prepare(bytes.size()).data(), bytes.data(), bytes.size());
  buffer.commit(bytes.size());
}

static void endOfStream(Parser& parser, std::uint64_t received, const std::string& peer) {
  if (received == 0) throw UnansweredRequest("Connection closed by " + peer + " before any reply");
  // After an interim reply the final one may not have begun.
  if (!parser.got_some()) throw ClientError("Connection closed by " + peer + " before the final reply");
  boost::system::error_code error;
  parser.put_eof(error);
  if (error) throw ClientError("Connection closed by " + peer + " in the middle of the reply");
}

static void readFailed(const boost::system::error_code& error, std::uint64_t received,
                       const std::string& peer) {
  if (error == boost::beast::error::timeout) throw ClientError("No reply data from " + peer + " in time");
  if (isReset(error) && received == 0)
    throw UnansweredRequest("Connection reset by " + peer + " before any reply");
  if (isReset(error)) throw ClientError("Connection reset by " + peer + " in the middle of the reply");
  throw ClientError("Reading the reply from " + peer + " failed: " + error.message());
}

static ClientReply toReply(http::response<http::string_body> message) {
  ClientReply reply;
  reply.status = static_cast<int>(message.result_int());
  for (const auto& field : message)
    reply.headers.add(std::string(field.name_string()), std::string(field.value()));
  reply.body = std::move(message.body());
  return reply;
}

namespace {

// One message of the reply: its parser, the room its body takes, and the framing it has used of the head's
// bound (the head, each chunk extension and the trailer fields).
class MessageRead {
 public:
  MessageRead(bool bodiless, ReplyMemory& memory, const std::string& peer) : memory_(memory), peer_(peer) {
    parser_.header_limit(kMaxReplyHeaderBytes);
    parser_.body_limit(kMaxReplyBodyBytes);
    parser_.skip(bodiless);
    parser_.on_chunk_header(onChunkHeader_);
  }
  MessageRead(const MessageRead&) = delete;
  MessageRead& operator=(const MessageRead&) = delete;

  // Reads the message, from what `buffer` already holds and then from the connection.
  void run(const ReadSome& readSome, boost::beast::flat_buffer& buffer, std::uint64_t& received) {
    while (!parser_.is_done()) {
      if (buffer.size() > 0 && parseBuffered(buffer)) continue;
      const std::size_t room = std::min(kReadSize, buffer.max_size() - buffer.size());
      if (room == 0) throw ClientError("Reply framing from " + peer_ + " above the limit of its head");
      const Completion read = readSome(buffer.prepare(room));
      buffer.commit(read.bytes);
      received += read.bytes;
      if (!read.error) continue;
      if (!isEndOfStream(read.error)) readFailed(read.error, received, peer_);
      // The buffer holds nothing the parser could still take, so the end decides whether the reply is whole.
      endOfStream(parser_, received, peer_);
    }
  }

  Parser& parser() { return parser_; }

 private:
  // True when the parser took something; false when it needs more bytes than the buffer holds.
  bool parseBuffered(boost::beast::flat_buffer& buffer) {
    if (!startChecked_) {
      if (buffer.size() < kBareStatusLineBytes) return false;
      addMissingReasonBlank(buffer);
      startChecked_ = true;
    }
    const bool headDone = parser_.is_header_done();
    if (headDone) makeRoomForBody(buffer.size());
    boost::system::error_code error;
    const std::size_t used = parser_.put(buffer.data(), error);
    buffer.consume(used);
    if (!headDone) framingBytes_ += used;
    if (error == http::error::need_more) return false;
    if (error) throw ClientError("Unusable reply from " + peer_ + ": " + error.message());
    if (!headDone && parser_.is_header_done()) {
      headFields_ = static_cast<std::size_t>(std::distance(parser_.get().begin(), parser_.get().end()));
    }
    if (parser_.is_done()) checkTrailers();
    return used > 0 || parser_.is_done();
  }

  // The parser appends at most what the buffer holds; a declared length is its body's size from the start.
  void makeRoomForBody(std::size_t buffered) {
    std::string& body = parser_.get().body();
    if (const auto length = parser_.content_length()) {
      memory_.reserve(body, static_cast<std::size_t>(*length), static_cast<std::size_t>(*length));
      return;
    }
    memory_.reserve(body, body.size() + buffered, kMaxReplyBodyBytes);
  }

  void countChunkExtension(std::string_view extension, boost::system::error_code& error) {
    framingBytes_ += extension.size();
    if (framingBytes_ > kMaxReplyHeaderBytes) error = http::error::header_limit;
  }

  void checkTrailers() {
    for (auto field = std::next(parser_.get().begin(), static_cast<std::ptrdiff_t>(headFields_));
         field != parser_.get().end(); ++field) {
      framingBytes_ += field->name_string().size() + 2 + field->value().size() + 2;
    }
    if (framingBytes_ > kMaxReplyHeaderBytes)
      throw ClientError("Reply framing from " + peer_ + " above the limit of its head");
  }

  Parser parser_;
  // The parser keeps only a reference to it.
  std::function<void(std::uint64_t, std::string_view, boost::system::error_code&)> onChunkHeader_ =
      [this](std::uint64_t, std::string_view extension, boost::system::error_code& error) {
        countChunkExtension(extension, error);
      };
  ReplyMemory& memory_;
  const std::string& peer_;
  std::size_t framingBytes_ = 0;
  std::size_t headFields_ = 0;
  bool startChecked_ = false;
};

}  // namespace

// RFC 9110 section 15.2: a 1xx reply other than 101 is interim, and the final reply follows it.
static bool isInterim(unsigned status) { return status / 100 == 1 && status != 101; }

ClientReply readReply(const ReadSome& readSome, bool bodiless, const std::string& peer, ReplyMemory& memory) {
  // It holds only what the parser cannot take yet: a head, a chunk line or a trailer section.
  boost::beast::flat_buffer buffer(kMaxReplyHeaderBytes);
  std::uint64_t received = 0;
  for (;;) {
    MessageRead message(bodiless, memory, peer);
    message.run(readSome, buffer, received);
    if (!isInterim(message.parser().get().result_int())) return toReply(message.parser().release());
    // The interim heads together get the room of one head, so a peer cannot send them without end.
    if (received - buffer.size() > kMaxReplyHeaderBytes)
      throw ClientError("Interim replies from " + peer + " above their limit");
  }
}

}  // namespace quorvane::platform::client
