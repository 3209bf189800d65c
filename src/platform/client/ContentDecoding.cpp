// Content-Encoding lists codings in the order they were applied (RFC 9110 section 8.4), so decoding walks
// the list from its end; once a coding is unknown, the ones under it cannot be reached.
#include "platform/client/ContentDecoding.hpp"

#include "platform/client/Inflater.hpp"
#include "platform/text/Ascii.hpp"

#include <optional>
#include <string>
#include <vector>

namespace quorvane::platform::client {

// Every coding of every "Content-Encoding" field, in order, lower case.
static std::vector<std::string> codingsOf(const Headers& headers) {
  std::vector<std::string> codings;
  for (const std::string& value : headerValues(headers, "Content-Encoding")) {
    std::size_t from = 0;
    while (from <= value.size()) {
      const std::size_t comma = std::min(value.find(',', from), value.size());
      std::string coding =
          text::lowerCase(text::trimBlanks(std::string_view(value).substr(from, comma - from)));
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
  removeHeader(reply.headers, "Content-Encoding");
  removeHeader(reply.headers, "Content-Length");
  if (!codings.empty()) reply.headers.emplace_back("Content-Encoding", joined(codings));
}

}  // namespace quorvane::platform::client
