// Start and stop of the servers the tests talk to.
#include "TestServer.hpp"

namespace quorvane::platform::http::testing {

ServerOptions testOptions() {
  ServerOptions options;
  options.port = 0;
  options.address = "127.0.0.1";
  options.keptWorkers = 2;
  return options;
}

TestServer::TestServer(RequestPipeline pipeline, ServerOptions options) : server_(std::move(options)) {
  server_.initialize();
  server_.start(std::move(pipeline));
}

TestServer::~TestServer() { server_.stop(); }

boost::asio::ip::tcp::endpoint TestServer::endpoint() const {
  return {boost::asio::ip::make_address_v4("127.0.0.1"), server_.port()};
}

RequestPipeline pipelineOf(RouteTable table, PipelineHooks hooks) {
  std::vector<RouteTable> tables;
  tables.push_back(std::move(table));
  return RequestPipeline({}, std::move(tables), std::move(hooks));
}

}  // namespace quorvane::platform::http::testing
