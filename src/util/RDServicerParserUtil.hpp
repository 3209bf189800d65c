// Reads the reply to a discovery request: is it a ready RD service, and where are its interfaces.
#pragma once

#include "model/RdServiceInfo.hpp"
#include "util/XmlElement.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quorvane::util {

class RDServicerParserUtil {
 public:
  RDServicerParserUtil() = delete;

  // A ready record for the first "RDService" element of `xml` when its status is "READY" (in any letter
  // case) and it announces both the "DEVICEINFO" and the "CAPTURE" interface; nothing otherwise. The URLs
  // are `baseUrl` + ":" + `port` + the announced path, joined as they stand. Throws std::runtime_error with
  // the parser's message when `xml` is not a well-formed document.
  static std::optional<model::RdServiceInfo> parseRdServiceXml(std::string_view xml,
                                                               const std::string& baseUrl, std::int32_t port);

  // The "path" of the first "Interface" element below `parent` whose "id" is exactly `id` (the empty text
  // when it has no "path"); nothing when none matches.
  static std::optional<std::string> getInterfacePath(const XmlElement& parent, std::string_view id);
};

}  // namespace quorvane::util
