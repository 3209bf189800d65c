// zlib's deflate with the three framings HTTP servers use for compressed bodies.
#include "support/BodyCoding.hpp"

#include <zlib.h>

#include <stdexcept>

namespace quorvane::testsupport {

// deflateInit2's windowBits selects the framing: 15 + 16 gzip, 15 zlib, -15 raw.
static int windowBitsFor(BodyCoding coding) {
  switch (coding) {
    case BodyCoding::Gzip:
      return 15 + 16;
    case BodyCoding::Zlib:
      return 15;
    default:
      return -15;
  }
}

std::string encodeBody(std::string_view body, BodyCoding coding) {
  if (coding == BodyCoding::Identity) return std::string(body);
  z_stream stream{};
  if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, windowBitsFor(coding), 8, Z_DEFAULT_STRATEGY) !=
      Z_OK) {
    throw std::runtime_error("deflateInit2 failed");
  }
  std::string out(deflateBound(&stream, body.size()), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(body.data()));
  stream.avail_in = static_cast<uInt>(body.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  int result = deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  if (result != Z_STREAM_END) throw std::runtime_error("deflate did not finish");
  return out;
}

}  // namespace quorvane::testsupport
