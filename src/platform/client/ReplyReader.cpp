// Reads are made one at a time, each with its own deadline, so a slow reply that keeps coming is not cut
// off: the time-out bounds each wait for data, not the reply as a whole.
#include "platform/client/ReplyReader.hpp"

#include "platform/client/ClientError.hpp"
#include "platform/client/UnansweredRequest.hpp"

#include <boost/asio/error.hpp>
#include <boost/asio/ssl/error.hpp>
#include <boost/beast/core/error.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>

namespace quorvane::platform::client {

namespace http = boost::beast::http;
namespace asio = boost::asio;
using Parser = http::response_parser<http::string_body>;

constexpr std::size_t kReadSize = 16 * 1024;

// A TLS peer that closes without close_notify ends the stream like a plain close; whether the reply was
// complete is the parser's call.
static bool isEndOfStream(const boost::system::error_code& error) {
  return error == asio::error::eof || error == asio::ssl::error::stream_truncated;
}

static bool isReset(const boost::system::error_code& error) {
  return error == asio::error::connection_reset || error == asio::error::connection_aborted;
}

// True when the parser took something; false when it needs more bytes than the buffer holds.
static bool parseBuffered(Parser& parser, boost::beast::flat_buffer& buffer, const std::string& peer) {
  boost::system::error_code error;
  const std::size_t used = parser.put(buffer.data(), error);
  buffer.consume(used);
  if (error == http::error::need_more) return false;
  if (error) throw ClientError("Unusable reply from " + peer + ": " + error.message());
  return used > 0 || parser.is_done();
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
  for (const auto& field : message) reply.headers.emplace_back(field.name_string(), field.value());
  reply.body = std::move(message.body());
  return reply;
}

// Reads one message into `parser`, from what `buffer` already holds and then from the connection.
static void readMessage(Parser& parser, const ReadSome& readSome, boost::beast::flat_buffer& buffer,
                        std::uint64_t& received, const std::string& peer) {
  while (!parser.is_done()) {
    if (buffer.size() > 0 && parseBuffered(parser, buffer, peer)) continue;
    const Completion read = readSome(buffer.prepare(kReadSize));
    buffer.commit(read.bytes);
    received += read.bytes;
    if (!read.error) continue;
    if (!isEndOfStream(read.error)) readFailed(read.error, received, peer);
    // The buffer holds nothing the parser could still take, so the end decides whether the reply is whole.
    endOfStream(parser, received, peer);
  }
}

// RFC 9110 section 15.2: a 1xx reply other than 101 is interim, and the final reply follows it.
static bool isInterim(unsigned status) { return status / 100 == 1 && status != 101; }

ClientReply readReply(const ReadSome& readSome, bool bodiless, const std::string& peer) {
  boost::beast::flat_buffer buffer;
  std::uint64_t received = 0;
  for (;;) {
    Parser parser;
    parser.header_limit(kMaxReplyHeaderBytes);
    parser.body_limit(kMaxReplyBodyBytes);
    parser.skip(bodiless);
    readMessage(parser, readSome, buffer, received, peer);
    if (!isInterim(parser.get().result_int())) return toReply(parser.release());
    // The interim heads together get the room of one head, so a peer cannot send them without end.
    if (received - buffer.size() > kMaxReplyHeaderBytes)
      throw ClientError("Interim replies from " + peer + " above their limit");
  }
}

}  // namespace quorvane::platform::client
