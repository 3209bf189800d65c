// Content-Encoding lists codings in the order they were applied (RFC 9110 section 8.4), so decoding walks
// the list from its end; once a coding is unknown, the ones under it cannot be reached. Inflated output
// grows chunk by chunk and is checked against the limit as it goes, so a small body that would inflate to
// gigabytes fails before it takes the memory.
#include "platform/client/ContentDecoding.hpp"

#include "platform/client/HttpClient.hpp"
#include "platform/text/Ascii.hpp"

#include <zlib.h>

#include <optional>
#include <string>
#include <vector>

namespace quorvane::platform::client {

constexpr std::size_t kChunk = 64 * 1024;
constexpr int kGzipWindow = 16 + MAX_WBITS;
constexpr int kRawWindow = -MAX_WBITS;

// RFC 1950 section 2.2: deflate method, and the first two bytes a multiple of 31.
static bool hasZlibHeader(std::string_view data) {
  if (data.size() < 2) return false;
  const auto first = static_cast<unsigned char>(data[0]);
  const auto second = static_cast<unsigned char>(data[1]);
  return (first & 0x0f) == Z_DEFLATED && ((first << 8) | second) % 31 == 0;
}

static int windowOf(std::string_view data, Compression compression) {
  if (compression == Compression::Gzip) return kGzipWindow;
  return hasZlibHeader(data) ? MAX_WBITS : kRawWindow;
}

namespace {

class Stream {
 public:
  explicit Stream(int window) {
    if (inflateInit2(&stream_, window) != Z_OK) throw ClientError("Cannot start decoding the reply body");
  }
  ~Stream() { inflateEnd(&stream_); }
  Stream(const Stream&) = delete;
  Stream& operator=(const Stream&) = delete;

  z_stream* operator->() { return &stream_; }
  z_stream* get() { return &stream_; }

 private:
  z_stream stream_{};
};

}  // namespace

// Inflates from the stream's current input to the end of one stream; false when the input ran out first.
static bool inflateOne(Stream& stream, std::string& out, std::size_t limit, ReplyMemory& memory) {
  for (;;) {
    const std::size_t before = out.size();
    memory.reserve(out, before + kChunk, limit + kChunk);
    out.resize(before + kChunk);
    stream->next_out = reinterpret_cast<Bytef*>(out.data() + before);
    stream->avail_out = static_cast<uInt>(kChunk);
    const int result = ::inflate(stream.get(), Z_NO_FLUSH);
    out.resize(before + kChunk - stream->avail_out);
    if (out.size() > limit)
      throw ClientError("Decoded reply body larger than " + std::to_string(limit) + " bytes");
    if (result == Z_STREAM_END) return true;
    if (result == Z_BUF_ERROR && stream->avail_in == 0) return false;
    if (result != Z_OK) throw ClientError("Reply body is not validly encoded");
  }
}

std::string inflate(std::string_view data, Compression compression, std::size_t limit, ReplyMemory& memory) {
  Stream stream(windowOf(data, compression));
  stream->next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream->avail_in = static_cast<uInt>(data.size());
  std::string out;
  for (;;) {
    if (!inflateOne(stream, out, limit, memory)) throw ClientError("Reply body ends before its encoded data");
    // RFC 1952 section 2.2: a gzip file is a series of members.
    if (compression != Compression::Gzip || stream->avail_in == 0) return out;
    if (inflateReset(stream.get()) != Z_OK) throw ClientError("Cannot go on decoding the reply body");
  }
}

// Every coding of every "Content-Encoding" field, in order, lower case.
static std::vector<std::string> codingsOf(const http::Headers& headers) {
  std::vector<std::string> codings;
  for (const std::string_view value : headers.getAll("Content-Encoding")) {
    std::size_t from = 0;
    while (from <= value.size()) {
      const std::size_t comma = std::min(value.find(',', from), value.size());
      std::string coding = text::lowerCase(text::trimBlanks(value.substr(from, comma - from)));
      if (!coding.empty()) codings.push_back(std::move(coding));
      from = comma + 1;
    }
  }
  return codings;
}

static std::optional<Compression> compressionOf(const std::string& coding) {
  if (coding == "gzip" || coding == "x-gzip") return Compression::Gzip;
  if (coding == "deflate") return Compression::Deflate;
  return std::nullopt;
}

static std::string joined(const std::vector<std::string>& codings) {
  std::string text;
  for (const std::string& coding : codings) text += (text.empty() ? "" : ", ") + coding;
  return text;
}

void decodeContent(ClientReply& reply, ReplyMemory& memory) {
  if (reply.body.empty()) return;
  std::vector<std::string> codings = codingsOf(reply.headers);
  bool decoded = false;
  while (!codings.empty()) {
    if (codings.back() == "identity") {
      codings.pop_back();
      continue;
    }
    const std::optional<Compression> compression = compressionOf(codings.back());
    if (!compression) break;
    reply.body = inflate(reply.body, *compression, kMaxDecodedBodyBytes, memory);
    codings.pop_back();
    decoded = true;
  }
  if (!decoded) return;
  reply.headers.remove("Content-Encoding");
  reply.headers.remove("Content-Length");
  if (!codings.empty()) reply.headers.add("Content-Encoding", joined(codings));
}

}  // namespace quorvane::platform::client
