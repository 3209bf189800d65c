// Helpers of the client's tests.
#include "ClientTestSupport.hpp"

namespace quorvane::platform::client {

std::string httpUrl(std::uint16_t port, std::string_view path) {
  return "http://127.0.0.1:" + std::to_string(port) + std::string(path);
}

std::string httpsUrl(std::uint16_t port, std::string_view path) {
  return "https://127.0.0.1:" + std::to_string(port) + std::string(path);
}

ClientOptions testOptions(TlsTrust trust) {
  ClientOptions options{trust};
  options.connectTimeout = kTestTimeout;
  options.readTimeout = kTestTimeout;
  return options;
}

ClientReply send(const ClientOptions& options, ClientRequest request) {
  HttpClient client(options);
  return client.execute(request);
}

ClientReply send(std::string method, std::string uri, std::string body) {
  return send(testOptions(), {std::move(method), std::move(uri), {}, std::move(body)});
}

}  // namespace quorvane::platform::client
