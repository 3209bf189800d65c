// The plain error answer.
#include "platform/http/ErrorAnswer.hpp"

namespace quorvane::platform::http {

void plainStatusAnswer(const Request&, Response& response, int status) {
  response.setStatus(status);
  response.setBody({});
}

}  // namespace quorvane::platform::http
