// The usual replies of an RD service, as starting points that tests adjust.
#include "support/Reply.hpp"

namespace quorvane::testsupport {

Reply Reply::xml(std::string body, unsigned status) {
  Reply reply;
  reply.status = status;
  reply.headers.push_back({"Content-Type", "text/xml"});
  reply.body = std::move(body);
  return reply;
}

Reply Reply::discovery(std::string_view status, const std::vector<RdInterface>& interfaces) {
  return xml(rdServiceDocument(status, interfaces));
}

Reply Reply::capture(std::string_view errCode, std::optional<std::string_view> errInfo) {
  return xml(pidDataDocument(errCode, errInfo));
}

}  // namespace quorvane::testsupport
