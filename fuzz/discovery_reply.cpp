// Fuzzes the discovery reply parser: any text either fails with the parser's error or gives nothing or a
// ready record whose URLs are built on the scanned address.
#include "FuzzCheck.hpp"
#include "util/RDServicerParserUtil.hpp"

#include <cstddef>
#include <cstdint>
#include <stdexcept>

using quorvane::util::RDServicerParserUtil;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string baseUrl = "http://127.0.0.1";
  const std::string prefix = baseUrl + ":11100";
  try {
    const auto info = RDServicerParserUtil::parseRdServiceXml(fuzz::bytesOf(data, size), baseUrl, 11100);
    if (!info) return 0;
    fuzz::require(info->isReady() && info->getBaseUrl() == baseUrl,
                  "a record is ready, at the scanned address");
    fuzz::require(info->getDevicePath()->starts_with(prefix) && info->getCapturePath()->starts_with(prefix),
                  "the interface URLs start at the scanned port");
  } catch (const std::runtime_error&) {
  }
  return 0;
}
