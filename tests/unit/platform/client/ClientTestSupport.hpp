// What the client's tests share: URLs on the simulator's ports and clients whose waits are short enough that
// a hang fails the test instead of stalling the run.
#pragma once

#include "platform/client/HttpClient.hpp"

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace quorvane::platform::client {

// Far above any loopback exchange; tests of the time-outs pass their own, shorter ones.
inline constexpr std::chrono::milliseconds kTestTimeout = std::chrono::seconds(20);

std::string httpUrl(std::uint16_t port, std::string_view path = "");
std::string httpsUrl(std::uint16_t port, std::string_view path = "");

ClientOptions testOptions(TlsTrust trust = TlsTrust::TrustAll);

// One request through a new client.
ClientReply send(const ClientOptions& options, ClientRequest request);
ClientReply send(std::string method, std::string uri, std::string body = {});

}  // namespace quorvane::platform::client
