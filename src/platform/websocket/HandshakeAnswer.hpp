// The two answers to an opening request: the switch to the WebSocket protocol and the refusal.
#pragma once

#include "platform/websocket/OpeningRequest.hpp"

#include <chrono>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quorvane::platform::websocket {

// The product string of the "Server" header line of both answers.
inline constexpr std::string_view kServerProduct = "Talvessa-WebSocket/1.0.0";
inline constexpr std::string_view kSwitchingReason = "Web Socket Protocol Handshake";

// The header lines of the 101 answer, in the order they are sent: Connection (the request's, repeated),
// Date, Sec-WebSocket-Accept, Server, Upgrade. No extension and no subprotocol is chosen.
std::vector<std::pair<std::string, std::string>> switchingProtocolsFields(
    const OpeningRequest& request, std::chrono::system_clock::time_point now);

// The whole refusal: "HTTP/1.1 404 WebSocket Upgrade Failure", its three header lines and the 77-byte body.
std::string_view refusalAnswer();

// The "Sec-WebSocket-Accept" value for `key`: base64 of the SHA-1 of the key and the protocol's GUID.
std::string acceptDigest(std::string_view key);

}  // namespace quorvane::platform::websocket
