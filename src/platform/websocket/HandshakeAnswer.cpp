// The answers are written byte for byte as pages and their libraries expect them; the locale plays no part.
#include "platform/websocket/HandshakeAnswer.hpp"

#include "platform/text/HttpDate.hpp"

#include <openssl/evp.h>
#include <openssl/sha.h>

#include <array>

namespace quorvane::platform::websocket {
namespace {

// RFC 6455, section 1.3.
constexpr std::string_view kProtocolGuid = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";

std::string buildRefusal() {
  const std::string status = "404 WebSocket Upgrade Failure";
  const std::string body = "<html><head></head><body><h1>" + status + "</h1></body></html>";
  return "HTTP/1.1 " + status + "\r\nContent-Type: text/html\r\nServer: " + std::string(kServerProduct) +
         "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

}  // namespace

std::vector<std::pair<std::string, std::string>> switchingProtocolsFields(
    const OpeningRequest& request, std::chrono::system_clock::time_point now) {
  return {{"Connection", request.connection},
          {"Date", text::httpDate(now)},
          {"Sec-WebSocket-Accept", acceptDigest(request.key)},
          {"Server", std::string(kServerProduct)},
          {"Upgrade", "websocket"}};
}

std::string_view refusalAnswer() {
  static const std::string refusal = buildRefusal();
  return refusal;
}

std::string acceptDigest(std::string_view key) {
  const std::string input = std::string(key) + std::string(kProtocolGuid);
  std::array<unsigned char, SHA_DIGEST_LENGTH> digest{};
  SHA1(reinterpret_cast<const unsigned char*>(input.data()), input.size(), digest.data());
  std::array<unsigned char, 4 * ((SHA_DIGEST_LENGTH + 2) / 3) + 1> encoded{};
  const int length = EVP_EncodeBlock(encoded.data(), digest.data(), SHA_DIGEST_LENGTH);
  return std::string(reinterpret_cast<const char*>(encoded.data()), static_cast<std::size_t>(length));
}

}  // namespace quorvane::platform::websocket
