// The request as the server hands it to the filters and handlers.
#include "platform/http/Request.hpp"

namespace quorvane::platform::http {

Request::Request(std::string method, std::string target, std::string path, std::string query, Headers headers,
                 std::string body)
    : method_(std::move(method)),
      target_(std::move(target)),
      path_(std::move(path)),
      query_(std::move(query)),
      headers_(std::move(headers)),
      body_(std::move(body)) {}

}  // namespace quorvane::platform::http
