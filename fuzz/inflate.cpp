// Fuzzes the reply body inflater: any body inflates within its limit or fails with a client error, and what
// zlib compresses inflates back to itself at a limit of its own size and fails one byte below.
#include "FuzzCheck.hpp"
#include "platform/client/ContentDecoding.hpp"
#include "platform/client/HttpClient.hpp"

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <fuzzer/FuzzedDataProvider.h>

using namespace quorvane::platform::client;

namespace {

constexpr std::size_t kLimit = 1 << 20;

std::string compressed(std::string_view data, int window) {
  z_stream stream{};
  fuzz::require(
      deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, window, 8, Z_DEFAULT_STRATEGY) == Z_OK,
      "zlib starts compressing");
  std::string out(deflateBound(&stream, data.size()), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  fuzz::require(deflate(&stream, Z_FINISH) == Z_STREAM_END, "zlib compresses in one call");
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

std::string inflated(std::string_view body, Compression compression, std::size_t limit) {
  ReplyMemory memory;
  return inflate(body, compression, limit, memory);
}

bool fails(std::string_view body, Compression compression, std::size_t limit) {
  try {
    fuzz::require(inflated(body, compression, limit).size() <= limit, "the output stays within the limit");
    return false;
  } catch (const ClientError&) {
    return true;
  }
}

}  // namespace

// The input's last bytes choose the form: gzip in one or two members, zlib-wrapped or raw deflate.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  const Compression compression = input.ConsumeBool() ? Compression::Gzip : Compression::Deflate;
  if (input.ConsumeBool()) {
    fails(input.ConsumeRemainingBytesAsString(), compression, kLimit);
    return 0;
  }
  const bool raw = input.ConsumeBool();
  const std::size_t split = input.ConsumeIntegral<std::uint16_t>();
  const std::string plain = input.ConsumeRemainingBytesAsString();
  std::string body;
  if (compression == Compression::Gzip) {
    const std::size_t first = std::min(split, plain.size());
    body = compressed(std::string_view(plain).substr(0, first), 16 + MAX_WBITS);
    if (first < plain.size()) body += compressed(std::string_view(plain).substr(first), 16 + MAX_WBITS);
  } else {
    body = compressed(plain, raw ? -MAX_WBITS : MAX_WBITS);
  }
  fuzz::require(inflated(body, compression, plain.size()) == plain, "a compressed body inflates to itself");
  fuzz::require(plain.empty() || fails(body, compression, plain.size() - 1), "one byte past the limit fails");
  return 0;
}
