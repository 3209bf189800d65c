// A started server on a port the system picks, stopped when the test ends.
#pragma once

#include "platform/http/HttpServer.hpp"

#include <boost/asio/ip/tcp.hpp>

namespace quorvane::platform::http::testing {

// Port 0 on 127.0.0.1 and few kept workers; the limits and time-outs stay the production ones.
ServerOptions testOptions();

class TestServer {
 public:
  explicit TestServer(RequestPipeline pipeline, ServerOptions options = testOptions());
  ~TestServer();

  HttpServer& server() { return server_; }
  boost::asio::ip::tcp::endpoint endpoint() const;

 private:
  HttpServer server_;
};

// A pipeline of one service route table and nothing else.
RequestPipeline pipelineOf(RouteTable table, PipelineHooks hooks = {});

}  // namespace quorvane::platform::http::testing
