// A plain TCP connection on loopback for tests that look at exact bytes, with every wait bounded, and the
// WebSocket frame form those tests send and read.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvane::testsupport {

class RawSocket {
 public:
  // Connects to `address` (IPv4 or IPv6 literal) and `port`; absent when the connection is refused.
  static std::optional<RawSocket> connect(const std::string& address, std::uint16_t port);
  RawSocket(RawSocket&& other) noexcept;
  RawSocket& operator=(RawSocket&& other) noexcept;
  ~RawSocket();

  void send(std::string_view bytes);
  // Reads until `needle` has arrived (returns everything read so far, needle included) or the peer closes
  // or `timeout` passes (returns what came).
  std::string readUntil(std::string_view needle, std::chrono::milliseconds timeout);
  // Reads until the peer closes its end; absent when `timeout` passes first.
  std::optional<std::string> readUntilClosed(std::chrono::milliseconds timeout);
  // True when nothing arrives and the connection stays open for `quiet`.
  bool staysSilent(std::chrono::milliseconds quiet);

 private:
  explicit RawSocket(int fd) : fd_(fd) {}
  // Appends what arrives within `timeout` to buffered_; false when the peer closed or the time passed.
  bool readMore(std::chrono::milliseconds timeout);

  int fd_ = -1;
  std::string buffered_;
  bool closed_ = false;
};

struct Frame {
  bool fin = true;
  int opcode = 0;
  std::string payload;
};

// A client frame: masked unless `masked` is false.
std::string clientFrame(int opcode, std::string_view payload, bool masked = true, bool fin = true);
// The frames that `bytes` holds, in order; a trailing incomplete frame is left out.
std::vector<Frame> parseFrames(std::string_view bytes);

}  // namespace quorvane::testsupport
