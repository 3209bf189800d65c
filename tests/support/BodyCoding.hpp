// Compression of reply bodies, to answer with the codings a client must decode.
#pragma once

#include <string>
#include <string_view>

namespace quorvane::testsupport {

enum class BodyCoding {
  Identity,
  Gzip,        // RFC 1952
  Zlib,        // RFC 1950: what "deflate" means by the HTTP standard
  RawDeflate,  // RFC 1951 without the zlib wrapper, as some servers send "deflate"
};

std::string encodeBody(std::string_view body, BodyCoding coding);

}  // namespace quorvane::testsupport
